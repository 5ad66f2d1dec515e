// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// COMMAND runs in a PID namespace of its own, as the only child of a small
// init process that the simulator forks. Whatever ends the simulator ends
// COMMAND and everything it started: the init process dies with the
// simulator (the kernel's parent-death signal), and the kernel kills every
// process of a PID namespace when its init ends. SIGHUP, SIGINT, SIGQUIT and
// SIGTERM sent to the simulator are passed on to COMMAND, which then decides
// how the run ends; the same signals from the terminal reach COMMAND
// directly (it is in the terminal's foreground group) and are not passed on
// a second time, unless COMMAND has left that group (setsid, setpgid): its
// group then gets them from the init process. A hangup of the terminal
// (SIGHUP from the kernel) is passed on to every process of the namespace,
// and ends the simulator, and so the namespace, once COMMAND has ended or
// at most two seconds later.
#ifndef LIGHTSENSOR_SIM_COMMAND_H
#define LIGHTSENSOR_SIM_COMMAND_H

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace sim {

// Notes the signal dispositions and mask the simulator was started with,
// which COMMAND gets as its own. Call first thing in main().
void remember_caller_signals();

// Blocks the passed-on signals in the calling thread while it lives, so
// that threads started meanwhile never take them.
class ForwardedSignalsBlocked {
 public:
  ForwardedSignalsBlocked();
  ~ForwardedSignalsBlocked();
  ForwardedSignalsBlocked(const ForwardedSignalsBlocked&) = delete;
  ForwardedSignalsBlocked& operator=(const ForwardedSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

struct StartedCommand {
  pid_t init = -1;     // the init process, in the simulator's PID namespace
  int report_fd = -1;  // readable once the init process is done
  int proc_error = 0;  // 0, or why /proc could not be mounted for the namespace
  std::string shown;   // COMMAND's name as messages show it
};

// Creates the PID namespace and its init process, which mounts /proc for it
// and runs `command` (nullptr: none, as for --check). Throws Unavailable
// when no PID namespace can be made here. Call from the main thread.
StartedCommand start_command(char** command);

// After report_fd became readable: COMMAND's exit status as a shell gives
// it (128+N for signal N). Throws SetupError when COMMAND could not be
// forked.
int finish_command(const StartedCommand& started);

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_COMMAND_H
