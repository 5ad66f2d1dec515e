// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// lightsensor-sim's options as its table gives them: every row has its
// entry in --help, with its placeholders filled and the bounds of its
// numbers named, and a number takes those bounds and nothing beyond them.
// What each option does is checked end to end in the integration case
// scripts (simulator-cases.sh, library-cases.sh, hardening-cases.sh).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "options.h"

namespace {

// The entry --help gives the option: the line that starts with it, and
// the lines indented under it; empty without one.
std::string help_entry_of(const sim::Option& option) {
  std::istringstream help(sim::help_text());
  const std::string name = std::string("--") + option.name;
  std::string entry;
  std::string line;
  while (std::getline(help, line)) {
    const bool heads_an_option = line.rfind("  --", 0) == 0;
    if (!entry.empty() && (heads_an_option || line.rfind("   ", 0) != 0)) {
      break;
    }
    const bool names_it = line.rfind("  " + name, 0) == 0 &&
                          (line.size() == name.size() + 2 || line[name.size() + 2] == ' ');
    if (!entry.empty() || names_it) {
      entry += line + "\n";
    }
  }
  return entry;
}

// The simulator's command line, as main() gets it, for COMMAND `true`.
sim::Options parsed(const std::vector<std::string>& options) {
  std::vector<std::string> words = {sim::kProgram};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"--", "true"});
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return sim::parse_arguments(static_cast<int>(words.size()), argv.data());
}

std::string refusal(const std::vector<std::string>& options) {
  try {
    parsed(options);
  } catch (const sim::UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(SimOptions, EachOptionHasAHelpEntryNamingItsBounds) {
  for (const sim::Option& option : sim::option_table()) {
    SCOPED_TRACE(option.name);
    const std::string entry = help_entry_of(option);
    EXPECT_NE(entry, "");
    EXPECT_EQ(entry.find('{'), std::string::npos) << entry;
    if (option.bounds.high != 0) {
      EXPECT_NE(entry.find(std::to_string(option.bounds.high)), std::string::npos) << entry;
    }
  }
}

// Options whose value is one number, or starts with one.
bool takes_a_number(const sim::Option& option) {
  const std::string value = option.value != nullptr ? option.value : "";
  return value == "N" || value == "PCT" || value.rfind("N[", 0) == 0;
}

TEST(SimOptions, ANumberTakesTheBoundsItsEntryStatesAndNoMore) {
  for (const sim::Option& option : sim::option_table()) {
    if (!takes_a_number(option)) {
      continue;
    }
    SCOPED_TRACE(option.name);
    const std::string flag = std::string("--") + option.name;
    const std::string stated =
        std::to_string(option.bounds.low) + " to " + std::to_string(option.bounds.high);
    EXPECT_NE(help_entry_of(option).find(stated), std::string::npos);
    for (const common::Decimal bound : {option.bounds.low, option.bounds.high}) {
      EXPECT_EQ(refusal({flag + "=" + std::to_string(bound)}), "");
    }
    std::vector<common::Decimal> beyond = {option.bounds.high + 1};
    if (option.bounds.low > 0) {
      beyond.push_back(option.bounds.low - 1);
    }
    for (const common::Decimal value : beyond) {
      const std::string message = refusal({flag, std::to_string(value)});
      EXPECT_NE(message.find("from " + stated + ", got '" + std::to_string(value) + "'"),
                std::string::npos)
          << message;
    }
  }
}

}  // namespace
