// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Compiled without glibc's fortify wrappers, whatever the caller's flags:
// with 64-bit time on 32-bit ARM, the ppoll wrapper of glibc 2.36's
// bits/poll2.h calls the 32-bit-time entry point (ppoll, or __ppoll_chk)
// rather than __ppoll64, which would read the 64-bit timespec's seconds'
// upper half as its nanoseconds. Image builders define _FORTIFY_SOURCE
// for every compile, so it is undone here, before any header reads it.
// The wrapper checks only the size of the pollfd array, one entry here,
// and nothing else in this file is fortified.
#undef _FORTIFY_SOURCE

#include "hangup_wait.h"

#include <poll.h>

namespace tool {

int wait_for_hangup(int fd, const timespec& timeout, const sigset_t& mask) {
  // No events asked for: poll reports only an error or a hangup.
  pollfd watched{fd, 0, 0};
  return ppoll(&watched, 1, &timeout, &mask);
}

}  // namespace tool
