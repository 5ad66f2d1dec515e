// SPDX-License-Identifier: MIT
// printf into a string: the tool's texts made with the library's own
// formats (paths, log messages).
#ifndef LIGHTSENSOR_TOOL_FORMAT_H
#define LIGHTSENSOR_TOOL_FORMAT_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tool {

// A C variadic, not a template, so that the compiler checks each format
// against its arguments (format(printf), -Wformat=2).
// NOLINTNEXTLINE(cert-dcl50-cpp): checked formats need a C variadic
__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* format, ...) {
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

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_FORMAT_H
