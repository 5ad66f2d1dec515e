// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The units the tool and the simulator count time and shares in, and the
// arithmetic on a time stamp that each would otherwise write again. Header
// only: each program compiles it with its own time_t (the device's programs
// with 64 bits, the simulator with the C library's default), so nothing of
// it enters lightsensor_common's build.
#ifndef LIGHTSENSOR_COMMON_UNITS_H
#define LIGHTSENSOR_COMMON_UNITS_H

#include <ctime>

namespace common {

constexpr long kMillisPerSecond = 1000;
constexpr long kNanosPerMilli = 1000000;
constexpr long kNanosPerSecond = kMillisPerSecond * kNanosPerMilli;

// A whole, in percent.
constexpr int kHundredPercent = 100;

// The time ms milliseconds after `from`.
inline timespec after_ms(timespec from, long ms) {
  from.tv_sec += ms / kMillisPerSecond;
  from.tv_nsec += (ms % kMillisPerSecond) * kNanosPerMilli;
  if (from.tv_nsec >= kNanosPerSecond) {
    from.tv_sec += 1;
    from.tv_nsec -= kNanosPerSecond;
  }
  return from;
}

// `to` less `from`, its nanoseconds from 0 to a second short of one; the
// seconds are negative where `to` comes first.
inline timespec difference(const timespec& to, const timespec& from) {
  timespec left = {to.tv_sec - from.tv_sec, to.tv_nsec - from.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_sec -= 1;
    left.tv_nsec += kNanosPerSecond;
  }
  return left;
}

// A span of time in whole milliseconds, rounded down.
inline long long whole_ms(const timespec& span) {
  return static_cast<long long>(span.tv_sec) * kMillisPerSecond + span.tv_nsec / kNanosPerMilli;
}

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_UNITS_H
