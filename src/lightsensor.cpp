// liblightsensor: discovery of the ambient light sensor in sysfs, the
// full-scale check against the green status LED, and the settled reading.
//
// Built without the C++ runtime: no heap, no exceptions, no static
// constructors; every service used is a plain glibc call.

#include "lightsensor.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "sensor_layout.h"

namespace {

using namespace lightsensor;

constexpr int kClosed = -1;

// The only state of the library. Initialised statically so that loading the
// library runs none of its code; 0 is a valid (open) descriptor.
int sensor_fd = kClosed;

bool sensor_is_open() {
  return sensor_fd >= 0;
}

void log_open_failure(const char* path) {
  syslog(LOG_ERR, kOpenFailedMessage, path);
}

// Appends "/<link>/data_raw" for the first device link listed in the
// driver directory whose path is in path[0, dir_len). Leaves path as it is
// when the directory cannot be listed or holds no link. Returns false only
// when the composed path would not fit: a cut path might name another file,
// so the caller must not open it.
bool append_device_attribute(char (&path)[kPathBufferSize], size_t dir_len) {
  DIR* dir = opendir(path);
  if (dir == nullptr) {
    return true;
  }
  bool fits = true;
  // The kernel lists the directory in the order of a hash of each name, so
  // a modular driver's "module" link may come before the device's.
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    if (!is_device_link(entry->d_type, entry->d_name)) {
      continue;
    }
    const size_t room = kPathBufferSize - dir_len;
    const int written = snprintf(path + dir_len, room, kRawAttributeFormat, entry->d_name);
    fits = written >= 0 && static_cast<size_t>(written) < room;
    break;
  }
  closedir(dir);
  return fits;
}

// Takes one sample through the open sensor descriptor.
int take_sample() {
  char text[kSampleBytes + 1] = {};
  const ssize_t got = read(sensor_fd, text, kSampleBytes);
  if (got < 0) {
    return kNoSample;
  }
  // sysfs produces an attribute's text anew only for a read at offset 0,
  // and the descriptor is held open between readings.
  (void)lseek(sensor_fd, 0, SEEK_SET);
  text[got] = '\0';
  const long value = strtol(text, nullptr, kSampleBase);  // 5 chars: fits int
  return validate_light_measure(static_cast<int>(value));
}

// The window is taken around the later sample, so the test is not symmetric:
// 100 then 103 settles, 103 then 100 does not. A negative current sample has
// an empty window, so an unusable sample never completes a pair.
bool is_stable(int previous, int current) {
  const int low = current * kWindowLowPercent / kPercent;
  const int high = current * kWindowHighPercent / kPercent;
  return low <= previous && previous <= high;
}

}  // namespace

extern "C" {

void light_sensor_init(void) {
  if (sensor_is_open()) {
    return;
  }
  char path[kPathBufferSize];
  const int dir_len = compose_driver_dir(path);
  if (!append_device_attribute(path, static_cast<size_t>(dir_len))) {
    log_open_failure(path);
    return;
  }
  sensor_fd = open(path, O_RDONLY);
  if (!sensor_is_open()) {
    log_open_failure(path);
  }
}

int32_t light_sensor_teardown(void) {
  if (!sensor_is_open()) {
    return -1;
  }
  const int result = close(sensor_fd);
  sensor_fd = kClosed;  // a failed close has released the descriptor too
  return result;
}

int32_t validate_light_measure(int32_t sample) {
  if (sample != kFullScale) {
    return sample;
  }
  FILE* led = fopen(kLedBrightnessPath, kLedReadMode);
  if (led == nullptr) {
    return kNoSample;
  }
  int brightness = 0;
  const bool led_readable = fscanf(led, "%d", &brightness) == 1;
  fclose(led);
  if (!led_readable || brightness == kLedRejectBrightness) {
    return kNoSample;
  }
  return sample;
}

int32_t light_sensor_get_data_raw(void) {
  light_sensor_init();
  if (!sensor_is_open()) {
    return kNoSample;
  }
  // The first sample has no predecessor, so it can never settle a reading.
  int previous = kNoSample;
  for (int taken = 1; taken <= kSampleLimit; ++taken) {
    const int current = take_sample();
    if (previous == kNoSample && current == kNoSample) {
      return kNoSample;  // the sensor is not answering; no point going on
    }
    if (is_stable(previous, current)) {
      return current;
    }
    previous = current;
  }
  syslog(LOG_WARNING, kUnstableMessage);
  return kNoSample;
}

}  // extern "C"
