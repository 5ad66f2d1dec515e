// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "sysfs_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "device_facts.h"

namespace sim {

namespace {

constexpr char kSysfsRoot[] = "/sys/";
constexpr char kAdapterParent[] = "/sys/devices/platform/i2c-sim/i2c-";
constexpr char kDefaultBus[] = "1";
const std::string kModuleSubtree = std::string("module/") + lightsensor::kDriverName;
const std::string kModuleDir = kSysfsRoot + kModuleSubtree;
const std::string kDeviceNameText = std::string(lightsensor::kDriverName) + "\n";
// <bus>:<driver>, in the module's drivers/
const std::string kModuleDriverLink =
    std::string(lightsensor::kBusName) + ":" + lightsensor::kDriverName;
constexpr char kModuleState[] = "live\n";
constexpr char kModuleRefcount[] = "0\n";
constexpr std::uint64_t kMaxBrightness = lightsensor::kLedMaxBrightness;
constexpr off_t kAttributeSize = 4096;  // what sysfs reports for every attribute
constexpr mode_t kDirMode = S_IFDIR | 0755;
constexpr mode_t kLinkMode = S_IFLNK | 0777;
constexpr mode_t kReadOnlyMode = S_IFREG | 0444;
constexpr mode_t kWriteOnlyMode = S_IFREG | 0200;
constexpr mode_t kReadWriteMode = S_IFREG | 0644;
constexpr mode_t kAnyRead = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;  // all chmod changes

// Where the namespace takes this tree from: the device's own directories
// live under /sys/devices/platform, the driver under /sys/bus, a loadable
// driver's module under /sys/module.
const std::vector<std::string> kMountedSubtrees = {"bus/i2c", "devices/platform/i2c-sim",
                                                   "devices/platform/leds"};

// Inode numbers are fuse_ino_t, 64 bits on every machine, and reach the
// kernel unchanged: the simulator is built with 64-bit offsets, which make
// st_ino 64 bits on a 32-bit machine too.
static_assert(sizeof(static_cast<struct stat*>(nullptr)->st_ino) >= sizeof(fuse_ino_t),
              "st_ino holds every inode number");

// The index of a node by its inode number (index + 1). Only numbers of
// nodes that exist come here (node() checks the others in 64 bits), so the
// index fits a size_t on a 32-bit machine too.
std::size_t index_of(fuse_ino_t ino) {
  return static_cast<std::size_t>(ino - 1);
}

SysfsTree& tree_of(fuse_req_t request) {
  return *static_cast<SysfsTree*>(fuse_req_userdata(request));
}

// "/sys/a/b/c" -> {"a", "b", "c"}
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::istringstream in(path.substr(sizeof kSysfsRoot - 1));
  std::string part;
  while (std::getline(in, part, '/')) {
    parts.push_back(part);
  }
  return parts;
}

// The relative target sysfs gives a link in `from_dir` to `to`, both under /sys.
std::string relative_link(const std::string& from_dir, const std::string& to) {
  std::string target;
  for (size_t i = 0; i < components(from_dir).size(); ++i) {
    target += "../";
  }
  return target + to.substr(sizeof kSysfsRoot - 1);
}

// The device sits under its adapter, i2c-<bus> for a name "<bus>-<address>".
std::string device_dir_path(const Scenario& scenario) {
  const std::string& device = scenario.device;
  const size_t digits = device.find_first_not_of("0123456789");
  const bool named_by_bus = digits != 0 && digits != std::string::npos && device[digits] == '-';
  const std::string bus = named_by_bus ? device.substr(0, digits) : kDefaultBus;
  return kAdapterParent + bus + "/" + device;
}

}  // namespace

std::vector<std::string> SysfsTree::mounted_subtrees() const {
  std::vector<std::string> subtrees = kMountedSubtrees;
  if (module_dir_ != 0 && scenario_.driver_loaded) {
    subtrees.emplace_back(kModuleSubtree);
  }
  return subtrees;
}

SysfsTree::SysfsTree(Scenario& scenario, Output& output, bool trace)
    : scenario_(scenario), output_(output), trace_(trace), light_(scenario) {
  clock_gettime(CLOCK_REALTIME, &started_);
  add(0, "", Kind::kDir);  // FUSE_ROOT_ID, standing for /sys

  // In the order the driver core makes them: links to the devices bound
  // when the driver registers, the module link, then the driver's files.
  const std::string driver_dir = lightsensor::driver_dir_path().text;
  if (scenario_.driver_is_file) {
    // Nothing is bound through a file: it has no link, bind or unbind.
    const size_t slash = driver_dir.rfind('/');
    driver_dir_ = add(add_path(driver_dir.substr(0, slash)), driver_dir.substr(slash + 1),
                      Kind::kText, scenario_.driver_file_text + "\n");
  } else {
    driver_dir_ = add_path(driver_dir);
    device_link_ = add(driver_dir_, scenario_.device, Kind::kDeviceLink,
                       relative_link(driver_dir, device_dir_path(scenario_)));
    if (scenario_.modular) {
      add(driver_dir_, lightsensor::kModuleLinkName, Kind::kLink,
          relative_link(driver_dir, kModuleDir));
    }
    add(driver_dir_, "uevent", Kind::kUevent);
    add(driver_dir_, "bind", Kind::kBind);
    add(driver_dir_, "unbind", Kind::kUnbind);
  }

  const fuse_ino_t device_dir = add_path(device_dir_path(scenario_));
  add(device_dir, "name", Kind::kText, kDeviceNameText);
  add(device_dir, "data_raw", Kind::kDataRaw);

  const std::string led_brightness = lightsensor::kLedBrightnessPath;
  const fuse_ino_t led_dir = add_path(led_brightness.substr(0, led_brightness.rfind('/')));
  add(led_dir, "brightness", Kind::kBrightness);
  add(led_dir, "max_brightness", Kind::kText, std::to_string(kMaxBrightness) + "\n");

  if (scenario_.modular) {
    module_dir_ = add_path(kModuleDir);
    const std::string drivers = kModuleDir + "/drivers";
    add(add_path(drivers), kModuleDriverLink, Kind::kLink, relative_link(drivers, driver_dir));
    add(module_dir_, "holders", Kind::kDir);
    add(module_dir_, "initstate", Kind::kText, kModuleState);
    add(module_dir_, "refcnt", Kind::kText, kModuleRefcount);
    add(module_dir_, "uevent", Kind::kUevent);
  }
}

// Adds a node, or finds the directory of that name already there.
fuse_ino_t SysfsTree::add(fuse_ino_t parent, const std::string& name, Kind kind,
                          const std::string& text) {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (parent != 0 && nodes_[i].parent == parent && nodes_[i].name == name) {
      return i + 1;
    }
  }
  nodes_.push_back(Node{parent, name, kind, text, ++clock_, default_attributes(kind)});
  return nodes_.size();
}

// Adds the directories of a path under /sys; returns the last.
fuse_ino_t SysfsTree::add_path(const std::string& sysfs_path) {
  fuse_ino_t dir = FUSE_ROOT_ID;
  for (const std::string& part : components(sysfs_path)) {
    dir = add(dir, part, Kind::kDir);
  }
  return dir;
}

const SysfsTree::Node* SysfsTree::node(fuse_ino_t ino) const {
  return ino >= 1 && ino <= nodes_.size() ? &nodes_[index_of(ino)] : nullptr;
}

bool SysfsTree::present(fuse_ino_t ino) const {
  const Node* n = node(ino);
  if (n == nullptr) {
    return false;
  }
  // The driver's attributes (data_raw) exist only while it is bound.
  if (((ino == driver_dir_ || ino == module_dir_) && !scenario_.driver_loaded) ||
      (n->kind == Kind::kDeviceLink && !scenario_.device_bound) ||
      (n->kind == Kind::kDataRaw && (!scenario_.has_data_raw || !scenario_.device_bound))) {
    return false;
  }
  return n->parent == 0 || present(n->parent);
}

fuse_ino_t SysfsTree::child(fuse_ino_t parent, const std::string& name) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].parent == parent && nodes_[i].name == name && present(i + 1)) {
      return i + 1;
    }
  }
  return 0;
}

// The entries of a directory as the chosen kernel lists them.
std::vector<ListedEntry> SysfsTree::listing(fuse_ino_t dir) const {
  std::vector<const Node*> entries;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].parent == dir && present(i + 1)) {
      entries.push_back(&nodes_[i]);
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Node* a, const Node* b) { return a->created < b->created; });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const Node* entry : entries) {
    names.push_back(entry->name);
  }
  return kernel_listing(names, scenario_.listing_order);
}

std::string SysfsTree::path(fuse_ino_t ino) const {
  const Node* n = node(ino);
  if (n == nullptr || n->parent == 0) {
    return "/sys";
  }
  return path(n->parent) + "/" + n->name;
}

std::string SysfsTree::link_target(fuse_ino_t ino) const {
  return node(ino)->text;
}

bool SysfsTree::stat_or_reply_gone(fuse_req_t request, fuse_ino_t ino,
                                   struct stat& attributes) const {
  if (!present(ino)) {
    fuse_reply_err(request, ENOENT);
    return false;
  }
  fill_stat(ino, attributes);
  return true;
}

// What sysfs gives a node when it is made: root owns it (in a user
// namespace, where root is not mapped, the caller, the namespace's one
// user); directories 0755, links 0777, attributes as their driver declares.
SysfsTree::Attributes SysfsTree::default_attributes(Kind kind) const {
  mode_t mode = 0;
  switch (kind) {
    case Kind::kDir: mode = kDirMode; break;
    case Kind::kDeviceLink:
    case Kind::kLink: mode = kLinkMode; break;
    case Kind::kDataRaw:
    case Kind::kText: mode = kReadOnlyMode; break;
    case Kind::kBind:
    case Kind::kUnbind:
    case Kind::kUevent: mode = kWriteOnlyMode; break;
    case Kind::kBrightness: mode = kReadWriteMode; break;
  }
  return Attributes{mode, getuid(), getgid(), started_, started_, started_};
}

// Takes what chmod, chown and touch ask for; the kernel has checked that the
// caller may. A size (the truncation of an open with O_TRUNC) is ignored, as
// sysfs ignores it.
void SysfsTree::change_attributes(fuse_ino_t ino, const struct stat& wanted, int to_set) {
  Attributes& attributes = nodes_[index_of(ino)].attributes;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if ((to_set & FUSE_SET_ATTR_MODE) != 0) {
    attributes.mode = (attributes.mode & S_IFMT) | (wanted.st_mode & kPermissionBits);
  }
  if ((to_set & FUSE_SET_ATTR_UID) != 0) {
    attributes.uid = wanted.st_uid;
  }
  if ((to_set & FUSE_SET_ATTR_GID) != 0) {
    attributes.gid = wanted.st_gid;
  }
  if ((to_set & FUSE_SET_ATTR_ATIME) != 0) {
    attributes.atime = (to_set & FUSE_SET_ATTR_ATIME_NOW) != 0 ? now : wanted.st_atim;
  }
  if ((to_set & FUSE_SET_ATTR_MTIME) != 0) {
    attributes.mtime = (to_set & FUSE_SET_ATTR_MTIME_NOW) != 0 ? now : wanted.st_mtim;
  }
  if ((to_set & ~FUSE_SET_ATTR_SIZE) != 0) {
    attributes.ctime = now;
  }
}

void SysfsTree::fill_stat(fuse_ino_t ino, struct stat& attributes) const {
  const Node& n = *node(ino);
  attributes = {};
  attributes.st_ino = ino;
  attributes.st_mode = n.attributes.mode;
  attributes.st_uid = n.attributes.uid;
  attributes.st_gid = n.attributes.gid;
  attributes.st_atim = n.attributes.atime;
  attributes.st_mtim = n.attributes.mtime;
  attributes.st_ctim = n.attributes.ctime;
  attributes.st_nlink = 1;
  switch (n.kind) {
    case Kind::kDir: attributes.st_nlink = 2; return;
    case Kind::kDeviceLink:
    case Kind::kLink: attributes.st_size = static_cast<off_t>(link_target(ino).size()); return;
    case Kind::kDataRaw:
    case Kind::kText:
    case Kind::kBind:
    case Kind::kUnbind:
    case Kind::kUevent:
    case Kind::kBrightness: attributes.st_size = kAttributeSize; return;
  }
}

void SysfsTree::trace(const std::string& text) {
  if (trace_) {
    output_.line("sim: " + text);
  }
}

bool SysfsTree::produce(Kind kind, std::string& text) {
  switch (kind) {
    case Kind::kDataRaw:
      if (!light_.next()) {
        trace("read " + std::to_string(light_.reads()) + " of data_raw fails (EIO)");
        return false;
      }
      text = std::to_string(light_.count()) + "\n";
      trace("read " + std::to_string(light_.reads()) +
            " of data_raw: " + std::to_string(light_.count()));
      return true;
    case Kind::kBrightness: text = std::to_string(scenario_.led_brightness) + "\n"; return true;
    case Kind::kDir:
    case Kind::kDeviceLink:
    case Kind::kLink:
    case Kind::kText:
    case Kind::kBind:
    case Kind::kUnbind:
    case Kind::kUevent: return true;  // fixed texts are in place already
  }
  return true;
}

// The LED core takes an unsigned decimal number and sets at most the
// maximum brightness rather than refusing more.
int SysfsTree::set_brightness(const std::string& text) {
  std::uint64_t value = 0;
  const int error = parse_kernel_ulong(text, kDeviceKernelLongBits, value);
  if (error != 0) {
    return error;
  }
  scenario_.led_brightness = static_cast<int>(std::min(value, kMaxBrightness));
  trace("status:green brightness " + std::to_string(scenario_.led_brightness));
  return 0;
}

int SysfsTree::consume(Kind kind, const std::string& text) {
  switch (kind) {
    case Kind::kBind:
      if (!sysfs_streq(text, scenario_.device)) {
        return ENODEV;
      }
      if (scenario_.device_bound) {
        return EBUSY;
      }
      scenario_.device_bound = true;
      ++binding_;
      // The driver core makes the link and the driver's attributes anew,
      // with their first modes and owners.
      for (Node& made : nodes_) {
        if (made.kind == Kind::kDeviceLink || made.kind == Kind::kDataRaw) {
          made.attributes = default_attributes(made.kind);
        }
      }
      nodes_[index_of(device_link_)].created = ++clock_;
      trace("bound " + scenario_.device + " to " + lightsensor::kDriverName);
      return 0;
    case Kind::kUnbind:
      if (!sysfs_streq(text, scenario_.device) || !scenario_.device_bound) {
        return ENODEV;
      }
      scenario_.device_bound = false;
      ++binding_;
      trace("unbound " + scenario_.device + " from " + lightsensor::kDriverName);
      return 0;
    case Kind::kBrightness: return set_brightness(text);
    case Kind::kUevent: return 0;
    case Kind::kDir:
    case Kind::kDeviceLink:
    case Kind::kLink:
    case Kind::kDataRaw:
    case Kind::kText: return EACCES;
  }
  return EACCES;
}

void SysfsTree::lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  const SysfsTree& tree = tree_of(request);
  const fuse_ino_t ino = tree.child(parent, name);
  if (ino == 0) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = ino;
  entry.generation = 1;
  // No caching at all: links and attributes may come and go mid-run.
  entry.attr_timeout = 0;
  entry.entry_timeout = 0;
  tree.fill_stat(ino, entry.attr);
  fuse_reply_entry(request, &entry);
}

void SysfsTree::getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info* /*file*/) {
  struct stat attributes;
  if (tree_of(request).stat_or_reply_gone(request, ino, attributes)) {
    fuse_reply_attr(request, &attributes, 0);
  }
}

void SysfsTree::setattr(fuse_req_t request, fuse_ino_t ino, struct stat* wanted, int to_set,
                        fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  tree.change_attributes(ino, *wanted, to_set);
  getattr(request, ino, file);
}

// A link found by a lookup just before an unbind still resolves, as the
// kernel's node does while a path walk holds it; what lies beyond it is
// gone (ENOENT).
void SysfsTree::readlink(fuse_req_t request, fuse_ino_t ino) {
  const SysfsTree& tree = tree_of(request);
  const Node* n = tree.node(ino);
  if (n == nullptr || (n->kind != Kind::kDeviceLink && n->kind != Kind::kLink)) {
    fuse_reply_err(request, EINVAL);
    return;
  }
  fuse_reply_readlink(request, tree.link_target(ino).c_str());
}

void SysfsTree::opendir(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  tree.trace("opendir " + tree.path(ino));
  fuse_reply_open(request, file);
}

// "." at 0 and ".." at 1, then the entries at their positions; each entry's
// offset (d_off) is the position of the next one, the last one's is
// kEndOfListing, and a listing resumed at an offset starts with the first
// entry at or after it, as kernfs does.
void SysfsTree::readdir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                        fuse_file_info* /*file*/) {
  SysfsTree& tree = tree_of(request);
  const Node* dir = tree.node(ino);
  if (dir == nullptr || !tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct Row {
    std::string name;
    fuse_ino_t ino;
    std::uint32_t position;
  };
  std::vector<Row> rows = {{".", ino, 0}, {"..", ino == FUSE_ROOT_ID ? ino : dir->parent, 1}};
  for (const ListedEntry& entry : tree.listing(ino)) {
    rows.push_back({entry.name, tree.child(ino, entry.name), entry.position});
  }
  std::vector<char> buffer(size);
  size_t used = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (offset >= static_cast<off_t>(kEndOfListing) || rows[i].position < offset) {
      continue;
    }
    const std::uint32_t next = i + 1 < rows.size() ? rows[i + 1].position : kEndOfListing;
    struct stat attributes;
    tree.fill_stat(rows[i].ino, attributes);
    const size_t needed =
        fuse_add_direntry(request, buffer.data() + used, size - used, rows[i].name.c_str(),
                          &attributes, static_cast<off_t>(next));
    if (needed > size - used) {
      break;
    }
    used += needed;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void SysfsTree::open(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  struct stat attributes;
  if (!tree.stat_or_reply_gone(request, ino, attributes)) {
    return;
  }
  // The kernel has held the caller to the modes already; like kernfs, an
  // attribute opens for reading only if it can be read and some read bit is
  // set (even for root), and likewise for writing.
  const Kind kind = tree.node(ino)->kind;
  const bool readable = kind == Kind::kDataRaw || kind == Kind::kText || kind == Kind::kBrightness;
  const bool writable = kind == Kind::kBind || kind == Kind::kUnbind || kind == Kind::kUevent ||
                        kind == Kind::kBrightness;
  const int access = file->flags & O_ACCMODE;
  const bool wants_read = access == O_RDONLY || access == O_RDWR;
  const bool wants_write = access == O_WRONLY || access == O_RDWR;
  if ((wants_read && (!readable || (attributes.st_mode & kAnyRead) == 0)) ||
      (wants_write && (!writable || (attributes.st_mode & kAnyWrite) == 0))) {
    fuse_reply_err(request, EACCES);
    return;
  }
  tree.trace("open " + tree.path(ino));
  // Every read comes here with its offset; nothing is cached.
  file->direct_io = 1;
  file->keep_cache = 0;
  file->fh = tree.next_handle_++;
  OpenFile& opened = tree.open_files_[file->fh];
  opened.binding = tree.binding_;
  if (kind == Kind::kText) {
    opened.text = tree.node(ino)->text;
  }
  fuse_reply_open(request, file);
}

// Like the kernel's seq_file: a read at offset 0, or at any offset other
// than where the last read stopped (a fresh descriptor's pread, an lseek),
// produces the text anew and returns it from that offset; a read where the
// last one stopped goes on in the same text.
void SysfsTree::read(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                     fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  OpenFile& opened = tree.open_files_[file->fh];
  const Kind kind = tree.node(ino)->kind;
  // An unbound driver's attributes are gone, and so is every open file on them.
  if (kind == Kind::kDataRaw && (opened.binding != tree.binding_ || !tree.present(ino))) {
    tree.trace("read of data_raw after an unbind fails (ENODEV)");
    fuse_reply_err(request, ENODEV);
    return;
  }
  if ((offset == 0 || offset != opened.read_pos) && !tree.produce(kind, opened.text)) {
    opened.text.clear();
    fuse_reply_err(request, EIO);
    return;
  }
  const size_t start = std::min(opened.text.size(), static_cast<size_t>(offset));
  const size_t length = std::min(size, opened.text.size() - start);
  opened.read_pos = offset + static_cast<off_t>(length);
  fuse_reply_buf(request, opened.text.data() + start, length);
}

void SysfsTree::write(fuse_req_t request, fuse_ino_t ino, const char* data, size_t size,
                      off_t /*offset*/, fuse_file_info* /*file*/) {
  SysfsTree& tree = tree_of(request);
  const int error = tree.consume(tree.node(ino)->kind, std::string(data, size));
  if (error != 0) {
    fuse_reply_err(request, error);
    return;
  }
  fuse_reply_write(request, size);
}

void SysfsTree::release(fuse_req_t request, fuse_ino_t /*ino*/, fuse_file_info* file) {
  tree_of(request).open_files_.erase(file->fh);
  fuse_reply_err(request, 0);
}

// sysfs has none of these operations, so the kernel refuses each with
// EPERM; an open that would create a file is refused with EACCES.
void SysfsTree::mknod(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/,
                      mode_t /*mode*/, dev_t /*device*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::mkdir(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/,
                      mode_t /*mode*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::unlink(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::rmdir(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::symlink(fuse_req_t request, const char* /*target*/, fuse_ino_t /*parent*/,
                        const char* /*name*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::rename(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/,
                       fuse_ino_t /*new_parent*/, const char* /*new_name*/,
                       unsigned int /*flags*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::link(fuse_req_t request, fuse_ino_t /*ino*/, fuse_ino_t /*new_parent*/,
                     const char* /*new_name*/) {
  fuse_reply_err(request, EPERM);
}

void SysfsTree::create(fuse_req_t request, fuse_ino_t /*parent*/, const char* /*name*/,
                       mode_t /*mode*/, fuse_file_info* /*file*/) {
  fuse_reply_err(request, EACCES);
}

const fuse_lowlevel_ops& SysfsTree::operations() {
  static const fuse_lowlevel_ops ops = [] {
    fuse_lowlevel_ops o{};
    o.lookup = lookup;
    o.getattr = getattr;
    o.setattr = setattr;
    o.readlink = readlink;
    o.opendir = opendir;
    o.readdir = readdir;
    o.open = open;
    o.read = read;
    o.write = write;
    o.release = release;
    o.mknod = mknod;
    o.mkdir = mkdir;
    o.unlink = unlink;
    o.rmdir = rmdir;
    o.symlink = symlink;
    o.rename = rename;
    o.link = link;
    o.create = create;
    return o;
  }();
  return ops;
}

}  // namespace sim
