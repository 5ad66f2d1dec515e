// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The lightsensor tool from its command line to its exit status: everything
// main() does once the process is set up.
#ifndef LIGHTSENSOR_TOOL_CLI_H
#define LIGHTSENSOR_TOOL_CLI_H

#include <string>
#include <vector>

namespace tool {

// Runs the command `args` (the arguments after the program's name) ask
// for and returns the tool's exit status. A usage error is one line on
// stderr and kExitUsage, with nothing written to stdout; otherwise stdout
// is closed before the status is returned, and output that was lost turns
// the status into kExitWriteError. `version` is what --version prints.
int run_cli(const std::vector<std::string>& args, const char* version);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_CLI_H
