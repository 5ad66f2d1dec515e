// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "syslog_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "namespace.h"

namespace sim {

namespace {

// Binds a Unix datagram socket at a path and turns each datagram that arrives there into one line,
// "facility.severity text". The SyslogSink constructor creates and binds the socket, and drain()
// then reads until nothing is waiting, passing each datagram through decode_syslog() to the
// Output. The descriptor sits in an OwnedFd member, so a throw later in the constructor still
// closes it.
constexpr size_t kMaxDatagram = 8192;
// glibc puts "Mmm dd hh:mm:ss " between the priority and the identity.
constexpr size_t kTimestampLength = 16;

const char* const kFacilities[] = {"kern",   "user",     "mail",    "daemon", "auth",     "syslog",
                                   "lpr",    "news",     "uucp",    "cron",   "authpriv", "ftp",
                                   "ntp",    "security", "console", "clock",  "local0",   "local1",
                                   "local2", "local3",   "local4",  "local5", "local6",   "local7"};
constexpr int kSeverityBits = 3;
constexpr int kSeverityMask = 7;
// A name for each severity, LOG_EMERG (0) to LOG_DEBUG (7).
const char* const kSeverities[] = {"emerg",   "alert",  "crit", "err",
                                   "warning", "notice", "info", "debug"};
static_assert(std::size(kSeverities) == kSeverityMask + 1, "one name for each severity");

bool looks_like_timestamp(const std::string& text, size_t at) {
  // The size test comes first because the fixed offsets after it reach up to at + 15.
  return text.size() >= at + kTimestampLength &&
         std::isupper(static_cast<unsigned char>(text[at])) && text[at + 3] == ' ' &&
         text[at + 9] == ':' && text[at + 12] == ':' && text[at + 15] == ' ';
}

}  // namespace

std::string decode_syslog(const std::string& datagram) {
  std::string message = datagram;
  // Leaves an empty string for a datagram of nothing but newlines and NULs, hence the empty() test
  // before message[0].
  while (!message.empty() && (message.back() == '\n' || message.back() == '\0')) {
    message.pop_back();
  }
  const size_t close = message.find('>');
  // A '>' at index 4 at the latest allows three digits, as in "<191>".
  if (message.empty() || message[0] != '<' || close == std::string::npos || close > 4) {
    return "?.? " + message;  // not from syslog(3): show it as it came
  }
  // Facility and severity share the number: 134 >> 3 is 16, local0, and 134 & 7 is 6, info.
  const int priority = std::atoi(message.c_str() + 1);
  const size_t facility = static_cast<size_t>(priority >> kSeverityBits);
  // Three digits can exceed the table: 999 gives facility 124, shown as that number. The severity
  // needs no such check, as its mask keeps it within 0 to 7.
  const std::string facility_name = facility < sizeof kFacilities / sizeof kFacilities[0]
                                        ? kFacilities[facility]
                                        : std::to_string(facility);
  size_t text = close + 1;
  if (looks_like_timestamp(message, text)) {
    text += kTimestampLength;
  }
  return facility_name + "." + kSeverities[priority & kSeverityMask] + " " + message.substr(text);
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

SyslogSink::SyslogSink(const std::string& path)
    : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
  if (fd_.get() < 0) {
    throw SetupError(std::string("cannot create the log socket: ") + std::strerror(errno));
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that just fills sun_path is refused too, since the copy below includes the terminating
  // NUL.
  if (path.size() >= sizeof address.sun_path) {
    throw SetupError("log socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Fails if something already exists at the path.
  if (bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw SetupError("cannot bind the log socket " + path + ": " + std::strerror(errno));
  }
}

void SyslogSink::drain(Output& output) {
  char buffer[kMaxDatagram];
  for (;;) {
    // One call takes one datagram, and bytes beyond the buffer are dropped. An empty datagram
    // gives 0, not an error, and is still shown as a line.
    const ssize_t got = recv(fd_.get(), buffer, sizeof buffer, 0);
    if (got < 0) {
      return;  // EAGAIN: nothing more waiting
    }
    output.line(decode_syslog(std::string(buffer, static_cast<size_t>(got))));
  }
}

}  // namespace sim
