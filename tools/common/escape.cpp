// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "escape.h"

#include <cstddef>

#include "utf8.h"

namespace common {

namespace {

constexpr unsigned kFirstPrintable = 0x20;  // below: C0 controls
constexpr unsigned kDelete = 0x7f;
constexpr unsigned kFirstC1 = 0x80;
constexpr unsigned kLastC1 = 0x9f;

// Whether the character `code`, `length` bytes of UTF-8, is shown as it is.
bool shown_as_is(unsigned code, std::size_t length, const Visibility& how) {
  if (length == 1) {
    return code >= kFirstPrintable && code != kDelete && !(how.escape_backslash && code == '\\');
  }
  return how.utf8 && (code < kFirstC1 || code > kLastC1);
}

}  // namespace

void append_hex_escape(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  constexpr unsigned kNibble = 4;
  constexpr unsigned kLowNibble = 0xf;
  out += "\\x";
  out += kHex[byte >> kNibble];
  out += kHex[byte & kLowNibble];
}

std::string visible(const std::string& text, const Visibility& how) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    unsigned code = 0;
    const std::size_t length = utf8_sequence(text, at, code);
    if (length != 0 && shown_as_is(code, length, how)) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    // A sequence not shown goes byte by byte: its continuation bytes start
    // none of their own, so each of them is escaped in turn.
    if (length == 1 && code == '\\') {
      shown += "\\\\";
    } else {
      append_hex_escape(shown, static_cast<unsigned char>(text[at]));
    }
    ++at;
  }
  return shown;
}

}  // namespace common
