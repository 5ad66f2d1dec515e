// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Exit statuses that mean the same for lightsensor and lightsensor-sim as
// for the shell and the programs that run others (env, timeout, nohup).
#ifndef LIGHTSENSOR_COMMON_EXIT_STATUS_H
#define LIGHTSENSOR_COMMON_EXIT_STATUS_H

namespace common {

constexpr int kExitOk = 0;
constexpr int kExitSignalBase = 128;  // ended by signal N: 128 + N, as a shell says it

// A program that runs a command: it failed itself or was used wrongly, the
// command could not be run, the command was not found.
constexpr int kExitFailure = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;

// This machine cannot run the program at all, which test harnesses take
// for "skipped".
constexpr int kExitUnavailable = 77;

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_EXIT_STATUS_H
