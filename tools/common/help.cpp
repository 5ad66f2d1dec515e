// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "help.h"

namespace common {

namespace {

constexpr char kIndent[] = "  ";
constexpr std::size_t kGap = 2;  // blanks at least between a head and its text

}  // namespace

std::string help_entry(const std::string& head, const std::string& text, std::size_t width) {
  const std::string margin(sizeof kIndent - 1 + width, ' ');
  std::string entry = kIndent + head;
  if (head.size() + kGap > width) {
    entry += "\n" + margin;
  } else {
    entry += std::string(width - head.size(), ' ');
  }
  for (const char c : text) {
    entry += c;
    if (c == '\n') {
      entry += margin;
    }
  }
  return entry + "\n";
}

}  // namespace common
