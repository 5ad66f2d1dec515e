// SPDX-FileCopyrightText: 2026 The liblightsensor developers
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

#include "common/exit_status.h"
#include "namespace.h"
#include "visible.h"

namespace sim {

namespace {

constexpr std::array<int, 4> kForwarded = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
using common::kExitCannotRun;
using common::kExitFailure;
using common::kExitNotFound;
using common::kExitSignalBase;
// After a hangup COMMAND has this long to end before the simulator ends
// and the kernel kills what is left of the namespace.
constexpr unsigned kHangupGraceSeconds = 2;
// Sent with SIGHUP by sigqueue: the simulator's terminal hung up.
constexpr int kHangupValue = 1;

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

// Once a hangup's grace is over: the simulator ends, and with it the
// namespace's init and everything left in the namespace.
void hangup_grace_over(int /*signal*/) {
  _exit(kExitSignalBase + SIGHUP);
}

void start_hangup_grace() {
  struct sigaction action = {};
  action.sa_handler = hangup_grace_over;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(kHangupGraceSeconds);
}

// In the simulator. The terminal signals its whole foreground group
// (SI_KERNEL), the init process included, which sees to COMMAND; only what
// was sent to this process alone is passed on. A SIGHUP from the kernel is
// a hangup (the terminal closed): the kernel tells only the session leader
// (the simulator, if it is one), so the leader passes it on to the whole
// namespace, and either way the simulator ends within the grace.
// cppcheck-suppress constParameterCallback ; sa_sigaction's type takes a siginfo_t*
void pass_on(int signal, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  const pid_t to = g_forward_to;
  if (info->si_code != SI_KERNEL) {
    if (to > 0) {
      kill(to, signal);
    }
  } else if (signal == SIGHUP) {
    if (getsid(0) == getpid() && to > 0) {
      sigval hangup{};
      hangup.sival_int = kHangupValue;
      sigqueue(to, SIGHUP, hangup);
    }
    start_hangup_grace();
  }
  errno = saved_errno;
}

// In the init process. From the simulator: passed on to COMMAND, or for a
// hangup to every process of the namespace. From the terminal: COMMAND got
// it too, unless it has left the terminal's group (setsid, setpgid); then
// its group gets it from here, as it would have as the foreground job.
// cppcheck-suppress constParameterCallback ; sa_sigaction's type takes a siginfo_t*
void init_pass_on(int signal, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  const pid_t command = g_forward_to;
  if (info->si_code == SI_QUEUE && info->si_value.sival_int == kHangupValue) {
    kill(-1, SIGHUP);  // every process of the namespace but this one
  } else if (info->si_code == SI_KERNEL) {
    const pid_t group = command > 0 ? getpgid(command) : -1;
    if (group > 0 && group != getpgrp()) {
      kill(-group, signal);
    }
  } else if (command > 0) {
    kill(command, signal);
  }
  errno = saved_errno;
}

// A signal the caller had ignored (nohup, a background job) stays ignored.
void install_pass_on(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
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

// What the init process reports once COMMAND has ended (or never started).
struct Outcome {
  int status;      // COMMAND's wait status
  int fork_error;  // 0, or why COMMAND could not be forked
};

// Only async-signal-safe calls from here on: the simulator has threads.
// `shown` is the command's name as the simulator's messages show it.
[[noreturn]] void exec_command(char** command, const char* shown) {
  restore_caller_signals();
  execvp(command[0], command);
  const int error = errno;
  const char* prefix = "lightsensor-sim: cannot run ";
  const char* reason = strerrordesc_np(error);
  write_all(STDERR_FILENO, prefix, std::strlen(prefix));
  write_all(STDERR_FILENO, shown, std::strlen(shown));
  write_all(STDERR_FILENO, ": ", 2);
  write_all(STDERR_FILENO, reason, std::strlen(reason));
  write_all(STDERR_FILENO, "\n", 1);
  _exit(error == ENOENT ? kExitNotFound : kExitCannotRun);
}

// COMMAND's wait status; orphans of COMMAND come here too, but only
// COMMAND's end counts.
int wait_for_command(pid_t child) {
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(-1, &status, 0);
    if (reaped == child) {
      return status;
    }
    if (reaped < 0 && errno != EINTR) {
      return W_EXITCODE(kExitFailure, 0);
    }
  }
}

// The init process: PID 1 of the namespace. It reports on `report_fd`
// first why /proc could not be mounted (0 if it could), then the Outcome,
// and ends, which ends everything left in the namespace.
[[noreturn]] void run_init(char** command, const char* shown, int report_fd) {
  // Dies with the simulator. Had the simulator died before this, the first
  // report fails (EPIPE: no reader) and the init process ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int proc_error = mount_proc();
  if (!write_all(report_fd, &proc_error, sizeof proc_error)) {
    _exit(kExitFailure);
  }
  Outcome outcome{0, 0};
  if (command != nullptr) {
    install_pass_on(init_pass_on);
    const pid_t child = fork();
    if (child == 0) {
      exec_command(command, shown);
    }
    if (child < 0) {
      outcome.fork_error = errno;
    } else {
      g_forward_to = child;
      const sigset_t forwarded = forwarded_set();
      sigprocmask(SIG_UNBLOCK, &forwarded, nullptr);
      outcome.status = wait_for_command(child);
    }
  }
  write_all(report_fd, &outcome, sizeof outcome);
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
  started.shown = command != nullptr ? visible(command[0]) : "";
  int fork_error = 0;
  {
    // Held back until the pid to pass them to is known, then passed on.
    const ForwardedSignalsBlocked held;
    install_pass_on(pass_on);
    started.init = fork();
    fork_error = errno;
    if (started.init == 0) {
      close(report[0]);
      run_init(command, started.shown.c_str(), report[1]);
    }
    if (started.init > 0) {
      g_forward_to = started.init;
    }
  }
  close(report[1]);
  started.report_fd = report[0];
  if (started.init < 0) {
    throw SetupError(std::string("cannot fork the init process of the PID namespace: ") +
                     std::strerror(fork_error));
  }
  if (!read_all(started.report_fd, &started.proc_error, sizeof started.proc_error)) {
    throw SetupError("the command's PID namespace did not start");
  }
  return started;
}

int finish_command(const StartedCommand& started) {
  Outcome outcome{0, 0};
  const bool reported = read_all(started.report_fd, &outcome, sizeof outcome);
  int init_status = 0;
  while (waitpid(started.init, &init_status, 0) < 0 && errno == EINTR) {
  }
  close(started.report_fd);
  if (reported && outcome.fork_error != 0) {
    throw SetupError("cannot fork to run " + started.shown + ": " +
                     std::strerror(outcome.fork_error));
  }
  // Not reported: the init process was killed from outside, and COMMAND with it.
  const int status = reported ? outcome.status : init_status;
  if (WIFSIGNALED(status)) {
    return kExitSignalBase + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}

}  // namespace sim
