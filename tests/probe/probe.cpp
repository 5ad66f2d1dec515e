// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// probe: a host of liblightsensor driven step by step from the command line,
// for the cases that run it inside lightsensor-sim and on the kernels. It
// opens the log the way a service on the device does, so the library's
// messages must arrive under its identity and facility; probe-plain, the
// same program built without openlog, shows glibc's defaults instead.
//
//   read          light_sensor_get_data_raw()     prints "read <result>"
//   init          light_sensor_init()             prints "init"
//   teardown      light_sensor_teardown()         prints "teardown <result>"
//   bind=DEVICE   binds DEVICE to the driver      prints "bind ok" or the error
//   led=TEXT      writes TEXT to the status LED     prints "led ok" or the error
//   unbind=DEVICE unbinds DEVICE from the driver   prints "unbind ok" or the error
//   soak=N        N readings; each must give the first one's value and what
//                 the process holds must not change
//                 prints "soak ok" or what differed
//   fds           the descriptors held beyond stdin, stdout, stderr and the
//                 log socket: prints "fds" and " <fd>:<target>" for each
// Files, one open at a time, for how sysfs serves them:
//   list=DIR      every entry as the listing gives it: "NAME TYPE D_OFF"
//   cat=PATH      the whole file                   prints 'cat "TEXT"'
//   show=PATH     its first line                   prints "show <line>" or "show error <reason>"
//   write=PATH=TEXT  TEXT through stdio, as `echo -n TEXT > PATH`
//                 prints "write ok" or "write error <reason>"
//   open=PATH     opens PATH read-only             prints "open ok" or the error
//   read=N        read(N) on it                    prints 'read "TEXT"' or the error
//   pread=N@K     pread(N) at offset K             prints 'pread "TEXT"' or the error
//   seek=K        lseek to K                       prints "seek K" or the error
//   close         closes it                        prints "close"
//   churn=N       N opens and reads of the device's data_raw while something else
//                 binds and unbinds it: prints "churn ok" when each failed with
//                 ENOENT (open) or ENODEV (read), else the first other error
//   await-signal  prints "waiting", waits for SIGHUP, SIGINT, SIGQUIT or SIGTERM
//                 and prints "signal NAME"
//   log=TEXT      sends TEXT to the system log at LOG_INFO, bytes as given
//                 prints "log"
// In TEXT arguments of led and log "\n" stands for a newline; texts printed
// show it so. An error is errno's name, a reason strerror's text.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_facts.h"
#include "lightsensor.h"

namespace {

constexpr size_t kMaxText = 4096;

int open_file = -1;  // the file of the open/read/pread/seek/close steps

std::string error_name(int error) {
  const char* name = strerrorname_np(error);
  return std::string("error ") + (name != nullptr ? name : std::to_string(error).c_str());
}

// "7\\n" -> "7\n"
std::string unescaped(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      plain += '\n';
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// "7\n" -> "\"7\\n\""
std::string quoted(const std::string& text) {
  std::string shown = "\"";
  for (const char c : text) {
    shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return shown + "\"";
}

std::string read_result(ssize_t got, const char* buffer) {
  return got < 0 ? error_name(errno) : quoted(std::string(buffer, static_cast<size_t>(got)));
}

// Writes `text` to a sysfs attribute, as `echo text > path` would.
std::string driver_file(const char* name) {
  return std::string(lightsensor::driver_dir_path().text) + "/" + name;
}

// Writes `text` in one write(), as `echo text > path` would.
std::string write_attribute(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    return error_name(errno);
  }
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int error = errno;
  close(fd);
  return written == static_cast<ssize_t>(text.size()) ? "ok" : error_name(error);
}

const char* type_name(unsigned char type) {
  switch (type) {
    case DT_DIR: return "dir";
    case DT_REG: return "reg";
    case DT_LNK: return "lnk";
    default: return "unknown";
  }
}

bool list(const std::string& dir) {
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) {
    std::printf("list %s\n", error_name(errno).c_str());
    return true;
  }
  for (const dirent* entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
    std::printf("%s %s %lld\n", entry->d_name, type_name(entry->d_type),
                static_cast<long long>(entry->d_off));
  }
  closedir(listing);
  return true;
}

std::string cat(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return error_name(errno);
  }
  char buffer[kMaxText];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  const std::string result = read_result(got, buffer);
  close(fd);
  return result;
}

// Opens and reads the device's data_raw path over and over; the only
// failures the kernel gives while the device comes and goes are ENOENT from
// the open and ENODEV from the read.
std::string churn(long rounds, const std::string& device) {
  const std::string path = driver_file(device.c_str()) + "/data_raw";
  long opened = 0;
  for (long i = 0; i < rounds; ++i) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) {
        return "open " + error_name(errno);
      }
      continue;
    }
    ++opened;
    char buffer[kMaxText];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    const int error = errno;
    close(fd);
    if (got < 0 && error != ENODEV) {
      return "read " + error_name(error);
    }
  }
  return opened > 0 ? "ok" : "never opened";
}

// The process's open descriptors, and which of them reads data_raw.
struct Holdings {
  long descriptors = 0;
  int sensor = -1;
};

Holdings holdings() {
  Holdings held;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) {
    return held;
  }
  const std::string suffix = "/data_raw";
  for (const dirent* entry = readdir(fds); entry != nullptr; entry = readdir(fds)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    ++held.descriptors;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0) {
      const std::string path(target);
      if (path.size() > suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        held.sensor = std::atoi(entry->d_name);
      }
    }
  }
  closedir(fds);
  return held;
}

// Many readings of a steady sensor: each must give the first one's value,
// and the descriptors held, the sensor's among them, must stay as they were.
std::string soak(long readings) {
  const int32_t first = light_sensor_get_data_raw();
  const Holdings before = holdings();
  if (first < 0 || before.sensor < 0) {
    return "no reading to start from";
  }
  for (long i = 1; i < readings; ++i) {
    const int32_t got = light_sensor_get_data_raw();
    if (got != first) {
      return "reading " + std::to_string(i) + " gave " + std::to_string(got);
    }
  }
  const Holdings after = holdings();
  if (after.descriptors != before.descriptors || after.sensor != before.sensor) {
    return "descriptors " + std::to_string(before.descriptors) + " -> " +
           std::to_string(after.descriptors) + ", sensor fd " + std::to_string(before.sensor) +
           " -> " + std::to_string(after.sensor);
  }
  return "ok";
}

// The first line of PATH, without its newline.
std::string show(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return std::string("error ") + std::strerror(errno);
  }
  char line[256] = {};
  if (std::fgets(line, sizeof line, file) == nullptr) {
    line[0] = '\0';
  }
  std::fclose(file);
  line[std::strcspn(line, "\n")] = '\0';
  return line;
}

// As `echo -n TEXT > PATH`: sysfs reports a refused write at the flush.
std::string write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return std::string("error ") + std::strerror(errno);
  }
  const bool written = std::fputs(text.c_str(), file) >= 0;
  const bool closed = std::fclose(file) == 0;
  return written && closed ? "ok" : std::string("error ") + std::strerror(errno);
}

// " <fd>:<target>" for each descriptor beyond stdin, stdout, stderr and the
// listing's own; glibc's syslog keeps its connection to /dev/log, which is
// left out.
std::string descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    return std::string(" error ") + std::strerror(errno);
  }
  std::string held;
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= STDERR_FILENO || fd == dirfd(dir)) {
      continue;
    }
    char target[256] = "?";
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    target[length < 0 ? 1 : length] = '\0';
    if (std::strncmp(target, "socket:", std::strlen("socket:")) != 0) {
      held += " " + std::to_string(fd) + ":" + target;
    }
  }
  closedir(dir);
  return held;
}

std::string await_signal() {
  sigset_t awaited;
  sigemptyset(&awaited);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    sigaddset(&awaited, signal);
  }
  sigprocmask(SIG_BLOCK, &awaited, nullptr);
  std::printf("waiting\n");
  std::fflush(stdout);
  int got = 0;
  sigwait(&awaited, &got);
  return sigabbrev_np(got);
}

// The open/read/pread/seek/close steps; false for any other step.
bool file_step(const std::string& name, const std::string& value) {
  char buffer[kMaxText];
  if (name == "open") {
    open_file = ::open(value.c_str(), O_RDONLY | O_CLOEXEC);
    std::printf("open %s\n", open_file < 0 ? error_name(errno).c_str() : "ok");
  } else if (name == "read" && !value.empty()) {
    const size_t size = std::min<size_t>(sizeof buffer, std::strtoul(value.c_str(), nullptr, 10));
    std::printf("read %s\n", read_result(::read(open_file, buffer, size), buffer).c_str());
  } else if (name == "pread" && value.find('@') != std::string::npos) {
    const size_t size = std::min<size_t>(sizeof buffer, std::strtoul(value.c_str(), nullptr, 10));
    const off_t at = std::strtol(value.c_str() + value.find('@') + 1, nullptr, 10);
    std::printf("pread %s\n", read_result(::pread(open_file, buffer, size, at), buffer).c_str());
  } else if (name == "seek" && !value.empty()) {
    const off_t to = lseek(open_file, std::strtol(value.c_str(), nullptr, 10), SEEK_SET);
    std::printf("seek %s\n", to < 0 ? error_name(errno).c_str() : std::to_string(to).c_str());
  } else if (name == "close") {
    close(open_file);
    open_file = -1;
    std::printf("close\n");
  } else {
    return false;
  }
  return true;
}

bool run_step(const std::string& step) {
  const size_t equals = step.find('=');
  const std::string name = step.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
  if (file_step(name, value)) {
    // done
  } else if (step == "read") {
    std::printf("read %d\n", light_sensor_get_data_raw());
  } else if (step == "init") {
    light_sensor_init();
    std::printf("init\n");
  } else if (step == "teardown") {
    std::printf("teardown %d\n", light_sensor_teardown());
  } else if ((name == "bind" || name == "unbind") && !value.empty()) {
    std::printf("%s %s\n", name.c_str(), write_attribute(driver_file(name.c_str()), value).c_str());
  } else if (name == "soak" && !value.empty()) {
    std::printf("soak %s\n", soak(std::atol(value.c_str())).c_str());
  } else if (name == "led" && equals != std::string::npos) {
    std::printf("led %s\n",
                write_attribute(lightsensor::kLedBrightnessPath, unescaped(value)).c_str());
  } else if (name == "list" && !value.empty()) {
    list(value);
  } else if (name == "cat" && !value.empty()) {
    std::printf("cat %s\n", cat(value).c_str());
  } else if (name == "show" && !value.empty()) {
    std::printf("show %s\n", show(value).c_str());
  } else if (name == "write" && value.find('=') != std::string::npos) {
    const size_t at = value.find('=');
    std::printf("write %s\n", write_text(value.substr(0, at), value.substr(at + 1)).c_str());
  } else if (step == "fds") {
    std::printf("fds%s\n", descriptors().c_str());
  } else if (step == "await-signal") {
    std::printf("signal %s\n", await_signal().c_str());
  } else if (name == "log" && equals != std::string::npos) {
    syslog(LOG_INFO, "%s", unescaped(value).c_str());
    std::printf("log\n");
  } else if (name == "churn" && !value.empty()) {
    std::printf("churn %s\n", churn(std::atol(value.c_str()), "1-0044").c_str());
  } else {
    std::fprintf(stderr, "probe: unknown step '%s'\n", step.c_str());
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef PROBE_WITHOUT_OPENLOG
  openlog("probe", LOG_PID, LOG_LOCAL0);
#endif
  for (int i = 1; i < argc; ++i) {
    if (!run_step(argv[i])) {
      return 2;
    }
  }
  return 0;
}
