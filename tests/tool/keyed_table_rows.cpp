// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A table keyed by an enumeration (common/keyed_table.h), compiled by the
// keyed_table.* tests with one of ROWS_RIGHT, ROWS_MISSING, ROWS_DOUBLED and
// ROWS_OUT_OF_PLACE defined: the table written right, or with a row
// missing, doubled or out of place. Only the right one may
// compile, and each of the others must fail on the check of the key order.
#include "common/keyed_table.h"

namespace {

enum class Colour { red, green, blue, count };

struct Row {
  Colour colour;
  const char* name;
};

#if defined(ROWS_RIGHT)
constexpr common::KeyedTable<Colour, Row> kRows = {
    {{Colour::red, "red"}, {Colour::green, "green"}, {Colour::blue, "blue"}}};
#elif defined(ROWS_MISSING)
constexpr common::KeyedTable<Colour, Row> kRows = {
    {{Colour::red, "red"}, {Colour::green, "green"}}};
#elif defined(ROWS_DOUBLED)
constexpr common::KeyedTable<Colour, Row> kRows = {
    {{Colour::red, "red"}, {Colour::green, "green"}, {Colour::green, "green"}}};
#elif defined(ROWS_OUT_OF_PLACE)
constexpr common::KeyedTable<Colour, Row> kRows = {
    {{Colour::red, "red"}, {Colour::blue, "blue"}, {Colour::green, "green"}}};
#else
#error "define ROWS_RIGHT, ROWS_MISSING, ROWS_DOUBLED or ROWS_OUT_OF_PLACE"
#endif
static_assert(common::in_key_order(kRows, &Row::colour), "the rows are in key order");

// The row of a key is the one that names it.
static_assert(common::row_of(kRows, Colour::blue).name[0] == 'b', "row_of finds the key's row");

}  // namespace
