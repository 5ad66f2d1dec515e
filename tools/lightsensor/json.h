// Just enough JSON for the tool's output: strings, numbers and null.
#ifndef LIGHTSENSOR_TOOL_JSON_H
#define LIGHTSENSOR_TOOL_JSON_H

#include <cstdio>
#include <string>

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

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_JSON_H
