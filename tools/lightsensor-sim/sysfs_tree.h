// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The simulated part of sysfs, served over FUSE: the isl29033 driver
// directory with its device link (and its module link when the driver is a
// loadable module), the device with data_raw, the module's directory and
// the status LED. It lists and reads like the device's kernel: directories
// in kernfs order with the kernel's offsets, an attribute's text produced
// for a read at offset 0 (or at any offset other than where the last read
// stopped) and continued otherwise, and writing a device name to the
// driver's bind/unbind files links or unlinks the device while the command
// runs; a descriptor left open on data_raw across an unbind fails with
// ENODEV, as on the device. Every user of the namespace may use the tree,
// and the kernel holds each to the modes and owners sysfs gives (root's
// 0444 attributes, 0200 bind and unbind, 0644 brightness); chmod, chown and
// touch change them as on sysfs, and entries are never made, removed or
// renamed (EPERM; EACCES for an open that would create one).
#ifndef LIGHTSENSOR_SIM_SYSFS_TREE_H
#define LIGHTSENSOR_SIM_SYSFS_TREE_H

#define FUSE_USE_VERSION 31
#include <fuse_lowlevel.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel_rules.h"
#include "output.h"
#include "scenario.h"

namespace sim {

class SysfsTree {
 public:
  SysfsTree(Scenario& scenario, Output& output, bool trace);

  // The subtrees (relative to /sys) that the namespace takes from this tree.
  std::vector<std::string> mounted_subtrees() const;

  static const fuse_lowlevel_ops& operations();

 private:
  enum class Kind {
    kDir,
    kDeviceLink,  // comes and goes with bind and unbind
    kLink,        // a fixed link: `text` is its target
    kDataRaw,
    kText,  // a read-only attribute: `text` is what it reads
    kBind,
    kUnbind,
    kUevent,
    kBrightness
  };
  // What chmod, chown and touch change; sysfs keeps them per node.
  struct Attributes {
    mode_t mode;  // type and permission bits
    uid_t uid;
    gid_t gid;
    timespec atime;
    timespec mtime;
    timespec ctime;
  };
  struct Node {
    fuse_ino_t parent;
    std::string name;
    Kind kind;
    std::string text;
    std::uint64_t created;  // for the creation listing order
    Attributes attributes;
  };
  // An open attribute, as the kernel's seq_file keeps it.
  struct OpenFile {
    std::string text;      // the text last produced
    off_t read_pos = 0;    // where the last read stopped
    unsigned binding = 0;  // data_raw: the binding it was opened under
  };

  fuse_ino_t add(fuse_ino_t parent, const std::string& name, Kind kind,
                 const std::string& text = std::string());
  fuse_ino_t add_path(const std::string& sysfs_path);
  bool present(fuse_ino_t ino) const;
  const Node* node(fuse_ino_t ino) const;
  fuse_ino_t child(fuse_ino_t parent, const std::string& name) const;
  std::vector<ListedEntry> listing(fuse_ino_t dir) const;
  Attributes default_attributes(Kind kind) const;
  void change_attributes(fuse_ino_t ino, const struct stat& wanted, int to_set);
  void fill_stat(fuse_ino_t ino, struct stat& attributes) const;
  // Fills in a present node's attributes; answers ENOENT for one that is gone.
  bool stat_or_reply_gone(fuse_req_t request, fuse_ino_t ino, struct stat& attributes) const;
  std::string path(fuse_ino_t ino) const;
  std::string link_target(fuse_ino_t ino) const;
  void trace(const std::string& text);

  // Produces an attribute's text; false means EIO.
  bool produce(Kind kind, std::string& text);
  // Takes a write to an attribute; returns 0 or an errno value.
  int consume(Kind kind, const std::string& text);
  int set_brightness(const std::string& text);

  static void lookup(fuse_req_t request, fuse_ino_t parent, const char* name);
  static void getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file);
  static void setattr(fuse_req_t request, fuse_ino_t ino, struct stat* wanted, int to_set,
                      fuse_file_info* file);
  static void readlink(fuse_req_t request, fuse_ino_t ino);
  static void opendir(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file);
  static void readdir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                      fuse_file_info* file);
  static void open(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file);
  static void read(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                   fuse_file_info* file);
  static void write(fuse_req_t request, fuse_ino_t ino, const char* data, size_t size, off_t offset,
                    fuse_file_info* file);
  static void release(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file);
  // Making, removing and renaming entries, all refused as sysfs does.
  static void mknod(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode,
                    dev_t device);
  static void mkdir(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode);
  static void unlink(fuse_req_t request, fuse_ino_t parent, const char* name);
  static void rmdir(fuse_req_t request, fuse_ino_t parent, const char* name);
  static void symlink(fuse_req_t request, const char* target, fuse_ino_t parent, const char* name);
  static void rename(fuse_req_t request, fuse_ino_t parent, const char* name, fuse_ino_t new_parent,
                     const char* new_name, unsigned int flags);
  static void link(fuse_req_t request, fuse_ino_t ino, fuse_ino_t new_parent, const char* new_name);
  static void create(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode,
                     fuse_file_info* file);

  Scenario& scenario_;
  Output& output_;
  bool trace_;
  LightSource light_;
  std::vector<Node> nodes_;  // inode number = index + 1: small, as 32-bit readdir needs
  fuse_ino_t driver_dir_ = 0;
  fuse_ino_t device_link_ = 0;
  fuse_ino_t module_dir_ = 0;
  std::uint64_t clock_ = 0;  // counts creations
  unsigned binding_ = 1;     // changes with every bind and unbind
  std::map<std::uint64_t, OpenFile> open_files_;
  std::uint64_t next_handle_ = 1;
  timespec started_{};
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_SYSFS_TREE_H
