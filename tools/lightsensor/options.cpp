// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "format.h"
#include "status.h"
#include "text.h"

namespace tool {

namespace {

constexpr size_t kQuotedLength = 40;  // of a rejected argument, at most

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

// An argument as a message quotes it: cut short, control characters shown.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (size_t i = 0; i < text.size() && i < kQuotedLength; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += text[i];
    }
  }
  return out + (text.size() > kQuotedLength ? "'..." : "'");
}

// Decimal digits only: no sign, no blank, no base prefix, within [low, high].
long parse_number(const std::string& option, const std::string& text, const char* unit, long low,
                  long high) {
  long value = 0;
  bool fits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      fits = false;
      break;
    }
    value = value * 10 + (c - '0');
    if (value > high) {
      fits = false;
      break;
    }
  }
  if (!fits || value < low) {
    throw UsageError(option + " needs a whole number" + unit + " from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", got " + quoted(text));
  }
  return value;
}

void apply_watch_option(const std::string& name, const std::string& value, WatchOptions& watch) {
  if (name == "--interval") {
    watch.interval_ms =
        parse_number(name, value, " of milliseconds", kMinIntervalMs, kMaxIntervalMs);
  } else {
    watch.count = parse_number(name, value, "", 1, kMaxCount);
  }
}

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the grammar as one list of rules
Invocation parse_arguments(const std::vector<std::string>& args) {
  Invocation invocation;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      invocation.action = Invocation::Action::help;
      return invocation;
    }
    if (arg.rfind("--", 0) != 0) {
      if (arg.size() > 1 && arg[0] == '-') {
        throw UsageError("unknown option " + quoted(arg));
      }
      if (!invocation.command.empty()) {
        throw UsageError("unexpected " + quoted(arg) + " after '" + invocation.command + "'");
      }
      if (!is_command(arg)) {
        throw UsageError("unknown command " + quoted(arg) + " (read, watch or doctor)");
      }
      invocation.command = arg;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = find_option(name);
    if (spec == nullptr) {
      throw UsageError("unknown option " + quoted(name));
    }
    if (spec->command != nullptr && invocation.command != spec->command) {
      throw UsageError(name + " is an option of '" + spec->command + "'" +
                       (invocation.command.empty()
                            ? ", so it goes after it: " + std::string(kProgram) + " " +
                                  spec->command + " " + name + " ..."
                            : ", not of '" + invocation.command + "'"));
    }
    if (!spec->takes_value) {
      if (equals != std::string::npos) {
        throw UsageError(name + " takes no value");
      }
      if (name == "--help") {
        invocation.action = Invocation::Action::help;
        return invocation;
      }
      if (name == "--version") {
        invocation.action = Invocation::Action::version;
        return invocation;
      }
      invocation.json = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      throw UsageError(name + " needs a value");
    }
    apply_watch_option(name, value, invocation.watch);
  }
  if (invocation.command.empty()) {
    throw UsageError("no command given (read, watch or doctor)");
  }
  return invocation;
}

std::string help_text() {
  return formatted(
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
      "  %d  usage error\n"
      "  %d  output could not be written (stdout full or closed)\n"
      "  %d+N  watch ended by signal N after its summary (130 SIGINT, 143 SIGTERM)\n"
      "A pipe whose reader has gone ends it by SIGPIPE, quietly (141 in the shell).\n",
      kProgram, kMinIntervalMs, kMaxIntervalMs, kDefaultIntervalMs, kMaxCount, kExitOk,
      kExitNoReading, kExitUsage, kExitWriteError, kExitSignalBase);
}

}  // namespace tool
