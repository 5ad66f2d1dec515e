// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A table of rows (a program's options, its commands) as its users walk
// it: a range over an array of constants. The array is constant-initialised
// and has nothing to destroy, so a program holding one registers no
// destructor at exit and needs nothing of the C++ runtime for it.
#ifndef LIGHTSENSOR_COMMON_TABLE_H
#define LIGHTSENSOR_COMMON_TABLE_H

#include <cstddef>
#include <string>

namespace common {

template <typename Row>
class Table {
 public:
  template <std::size_t kCount>
  constexpr explicit Table(const Row (&rows)[kCount]) : begin_(rows), end_(rows + kCount) {}

  constexpr const Row* begin() const { return begin_; }
  constexpr const Row* end() const { return end_; }

  // The row whose name is `name`, or nullptr.
  const Row* find(const std::string& name) const {
    for (const Row& row : *this) {
      if (name == row.name) {
        return &row;
      }
    }
    return nullptr;
  }

 private:
  const Row* begin_;
  const Row* end_;
};

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_TABLE_H
