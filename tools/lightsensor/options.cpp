// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <iterator>

#include "common/help.h"
#include "common/message.h"
#include "common/number.h"
#include "device_facts.h"
#include "status.h"
#include "text.h"

namespace tool {

namespace {

constexpr size_t kQuotedBytes = 40;

// Ends the options, as getopt's "--" does: every word after it is an
// operand, also one that starts with '-'.
constexpr char kEndOfOptions[] = "--";

constexpr size_t kHelpWidth = 24;  // --help's text starts two columns after this

constexpr Option flag(const char* name, const char* alias, const char* command, const char* help,
                      void (*set)(Invocation& invocation)) {
  return {name, alias, command, help, set, nullptr, nullptr, 0, 0, nullptr, nullptr};
}

// An option of watch taking a whole number.
constexpr Option number(const char* name, const char* value, const char* unit, long low, long high,
                        WatchField field, const char* unset) {
  return {name, nullptr, "watch", "", nullptr, value, unit, low, high, field, unset};
}

// A command and what it does, for --help, where {full scale} stands for a
// full-scale reading as the text output shows it; its options are those
// of the table that belong to it.
struct Command {
  const char* name;
  const char* help;
};

constexpr char kFullScaleMark[] = "{full scale}";

constexpr Command kCommands[] = {
    {"read",
     "one settled raw reading on stdout, \"{full scale}\"\n"
     "when the sensor is saturated"},
    {"watch",
     "a reading every MS milliseconds, N times or until\n"
     "interrupted (SIGINT, SIGTERM), then a summary: readings,\n"
     "failures, minimum, median, maximum; a live bar on a terminal"},
    {"doctor",
     "the library's reading with what it logged, then a second\n"
     "look at the device (driver directory, device link, data_raw,\n"
     "samples, status LED) and why a reading fails"},
};

// "read, watch or doctor"
std::string command_list() {
  const size_t count = std::size(kCommands);
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      list += i + 1 == count ? " or " : ", ";
    }
    list += kCommands[i].name;
  }
  return list;
}

// A flag by its other spelling ("-h"), which takes no "=VALUE".
const Option* find_alias(const std::string& word) {
  for (const Option& option : option_table()) {
    if (option.alias != nullptr && word == option.alias) {
      return &option;
    }
  }
  return nullptr;
}

// Does what the flag does; false when that ends the command line.
bool apply_flag(const Option& option, Invocation& invocation) {
  option.set(invocation);
  return invocation.action == Invocation::Action::run;
}

bool is_command(const std::string& word) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&word](const Command& command) { return word == command.name; });
}

// A rejected argument as messages quote it: cut short, shown as the text
// output shows untrusted bytes (in the tool's locale), so that no control
// in an argument reaches the terminal through a usage message.
std::string quoted(const std::string& text) {
  return common::quoted(text, {/*limit=*/kQuotedBytes, /*ascii_only=*/false,
                               /*utf8=*/utf8_locale(), /*tells_length=*/false});
}

// Within the option's bounds, in the number grammar of both programs.
long parse_number(const Option& option, const std::string& text) {
  common::Decimal value = 0;
  if (!common::parse_decimal(text, option.low, option.high, value)) {
    throw UsageError(std::string(option.name) + " needs a whole number" + option.unit + " from " +
                     std::to_string(option.low) + " to " + std::to_string(option.high) + ", got " +
                     quoted(text));
  }
  return static_cast<long>(value);  // within [low, high]
}

// An operand: the command, given once.
void take_command(const std::string& word, Invocation& invocation) {
  if (!invocation.command.empty()) {
    throw UsageError("unexpected " + quoted(word) + " after '" + invocation.command + "'");
  }
  if (!is_command(word)) {
    throw UsageError("unknown command " + quoted(word) + " (" + command_list() + ")");
  }
  invocation.command = word;
}

// The option spelled `name`, known and after the command it belongs to.
const Option& option_in_place(const Option* option, const std::string& name,
                              const std::string& command) {
  if (option == nullptr) {
    throw UsageError("unknown option " + quoted(name));
  }
  if (option->command != nullptr && command != option->command) {
    throw UsageError(name + " is an option of '" + option->command + "'" +
                     (command.empty() ? ", so it goes after it: " + std::string(kProgram) + " " +
                                            option->command + " " + name + " ..."
                                      : ", not of '" + command + "'"));
  }
  return *option;
}

// A word that does not start with "--": the command, unless it is spelled
// like a short option.
void take_word(const std::string& word, Invocation& invocation) {
  if (word.size() > 1 && word[0] == '-') {
    throw UsageError("unknown option " + quoted(word));
  }
  take_command(word, invocation);
}

// The option args[i] spells ("--name" or "--name=VALUE"), with its value
// where it takes one: after '=', or the next argument, which `i` then moves
// on to. False when what it does ends the command line.
bool take_option(const std::vector<std::string>& args, size_t& i, Invocation& invocation) {
  const std::string& arg = args[i];
  const size_t equals = arg.find('=');
  const bool inline_value = equals != std::string::npos;
  const std::string name = arg.substr(0, equals);
  const Option& option = option_in_place(option_table().find(name), name, invocation.command);
  if (option.value == nullptr) {
    if (inline_value) {
      throw UsageError(name + " takes no value");
    }
    return apply_flag(option, invocation);
  }
  if (!inline_value && i + 1 == args.size()) {
    throw UsageError(name + " needs a value");
  }
  invocation.watch.*option.field =
      parse_number(option, inline_value ? arg.substr(equals + 1) : args[++i]);
  return true;
}

// The option's name and value, as --help heads its entry.
std::string head(const Option& option) {
  std::string text = option.alias != nullptr ? std::string(option.alias) + ", " : "";
  text += option.name;
  return option.value != nullptr ? text + " " + option.value : text;
}

std::string description(const Option& option) {
  std::string text = option.command != nullptr ? std::string(option.command) + ": " : "";
  text += option.help;
  if (option.value == nullptr) {
    return text;
  }
  text += (*option.help == '\0' ? "" : ", ") + std::to_string(option.low) + " to " +
          std::to_string(option.high) + ", ";
  return text + (option.unset != nullptr
                     ? std::string("default: ") + option.unset
                     : "default " + std::to_string(WatchOptions().*option.field));
}

std::string help_of(const Command& command) {
  std::string text = command.help;
  const size_t mark = text.find(kFullScaleMark);
  if (mark != std::string::npos) {
    text.replace(mark, sizeof kFullScaleMark - 1, reading_text(lightsensor::kFullScale));
  }
  return text;
}

// A command with its options, as --help heads its entry.
std::string head(const Command& command) {
  std::string text = command.name;
  for (const Option& option : option_table()) {
    if (option.command != nullptr && command.name == std::string(option.command)) {
      text += " [" + head(option) + "]";
    }
  }
  return text;
}

constexpr Option kOptions[] = {
    flag("--json", nullptr, nullptr, "JSON output (watch: one object per line)",
         [](Invocation& invocation) { invocation.json = true; }),
    number("--interval", "MS", " of milliseconds", kMinIntervalMs, kMaxIntervalMs,
           &WatchOptions::interval_ms, nullptr),
    number("--count", "N", "", 1, kMaxCount, &WatchOptions::count, "until interrupted"),
    flag("--help", "-h", nullptr, "this help",
         [](Invocation& invocation) { invocation.action = Invocation::Action::help; }),
    flag("--version", nullptr, nullptr, "the version",
         [](Invocation& invocation) { invocation.action = Invocation::Action::version; }),
};

}  // namespace

common::Table<Option> option_table() {
  return common::Table<Option>(kOptions);
}

Invocation parse_arguments(const std::vector<std::string>& args) {
  Invocation invocation;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended) {
      take_command(arg, invocation);
    } else if (arg == kEndOfOptions) {
      options_ended = true;
    } else if (const Option* alias = find_alias(arg)) {
      if (!apply_flag(option_in_place(alias, arg, invocation.command), invocation)) {
        return invocation;
      }
    } else if (arg.rfind("--", 0) != 0) {
      take_word(arg, invocation);
    } else if (!take_option(args, i, invocation)) {
      return invocation;
    }
  }
  if (invocation.command.empty()) {
    throw UsageError("no command given (" + command_list() + ")");
  }
  return invocation;
}

std::string help_text() {
  std::string text = common::formatted(
      "Usage: %s [--json] COMMAND [OPTION]...\n"
      "Read the ambient light sensor through liblightsensor.\n"
      "\n"
      "Commands:\n",
      kProgram);
  for (const Command& command : kCommands) {
    text += common::help_entry(head(command), help_of(command), kHelpWidth);
  }
  text += "\nOptions:\n";
  for (const Option& option : option_table()) {
    text += common::help_entry(head(option), description(option), kHelpWidth);
  }
  const std::string after_options = common::formatted(
      "An option's value follows it as the next argument or after '=' (--count=3),\n"
      "as decimal digits only. '--' ends the options: what follows it is the command.\n"
      "\n"
      "Exit status:\n"
      "  %d  success (watch: at least one reading settled)\n"
      "  %d  read: no settled reading; watch: none settled; doctor: a reading fails\n"
      "     or comes from no sensor\n"
      "  %d  usage error\n"
      "  %d  output could not be written (stdout full or closed)\n"
      "  %d+N  watch ended by signal N after its summary (130 SIGINT, 143 SIGTERM)\n"
      "A pipe whose reader has gone ends it by SIGPIPE, quietly (141 in the shell).\n",
      kExitOk, kExitNoReading, kExitUsage, kExitWriteError, kExitSignalBase);
  return text + after_options;
}

}  // namespace tool
