// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The private mount namespace in which the simulated device appears. Every
// mount made here stays inside it: the namespace's mounts are made private
// before anything is mounted, and the host's directories are only covered,
// never written.
#ifndef LIGHTSENSOR_SIM_NAMESPACE_H
#define LIGHTSENSOR_SIM_NAMESPACE_H

#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// The machine lacks something the simulator needs (namespaces, FUSE).
struct Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Something failed while building the namespace.
struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Moves this process into a new mount namespace: as root directly, otherwise
// (or as root without CAP_SYS_ADMIN) inside a new user namespace that maps
// the caller's own uid and gid.
// Must run while the process has a single thread. Where "/" is not a mount
// point (a chroot into a directory), every mount in reach is made private
// instead, and mounting onto the one that holds "/" is refused from then on.
void enter_private_mount_namespace();

// Mounts a proc for this process's PID namespace on /proc; 0 or an errno
// value (the host's /proc stays).
int mount_proc();

// Opens /dev/fuse for a mount made in this namespace.
int open_fuse_device();

// Mounts FUSE on `mount_point` for the opened device.
void mount_fuse(int fuse_fd, const std::string& mount_point);

// Covers `dir` with a tmpfs into which the host's entries are bound back,
// except those named in `replaced`; for each of those an empty directory
// (or, for names in `replaced_files`, an empty file) is left to mount on.
void overlay_directory(const std::string& dir, const std::vector<std::string>& replaced,
                       const std::vector<std::string>& replaced_files = {});

void mount_tmpfs(const std::string& dir);
void bind_mount(const std::string& from, const std::string& to);
void detach_mount(const std::string& dir);

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_NAMESPACE_H
