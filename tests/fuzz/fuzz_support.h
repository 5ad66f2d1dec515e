// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: the device's paths and texts (device.h), how an
// input is consumed, and how a disagreement with the oracle is reported (as a
// crash, so that libFuzzer stops and keeps the input).
#ifndef LIGHTSENSOR_TESTS_FUZZ_SUPPORT_H
#define LIGHTSENSOR_TESTS_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device.h"

namespace fuzz {

using namespace device;

// Reads an input front to back; past its end every byte is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return next_ == size_; }
  uint8_t byte() { return empty() ? 0 : data_[next_++]; }
  std::string bytes(size_t count) {
    std::string taken;
    while (taken.size() < count && !empty()) {
      taken.push_back(static_cast<char>(byte()));
    }
    return taken;
  }
  std::string rest() { return bytes(size_ - next_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// A disagreement: say what, and crash.
inline void expect(bool holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "oracle disagrees: %s\n", what);
    abort();
  }
}

inline void expect_equal(long got, long want, const char* what) {
  if (got != want) {
    fprintf(stderr, "oracle disagrees: %s (library %ld, oracle %ld)\n", what, got, want);
    abort();
  }
}

}  // namespace fuzz

#endif  // LIGHTSENSOR_TESTS_FUZZ_SUPPORT_H
