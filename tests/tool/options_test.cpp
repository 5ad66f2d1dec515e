// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The lightsensor tool's command line: every way of getting it wrong ends
// in one line on stderr naming the fault, exit status 2 and nothing on
// stdout, before any reading; what is accepted gives watch the interval and
// count asked for. tests/tool/tool-cases.sh keeps a few of these rows end
// to end, through the installed binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "options.h"

namespace {

struct Refusal {
  std::string says;  // what the message must say
  std::vector<std::string> args;
};

std::vector<Refusal> refusals() {
  const std::string kNeedsMs =
      "--interval needs a whole number of milliseconds from 100 to 3600000, got ";
  const std::string kNeedsN = "--count needs a whole number from 1 to 1000000, got ";
  return {
      {"--interval is an option of 'watch', so it goes after it",
       {"--interval", "500", "watch", "--count", "1"}},
      {"--count is an option of 'watch', so it goes after it", {"--count=3", "watch"}},
      {"--count is an option of 'watch', not of 'read'", {"read", "--count", "3"}},
      {"--interval is an option of 'watch', not of 'doctor'", {"doctor", "--interval=500"}},
      {kNeedsMs + "' 500'", {"watch", "--interval", " 500", "--count", "1"}},
      {kNeedsMs + "'+500'", {"watch", "--interval", "+500", "--count", "1"}},
      {kNeedsMs + "'500 '", {"watch", "--interval", "500 ", "--count", "1"}},
      {kNeedsMs + "'-500'", {"watch", "--interval", "-500", "--count", "1"}},
      {kNeedsMs + "'0x1f4'", {"watch", "--interval", "0x1f4", "--count", "1"}},
      {kNeedsMs + "'5e2'", {"watch", "--interval=5e2", "--count", "1"}},
      {kNeedsMs + "'9223372036854775807'",
       {"watch", "--interval", "9223372036854775807", "--count", "1"}},
      {kNeedsMs + "'3600001'", {"watch", "--interval=3600001", "--count", "1"}},
      {kNeedsMs + "'99'", {"watch", "--interval", "99", "--count", "1"}},
      {kNeedsMs + "''", {"watch", "--interval=", "--count", "1"}},
      {kNeedsN + "'1000001'", {"watch", "--count", "1000001", "--interval", "100"}},
      {kNeedsN + "'0'", {"watch", "--count=0", "--interval", "100"}},
      {kNeedsN + "''", {"watch", "--count", "", "--interval", "100"}},
      {"--interval needs a value", {"watch", "--interval"}},
      {"--json takes no value", {"--json=yes", "read"}},
      {"--help takes no value", {"--help=1"}},
      {"unknown option '--bogus'", {"read", "--bogus"}},
      {"unknown option '--bogus'", {"read", "--bogus=1"}},
      {"unknown option '-x'", {"-x", "read"}},
      {"unknown command 'frob'", {"frob"}},
      {"unexpected 'extra' after 'read'", {"read", "extra"}},
      {"no command given", {"--json"}},
      {"no command given", {}},
      {kNeedsMs + "'5'", {"watch", "--interval", "5"}},
      {kNeedsN + "'0'", {"watch", "--count", "0"}},
      {"--count is an option of 'watch', not of 'doctor'", {"doctor", "--count", "3"}},
      // After "--" every word is an operand, an option's spelling too.
      {"unexpected '--count' after 'watch'", {"watch", "--", "--count", "3"}},
      {"unknown command '--json'", {"--", "--json", "read"}},
      {"unknown command '-h'", {"--", "-h"}},
      {"unexpected '--' after 'read'", {"read", "--", "--"}},
      {"no command given", {"--"}},
      {"no command given", {"--json", "--"}},
  };
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    text += (text.empty() ? "'" : " '") + arg + "'";
  }
  return text;
}

bool accepted(const std::vector<std::string>& args) {
  try {
    tool::parse_arguments(args);
    return true;
  } catch (const tool::UsageError&) {
    return false;
  }
}

// The tool run as main() runs it, its stdout and stderr caught, once the
// command line is known to be refused: accepted by mistake, it would run
// its command here.
void expect_refused(const Refusal& refusal) {
  ASSERT_FALSE(accepted(refusal.args));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = tool::run_cli(refusal.args, "0");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_NE(err.find(refusal.says), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

TEST(ToolOptions, EachRefusalIsOneLineOnStderrAndStatus2) {
  for (const Refusal& refusal : refusals()) {
    SCOPED_TRACE(joined(refusal.args));
    expect_refused(refusal);
  }
}

struct Accepted {
  std::vector<std::string> args;
  std::string command;
  bool json;
  long interval_ms;
  long count;
};

// Both forms of a value, the bounds themselves, --json anywhere, "--"
// before the command or after the options.
std::vector<Accepted> accepted_lines() {
  return {
      {{"watch", "--count=2", "--interval=100"}, "watch", false, 100, 2},
      {{"watch", "--interval", "100", "--count", "2"}, "watch", false, 100, 2},
      {{"watch", "--json", "--interval=100", "--count=2"}, "watch", true, 100, 2},
      {{"--json", "watch", "--count", "1", "--interval", "3600000"}, "watch", true, 3600000, 1},
      {{"watch", "--interval=0100", "--count=02"}, "watch", false, 100, 2},
      {{"watch", "--count", "1000000"}, "watch", false, 1000, 1000000},
      {{"--", "read"}, "read", false, 1000, 0},
      {{"read", "--"}, "read", false, 1000, 0},
      {{"--json", "--", "doctor"}, "doctor", true, 1000, 0},
      {{"watch", "--count", "2", "--json", "--"}, "watch", true, 1000, 2},
  };
}

void expect_accepted(const Accepted& accepted) {
  const tool::Invocation invocation = tool::parse_arguments(accepted.args);
  EXPECT_EQ(invocation.action, tool::Invocation::Action::run);
  EXPECT_EQ(invocation.command, accepted.command);
  EXPECT_EQ(invocation.json, accepted.json);
  EXPECT_EQ(invocation.watch.interval_ms, accepted.interval_ms);
  EXPECT_EQ(invocation.watch.count, accepted.count);
}

TEST(ToolOptions, AcceptedLinesReachTheirCommand) {
  for (const Accepted& accepted : accepted_lines()) {
    SCOPED_TRACE(joined(accepted.args));
    expect_accepted(accepted);
  }
}

// The entry --help gives the option: the line naming it at the start of
// a line of options, and the lines indented under it; empty without one.
std::string help_entry_of(const tool::Option& option) {
  std::istringstream help(tool::help_text());
  const std::string name = option.name;
  std::string entry;
  std::string line;
  while (std::getline(help, line)) {
    const bool heads_an_option = line.rfind("  -", 0) == 0;
    if (!entry.empty() && (heads_an_option || line.rfind("   ", 0) != 0)) {
      break;
    }
    const size_t at = line.find(name);
    const bool names_it = at != std::string::npos &&
                          (at + name.size() == line.size() || line[at + name.size()] == ' ');
    if (!entry.empty() || (heads_an_option && names_it)) {
      entry += line + "\n";
    }
  }
  return entry;
}

// What a number may be is stated once, in its row: --help states those
// bounds in the option's own entry, and the parser takes both and no more,
// into the field of that row.
TEST(ToolOptions, EachOptionHasAHelpEntryAndANumberItsStatedBounds) {
  for (const tool::Option& option : tool::option_table()) {
    SCOPED_TRACE(option.name);
    const std::string entry = help_entry_of(option);
    EXPECT_NE(entry, "");
    if (option.value == nullptr) {
      continue;
    }
    const std::string low = std::to_string(option.low);
    const std::string high = std::to_string(option.high);
    EXPECT_NE(entry.find(low + " to " + high), std::string::npos) << entry;
    for (const std::string& bound : {low, high}) {
      const tool::Invocation invocation =
          tool::parse_arguments({option.command, std::string(option.name) + "=" + bound});
      EXPECT_EQ(std::to_string(invocation.watch.*option.field), bound);
    }
    std::vector<std::string> beyond = {std::to_string(option.high + 1)};
    if (option.low > 0) {
      beyond.push_back(std::to_string(option.low - 1));
    }
    for (const std::string& value : beyond) {
      expect_refused({"from " + low + " to " + high + ", got '" + value + "'",
                      {option.command, option.name, value}});
    }
  }
}

}  // namespace
