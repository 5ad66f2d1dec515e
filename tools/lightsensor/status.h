// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The exit statuses of the lightsensor tool, as --help and the README list them.
#ifndef LIGHTSENSOR_TOOL_STATUS_H
#define LIGHTSENSOR_TOOL_STATUS_H

#include "common/exit_status.h"

namespace tool {

using common::kExitOk;
constexpr int kExitNoReading =
    1;                         // read: none settled; watch: none of them; doctor: one would fail
constexpr int kExitUsage = 2;  // the command line is wrong
// Output was lost: stdout full or closed. A pipe whose reader has gone ends
// the tool by SIGPIPE instead, unless the caller ignores SIGPIPE.
constexpr int kExitWriteError = 3;
using common::kExitSignalBase;  // watch ended by signal N exits 128 + N

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_STATUS_H
