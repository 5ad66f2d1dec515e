// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "escape.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "utf8.h"

namespace common {

namespace {

constexpr unsigned kFirstPrintable = 0x20;  // below: C0 controls
constexpr unsigned kDelete = 0x7f;
constexpr unsigned kFirstC1 = 0x80;
constexpr unsigned kLastC1 = 0x9f;

struct CodeRange {
  unsigned first;
  unsigned last;
};

// General category Cf of Unicode 15, and U+2028 (Zl) and U+2029 (Zp), which
// sit between the zero-width marks and the bidirectional embeddings; in
// ascending order.
constexpr CodeRange kFormatCharacters[] = {
    {0x00ad, 0x00ad},    // soft hyphen
    {0x0600, 0x0605},    // Arabic number signs
    {0x061c, 0x061c},    // Arabic letter mark
    {0x06dd, 0x06dd},    // Arabic end of ayah
    {0x070f, 0x070f},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks above
    {0x08e2, 0x08e2},    // Arabic disputed end of ayah
    {0x180e, 0x180e},    // Mongolian vowel separator
    {0x200b, 0x200f},    // zero-width space, non-joiner, joiner; left-to-right, right-to-left mark
    {0x2028, 0x202e},    // line and paragraph separators; bidirectional embeddings and overrides
    {0x2060, 0x2064},    // word joiner, invisible operators
    {0x2066, 0x206f},    // bidirectional isolates; deprecated format characters
    {0xfeff, 0xfeff},    // zero-width no-break space, the byte order mark
    {0xfff9, 0xfffb},    // interlinear annotation
    {0x110bd, 0x110bd},  // Kaithi number sign
    {0x110cd, 0x110cd},  // Kaithi number sign above
    {0x13430, 0x1343f},  // Egyptian hieroglyph format controls
    {0x1bca0, 0x1bca3},  // shorthand format controls
    {0x1d173, 0x1d17a},  // musical symbol beams and phrases
    {0xe0001, 0xe0001},  // language tag
    {0xe0020, 0xe007f},  // tags
};

constexpr bool ascending(const CodeRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) {
      return false;
    }
  }
  return true;
}
static_assert(ascending(kFormatCharacters, std::size(kFormatCharacters)),
              "the ranges are searched by their order");

// Whether the character `code`, `length` bytes of UTF-8, is shown as it is.
bool shown_as_is(unsigned code, std::size_t length, const Visibility& how) {
  if (length == 1) {
    return code >= kFirstPrintable && code != kDelete && !(how.escape_backslash && code == '\\');
  }
  return how.utf8 && (code < kFirstC1 || code > kLastC1) && !is_format_character(code);
}

}  // namespace

bool is_format_character(unsigned code) {
  // The first range that does not end before `code`.
  const CodeRange* range = std::lower_bound(
      std::begin(kFormatCharacters), std::end(kFormatCharacters), code,
      [](const CodeRange& candidate, unsigned value) { return candidate.last < value; });
  return range != std::end(kFormatCharacters) && range->first <= code;
}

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
