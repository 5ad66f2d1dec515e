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
#include <cstring>
#include <fstream>

namespace sim {

namespace {

constexpr char kFuseDevice[] = "/dev/fuse";
constexpr char kTmpfsOptions[] = "mode=0755";

std::string error_text(int error) {
  return std::strerror(error);
}

void write_proc_file(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  if (!file) {
    throw Unavailable("cannot write " + path + " to set up the user namespace");
  }
}

void enter_user_and_mount_namespace() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    throw Unavailable("unprivileged user namespaces are not available here (" + error_text(errno) +
                      "); run as root, or allow them (sysctl user.max_user_namespaces, "
                      "kernel.unprivileged_userns_clone, or AppArmor's "
                      "kernel.apparmor_restrict_unprivileged_userns)");
  }
  // The command keeps the caller's identity inside the namespace.
  write_proc_file("/proc/self/setgroups", "deny");
  write_proc_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  write_proc_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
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
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) {
      throw Unavailable("cannot create a mount namespace (" + error_text(errno) +
                        "): this needs CAP_SYS_ADMIN, which a container may withhold");
    }
  } else {
    enter_user_and_mount_namespace();
  }
  // Without this, mounts below would propagate back to the host's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    throw SetupError("cannot make the namespace's mounts private: " + error_text(errno));
  }
}

int open_fuse_device() {
  const int fd = ::open(kFuseDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    throw Unavailable(std::string("FUSE is not available: cannot open ") + kFuseDevice + " (" +
                      error_text(errno) + "); load the fuse module or allow access to it");
  }
  return fd;
}

void mount_fuse(int fuse_fd, const std::string& mount_point) {
  const std::string options = "fd=" + std::to_string(fuse_fd) +
                              ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                              ",group_id=" + std::to_string(getgid());
  if (mount("lightsensor-sim", mount_point.c_str(), "fuse", MS_NOSUID | MS_NODEV,
            options.c_str()) != 0) {
    throw Unavailable("FUSE is not available: cannot mount a FUSE filesystem (" +
                      error_text(errno) + ")");
  }
}

void mount_tmpfs(const std::string& dir) {
  if (mount("lightsensor-sim", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kTmpfsOptions) != 0) {
    throw SetupError("cannot mount a tmpfs on " + dir + ": " + error_text(errno));
  }
}

void bind_mount(const std::string& from, const std::string& to) {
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
  DIR* listing = fdopendir(dup(covered));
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
  for (const std::string& name : replaced) {
    make_mount_point(dir + "/" + name, true);
  }
  for (const std::string& name : replaced_files) {
    make_mount_point(dir + "/" + name, false);
  }
}

}  // namespace sim
