// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The entries of a program's --help, each made from one row of the
// program's table of options: a head (an option with its value, or a
// command) and what it does, the text of every entry starting in one
// column.
#ifndef LIGHTSENSOR_COMMON_HELP_H
#define LIGHTSENSOR_COMMON_HELP_H

#include <cstddef>
#include <string>

namespace common {

// "  HEAD  TEXT\n" with TEXT at column 2 + `width` and each further line
// of it ('\n' in `text`) indented to that column; a head that leaves less
// than two blanks before that column puts all of TEXT on the lines after
// it.
std::string help_entry(const std::string& head, const std::string& text, std::size_t width);

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_HELP_H
