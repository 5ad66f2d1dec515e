// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The pieces of the one-line messages of lightsensor and lightsensor-sim:
// texts made with printf formats (the library's own paths and log
// messages among them), the system's text for an errno value, a rejected
// value quoted, and the error that ends a program with a usage message.
#ifndef LIGHTSENSOR_COMMON_MESSAGE_H
#define LIGHTSENSOR_COMMON_MESSAGE_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace common {

// printf into a string.
__attribute__((format(printf, 1, 2))) std::string formatted(const char* format, ...);

// The system's text for an errno value, for output only: whoever keeps the
// error keeps the number and tells errors apart by it.
std::string error_text(int error);

// A command line, an option's value or a setting that cannot be used;
// what() is the one-line reason.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a value is quoted in a message.
struct Quoting {
  std::size_t limit;  // bytes shown at most
  bool ascii_only;    // also bytes beyond ASCII and the backslash as \xNN
  bool utf8;          // otherwise: well-formed UTF-8 stays, C1 controls and
                      // format characters aside
  bool tells_length;  // a value cut short says how long it is
};

// `text` in single quotes, at most its first `how.limit` bytes, shown as
// visible() shows text (a backslash as "\\") or, when `how.ascii_only`,
// with every byte beyond printable ASCII and the backslash as \xNN; a
// value cut short ends "'...", and " (N bytes)" after it when asked.
std::string quoted(const std::string& text, const Quoting& how);

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_MESSAGE_H
