// SPDX-License-Identifier: MIT
#include "text.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "device_facts.h"
#include "utf8.h"

namespace tool {

std::string reading_text(int raw) {
  if (raw < 0) {
    return "-1 (no settled reading)";
  }
  return std::to_string(raw) + (raw == lightsensor::kFullScale ? " (full scale)" : "");
}

namespace {

constexpr unsigned kDelete = 0x7f;
constexpr unsigned kFirstC1 = 0x80;
constexpr unsigned kLastC1 = 0x9f;

bool shown_as_is(unsigned code, size_t length, bool utf8) {
  if (code < 0x20 || code == kDelete || code == '\\') {
    return false;
  }
  return length == 1 || (utf8 && (code < kFirstC1 || code > kLastC1));
}

}  // namespace

std::string visible(const std::string& text) {
  // The tool's locale, set from the environment at start.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::string out;
  for (size_t at = 0; at < text.size();) {
    unsigned code = 0;
    size_t length = utf8_sequence(text, at, code);
    if (length != 0 && shown_as_is(code, length, utf8)) {
      out.append(text, at, length);
    } else if (code == '\\' && length == 1) {
      out += "\\\\";
    } else {
      length = length == 0 ? 1 : length;
      for (size_t i = 0; i < length; ++i) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at + i]));
        out += escaped;
      }
    }
    at += length;
  }
  return out;
}

}  // namespace tool
