// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's process runner: a program run to its end, with its
// output and whatever arrived on the log socket meanwhile. Built for the
// kernel's initramfs and, for its own tests, for the build machine.
#ifndef LIGHTSENSOR_TESTS_KERNEL_RUNNER_H
#define LIGHTSENSOR_TESTS_KERNEL_RUNNER_H

#include <string>
#include <vector>

#include "syslog_server.h"

struct Run {
  int status = -1;  // exit status, 128 + signal, or -1 when it could not run
  std::vector<std::string> out;
  std::string err;  // its stderr, or why it could not run ("pipe: ...", "fork: ...")
  std::vector<LogRecord> log;
  long pid = -1;  // -1 when no process was started
};

std::vector<std::string> split_lines(const std::string& text);

// Runs args[0] (a path) with args and PATH=/bin alone, to its end or for
// at most a minute, and returns how it ended, what it wrote and what came
// on log_socket (a bound datagram socket, or -1 for none) meanwhile. When
// the pipes or the process cannot be made, nothing is started, status is
// -1 and err names the call that failed; no descriptor is left open.
Run run(const std::vector<std::string>& args, int log_socket);

#endif
