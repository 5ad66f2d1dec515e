// lightsensor-sim: runs a command in a private mount namespace in which the
// ambient light sensor, its driver directory and the status LED exist as the
// library expects them on the device, served by a FUSE filesystem, with a
// system log socket whose messages are shown as a syslog daemon would.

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
#include <thread>
#include <vector>

#include "namespace.h"
#include "output.h"
#include "scenario.h"
#include "sysfs_tree.h"
#include "syslog_sink.h"

#ifndef LIGHTSENSOR_VERSION
#define LIGHTSENSOR_VERSION "unknown"
#endif

namespace {

using namespace sim;

constexpr char kProgram[] = "lightsensor-sim";
constexpr char kSysfs[] = "/sys/";
constexpr char kLogSocket[] = "/dev/log";
constexpr char kStagingName[] = ".lightsensor-sim";
// Exit statuses of the simulator's own, as env(1) and timeout(1) use them.
constexpr int kExitFailure = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;
constexpr int kExitUnavailable = 77;  // the machine lacks namespaces or FUSE
constexpr int kSignalBase = 128;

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
      "Run COMMAND where a simulated isl29033 light sensor, its driver directory\n"
      "and the status:green LED exist in /sys, and show what it logs to /dev/log.\n"
      "Exits with COMMAND's status; 125 if the simulator fails, 77 if the machine\n"
      "lacks namespaces or FUSE.\n\n"
      "Light:\n"
      "  --scenario NAME|FILE   a built-in scenario (see --list-scenarios) or a file\n"
      "                         of settings, one per line: 'noise 1.5', '# comment'\n"
      "  --value N              steady raw count (default 400)\n"
      "  --noise PCT            each read off by up to PCT per cent\n"
      "  --ramp FROM:TO:PCT     change by PCT per cent per read from FROM to TO\n"
      "  --flicker LOW:HIGH     alternate between LOW and HIGH from read to read\n"
      "  --led N                status LED brightness (default 0)\n"
      "  --fail-rate PCT        reads of data_raw failing with EIO, per cent\n"
      "  --fail-reads N[,N]...  these reads of data_raw fail (1 = the first)\n"
      "  --seed N               seed for noise and failures (default 1)\n"
      "Device tree:\n"
      "  --no-driver            no driver directory\n"
      "  --no-link              driver directory without a device link; writing the\n"
      "                         device name to its 'bind' file links it later\n"
      "  --no-data-raw          the linked device has no data_raw\n"
      "  --device NAME          the device's name, and so its link's (default 1-0044);\n"
      "                         not bind, unbind, uevent or module, at most 255 bytes\n"
      "  --modular              the driver is a loadable module: its directory also\n"
      "                         links 'module' to /sys/module/isl29033\n"
      "  --listing-order ORDER  how directories are listed: kernfs32 (the device's\n"
      "                         32-bit kernel, default), kernfs64 (a 64-bit kernel),\n"
      "                         kernfs-legacy (kernels 3.4 to 4.7) or creation\n"
      "Simulator:\n"
      "  --log FILE             write log messages here instead of stderr\n"
      "  --trace                also show opens, reads and binds of the simulated files\n"
      "  --check                only check that the simulator can run here\n"
      "  --list-scenarios       list the built-in scenarios\n"
      "  --help, --version\n",
      kProgram);
}

void list_scenarios() {
  for (const BuiltIn& built_in : built_in_scenarios()) {
    std::printf("%-12s %s\n", built_in.name, built_in.description);
  }
}

// Returns false when the program is done (help, version, list).
bool parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) {
      throw UsageError("unexpected '" + arg + "': put '--' before the command");
    }
    std::string name = arg.substr(2);
    std::string value;
    const size_t equals = name.find('=');
    const bool inline_value = equals != std::string::npos;
    if (inline_value) {
      value = name.substr(equals + 1);
      name.erase(equals);
    }
    if (name == "help") {
      print_help();
      return false;
    }
    if (name == "version") {
      std::printf("%s %s\n", kProgram, LIGHTSENSOR_VERSION);
      return false;
    }
    if (name == "list-scenarios") {
      list_scenarios();
      return false;
    }
    if (name == "trace" || name == "check") {
      (name == "trace" ? options.trace : options.check) = true;
      continue;
    }
    const bool takes_value = name == "log" || setting_takes_value(name);
    if (takes_value && !inline_value) {
      if (i + 1 >= argc) {
        throw UsageError("--" + name + " needs a value");
      }
      value = argv[++i];
    } else if (!takes_value && inline_value) {
      throw UsageError("--" + name + " takes no value");
    }
    if (name == "log") {
      options.log_file = value;
    } else {
      apply_setting(options.scenario, name, value);
    }
  }
  options.command.assign(argv + i, argv + argc);
  if (options.command.empty() && !options.check) {
    throw UsageError("no command given: " + std::string(kProgram) +
                     " [OPTION]... -- COMMAND [ARG]...");
  }
  options.command.push_back(nullptr);
  return true;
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
  // Requests start with the binds below, so the filesystem must be served
  // from now on; the thread lives as long as the process.
  std::thread([session] { fuse_session_loop(session); }).detach();

  for (const std::string& subtree : tree.mounted_subtrees()) {
    bind_mount(staged_sysfs + "/" + subtree, kSysfs + subtree);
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

[[noreturn]] void exec_command(char** command) {
  execvp(command[0], command);
  const int error = errno;
  std::fprintf(stderr, "%s: cannot run %s: %s\n", kProgram, command[0], std::strerror(error));
  _exit(error == ENOENT ? kExitNotFound : kExitCannotRun);
}

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) {
    return WEXITSTATUS(wait_status);
  }
  return kSignalBase + WTERMSIG(wait_status);
}

// Shows the log while the command runs; returns its exit status.
int supervise(pid_t child, SyslogSink& sink, Output& output) {
  // Terminal signals reach the command as well; the simulator stays to
  // report how it ended and what it logged last.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  const int child_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (child_fd < 0) {
    throw SetupError(std::string("cannot watch the command (pidfd_open): ") + std::strerror(errno));
  }
  pollfd watched[] = {{sink.fd(), POLLIN, 0}, {child_fd, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0 && errno != EINTR) {
      throw SetupError(std::string("poll: ") + std::strerror(errno));
    }
    sink.drain(output);
    if (watched[1].revents != 0) {
      break;
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  sink.drain(output);  // whatever was sent just before the end
  close(child_fd);
  return exit_status_of(status);
}

std::string describe(const Scenario& scenario) {
  std::string text = std::string("isl29033 device ") + scenario.device;
  if (!scenario.driver_loaded) {
    return text + ", no driver directory";
  }
  text += scenario.device_bound ? ", bound" : ", not bound";
  text += scenario.has_data_raw ? "" : ", no data_raw";
  return text + ", LED " + std::to_string(scenario.led_brightness) + ", seed " +
         std::to_string(scenario.seed);
}

int run(Options& options) {
  std::FILE* log = stderr;
  if (!options.log_file.empty() && (log = std::fopen(options.log_file.c_str(), "w")) == nullptr) {
    throw SetupError("cannot write " + options.log_file + ": " + std::strerror(errno));
  }
  Output output(log);
  enter_private_mount_namespace();
  const int fuse_fd = open_fuse_device();
  SysfsTree tree(options.scenario, output, options.trace);
  std::unique_ptr<SyslogSink> sink = build_device(tree, fuse_fd);
  if (options.check) {
    std::printf("%s: namespaces and FUSE work here\n", kProgram);
    return 0;
  }
  if (options.trace) {
    output.line("sim: " + describe(options.scenario));
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    throw SetupError(std::string("fork: ") + std::strerror(errno));
  }
  if (child == 0) {
    exec_command(options.command.data());
  }
  return supervise(child, *sink, output);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options;
    if (!parse(argc, argv, options)) {
      return 0;
    }
    const int status = run(options);
    std::fflush(nullptr);
    _exit(status);  // the FUSE thread is still serving; do not wait for it
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s\n(see %s --help)\n", kProgram, error.what(), kProgram);
  } catch (const Unavailable& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
    return kExitUnavailable;
  } catch (const SetupError& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
  }
  return kExitFailure;
}
