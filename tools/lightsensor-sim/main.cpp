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

constexpr char kProgram[] = "lightsensor-sim";
constexpr char kSysfs[] = "/sys/";
constexpr char kLogSocket[] = "/dev/log";
constexpr char kStagingName[] = ".lightsensor-sim";
// Exit statuses of the simulator's own, as env(1) and timeout(1) use them;
// 77 (with the line "lightsensor-sim: cannot run here: ...") when this
// machine cannot run it, as test harnesses take for "skipped".
using common::kExitFailure;
using common::kExitUnavailable;

struct Options {
  Scenario scenario;
  std::string log_file;
  bool trace = false;
  bool check = false;
  std::vector<char*> command;
};

void print_help() {
  std::printf(
      "Usage: %s [OPTION]... -- COMMAND [ARG]...\n"
      "  or:  %s --check | --list-scenarios | --help | --version\n"
      "Run COMMAND where a simulated %s light sensor, its driver directory\n"
      "and the status:green LED exist in /sys, and show what it logs to /dev/log.\n"
      "COMMAND runs in private mount and PID namespaces: it and everything it\n"
      "starts end with the simulator, whatever ends it, and SIGHUP, SIGINT, SIGQUIT\n"
      "and SIGTERM sent to the simulator are passed on to COMMAND.\n\n"
      "Options taking a value accept --OPTION VALUE and --OPTION=VALUE; the others\n"
      "take none. Numbers are decimal.\n\n"
      "Light:\n"
      "  --scenario NAME|FILE   a built-in scenario (see --list-scenarios) or a file\n"
      "                         of settings, one per line: 'noise 1.5', 'no-link',\n"
      "                         '# comment'; 'scenario FILE' in a file reads FILE\n"
      "                         beside it (at most 8 deep, never in a loop)\n"
      "  --value N              steady raw count, 0 to 65535 (default 400)\n"
      "  --raw-count N          data_raw shows N, steady and without noise, whatever\n"
      "                         the sensor's range: -2147483648 to 2147483647\n"
      "  --noise PCT            each read off by up to PCT per cent (0 to 100, e.g. 1.5)\n"
      "  --ramp FROM:TO:PCT     change by PCT per cent per read from FROM to TO\n"
      "  --flicker LOW:HIGH     alternate between LOW and HIGH from read to read\n"
      "  --led N                status LED brightness, 0 to 255 (default 0)\n"
      "  --fail-rate PCT        reads of data_raw failing with EIO, per cent\n"
      "  --fail-reads N[,N]...  these reads of data_raw fail (1 = the first)\n"
      "  --seed N               seed for noise and failures (default 1)\n"
      "Device tree:\n"
      "  --no-driver            no driver directory\n"
      "  --driver-file TEXT     a plain file holding TEXT in the driver directory's place\n"
      "  --no-link              driver directory without a device link; writing the\n"
      "                         device name to its 'bind' file links it later\n"
      "  --no-data-raw          the linked device has no data_raw\n"
      "  --device NAME          the device's name, and so its link's (default %s);\n"
      "                         not bind, unbind, uevent or module, at most 255 bytes\n"
      "  --modular              the driver is a loadable module: its directory also\n"
      "                         links 'module' to /sys/module/%s\n"
      "  --listing-order ORDER  how directories are listed: kernfs32 (the device's\n"
      "                         32-bit kernel, default), kernfs64 (a 64-bit kernel),\n"
      "                         kernfs-legacy (kernels 3.4 to 4.7) or creation\n"
      "Simulator:\n"
      "  --log FILE             write log messages here instead of stderr\n"
      "  --trace                also show opens, reads and binds of the simulated files\n"
      "  --check                only check that the simulator can run here (no COMMAND)\n"
      "  --list-scenarios       list the built-in scenarios\n"
      "  --help                 show this help\n"
      "  --version              show the version\n\n"
      "Exit status:\n"
      "  COMMAND's own, or 128+N if a signal N ended it\n"
      "  125  the simulator failed or was used wrongly (one line on stderr says why)\n"
      "  126  COMMAND could not be run;  127  COMMAND was not found\n"
      "   77  this machine cannot run the simulator (no namespaces or FUSE); it then\n"
      "       prints one line starting '%s: cannot run here: ' and never starts\n"
      "       COMMAND, so a 77 without that line is COMMAND's own\n",
      kProgram, kProgram, lightsensor::kDriverName, lightsensor::kSensorDeviceName,
      lightsensor::kDriverName, kProgram);
}

void list_scenarios() {
  for (const BuiltIn& built_in : built_in_scenarios()) {
    std::printf("%-12s %s\n", built_in.name, built_in.description);
  }
}

enum class Parsed { kRun, kDone };

// Flags of the simulator itself; the settings of the scenario come after.
bool is_flag(const std::string& name) {
  return name == "help" || name == "version" || name == "list-scenarios" || name == "trace" ||
         name == "check";
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the grammar as one list of rules
Parsed parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) {
      throw UsageError(arg[0] == '-'
                           ? "unknown option " + quoted(arg)
                           : "unexpected " + quoted(arg) + ": put '--' before the command");
    }
    std::string name = arg.substr(2);
    std::string value;
    const size_t equals = name.find('=');
    const bool inline_value = equals != std::string::npos;
    if (inline_value) {
      value = name.substr(equals + 1);
      name.erase(equals);
    }
    const bool takes_value = name == "log" || setting_takes_value(name);
    if (!takes_value && !is_flag(name) && !is_setting(name)) {
      throw UsageError("unknown option " + quoted("--" + name));
    }
    if (!takes_value && inline_value) {
      throw UsageError("--" + name + " takes no value");
    }
    if (takes_value && !inline_value) {
      if (i + 1 >= argc) {
        throw UsageError("--" + name + " needs a value");
      }
      value = argv[++i];
    }
    if (name == "help") {
      print_help();
      return Parsed::kDone;
    }
    if (name == "version") {
      std::printf("%s %s\n", kProgram, LIGHTSENSOR_VERSION);
      return Parsed::kDone;
    }
    if (name == "list-scenarios") {
      list_scenarios();
      return Parsed::kDone;
    }
    if (name == "trace" || name == "check") {
      (name == "trace" ? options.trace : options.check) = true;
    } else if (name == "log") {
      if (value.empty()) {
        throw UsageError("--log: expected a file name");
      }
      options.log_file = value;
    } else {
      apply_setting(options.scenario, name, value);
    }
  }
  options.command.assign(argv + i, argv + argc);
  if (options.check && !options.command.empty()) {
    throw UsageError("--check runs no command: drop the command or --check");
  }
  if (options.command.empty() && !options.check) {
    throw UsageError("no command given: " + std::string(kProgram) +
                     " [OPTION]... -- COMMAND [ARG]...");
  }
  options.command.push_back(nullptr);
  return Parsed::kRun;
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
    Options options;
    if (parse(argc, argv, options) == Parsed::kDone) {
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
