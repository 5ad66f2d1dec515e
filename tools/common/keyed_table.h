// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Tables keyed by an enumeration: one row for each enumerator, in the
// enumerators' order, each row naming its key. The enumeration ends in
// `count`, which is no key but the number of them; the table is a
// std::array of that many rows, and its definition is followed by
//   static_assert(common::in_key_order(kRows, &Row::key));
// So a row left out (its place is then a row of key 0), doubled or out of
// place fails to compile, and the row of a key is found by its value.
#ifndef LIGHTSENSOR_COMMON_KEYED_TABLE_H
#define LIGHTSENSOR_COMMON_KEYED_TABLE_H

#include <array>
#include <cstddef>

namespace common {

template <typename Key>
constexpr std::size_t key_count = static_cast<std::size_t>(Key::count);

template <typename Key, typename Row>
using KeyedTable = std::array<Row, key_count<Key>>;

// The member of a row that holds its key.
template <typename Row, typename Key>
using KeyMember = Key Row::*;

// Whether row i of the table has key i, for every row.
template <typename Row, std::size_t rows_count, typename Key>
constexpr bool in_key_order(const std::array<Row, rows_count>& rows, KeyMember<Row, Key> key) {
  static_assert(rows_count == key_count<Key>, "a keyed table has one row for each key");
  for (std::size_t i = 0; i < rows_count; ++i) {
    if (static_cast<std::size_t>(rows[i].*key) != i) {
      return false;
    }
  }
  return true;
}

// The row of a key of the enumeration (never `count`).
template <typename Row, typename Key>
constexpr const Row& row_of(const KeyedTable<Key, Row>& rows, Key key) {
  return rows[static_cast<std::size_t>(key)];
}

// Every key, in the enumeration's order: for going through them all.
template <typename Key>
constexpr std::array<Key, key_count<Key>> all_keys() {
  std::array<Key, key_count<Key>> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = static_cast<Key>(i);
  }
  return keys;
}

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_KEYED_TABLE_H
