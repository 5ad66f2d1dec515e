#include "sysfs_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "device_facts.h"

namespace sim {

namespace {

constexpr char kSysfsRoot[] = "/sys/";
constexpr char kAdapterDir[] = "devices/platform/i2c-sim/i2c-1";
constexpr char kDeviceNameText[] = "isl29033\n";
constexpr int kMaxBrightness = 255;
constexpr off_t kAttributeSize = 4096;  // what sysfs reports for every attribute
constexpr mode_t kDirMode = S_IFDIR | 0755;
constexpr mode_t kLinkMode = S_IFLNK | 0777;

// Where the namespace takes this tree from: the device's own directories
// live under /sys/devices/platform, the driver under /sys/bus.
const std::vector<std::string> kMountedSubtrees = {"bus/i2c", "devices/platform/i2c-sim",
                                                   "devices/platform/leds"};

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

std::string trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(" \t\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

const std::vector<std::string>& SysfsTree::mounted_subtrees() {
  return kMountedSubtrees;
}

SysfsTree::SysfsTree(Scenario& scenario, Output& output, bool trace)
    : scenario_(scenario), output_(output), trace_(trace), light_(scenario) {
  clock_gettime(CLOCK_REALTIME, &started_);
  add(0, "", Kind::kDir);  // FUSE_ROOT_ID, standing for /sys

  const std::vector<std::string> driver = components(lightsensor::driver_dir_path().text);
  fuse_ino_t dir = FUSE_ROOT_ID;
  for (const std::string& part : driver) {
    dir = add(dir, part, Kind::kDir);
  }
  driver_dir_ = dir;
  // The link comes last in the listing, after the driver's own files.
  add(driver_dir_, "bind", Kind::kBind);
  add(driver_dir_, "uevent", Kind::kUevent);
  add(driver_dir_, "unbind", Kind::kUnbind);
  add(driver_dir_, scenario_.device, Kind::kDeviceLink);

  dir = FUSE_ROOT_ID;
  for (const std::string& part : components(std::string(kSysfsRoot) + kAdapterDir)) {
    dir = add(dir, part, Kind::kDir);
  }
  device_dir_ = add(dir, scenario_.device, Kind::kDir);
  add(device_dir_, "data_raw", Kind::kDataRaw);
  add(device_dir_, "name", Kind::kName);

  const std::vector<std::string> led = components(lightsensor::kLedBrightnessPath);
  dir = FUSE_ROOT_ID;
  for (size_t i = 0; i + 1 < led.size(); ++i) {
    dir = add(dir, led[i], Kind::kDir);
  }
  add(dir, led.back(), Kind::kBrightness);
  add(dir, "max_brightness", Kind::kMaxBrightness);
}

// Adds a node, or finds the directory of that name already there.
fuse_ino_t SysfsTree::add(fuse_ino_t parent, const std::string& name, Kind kind) {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (parent != 0 && nodes_[i].parent == parent && nodes_[i].name == name) {
      return i + 1;
    }
  }
  nodes_.push_back(Node{parent, name, kind});
  return nodes_.size();
}

const SysfsTree::Node* SysfsTree::node(fuse_ino_t ino) const {
  return ino >= 1 && ino <= nodes_.size() ? &nodes_[ino - 1] : nullptr;
}

bool SysfsTree::present(fuse_ino_t ino) const {
  const Node* n = node(ino);
  if (n == nullptr) {
    return false;
  }
  if ((ino == driver_dir_ && !scenario_.driver_loaded) ||
      (n->kind == Kind::kDeviceLink && !scenario_.device_bound) ||
      (n->kind == Kind::kDataRaw && !scenario_.has_data_raw)) {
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

std::string SysfsTree::path(fuse_ino_t ino) const {
  const Node* n = node(ino);
  if (n == nullptr || n->parent == 0) {
    return "/sys";
  }
  return path(n->parent) + "/" + n->name;
}

std::string SysfsTree::link_target() const {
  std::string target;
  for (size_t i = 0; i < components(lightsensor::driver_dir_path().text).size(); ++i) {
    target += "../";
  }
  return target + kAdapterDir + "/" + scenario_.device;
}

void SysfsTree::fill_stat(fuse_ino_t ino, struct stat& attributes) const {
  attributes = {};
  attributes.st_ino = ino;
  attributes.st_uid = getuid();
  attributes.st_gid = getgid();
  attributes.st_atim = attributes.st_mtim = attributes.st_ctim = started_;
  attributes.st_nlink = 1;
  switch (node(ino)->kind) {
    case Kind::kDir:
      attributes.st_mode = kDirMode;
      attributes.st_nlink = 2;
      return;
    case Kind::kDeviceLink:
      attributes.st_mode = kLinkMode;
      attributes.st_size = static_cast<off_t>(link_target().size());
      return;
    case Kind::kDataRaw:
    case Kind::kName:
    case Kind::kMaxBrightness: attributes.st_mode = S_IFREG | 0444; break;
    case Kind::kBind:
    case Kind::kUnbind:
    case Kind::kUevent: attributes.st_mode = S_IFREG | 0200; break;
    case Kind::kBrightness: attributes.st_mode = S_IFREG | 0644; break;
  }
  attributes.st_size = kAttributeSize;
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
    case Kind::kName: text = kDeviceNameText; return true;
    case Kind::kBrightness: text = std::to_string(scenario_.led_brightness) + "\n"; return true;
    case Kind::kMaxBrightness: text = std::to_string(kMaxBrightness) + "\n"; return true;
    default: text.clear(); return true;
  }
}

int SysfsTree::consume(Kind kind, const std::string& text) {
  const std::string word = trimmed(text);
  switch (kind) {
    case Kind::kBind:
      if (word != scenario_.device) {
        return ENODEV;
      }
      if (scenario_.device_bound) {
        return EBUSY;
      }
      scenario_.device_bound = true;
      trace("bound " + word + " to " + lightsensor::kDriverName);
      return 0;
    case Kind::kUnbind:
      if (word != scenario_.device || !scenario_.device_bound) {
        return ENODEV;
      }
      scenario_.device_bound = false;
      trace("unbound " + word + " from " + lightsensor::kDriverName);
      return 0;
    case Kind::kBrightness: {
      char* end = nullptr;
      const long value = std::strtol(word.c_str(), &end, 10);
      if (word.empty() || *end != '\0') {
        return EINVAL;
      }
      // The LED core clamps to max_brightness rather than refusing.
      scenario_.led_brightness = static_cast<int>(value < 0                ? 0
                                                  : value > kMaxBrightness ? kMaxBrightness
                                                                           : value);
      trace("status:green brightness " + std::to_string(scenario_.led_brightness));
      return 0;
    }
    case Kind::kUevent: return 0;
    default: return EACCES;
  }
}

void SysfsTree::lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  SysfsTree& tree = tree_of(request);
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

void SysfsTree::getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info*) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct stat attributes;
  tree.fill_stat(ino, attributes);
  fuse_reply_attr(request, &attributes, 0);
}

// Opening an attribute with O_TRUNC (a shell's "echo 255 > brightness")
// asks for a truncation, which sysfs ignores.
void SysfsTree::setattr(fuse_req_t request, fuse_ino_t ino, struct stat*, int,
                        fuse_file_info* file) {
  getattr(request, ino, file);
}

void SysfsTree::readlink(fuse_req_t request, fuse_ino_t ino) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino) || tree.node(ino)->kind != Kind::kDeviceLink) {
    fuse_reply_err(request, EINVAL);
    return;
  }
  fuse_reply_readlink(request, tree.link_target().c_str());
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

void SysfsTree::readdir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                        fuse_file_info*) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  std::vector<std::pair<std::string, fuse_ino_t>> entries = {
      {".", ino}, {"..", ino == FUSE_ROOT_ID ? ino : tree.node(ino)->parent}};
  for (size_t i = 0; i < tree.nodes_.size(); ++i) {
    if (tree.nodes_[i].parent == ino && tree.present(i + 1)) {
      entries.emplace_back(tree.nodes_[i].name, i + 1);
    }
  }
  std::vector<char> buffer(size);
  size_t used = 0;
  for (size_t i = static_cast<size_t>(offset); i < entries.size(); ++i) {
    struct stat attributes;
    tree.fill_stat(entries[i].second, attributes);
    const size_t needed =
        fuse_add_direntry(request, buffer.data() + used, size - used, entries[i].first.c_str(),
                          &attributes, static_cast<off_t>(i + 1));
    if (needed > size - used) {
      break;
    }
    used += needed;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void SysfsTree::open(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  if (!tree.present(ino)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct stat attributes;
  tree.fill_stat(ino, attributes);
  const int access = file->flags & O_ACCMODE;
  const bool wants_read = access == O_RDONLY || access == O_RDWR;
  const bool wants_write = access == O_WRONLY || access == O_RDWR;
  if ((wants_read && (attributes.st_mode & S_IRUSR) == 0) ||
      (wants_write && (attributes.st_mode & S_IWUSR) == 0)) {
    fuse_reply_err(request, EACCES);
    return;
  }
  tree.trace("open " + tree.path(ino));
  // Every read goes to this process, so offset 0 always produces anew.
  file->direct_io = 1;
  file->keep_cache = 0;
  file->fh = tree.next_handle_++;
  tree.open_texts_[file->fh] = std::string();
  fuse_reply_open(request, file);
}

void SysfsTree::read(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset,
                     fuse_file_info* file) {
  SysfsTree& tree = tree_of(request);
  std::string& text = tree.open_texts_[file->fh];
  // Like sysfs: the text is produced at offset 0 and later reads continue in it.
  if (offset == 0 && !tree.produce(tree.node(ino)->kind, text)) {
    fuse_reply_err(request, EIO);
    return;
  }
  const size_t start = std::min(text.size(), static_cast<size_t>(offset));
  fuse_reply_buf(request, text.data() + start, std::min(size, text.size() - start));
}

void SysfsTree::write(fuse_req_t request, fuse_ino_t ino, const char* data, size_t size, off_t,
                      fuse_file_info*) {
  SysfsTree& tree = tree_of(request);
  const int error = tree.consume(tree.node(ino)->kind, std::string(data, size));
  if (error != 0) {
    fuse_reply_err(request, error);
    return;
  }
  fuse_reply_write(request, size);
}

void SysfsTree::release(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  tree_of(request).open_texts_.erase(file->fh);
  fuse_reply_err(request, 0);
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
    return o;
  }();
  return ops;
}

}  // namespace sim
