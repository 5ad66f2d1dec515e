// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "namespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "common/message.h"

namespace sim {

using common::error_text;

namespace {

constexpr char kFuseDevice[] = "/dev/fuse";
constexpr char kTmpfsOptions[] = "mode=0755";
constexpr char kMountInfo[] = "/proc/self/mountinfo";
constexpr char kProc[] = "/proc";
constexpr char kDev[] = "/dev";

// In a chroot whose "/" is a directory of a larger mount, that mount cannot
// be made private (it is not reachable from here), and whatever is mounted
// directly on it could show outside the namespace: its id, or 0.
std::uint64_t g_unowned_root_mount = 0;

void write_proc_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written =
      fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = errno;
  if (fd >= 0) {
    close(fd);
  }
  if (!written) {
    throw Unavailable("cannot write " + path + " to set up the user namespace (" +
                      error_text(error) + ")");
  }
}

constexpr char kAllowUserNamespaces[] =
    "allow them (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone, or "
    "AppArmor's kernel.apparmor_restrict_unprivileged_userns)";

// `refused` says why the plain mount namespace was not made (root without
// CAP_SYS_ADMIN), or is empty for an ordinary user.
void enter_user_and_mount_namespace(const std::string& refused) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    const std::string error = error_text(errno);
    if (!refused.empty()) {
      throw Unavailable(refused + ", and no user namespace either (" + error +
                        "): grant CAP_SYS_ADMIN, or outside a chroot " + kAllowUserNamespaces);
    }
    throw Unavailable("unprivileged user namespaces are not available here (" + error +
                      "); run as root (always, in a chroot), or " + kAllowUserNamespaces);
  }
  // The command keeps the caller's identity inside the namespace.
  write_proc_file("/proc/self/setgroups", "deny");
  write_proc_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  write_proc_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

std::uint64_t mount_id(const std::string& path) {
  struct statx status = {};
  if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &status) != 0 ||
      (status.stx_mask & STATX_MNT_ID) == 0) {
    return 0;
  }
  return status.stx_mnt_id;
}

// Whether /dev is a mount of its own, as devtmpfs or a container's tmpfs
// are, rather than a plain directory (or nothing) in a chroot's tree.
bool has_own_dev_mount() {
  const std::uint64_t dev = mount_id(kDev);
  return dev != 0 && dev != mount_id("/");
}

bool on_unowned_root_mount(const std::string& path) {
  return g_unowned_root_mount != 0 && mount_id(path) == g_unowned_root_mount;
}

// Refuses a mount that could show outside the namespace.
void check_mount_target(const std::string& path) {
  if (on_unowned_root_mount(path)) {
    throw SetupError("cannot mount on " + path +
                     ": in this chroot it lies on the mount that holds the whole tree, and a "
                     "mount there could show outside; mount sysfs, devtmpfs and proc in the tree");
  }
}

// "/a\\040b" (mountinfo's escapes) -> "/a b"
std::string unescaped_mount_point(const std::string& field) {
  constexpr int kOctal = 8;
  constexpr size_t kEscapeLength = 4;
  std::string path;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + kEscapeLength <= field.size()) {
      path += static_cast<char>(std::stoi(field.substr(i + 1, kEscapeLength - 1), nullptr, kOctal));
      i += kEscapeLength - 1;
    } else {
      path += field[i];
    }
  }
  return path;
}

// Makes every mount this process can name private, one by one: what "/"
// lies on cannot be, so nothing is mounted on it (check_mount_target).
void make_visible_mounts_private() {
  std::ifstream mounts(kMountInfo);
  if (!mounts) {
    throw SetupError(std::string("/ is not a mount point (a chroot?) and ") + kMountInfo +
                     " cannot be read: mount proc in the tree");
  }
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id;
    std::string parent;
    std::string device;
    std::string root;
    std::string mount_point;
    fields >> id >> parent >> device >> root >> mount_point;
    const std::string path = unescaped_mount_point(mount_point);
    if (mount(nullptr, path.c_str(), nullptr, MS_PRIVATE, nullptr) != 0 && errno != EINVAL) {
      throw SetupError("cannot make the mount on " + path + " private: " + error_text(errno));
    }
  }
  g_unowned_root_mount = mount_id("/");
}

void make_mount_point(const std::string& path, bool directory) {
  if (directory) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      throw SetupError("cannot create " + path + ": " + error_text(errno));
    }
    return;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw SetupError("cannot create " + path + ": " + error_text(errno));
  }
  close(fd);
}

// Puts entry `name` of the covered directory (reachable through `covered`,
// a descriptor opened before the cover) back into `dir`.
void restore_entry(int covered, const std::string& dir, const dirent& entry) {
  const std::string name = entry.d_name;
  const std::string target = dir + "/" + name;
  if (entry.d_type == DT_LNK) {
    char link[PATH_MAX];
    const ssize_t length = readlinkat(covered, name.c_str(), link, sizeof link - 1);
    if (length < 0 ||
        symlink(std::string(link, static_cast<size_t>(length)).c_str(), target.c_str()) != 0) {
      throw SetupError("cannot copy the link " + target + ": " + error_text(errno));
    }
    return;
  }
  make_mount_point(target, entry.d_type == DT_DIR);
  bind_mount("/proc/self/fd/" + std::to_string(covered) + "/" + name, target);
}

}  // namespace

void enter_private_mount_namespace() {
  if (geteuid() != 0) {
    enter_user_and_mount_namespace("");
  } else if (unshare(CLONE_NEWNS) != 0) {
    if (errno != EPERM) {
      throw Unavailable("cannot create a mount namespace (" + error_text(errno) + ")");
    }
    // Root without CAP_SYS_ADMIN (withheld by a container, or dropped):
    // an ordinary user's way may still be open.
    enter_user_and_mount_namespace("cannot create a mount namespace without CAP_SYS_ADMIN (" +
                                   error_text(EPERM) + ")");
  }
  // Without this, mounts below would propagate back to the host's namespace.
  // EINVAL: "/" is not a mount point, as in a chroot into a directory.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
    return;
  }
  if (errno != EINVAL) {
    throw SetupError("cannot make the namespace's mounts private: " + error_text(errno));
  }
  make_visible_mounts_private();
}

int mount_proc() {
  if (on_unowned_root_mount(kProc)) {
    return ENOTBLK;  // /proc is no mount point of its own here
  }
  if (mount("proc", kProc, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    return errno;
  }
  return 0;
}

int open_fuse_device() {
  const int fd = ::open(kFuseDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && !has_own_dev_mount()) {
    throw Unavailable(std::string("no ") + kDev + " in this tree: " + kFuseDevice +
                      " does not exist and " + kDev +
                      " is no mount of its own (a chroot?); mount devtmpfs or the host's " + kDev +
                      " on it");
  }
  if (fd < 0) {
    throw Unavailable(std::string("FUSE is not available: cannot open ") + kFuseDevice + " (" +
                      error_text(errno) + "); load the fuse module or allow access to it");
  }
  return fd;
}

void mount_fuse(int fuse_fd, const std::string& mount_point) {
  check_mount_target(mount_point);
  // Every user of the namespace may use the tree, as everyone may use
  // sysfs, and the kernel checks each access against the modes served.
  const std::string options =
      "fd=" + std::to_string(fuse_fd) + ",rootmode=40000,user_id=" + std::to_string(getuid()) +
      ",group_id=" + std::to_string(getgid()) + ",allow_other,default_permissions";
  if (mount("lightsensor-sim", mount_point.c_str(), "fuse", MS_NOSUID | MS_NODEV,
            options.c_str()) != 0) {
    throw Unavailable("FUSE is not available: cannot mount a FUSE filesystem (" +
                      error_text(errno) + ")");
  }
}

void mount_tmpfs(const std::string& dir) {
  check_mount_target(dir);
  if (mount("lightsensor-sim", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kTmpfsOptions) != 0) {
    throw SetupError("cannot mount a tmpfs on " + dir + ": " + error_text(errno));
  }
}

void bind_mount(const std::string& from, const std::string& to) {
  check_mount_target(to);
  // Recursive: a user namespace refuses a bind that would uncover what lies
  // beneath the host's own mounts.
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    throw SetupError("cannot bind " + from + " onto " + to + ": " + error_text(errno));
  }
}

void detach_mount(const std::string& dir) {
  if (umount2(dir.c_str(), MNT_DETACH) != 0) {
    throw SetupError("cannot unmount " + dir + ": " + error_text(errno));
  }
}

void overlay_directory(const std::string& dir, const std::vector<std::string>& replaced,
                       const std::vector<std::string>& replaced_files) {
  const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const int covered = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (covered < 0) {
    throw SetupError("cannot open " + dir + ": " + error_text(errno));
  }
  const int listed_fd = dup(covered);
  DIR* listing = listed_fd < 0 ? nullptr : fdopendir(listed_fd);
  if (listing == nullptr) {
    throw SetupError("cannot list " + dir + ": " + error_text(errno));
  }
  mount_tmpfs(dir);
  for (const dirent* entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && !listed(replaced, name) && !listed(replaced_files, name)) {
      restore_entry(covered, dir, *entry);
    }
  }
  closedir(listing);
  close(covered);
  const std::string prefix = dir + "/";
  for (const std::string& name : replaced) {
    make_mount_point(prefix + name, true);
  }
  for (const std::string& name : replaced_files) {
    make_mount_point(prefix + name, false);
  }
}

}  // namespace sim
