// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's syslog server: /dev/log, a datagram socket the init
// binds, on which the programs it runs log through syslog(3), and the
// records read off it as they come.
#ifndef LIGHTSENSOR_TESTS_KERNEL_SYSLOG_SERVER_H
#define LIGHTSENSOR_TESTS_KERNEL_SYSLOG_SERVER_H

#include <string>
#include <vector>

// One datagram that arrived on the log socket.
struct LogRecord {
  int priority = -1;
  std::string ident;
  long pid = -1;  // -1: no "[pid]" in the record
  std::string text;
  std::string raw;
};

// A datagram socket bound to path, close-on-exec; -1 with why set when it
// cannot be made or bound.
int serve_log(const char* path, std::string& why);

// Every record waiting on log_socket, in the order sent, added to into;
// returns at once when none is waiting.
void drain_log(int log_socket, std::vector<LogRecord>& into);

#endif
