// SPDX-License-Identifier: MIT
// Just enough JSON for the tool's output: strings, numbers, booleans, null,
// arrays and objects, each value already written out as JSON text.
#ifndef LIGHTSENSOR_TOOL_JSON_H
#define LIGHTSENSOR_TOOL_JSON_H

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

inline std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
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
