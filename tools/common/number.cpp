// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "number.h"

namespace common {

namespace {

constexpr Decimal kBase = 10;

}  // namespace

bool is_decimal(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool parse_decimal(const std::string& text, Decimal low, Decimal high, Decimal& value) {
  if (!is_decimal(text)) {
    return false;
  }
  Decimal got = 0;
  for (const char c : text) {
    // With high = 255, "256" stops at the 6, as 25 > (255 - 6) / 10 = 24. With high = 5, (5 - 9) /
    // 10 truncates to 0, so only digit > high rejects "9".
    const Decimal digit = c - '0';
    // got * 10 + digit > high, asked without overflowing.
    if (digit > high || got > (high - digit) / kBase) {
      return false;
    }
    got = got * kBase + digit;
  }
  if (got < low) {
    return false;
  }
  // Set only on success; a rejected text leaves value untouched.
  value = got;
  return true;
}

}  // namespace common
