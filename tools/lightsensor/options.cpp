// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <iterator>

#include "common/message.h"
#include "common/number.h"
#include "status.h"
#include "text.h"

namespace tool {

namespace {

constexpr size_t kQuotedBytes = 40;

struct OptionSpec {
  const char* name;
  bool takes_value;
  const char* command;  // the one it belongs to; nullptr: any
};

const OptionSpec kOptions[] = {
    {"--json", false, nullptr},    {"--help", false, nullptr}, {"--version", false, nullptr},
    {"--interval", true, "watch"}, {"--count", true, "watch"},
};

const char* const kCommands[] = {"read", "watch", "doctor"};

const OptionSpec* find_option(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) {
      return &spec;
    }
  }
  return nullptr;
}

bool is_command(const std::string& word) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&word](const char* command) { return word == command; });
}

// A rejected argument as messages quote it: cut short, shown as the text
// output shows untrusted bytes (in the tool's locale), so that no control
// in an argument reaches the terminal through a usage message.
std::string quoted(const std::string& text) {
  return common::quoted(text, {/*limit=*/kQuotedBytes, /*ascii_only=*/false,
                               /*utf8=*/utf8_locale(), /*tells_length=*/false});
}

// Within [low, high], in the number grammar of both programs.
long parse_number(const std::string& option, const std::string& text, const char* unit, long low,
                  long high) {
  common::Decimal value = 0;
  if (!common::parse_decimal(text, low, high, value)) {
    throw UsageError(option + " needs a whole number" + unit + " from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", got " + quoted(text));
  }
  return static_cast<long>(value);  // within [low, high]
}

void apply_watch_option(const std::string& name, const std::string& value, WatchOptions& watch) {
  if (name == "--interval") {
    watch.interval_ms =
        parse_number(name, value, " of milliseconds", kMinIntervalMs, kMaxIntervalMs);
  } else {
    watch.count = parse_number(name, value, "", 1, kMaxCount);
  }
}

// A word that is no option: the command, given once.
void take_command(const std::string& word, Invocation& invocation) {
  if (word.size() > 1 && word[0] == '-') {
    throw UsageError("unknown option " + quoted(word));
  }
  if (!invocation.command.empty()) {
    throw UsageError("unexpected " + quoted(word) + " after '" + invocation.command + "'");
  }
  if (!is_command(word)) {
    throw UsageError("unknown command " + quoted(word) + " (read, watch or doctor)");
  }
  invocation.command = word;
}

// The option `name`, known and after the command it belongs to.
const OptionSpec& option_in_place(const std::string& name, const std::string& command) {
  const OptionSpec* spec = find_option(name);
  if (spec == nullptr) {
    throw UsageError("unknown option " + quoted(name));
  }
  if (spec->command != nullptr && command != spec->command) {
    throw UsageError(name + " is an option of '" + spec->command + "'" +
                     (command.empty() ? ", so it goes after it: " + std::string(kProgram) + " " +
                                            spec->command + " " + name + " ..."
                                      : ", not of '" + command + "'"));
  }
  return *spec;
}

// An option without a value; false when it ends the command line there
// (--help, --version).
bool apply_flag(const std::string& name, Invocation& invocation) {
  if (name == "--help") {
    invocation.action = Invocation::Action::help;
    return false;
  }
  if (name == "--version") {
    invocation.action = Invocation::Action::version;
    return false;
  }
  invocation.json = true;
  return true;
}

}  // namespace

Invocation parse_arguments(const std::vector<std::string>& args) {
  Invocation invocation;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      invocation.action = Invocation::Action::help;
      return invocation;
    }
    if (arg.rfind("--", 0) != 0) {
      take_command(arg, invocation);
      continue;
    }
    const size_t equals = arg.find('=');
    const bool inline_value = equals != std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec& spec = option_in_place(name, invocation.command);
    if (!spec.takes_value) {
      if (inline_value) {
        throw UsageError(name + " takes no value");
      }
      if (!apply_flag(name, invocation)) {
        return invocation;
      }
      continue;
    }
    if (!inline_value && i + 1 == args.size()) {
      throw UsageError(name + " needs a value");
    }
    apply_watch_option(name, inline_value ? arg.substr(equals + 1) : args[++i], invocation.watch);
  }
  if (invocation.command.empty()) {
    throw UsageError("no command given (read, watch or doctor)");
  }
  return invocation;
}

std::string help_text() {
  return common::formatted(
      "Usage: %s [--json] COMMAND [OPTION]...\n"
      "Read the ambient light sensor through liblightsensor.\n"
      "\n"
      "Commands:\n"
      "  read                    one settled raw reading on stdout, \"65535 (full scale)\"\n"
      "                          when the sensor is saturated\n"
      "  watch [--interval MS] [--count N]\n"
      "                          a reading every MS milliseconds, N times or until\n"
      "                          interrupted (SIGINT, SIGTERM), then a summary: readings,\n"
      "                          failures, minimum, median, maximum; a live bar on a terminal\n"
      "  doctor                  the library's reading with what it logged, then a second\n"
      "                          look at the device (driver directory, device link, data_raw,\n"
      "                          samples, status LED) and why a reading fails\n"
      "\n"
      "Options:\n"
      "  --json                  JSON output (watch: one object per line)\n"
      "  --interval MS           watch: %ld to %ld, default %ld\n"
      "  --count N               watch: 1 to %ld, default: until interrupted\n"
      "  -h, --help              this help\n"
      "  --version               the version\n"
      "An option's value follows it as the next argument or after '=' (--count=3),\n"
      "as decimal digits only.\n"
      "\n"
      "Exit status:\n"
      "  %d  success (watch: at least one reading settled)\n"
      "  %d  read: no settled reading; watch: none settled; doctor: a reading fails\n"
      "     or comes from no sensor\n"
      "  %d  usage error\n"
      "  %d  output could not be written (stdout full or closed)\n"
      "  %d+N  watch ended by signal N after its summary (130 SIGINT, 143 SIGTERM)\n"
      "A pipe whose reader has gone ends it by SIGPIPE, quietly (141 in the shell).\n",
      kProgram, kMinIntervalMs, kMaxIntervalMs, kDefaultIntervalMs, kMaxCount, kExitOk,
      kExitNoReading, kExitUsage, kExitWriteError, kExitSignalBase);
}

}  // namespace tool
