// SPDX-License-Identifier: MIT
// The command line of the lightsensor tool:
//
//   lightsensor [--json] COMMAND [OPTION]...
//
// --json, --help and --version go anywhere; --interval and --count belong
// to watch and come after it. An option with a value takes it as the next
// argument or after '=' (--count 3, --count=3); numbers are decimal digits
// only, within the bounds the help states.
#ifndef LIGHTSENSOR_TOOL_OPTIONS_H
#define LIGHTSENSOR_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "common/message.h"
#include "watch.h"

namespace tool {

// The program's name, as its messages and --help give it.
constexpr char kProgram[] = "lightsensor";

using common::UsageError;

struct Invocation {
  enum class Action { run, help, version };
  Action action = Action::run;
  std::string command;  // "read", "watch" or "doctor"
  bool json = false;
  WatchOptions watch;
};

// Throws UsageError with a one-line reason.
Invocation parse_arguments(const std::vector<std::string>& args);

std::string help_text();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_OPTIONS_H
