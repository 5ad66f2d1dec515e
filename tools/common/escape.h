// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Untrusted bytes as a terminal may be given them. Names and paths from
// sysfs, what a program logged and a command's name are any bytes; shown
// raw, an ESC or a C1 control in them could move the cursor, change
// colours or retitle a window, and a format character (a bidirectional
// override, a zero-width space) could make them read as other text.
#ifndef LIGHTSENSOR_COMMON_ESCAPE_H
#define LIGHTSENSOR_COMMON_ESCAPE_H

#include <string>

namespace common {

// Appends `byte` as "\xNN", two lower-case hex digits.
void append_hex_escape(std::string& out, unsigned char byte);

// Whether the code point `code` is a format character (Unicode general
// category Cf, as of Unicode 15: the bidirectional embeddings, overrides,
// isolates and marks, zero-width characters, the soft hyphen, the byte
// order mark, tags, ...) or the line or paragraph separator: invisible
// itself, it changes how the text around it reads.
bool is_format_character(unsigned code);

// What visible() shows as it is, besides printable ASCII.
struct Visibility {
  bool utf8;              // well-formed UTF-8 beyond ASCII, C1 controls and
                          // format characters aside
  bool escape_backslash;  // a backslash becomes "\\", so that no \xNN in the
                          // text passes for one made here
};

// `text` with control bytes (C0, DEL), C1 controls, format characters,
// bytes that are no part of well-formed UTF-8 and, unless `how.utf8`, every
// byte beyond ASCII shown as \xNN, each byte of a character on its own.
std::string visible(const std::string& text, const Visibility& how);

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_ESCAPE_H
