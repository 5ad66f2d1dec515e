// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The system log socket (/dev/log) of the namespace: receives what the
// library and the command send with syslog(3) and shows each message the
// way a syslog daemon would, with facility and priority decoded.
#ifndef LIGHTSENSOR_SIM_SYSLOG_SINK_H
#define LIGHTSENSOR_SIM_SYSLOG_SINK_H

#include <string>

#include "output.h"

namespace sim {

// "<134>Jan  1 12:00:00 probe[42]: text\n" -> "local0.info probe[42]: text"
std::string decode_syslog(const std::string& datagram);

// A descriptor closed with its owner, also when a constructor throws.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd();
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class SyslogSink {
 public:
  // Binds a datagram socket at `path` (glibc's syslog tries datagrams first).
  explicit SyslogSink(const std::string& path);

  int fd() const { return fd_.get(); }
  // Shows every message waiting on the socket; never blocks.
  void drain(Output& output);

 private:
  OwnedFd fd_;
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_SYSLOG_SINK_H
