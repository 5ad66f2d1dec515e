// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Just enough JSON for the tool's output: strings, numbers, booleans, null,
// arrays and objects, each value already written out as JSON text.
//
// JSON text is UTF-8, but names from sysfs are any bytes: a byte that is not
// part of well-formed UTF-8 becomes U+FFFD, the replacement character,
// rather than \u00XX, which would claim a Latin-1 character the name does
// not hold. The text report shows such bytes as they are (\xNN). Control
// characters are escaped too, C1 among them, for whoever prints a member.
#ifndef LIGHTSENSOR_TOOL_JSON_H
#define LIGHTSENSOR_TOOL_JSON_H

#include <cstdio>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace tool {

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
    } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {  // C0, DEL and C1 controls
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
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
