// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// lightsensor-sim: runs a command in a private mount namespace in which the
// ambient light sensor, its driver directory and the status LED exist as the
// library expects them on the device, served by a FUSE filesystem, with a
// system log socket whose messages are shown as a syslog daemon would.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "command.h"
#include "common/exit_status.h"
#include "device_facts.h"
#include "namespace.h"
#include "options.h"
#include "output.h"
#include "scenario.h"
#include "sysfs_tree.h"
#include "syslog_sink.h"
#include "visible.h"

#ifndef LIGHTSENSOR_VERSION
#define LIGHTSENSOR_VERSION "unknown"
#endif

namespace {

using namespace sim;

constexpr char kSysfs[] = "/sys/";
constexpr char kLogSocket[] = "/dev/log";
constexpr char kStagingName[] = ".lightsensor-sim";
// Exit statuses of the simulator's own, as env(1) and timeout(1) use them;
// 77 (with the line "lightsensor-sim: cannot run here: ...") when this
// machine cannot run it, as test harnesses take for "skipped".
using common::kExitFailure;
using common::kExitUnavailable;

void list_scenarios() {
  for (const BuiltIn& built_in : built_in_scenarios()) {
    std::printf("%-12s %s\n", built_in.name, description(built_in).c_str());
  }
}

// What --help, --version and --list-scenarios print.
void print_asked(Options::Action action) {
  switch (action) {
    case Options::Action::kHelp: std::fputs(help_text().c_str(), stdout); break;
    case Options::Action::kVersion: std::printf("%s %s\n", kProgram, LIGHTSENSOR_VERSION); break;
    case Options::Action::kListScenarios: list_scenarios(); break;
    case Options::Action::kRun: break;
  }
}

// Every refusal is one line on stderr, its untrusted bytes made visible.
[[noreturn]] void fail(int status, const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", kProgram, visible(text).c_str());
  std::fflush(nullptr);
  _exit(status);  // a FUSE thread may be serving; do not wait for it
}

// A standard descriptor that was closed is opened on /dev/null before
// anything else can take its number (stderr must never be /dev/fuse), in the
// direction that fails as a closed one does: the simulator's writes to a
// closed stdout or stderr still fail with EBADF. COMMAND gets it closed, as
// it was given.
void open_closed_standard_descriptors() {
  constexpr char kNull[] = "/dev/null";
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    const int opened = open(kNull, (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (opened != fd) {
      fail(kExitFailure, std::string("cannot open ") + kNull + " for the closed descriptor " +
                             std::to_string(fd) + ": " + std::strerror(errno));
    }
  }
}

// Whatever the simulator printed on stdout has arrived.
void check_stdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    fail(kExitFailure, std::string("write error: ") + std::strerror(errno));
  }
}

// Builds the device's part of /sys and the log socket in this namespace.
// The FUSE filesystem is mounted on a scratch tmpfs first, and its subtrees
// are bound where the library looks; the scratch mount is dropped after.
std::unique_ptr<SyslogSink> build_device(SysfsTree& tree, int fuse_fd) {
  std::map<std::string, std::vector<std::string>> covered;  // parent -> names replaced
  for (const std::string& subtree : tree.mounted_subtrees()) {
    const size_t slash = subtree.rfind('/');
    covered[kSysfs + subtree.substr(0, slash)].push_back(subtree.substr(slash + 1));
  }
  for (const auto& [parent, names] : covered) {
    overlay_directory(parent, names);
  }
  const std::string staging = covered.begin()->first + "/" + kStagingName;
  const std::string staged_sysfs = staging + "/sys";
  const std::string staged_log = staging + "/log";
  if (mkdir(staging.c_str(), 0700) != 0) {
    throw SetupError("cannot create " + staging + ": " + std::strerror(errno));
  }
  mount_tmpfs(staging);
  mkdir(staged_sysfs.c_str(), 0755);
  mount_fuse(fuse_fd, staged_sysfs);

  fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  fuse_opt_add_arg(&args, kProgram);
  fuse_session* session =
      fuse_session_new(&args, &SysfsTree::operations(), sizeof(fuse_lowlevel_ops), &tree);
  fuse_opt_free_args(&args);
  // "/dev/fd/N" tells libfuse that the mount is made already, on descriptor N.
  const std::string device = "/dev/fd/" + std::to_string(fuse_fd);
  if (session == nullptr || fuse_session_mount(session, device.c_str()) != 0) {
    throw SetupError("cannot start the FUSE session");
  }
  {
    // Requests start with the binds below, so the filesystem must be served
    // from now on; the thread lives as long as the process, and leaves the
    // signals passed on to COMMAND to the main thread.
    const ForwardedSignalsBlocked main_thread_only;
    try {
      std::thread([session] { fuse_session_loop(session); }).detach();
    } catch (const std::system_error& error) {
      throw SetupError("cannot start the thread that serves FUSE: " +
                       std::string(std::strerror(error.code().value())));
    }
  }

  const std::string staged_prefix = staged_sysfs + "/";
  for (const std::string& subtree : tree.mounted_subtrees()) {
    bind_mount(staged_prefix + subtree, kSysfs + subtree);
  }
  auto sink = std::make_unique<SyslogSink>(staged_log);
  chmod(staged_log.c_str(), 0666);
  struct stat existing;
  if (stat(kLogSocket, &existing) != 0) {
    overlay_directory("/dev", {}, {"log"});
  }
  bind_mount(staged_log, kLogSocket);
  detach_mount(staging);
  rmdir(staging.c_str());
  return sink;
}

// Shows the log while the command runs; returns its exit status.
int supervise(const StartedCommand& started, SyslogSink& sink, Output& output) {
  pollfd watched[] = {{sink.fd(), POLLIN, 0}, {started.report_fd, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0 && errno != EINTR) {
      throw SetupError(std::string("poll: ") + std::strerror(errno));
    }
    sink.drain(output);
    if (watched[1].revents != 0) {
      break;
    }
  }
  const int status = finish_command(started);
  sink.drain(output);  // whatever was sent just before the end
  return status;
}

std::string describe(const Scenario& scenario) {
  std::string text = std::string(lightsensor::kDriverName) + " device " + scenario.device;
  if (!scenario.driver_loaded) {
    return text + ", no driver directory";
  }
  if (scenario.driver_is_file) {
    return text + ", a file in place of the driver directory";
  }
  text += scenario.modular ? ", modular driver" : "";
  text += scenario.device_bound ? ", bound" : ", not bound";
  text += scenario.has_data_raw ? "" : ", no data_raw";
  return text + ", LED " + std::to_string(scenario.led_brightness) + ", seed " +
         std::to_string(scenario.seed) + ", listed as " +
         listing_order_name(scenario.listing_order);
}

int run(Options& options) {
  std::FILE* log = stderr;
  if (!options.log_file.empty() && (log = std::fopen(options.log_file.c_str(), "we")) == nullptr) {
    throw SetupError("cannot write " + quoted_path(options.log_file) + ": " + std::strerror(errno));
  }
  Output output(log, options.log_file.empty() ? "stderr" : quoted_path(options.log_file),
                [](const std::string& why) { fail(kExitFailure, why); });
  enter_private_mount_namespace();
  const int fuse_fd = open_fuse_device();
  SysfsTree tree(options.scenario, output, options.trace);
  std::unique_ptr<SyslogSink> sink = build_device(tree, fuse_fd);
  if (options.trace) {
    output.line("sim: " + describe(options.scenario));
  }
  std::fflush(nullptr);
  const StartedCommand started = start_command(options.check ? nullptr : options.command.data());
  if (started.proc_error != 0 && options.trace) {
    output.line(std::string("sim: /proc is the host's; no /proc of the namespace's own: ") +
                std::strerror(started.proc_error));
  }
  const int status = supervise(started, *sink, output);
  if (options.check && status == 0) {
    std::printf("%s: namespaces and FUSE work here\n", kProgram);
    check_stdout();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  remember_caller_signals();
  try {
    Options options = parse_arguments(argc, argv);
    if (options.action != Options::Action::kRun) {
      print_asked(options.action);
      check_stdout();
      return 0;
    }
    const int status = run(options);
    std::fflush(nullptr);
    _exit(status);  // the FUSE thread is still serving; do not wait for it
  } catch (const Unavailable& error) {
    fail(kExitUnavailable, std::string("cannot run here: ") + error.what());
  } catch (const std::exception& error) {
    fail(kExitFailure, error.what());
  }
}
