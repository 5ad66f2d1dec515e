// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Untrusted bytes as a terminal may be given them. Names and paths from
// sysfs, what a program logged and a command's name are any bytes; shown
// raw, an ESC or a C1 control in them could move the cursor, change
// colours or retitle a window.
#ifndef LIGHTSENSOR_COMMON_ESCAPE_H
#define LIGHTSENSOR_COMMON_ESCAPE_H

#include <string>

namespace common {

// Appends `byte` as "\xNN", two lower-case hex digits.
void append_hex_escape(std::string& out, unsigned char byte);

// What visible() shows as it is, besides printable ASCII.
struct Visibility {
  bool utf8;              // well-formed UTF-8 beyond ASCII, C1 controls aside
  bool escape_backslash;  // a backslash becomes "\\", so that no \xNN in the
                          // text passes for one made here
};

// `text` with control bytes (C0, DEL), C1 controls, bytes that are no part
// of well-formed UTF-8 and, unless `how.utf8`, every byte beyond ASCII shown
// as \xNN.
std::string visible(const std::string& text, const Visibility& how);

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_ESCAPE_H
