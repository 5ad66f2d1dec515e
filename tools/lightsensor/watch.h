// `lightsensor watch`: a reading per interval until the count or Ctrl-C.
#ifndef LIGHTSENSOR_TOOL_WATCH_H
#define LIGHTSENSOR_TOOL_WATCH_H

namespace tool {

// Polling much faster than this can hang the sensor's bus on some boards.
constexpr long kMinIntervalMs = 100;
constexpr long kDefaultIntervalMs = 1000;

struct WatchOptions {
  long interval_ms = kDefaultIntervalMs;
  long count = 0;  // 0: until interrupted
  bool json = false;
};

// 0 when at least one reading settled, 1 otherwise.
int run_watch(const WatchOptions& options);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_WATCH_H
