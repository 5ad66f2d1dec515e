// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tool {

namespace {

constexpr int kStandardDescriptors = 3;

int first_error = 0;  // errno of the first failed write, flush or close

void keep_error() {
  if (first_error == 0) {
    first_error = errno != 0 ? errno : EIO;
  }
}

}  // namespace

void occupy_standard_descriptors() {
  // open() takes the lowest free descriptor, so going upwards fills each
  // closed one in turn.
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDONLY) < 0) {
      return;
    }
  }
}

bool write_out(const std::string& text) {
  if (first_error != 0) {
    return false;
  }
  errno = 0;
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    keep_error();
    return false;
  }
  return true;
}

std::string close_out() {
  errno = 0;
  if (first_error == 0 && std::fclose(stdout) != 0) {
    keep_error();
  }
  return first_error == 0 ? "" : std::strerror(first_error);
}

}  // namespace tool
