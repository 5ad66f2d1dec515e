// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// How the tool's text output shows a raw reading.
#ifndef LIGHTSENSOR_TOOL_TEXT_H
#define LIGHTSENSOR_TOOL_TEXT_H

#include <string>

namespace tool {

// A raw reading as the text output shows it: the count, exactly, with full
// scale (65535) and a failure (-1, or any count below 0) named for what
// they are.
std::string reading_text(int raw);

// Whether the tool's locale is a UTF-8 one.
bool utf8_locale();

// Untrusted text (names and paths from sysfs, what the library logged about
// them) as a terminal may be given it: control bytes (ESC among them), C1
// controls, format characters (bidirectional overrides, zero-width
// characters, ...), bytes that are not well-formed UTF-8 and, outside a
// UTF-8 locale, every byte beyond ASCII become \xNN, and a backslash \\,
// so nothing in a name can move the cursor, change colours, retitle a
// window or make other text read otherwise. Other valid UTF-8 stays as it
// is in a UTF-8 locale.
std::string visible(const std::string& text);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_TEXT_H
