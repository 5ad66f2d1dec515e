// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "escape.h"

namespace common {

namespace {

constexpr unsigned kFirstPrintable = 0x20;  // below: C0 controls
constexpr unsigned kDelete = 0x7f;          // and beyond it, bytes of no ASCII character

std::string ascii_only(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kFirstPrintable && byte < kDelete && byte != '\\') {
      out += c;
    } else {
      append_hex_escape(out, byte);
    }
  }
  return out;
}

}  // namespace

// printf's own variadic form, so that the compiler checks every format
// against its arguments (the format attribute in message.h).
std::string formatted(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

std::string error_text(int error) {
  return std::strerror(error);
}

std::string quoted(const std::string& text, const Quoting& how) {
  const std::string shown = text.substr(0, how.limit);
  std::string out = "'";
  out += how.ascii_only ? ascii_only(shown)
                        : visible(shown, {/*utf8=*/how.utf8, /*escape_backslash=*/true});
  out += "'";
  if (text.size() > how.limit) {
    out += how.tells_length ? "... (" + std::to_string(text.size()) + " bytes)" : "...";
  }
  return out;
}

}  // namespace common
