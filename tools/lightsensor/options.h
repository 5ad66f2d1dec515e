// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The command line of the lightsensor tool:
//
//   lightsensor [--json] COMMAND [OPTION]...
//
// --json, --help and --version go anywhere; an option whose row names a
// command belongs to it and comes after it. An option with a value takes
// it as the next argument or after '=' (--count 3, --count=3); numbers are
// decimal digits only, within the bounds the help states. "--" ends the
// options.
//
// Every option is one row of one table, from which the parser, what an
// option does and --help all follow.
#ifndef LIGHTSENSOR_TOOL_OPTIONS_H
#define LIGHTSENSOR_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "common/message.h"
#include "common/table.h"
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

// The WatchOptions field a number option fills.
using WatchField = long WatchOptions::*;

// One option. A flag (no `value`) does what `set` does; any action other
// than run that it sets ends the command line there. A number sets `field`
// of watch's options, from `low` to `high`.
struct Option {
  const char* name;     // "--interval"
  const char* alias;    // a flag's other spelling ("-h"), or nullptr
  const char* command;  // the one it belongs to; nullptr: any
  const char* help;     // for --help, where a number's bounds and default follow
  void (*set)(Invocation& invocation);
  const char* value;  // a number's name in --help ("MS"); nullptr for a flag
  const char* unit;   // a number's unit, as messages name it
  long low;
  long high;
  WatchField field;
  const char* unset;  // what no value means, in --help; nullptr: the field's default
};

// The options in the order --help lists them.
common::Table<Option> option_table();

// Throws UsageError with a one-line reason.
Invocation parse_arguments(const std::vector<std::string>& args);

std::string help_text();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_OPTIONS_H
