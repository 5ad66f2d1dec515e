// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What the simulator prints comes partly from elsewhere: what a command
// logs, a device name, a command's name. Bytes a terminal would act on must
// never reach it raw.
#ifndef LIGHTSENSOR_SIM_VISIBLE_H
#define LIGHTSENSOR_SIM_VISIBLE_H

#include <string>

namespace sim {

// `text` with every byte that is a control character (C0, DEL or, encoded
// in UTF-8, C1), a format character's (a bidirectional override, ...) or no
// part of valid UTF-8 shown as "\xNN"; printable ASCII and other UTF-8 stay
// as they are.
std::string visible(const std::string& text);

// A log line's text as visible() shows it, and a backslash doubled.
std::string log_visible(const std::string& text);

// `text` in quotes for a one-line message: at most a short prefix (40
// bytes, 160 for a path), with bytes that are not printable ASCII and the
// backslash shown as \xNN.
std::string quoted(const std::string& text);
std::string quoted_path(const std::string& path);

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_VISIBLE_H
