// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// kernel-init: PID 1 of the initramfs booted on one of Debian's ARM kernels
// under QEMU. It mounts the kernel's filesystems, serves /dev/log
// (syslog_server.cpp), loads i2c-dev, runs every case of kernel-cases.cpp
// (each program through runner.cpp), failing a case on any kernel message
// at KERN_ERR or worse meanwhile, reports on the console and powers off.
// Its arguments (after "--" on the kernel's command line) are the cases'
// (read_kernel_facts).
//
// Console protocol, one line each, read by kernel-tests.sh on the host:
//   KTEST kernel <release> <machine>
//   KTEST note <case> <text>        what the case saw (listings, records)
//   KTEST fail <case> <text>        why it failed, as many as apply
//   KTEST result <case> pass|fail
//   KTEST summary <passed> passed <failed> failed
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "runner.h"
#include "syslog_server.h"

namespace {

constexpr char kI2cDevPath[] = "/lib/modules/i2c-dev.ko";
constexpr int kKernelErrLevel = 3;  // KERN_ERR and worse fail a case

// --- what the library logs: /dev/log ----------------------------------------

int log_socket = -1;

// --- kernel messages: a case fails on any at KERN_ERR or worse ---------------

int kmsg = -1;

void skip_kernel_messages() {
  (void)lseek(kmsg, 0, SEEK_END);
}

std::vector<std::string> new_kernel_errors() {
  std::vector<std::string> errors;
  char record[4096];
  for (;;) {
    const ssize_t got = read(kmsg, record, sizeof record - 1);
    if (got < 0) {
      if (errno == EPIPE) {
        continue;  // overwritten records: read on
      }
      return errors;
    }
    record[got] = '\0';
    const int level = std::atoi(record) & 7;
    const char* text = std::strchr(record, ';');
    if (level <= kKernelErrLevel && text != nullptr) {
      std::string line(text + 1);
      line.resize(line.find('\n') == std::string::npos ? line.size() : line.find('\n'));
      errors.push_back(line);
    }
  }
}

// --- the system -------------------------------------------------------------

bool start_system() {
  mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
  // The kernel found no console in the initramfs: take it from devtmpfs.
  const int console = open("/dev/console", O_RDWR);
  if (console >= 0) {
    dup2(console, STDIN_FILENO);
    dup2(console, STDOUT_FILENO);
    dup2(console, STDERR_FILENO);
    if (console > STDERR_FILENO) {
      close(console);
    }
  }
  if (mount("proc", "/proc", "proc", 0, nullptr) != 0 ||
      mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
    say("KTEST error mounting /proc and /sys: " + error_text());
    return false;
  }
  std::string why;
  log_socket = serve_log("/dev/log", why);
  if (log_socket < 0) {
    say("KTEST error serving /dev/log: " + why);
    return false;
  }
  kmsg = open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (kmsg < 0) {
    say("KTEST error opening /dev/kmsg: " + error_text());
    return false;
  }
  if (!load_module(kI2cDevPath, "", why)) {
    say("KTEST error " + why);
    return false;
  }
  return true;
}

std::string uptime() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld", static_cast<long>(now.tv_sec),
                now.tv_nsec / 10000000);
  return text;
}

}  // namespace

void say(std::string line) {
  for (char& c : line) {
    c = c == '\n' ? '|' : c;
  }
  const std::string text = line + "\n";
  (void)!write(STDOUT_FILENO, text.data(), text.size());
}

std::string error_text() {
  return std::strerror(errno);
}

Run run_logged(const std::vector<std::string>& args) {
  return run(args, log_socket);
}

bool load_module(const char* path, const char* params, std::string& why) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  const bool loaded = fd >= 0 && syscall(SYS_finit_module, fd, params, 0) == 0;
  const std::string error = error_text();
  if (fd >= 0) {
    close(fd);
  }
  if (!loaded) {
    why = std::string("loading ") + path + " '" + params + "': " + error;
  }
  return loaded;
}

int main(int argc, char** argv) {
  if (start_system() && read_kernel_facts(argc, argv)) {
    utsname system{};
    uname(&system);
    say(std::string("KTEST kernel ") + system.release + " " + system.machine);
    say("KTEST start " + uptime());
    int passed = 0;
    int failed = 0;
    for (const CaseEntry* entry = kCases; entry != kCases + kCaseCount; ++entry) {
      Case c(entry->name);
      skip_kernel_messages();
      entry->body(c);
      for (const std::string& error : new_kernel_errors()) {
        c.fail("kernel: " + error);
      }
      say(std::string("KTEST result ") + entry->name + (c.failed() ? " fail" : " pass"));
      ++(c.failed() ? failed : passed);
    }
    say("KTEST end " + uptime());
    say("KTEST summary " + std::to_string(passed) + " passed " + std::to_string(failed) +
        " failed");
  }
  sync();
  reboot(RB_POWER_OFF);
  return 0;
}
