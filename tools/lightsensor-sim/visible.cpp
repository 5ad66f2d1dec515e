// SPDX-License-Identifier: MIT
#include "visible.h"

#include <cstddef>
#include <cstdint>

namespace sim {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;  // below: C0 controls
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kFirstNonAscii = 0x80;
constexpr std::uint32_t kFirstAfterC1 = 0xa0;  // U+0080 to U+009F: C1 controls
constexpr std::uint32_t kFirstSurrogate = 0xd800;
constexpr std::uint32_t kLastSurrogate = 0xdfff;
constexpr std::uint32_t kLastCodePoint = 0x10ffff;
constexpr unsigned kContinuationBits = 6;
constexpr unsigned char kContinuationMask = 0xc0;
constexpr unsigned char kContinuationTag = 0x80;
constexpr unsigned char kContinuationValue = 0x3f;

struct Lead {
  unsigned char mask;
  unsigned char tag;
  std::size_t length;
  std::uint32_t least;  // the smallest code point of this length (no overlong forms)
};
constexpr Lead kLeads[] = {{0xe0, 0xc0, 2, 0x80}, {0xf0, 0xe0, 3, 0x800}, {0xf8, 0xf0, 4, 0x10000}};

// The length of the printable character at `at`, or 0 if the byte there
// starts none.
std::size_t printable_length(const std::string& text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (first < kFirstNonAscii) {
    return first >= kFirstPrintable && first != kDelete ? 1 : 0;
  }
  for (const Lead& lead : kLeads) {
    if ((first & lead.mask) != lead.tag) {
      continue;
    }
    if (at + lead.length > text.size()) {
      return 0;
    }
    std::uint32_t code = first & static_cast<unsigned char>(~lead.mask);
    for (std::size_t i = 1; i < lead.length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & kContinuationMask) != kContinuationTag) {
        return 0;
      }
      code = (code << kContinuationBits) | (next & kContinuationValue);
    }
    const bool usable = code >= lead.least && code >= kFirstAfterC1 && code <= kLastCodePoint &&
                        (code < kFirstSurrogate || code > kLastSurrogate);
    return usable ? lead.length : 0;
  }
  return 0;
}

void append_escape(std::string& shown, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  constexpr unsigned kNibble = 4;
  constexpr unsigned kLowNibble = 0xf;
  shown += "\\x";
  shown += kHex[byte >> kNibble];
  shown += kHex[byte & kLowNibble];
}

}  // namespace

std::string visible(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printable_length(text, at);
    if (length == 0) {
      append_escape(shown, static_cast<unsigned char>(text[at]));
      ++at;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

}  // namespace sim
