// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's syslog server (syslog_server.h).
#include "syslog_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// glibc sends "<PRI>Mmm dd hh:mm:ss IDENT[PID]: TEXT" (no "[PID]" without
// LOG_PID).
LogRecord parse_record(const std::string& raw) {
  LogRecord record;
  record.raw = raw;
  constexpr size_t kTimestamp = 16;  // "Mmm dd hh:mm:ss "
  const size_t close = raw.find('>');
  if (raw.empty() || raw[0] != '<' || close == std::string::npos) {
    return record;
  }
  record.priority = std::atoi(raw.c_str() + 1);
  // For "<134>Jan  1 00:00:00 probe[42]: hi", close is 4 and the ident starts at 21. In a datagram
  // too short for that, the search below finds nothing, so substr never gets a start past the end.
  const size_t ident_at = close + 1 + kTimestamp;
  const size_t colon = raw.find(": ", ident_at);
  if (colon == std::string::npos) {
    return record;
  }
  std::string ident = raw.substr(ident_at, colon - ident_at);
  const size_t bracket = ident.find('[');
  // Finding a bracket also proves ident is not empty, which back() needs.
  if (bracket != std::string::npos && ident.back() == ']') {
    // Read the number before resize cuts it off: "probe[42]" gives pid 42, then ident "probe".
    record.pid = std::atol(ident.c_str() + bracket + 1);
    ident.resize(bracket);
  }
  record.ident = ident;
  record.text = raw.substr(colon + 2);
  return record;
}

}  // namespace

int serve_log(const char* path, std::string& why) {
  const int log_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  if (log_socket < 0 ||
      bind(log_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Taken before close(), which may change errno.
    why = std::strerror(errno);
    if (log_socket >= 0) {
      close(log_socket);
    }
    return -1;
  }
  return log_socket;
}

void drain_log(int log_socket, std::vector<LogRecord>& into) {
  char buffer[2048];
  for (;;) {
    // An empty queue fails with EAGAIN and a log_socket of -1 with EBADF, so both end the loop; an
    // empty datagram gives 0 and is still recorded.
    const ssize_t got = recv(log_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0) {
      return;
    }
    into.push_back(parse_record(std::string(buffer, static_cast<size_t>(got))));
  }
}
