// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Just enough JSON for the tool's output: strings, numbers, booleans, null,
// arrays and objects, each value already written out as JSON text.
//
// JSON text is UTF-8, but names from sysfs are any bytes: a byte that is not
// part of well-formed UTF-8 becomes U+FFFD, the replacement character,
// rather than \u00XX, which would claim a Latin-1 character the name does
// not hold. The text report shows such bytes as they are (\xNN). Control
// characters are escaped too, C1 among them, and format characters (the
// bidirectional overrides among them), for whoever prints a member.
#ifndef LIGHTSENSOR_TOOL_JSON_H
#define LIGHTSENSOR_TOOL_JSON_H

#include <string>
#include <vector>

#include "common/escape.h"
#include "common/utf8.h"

namespace tool {

// Appends one UTF-16 code unit as \uXXXX.
inline void append_json_unit(std::string& out, unsigned unit) {
  constexpr char kHex[] = "0123456789abcdef";
  constexpr unsigned kNibble = 4;
  constexpr unsigned kLowNibble = 0xf;
  constexpr unsigned kDigits = 4;
  out += "\\u";
  for (unsigned digit = kDigits; digit-- > 0;) {
    out += kHex[(unit >> (digit * kNibble)) & kLowNibble];
  }
}

// Appends `code` as \uXXXX, beyond the Basic Multilingual Plane as the pair
// of surrogates that JSON writes it as.
inline void append_json_escape(std::string& out, unsigned code) {
  constexpr unsigned kFirstBeyondBmp = 0x10000;
  constexpr unsigned kHighSurrogate = 0xd800;
  constexpr unsigned kLowSurrogate = 0xdc00;
  constexpr unsigned kSurrogateBits = 10;
  constexpr unsigned kSurrogateMask = 0x3ff;
  if (code < kFirstBeyondBmp) {
    append_json_unit(out, code);
    return;
  }
  const unsigned offset = code - kFirstBeyondBmp;
  append_json_unit(out, kHighSurrogate + (offset >> kSurrogateBits));
  append_json_unit(out, kLowSurrogate + (offset & kSurrogateMask));
}

inline std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    unsigned code = 0;
    const size_t length = common::utf8_sequence(text, at, code);
    if (length == 0) {
      out += "\\ufffd";
      at += 1;
      continue;
    }
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f) ||  // C0, DEL and C1 controls
               common::is_format_character(code)) {
      append_json_escape(out, code);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out + "\"";
}

// A string, or null when it is empty.
inline std::string json_string_or_null(const std::string& text) {
  return text.empty() ? "null" : json_string(text);
}

inline std::string json_bool(bool value) {
  return value ? "true" : "false";
}

// Items, comma-separated between the opening and the closing bracket.
inline std::string json_list(char open, const std::vector<std::string>& items, char close) {
  std::string out(1, open);
  for (size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "" : ",") + items[i];
  }
  return out + close;
}

inline std::string json_array(const std::vector<std::string>& values) {
  return json_list('[', values, ']');
}

// An object, built member by member in the order they are to appear.
class JsonObject {
 public:
  JsonObject& add(const std::string& name, const std::string& value) {
    members_.push_back(json_string(name) + ":" + value);
    return *this;
  }
  std::string text() const { return json_list('{', members_, '}'); }

 private:
  std::vector<std::string> members_;
};

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_JSON_H
