// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Numbers as the programs' command lines and scenario files take them:
// decimal digits only, no sign, no blank, no base prefix, no exponent, so
// that a value means the same to every reader of it.
#ifndef LIGHTSENSOR_COMMON_NUMBER_H
#define LIGHTSENSOR_COMMON_NUMBER_H

#include <string>

namespace common {

// A number of the grammar. long long, not long: the bounds go up to
// UINT32_MAX (a seed), which a 32-bit long, as on 32-bit ARM, cannot hold.
using Decimal = long long;

// One or more decimal digits and nothing else.
bool is_decimal(const std::string& text);

// `text` as a number from `low` to `high` (0 <= low <= high), leading
// zeros allowed; false when it is not decimal or out of range, however
// many digits it has.
bool parse_decimal(const std::string& text, Decimal low, Decimal high, Decimal& value);

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_NUMBER_H
