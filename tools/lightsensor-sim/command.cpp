// SPDX-License-Identifier: MIT
#include "command.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "namespace.h"

namespace sim {

namespace {

constexpr std::array<int, 4> kForwarded = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kExitFailure = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;
constexpr int kSignalBase = 128;

std::array<struct sigaction, kForwarded.size()> g_caller_actions{};
sigset_t g_caller_mask;

// Where a passed-on signal goes: the init process (in the simulator), then
// COMMAND (in the init process).
volatile sig_atomic_t g_forward_to = 0;

sigset_t forwarded_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kForwarded) {
    sigaddset(&set, signal);
  }
  return set;
}

// The terminal signals its whole foreground group, COMMAND included, and
// says so with SI_KERNEL: only what was sent to this process alone is
// passed on.
void pass_on(int signal, siginfo_t* info, void*) {
  const pid_t to = g_forward_to;
  if (info->si_code != SI_KERNEL && to > 0) {
    kill(to, signal);
  }
}

// A signal the caller had ignored (nohup, a background job) stays ignored.
void install_pass_on() {
  struct sigaction action = {};
  action.sa_sigaction = pass_on;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kForwarded.size(); ++i) {
    if (g_caller_actions[i].sa_handler != SIG_IGN) {
      sigaction(kForwarded[i], &action, nullptr);
    }
  }
}

void restore_caller_signals() {
  for (size_t i = 0; i < kForwarded.size(); ++i) {
    sigaction(kForwarded[i], &g_caller_actions[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &g_caller_mask, nullptr);
}

bool write_all(int fd, const void* data, size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

bool read_all(int fd, void* data, size_t size) {
  ssize_t got = 0;
  while ((got = read(fd, data, size)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(size);
}

// Only async-signal-safe calls from here on: the simulator has threads.
[[noreturn]] void exec_command(char** command) {
  restore_caller_signals();
  execvp(command[0], command);
  const int error = errno;
  const char* prefix = "lightsensor-sim: cannot run ";
  const char* reason = strerrordesc_np(error);
  write_all(STDERR_FILENO, prefix, std::strlen(prefix));
  write_all(STDERR_FILENO, command[0], std::strlen(command[0]));
  write_all(STDERR_FILENO, ": ", 2);
  write_all(STDERR_FILENO, reason, std::strlen(reason));
  write_all(STDERR_FILENO, "\n", 1);
  _exit(error == ENOENT ? kExitNotFound : kExitCannotRun);
}

// The init process: PID 1 of the namespace. It reports on `report_fd`
// first why /proc could not be mounted (0 if it could), then COMMAND's wait
// status, and ends, which ends everything left in the namespace.
[[noreturn]] void run_init(char** command, int report_fd) {
  // Dies with the simulator. Had the simulator died before this, the first
  // report fails (EPIPE: no reader) and the init process ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int proc_error = mount_proc();
  if (!write_all(report_fd, &proc_error, sizeof proc_error)) {
    _exit(kExitFailure);
  }
  int status = 0;
  if (command != nullptr) {
    const pid_t child = fork();
    if (child == 0) {
      exec_command(command);
    }
    status = W_EXITCODE(kExitFailure, 0);
    if (child > 0) {
      g_forward_to = child;
      sigset_t forwarded = forwarded_set();
      sigprocmask(SIG_UNBLOCK, &forwarded, nullptr);
      // Orphans of COMMAND come here too; only COMMAND's end counts.
      for (;;) {
        int reaped_status = 0;
        const pid_t reaped = waitpid(-1, &reaped_status, 0);
        if (reaped == child) {
          status = reaped_status;
          break;
        }
        if (reaped < 0 && errno != EINTR) {
          break;
        }
      }
    }
  }
  write_all(report_fd, &status, sizeof status);
  _exit(0);
}

}  // namespace

void remember_caller_signals() {
  for (size_t i = 0; i < kForwarded.size(); ++i) {
    sigaction(kForwarded[i], nullptr, &g_caller_actions[i]);
  }
  sigprocmask(SIG_SETMASK, nullptr, &g_caller_mask);
}

ForwardedSignalsBlocked::ForwardedSignalsBlocked() {
  const sigset_t forwarded = forwarded_set();
  pthread_sigmask(SIG_BLOCK, &forwarded, &previous_);
}

ForwardedSignalsBlocked::~ForwardedSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

StartedCommand start_command(char** command) {
  if (unshare(CLONE_NEWPID) != 0) {
    throw Unavailable(std::string("cannot create a PID namespace (") + std::strerror(errno) + ")");
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    throw SetupError(std::string("pipe: ") + std::strerror(errno));
  }
  StartedCommand started;
  {
    // Held back until the pid to pass them to is known, then passed on.
    const ForwardedSignalsBlocked held;
    install_pass_on();
    started.init = fork();
    if (started.init == 0) {
      close(report[0]);
      run_init(command, report[1]);
    }
    if (started.init > 0) {
      g_forward_to = started.init;
    }
  }
  close(report[1]);
  started.report_fd = report[0];
  if (started.init < 0) {
    throw SetupError(std::string("fork: ") + std::strerror(errno));
  }
  if (!read_all(started.report_fd, &started.proc_error, sizeof started.proc_error)) {
    throw SetupError("the command's PID namespace did not start");
  }
  return started;
}

int finish_command(const StartedCommand& started) {
  int status = 0;
  const bool reported = read_all(started.report_fd, &status, sizeof status);
  int init_status = 0;
  while (waitpid(started.init, &init_status, 0) < 0 && errno == EINTR) {
  }
  close(started.report_fd);
  if (!reported) {
    // The init process was killed from outside, and COMMAND with it.
    status = init_status;
  }
  if (WIFSIGNALED(status)) {
    return kSignalBase + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}

}  // namespace sim
