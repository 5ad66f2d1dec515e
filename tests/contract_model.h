// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The library's reading rules restated independently of its code, for the
// tests that compute the expected outcome of a run rather than list it: the
// fault-injection sweep and the fuzz targets.
//
// Each rule is written the way a reader of the device documentation would
// state it, not the way the library computes it, so that a slip in either
// shows up as a disagreement.
#ifndef LIGHTSENSOR_TESTS_CONTRACT_MODEL_H
#define LIGHTSENSOR_TESTS_CONTRACT_MODEL_H

#include <cstddef>
#include <string>

#include "device_facts.h"

namespace model {

// The device's limits are facts, not rules: taken from the shared header.
using lightsensor::kFullScale;
using lightsensor::kNoSample;
using lightsensor::kSampleLimit;
constexpr int kLedRejects = lightsensor::kLedRejectBrightness;
constexpr size_t kBytesPerRead = lightsensor::kSampleBytes;
constexpr size_t kPathLimit = lightsensor::kPathBufferSize - 1;  // longest path the library opens

// The driver directory's entries as the listing reports them: the device is
// the first symbolic link (type 10, never resolved when reported as unknown),
// except that a driver built as a loadable module links to its module under
// the name "module", which is never a device.
constexpr unsigned char kSymbolicLink = 10;
inline const std::string kModuleLink = "module";

inline bool names_device(unsigned char type, const std::string& name) {
  return type == kSymbolicLink && name != kModuleLink;
}

// A sample c settles against the sample before it when that one lies at most
// ceil(c/50) below c and at most floor(c/50) above it; a negative sample
// never settles.
inline bool settles(int previous, int current) {
  if (current < 0) {
    return false;
  }
  const int below = (current + 49) / 50;
  const int above = current / 50;
  return current - below <= previous && previous <= current + above;
}

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Base-10 text as the attribute delivers it: leading white space, one
// optional sign, then digits up to the first non-digit (or a NUL byte, or
// the end). No digits: 0. At most 5 bytes, so it cannot overflow.
inline int parse_sample(const std::string& delivered) {
  size_t i = 0;
  while (i < delivered.size() && is_space(delivered[i])) {
    ++i;
  }
  bool negative = false;
  if (i < delivered.size() && (delivered[i] == '+' || delivered[i] == '-')) {
    negative = delivered[i] == '-';
    ++i;
  }
  int value = 0;
  for (; i < delivered.size() && delivered[i] >= '0' && delivered[i] <= '9'; ++i) {
    value = value * 10 + (delivered[i] - '0');
  }
  return negative ? -value : value;
}

// The outcome of one reading whose samples come from `next_sample` (each
// call: the sample of the next read, kNoSample for a failed read or a
// rejected full scale).
struct Reading {
  int result = kNoSample;
  int reads = 0;
  bool warned = false;
};

template <typename NextSample>
Reading take_reading(NextSample next_sample) {
  Reading reading;
  int previous = kNoSample;
  while (reading.reads < kSampleLimit) {
    const int current = next_sample();
    ++reading.reads;
    if (previous == kNoSample && current == kNoSample) {
      return reading;
    }
    if (settles(previous, current)) {
      reading.result = current;
      return reading;
    }
    previous = current;
  }
  reading.warned = true;
  return reading;
}

}  // namespace model

#endif  // LIGHTSENSOR_TESTS_CONTRACT_MODEL_H
