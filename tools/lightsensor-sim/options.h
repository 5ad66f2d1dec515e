// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The command line of lightsensor-sim and the settings of its scenario
// files:
//
//   lightsensor-sim [OPTION]... -- COMMAND [ARG]...
//
// An option with a value takes it as the next argument or after '='
// (--noise 1.5, --noise=1.5); the others take none. A scenario file holds
// the settings among the options, one per line, each without its dashes
// ("noise 1.5", "no-link"). Every option is one row of one table, from
// which the parser, what the option does and --help all follow.
#ifndef LIGHTSENSOR_SIM_OPTIONS_H
#define LIGHTSENSOR_SIM_OPTIONS_H

#include <string>
#include <vector>

#include "common/message.h"
#include "common/number.h"
#include "common/table.h"
#include "scenario.h"

namespace sim {

// A bad option, value or scenario file line.
using common::UsageError;

// The program's name, as its messages and --help give it.
constexpr char kProgram[] = "lightsensor-sim";

struct Options {
  enum class Action { kRun, kHelp, kVersion, kListScenarios };
  Action action = Action::kRun;  // any but kRun: only that, no command
  Scenario scenario;
  std::string log_file;
  bool trace = false;
  bool check = false;
  std::vector<char*> command;  // COMMAND and its arguments, then nullptr
};

// Where an option belongs: to the light or the device tree the scenario
// describes (a setting, also of scenario files), or to the simulator itself
// (the command line only).
enum class Section { kLight, kDeviceTree, kSimulator };

// The bounds of an option's numbers: of its value, or for --scenario of
// how deep its files nest. {0, 0}: none.
struct Bounds {
  common::Decimal low;
  common::Decimal high;
};

// The scenario files being read, outermost first.
using Includes = std::vector<std::string>;

struct Option {
  const char* name;   // without its dashes
  const char* value;  // how --help writes its value; nullptr: it takes none
  Section section;
  // What --help says of it, where {bounds} stands for "LOW to HIGH" and
  // {high} for HIGH of its bounds, {percent} for a percentage's, {device}
  // and {driver} for the device's and its driver's names, {fixed} for the
  // driver directory's entries no device can be named like.
  const char* help;
  Bounds bounds;
  void (*apply)(const Option& option, Options& options, const std::string& value,
                const Includes& includes);
};

// The options in the order --help lists them.
common::Table<Option> option_table();

// Throws UsageError with a one-line reason.
Options parse_arguments(int argc, char** argv);

std::string help_text();

// A built-in scenario's description, from the scenario its settings give.
std::string description(const BuiltIn& built_in);

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_OPTIONS_H
