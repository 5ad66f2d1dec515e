// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// `lightsensor watch`: a reading per interval until the count or a signal.
#ifndef LIGHTSENSOR_TOOL_WATCH_H
#define LIGHTSENSOR_TOOL_WATCH_H

namespace tool {

// Polling much faster than this can hang the sensor's bus on some boards.
constexpr long kMinIntervalMs = 100;
constexpr long kDefaultIntervalMs = 1000;
constexpr long kMaxIntervalMs = 3600000;  // an hour
constexpr long kMaxCount = 1000000;

struct WatchOptions {
  long interval_ms = kDefaultIntervalMs;
  long count = 0;  // 0: until interrupted
  bool json = false;
};

// Exit status: 0 when at least one reading settled, 1 otherwise; 128 + N
// when signal N (SIGINT, SIGTERM) ended it, after the summary; 3 as soon as
// a line cannot be written; killed by SIGPIPE when the reader of a pipe has
// gone, at once even between readings.
int run_watch(const WatchOptions& options);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_WATCH_H
