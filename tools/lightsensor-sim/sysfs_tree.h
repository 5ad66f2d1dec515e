// The simulated part of sysfs, served over FUSE: the isl29033 driver
// directory with its device link, the device with data_raw, and the status
// LED. Attributes behave like sysfs: every read at offset 0 produces the
// text anew, a read can fail with EIO, and writing a device name to the
// driver's bind/unbind files links or unlinks the device while the command
// runs, as on the device.
#ifndef LIGHTSENSOR_SIM_SYSFS_TREE_H
#define LIGHTSENSOR_SIM_SYSFS_TREE_H

#define FUSE_USE_VERSION 31
#include <fuse_lowlevel.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "output.h"
#include "scenario.h"

namespace sim {

class SysfsTree {
 public:
  SysfsTree(Scenario& scenario, Output& output, bool trace);

  // The subtrees (relative to /sys) that the namespace takes from this tree.
  static const std::vector<std::string>& mounted_subtrees();

  static const fuse_lowlevel_ops& operations();

 private:
  enum class Kind {
    kDir,
    kDeviceLink,
    kDataRaw,
    kName,
    kBind,
    kUnbind,
    kUevent,
    kBrightness,
    kMaxBrightness
  };
  struct Node {
    fuse_ino_t parent;
    std::string name;
    Kind kind;
  };

  fuse_ino_t add(fuse_ino_t parent, const std::string& name, Kind kind);
  bool present(fuse_ino_t ino) const;
  const Node* node(fuse_ino_t ino) const;
  fuse_ino_t child(fuse_ino_t parent, const std::string& name) const;
  void fill_stat(fuse_ino_t ino, struct stat& attributes) const;
  std::string path(fuse_ino_t ino) const;
  std::string link_target() const;
  void trace(const std::string& text);

  // Produces an attribute's text for a read at offset 0; false means EIO.
  bool produce(Kind kind, std::string& text);
  // Takes a write to an attribute; returns 0 or an errno value.
  int consume(Kind kind, const std::string& text);

  static void lookup(fuse_req_t request, fuse_ino_t parent, const char* name);
  static void getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file);
  static void setattr(fuse_req_t request, fuse_ino_t ino, struct stat* attributes, int to_set,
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

  Scenario& scenario_;
  Output& output_;
  bool trace_;
  LightSource light_;
  std::vector<Node> nodes_;  // inode number = index + 1: small, as 32-bit readdir needs
  fuse_ino_t driver_dir_ = 0;
  fuse_ino_t device_dir_ = 0;
  std::map<std::uint64_t, std::string> open_texts_;  // per open file: the last text produced
  std::uint64_t next_handle_ = 1;
  timespec started_{};
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_SYSFS_TREE_H
