// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "observe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lightsensor.h"

namespace tool {

namespace {

constexpr char kOwnDescriptors[] = "/proc/self/fd";
constexpr int kFirstFreeDescriptor = 3;  // past stdin, stdout and stderr

// The tool never sets log options of its own but for LOG_PERROR while
// catching: the identity stays the program's name, the facility LOG_USER.
void set_log_options(int options) {
  openlog(nullptr, options, LOG_USER);
}

bool list_descriptors(std::vector<int>& fds) {
  DIR* dir = opendir(kOwnDescriptors);
  if (dir == nullptr) {
    return false;
  }
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (entry->d_name[0] != '.' && *end == '\0' && fd != dirfd(dir)) {
      fds.push_back(static_cast<int>(fd));
    }
  }
  closedir(dir);
  return true;
}

// The descriptor the reading left open that is not a socket (glibc's own
// connection to the system log is one).
void find_held(const std::vector<int>& before, LibraryReading& seen) {
  std::vector<int> after;
  if (!list_descriptors(after)) {
    return;
  }
  seen.holds = LibraryReading::Holds::nothing;
  for (const int fd : after) {
    struct stat status = {};
    if (std::find(before.begin(), before.end(), fd) != before.end() || fstat(fd, &status) != 0 ||
        S_ISSOCK(status.st_mode)) {
      continue;
    }
    seen.holds =
        S_ISDIR(status.st_mode) ? LibraryReading::Holds::directory : LibraryReading::Holds::file;
    char path[PATH_MAX];
    const std::string link = std::string(kOwnDescriptors) + "/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    seen.held_path = length < 0 ? "" : std::string(path, static_cast<size_t>(length));
    return;
  }
}

// glibc writes a message logged with LOG_PERROR to stderr as
// "identity: text", with a newline unless the text ends in one, in one
// write. The text is the caller's and may hold newlines of its own (a
// device name can), so only the write tells where a message ends.
std::string as_logged(std::string record) {
  const std::string identity = std::string(program_invocation_short_name) + ": ";
  if (record.rfind(identity, 0) == 0) {
    record.erase(0, identity.size());
  }
  if (!record.empty() && record.back() == '\n') {
    record.pop_back();
  }
  return record;
}

}  // namespace

LogCapture::LogCapture() {
  int ends[2];
  // Non-blocking: a full pipe loses a message rather than stalling a reading.
  // Packet mode (O_DIRECT): each write is read back on its own, so each
  // message is one record, whatever bytes it holds.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK | O_DIRECT) != 0) {
    return;
  }
  saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
  if (saved_stderr_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    close(ends[0]);
    close(ends[1]);
    if (saved_stderr_ >= 0) {
      close(saved_stderr_);
      saved_stderr_ = -1;
    }
    return;
  }
  close(ends[1]);
  read_end_ = ends[0];
  set_log_options(LOG_PERROR);
}

LogCapture::~LogCapture() {
  if (catching()) {
    finish();
  }
}

std::vector<std::string> LogCapture::finish() {
  if (!catching()) {
    return {};
  }
  set_log_options(0);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
  saved_stderr_ = -1;
  // A read of PIPE_BUF bytes takes a whole packet: longer writes are cut
  // into packets of that size, and a message is far shorter.
  std::vector<std::string> messages;
  char buffer[PIPE_BUF];
  ssize_t got = 0;
  while ((got = read(read_end_, buffer, sizeof buffer)) > 0) {
    messages.push_back(as_logged(std::string(buffer, static_cast<size_t>(got))));
  }
  close(read_end_);
  read_end_ = -1;
  return messages;
}

LibraryReading observe_reading() {
  LibraryReading seen;
  LogCapture capture;
  std::vector<int> before;
  const bool listed = list_descriptors(before);
  seen.result = light_sensor_get_data_raw();
  if (listed) {
    find_held(before, seen);
  }
  seen.log_seen = capture.catching();
  seen.log = capture.finish();
  return seen;
}

}  // namespace tool
