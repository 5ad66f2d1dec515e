// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// watch's wait on its output: ppoll, in a translation unit of its own.
#ifndef LIGHTSENSOR_TOOL_HANGUP_WAIT_H
#define LIGHTSENSOR_TOOL_HANGUP_WAIT_H

#include <csignal>
#include <ctime>

namespace tool {

// Waits up to `timeout` for an error or a hangup on `fd`, with `mask` as
// the signal mask meanwhile, as ppoll does: > 0 when one came, 0 when the
// time is up, -1 with errno set (EINTR: a signal came).
int wait_for_hangup(int fd, const timespec& timeout, const sigset_t& mask);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_HANGUP_WAIT_H
