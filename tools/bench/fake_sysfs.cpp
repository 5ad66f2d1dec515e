// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "fake_sysfs.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "device_facts.h"

namespace lightsensor_bench {
namespace {

using namespace lightsensor;

// The mount points: the directories above the library's paths that exist on
// any Linux machine, so that tmpfs can be mounted over them.
constexpr char kBusRoot[] = "/sys/bus";
constexpr char kPlatformRoot[] = "/sys/devices/platform";
constexpr mode_t kDirMode = 0755;

std::string device_dir() {
  return std::string(kBusRoot) + "/" + kBusName + "/devices/" + kSensorDeviceName;
}

// Returns false so that a caller can fail and report in one statement. The reason comes from
// errno, so call it right after the failing call.
bool fail(std::string& error, const std::string& what) {
  error = what + ": " + strerror(errno);
  return false;
}

bool make_dirs(const std::string& path, std::string& error) {
  // The search starts at 1 to pass over the leading slash of an absolute path: "/a/b" makes "/a",
  // then "/a/b". At npos, substr gives the whole path, and the loop ends after that last mkdir.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // An existing directory is fine, since paths made one after another share their upper levels.
    if (mkdir(prefix.c_str(), kDirMode) != 0 && errno != EEXIST) {
      return fail(error, "mkdir " + prefix);
    }
    if (slash == std::string::npos) {
      return true;
    }
  }
}

bool write_file(const std::string& path, const char* text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return fail(error, "create " + path);
  }
  const bool written = std::fputs(text, file) >= 0;
  // fclose comes first so that the file is closed even after a failed write; its own failure
  // counts too, as buffered text may only reach the file then.
  return std::fclose(file) == 0 && written ? true : fail(error, "write " + path);
}

bool mount_tmpfs(const char* where, std::string& error) {
  if (mount("tmpfs", where, "tmpfs", 0, "mode=0755") != 0) {
    return fail(error, std::string("mount tmpfs on ") + where);
  }
  return true;
}

}  // namespace

// Names the fake file only once enter_fake_sysfs has succeeded; before that the same path leads
// into the real sysfs.
std::string fake_raw_attribute_path() {
  return device_dir() + "/data_raw";
}

std::string fake_led_brightness_path() {
  return kLedBrightnessPath;
}

bool enter_fake_sysfs(const char* raw_text, const char* led_text, std::string& error) {
  // This must precede the mounts, which would otherwise cover these directories for the whole
  // system.
  if (unshare(CLONE_NEWNS) != 0) {
    return fail(error, "unshare(CLONE_NEWNS) (run as root)");
  }
  // Keep the tmpfs mounts inside this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return fail(error, "make / private");
  }
  const std::string led_path = fake_led_brightness_path();
  const std::string driver_dir = driver_dir_path().text;
  // The link's relative target is resolved from driver_dir, which must therefore lie two levels
  // below the bus directory to reach device_dir().
  const std::string link = driver_dir + "/" + kSensorDeviceName;
  // Both mounts come first so that everything after them is created in tmpfs; the chain stops at
  // the first failure, leaving its message in error.
  if (!mount_tmpfs(kBusRoot, error) || !mount_tmpfs(kPlatformRoot, error) ||
      !make_dirs(driver_dir, error) || !make_dirs(device_dir(), error) ||
      !write_file(fake_raw_attribute_path(), raw_text, error) ||
      !make_dirs(led_path.substr(0, led_path.rfind('/')), error) ||
      !write_file(led_path, led_text, error)) {
    return false;
  }
  // As in sysfs, the bound device is a symbolic link in the driver directory.
  if (symlink(("../../devices/" + std::string(kSensorDeviceName)).c_str(), link.c_str()) != 0) {
    return fail(error, "symlink " + link);
  }
  return true;
}

}  // namespace lightsensor_bench
