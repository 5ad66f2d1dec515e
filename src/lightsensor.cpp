// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// liblightsensor: discovery of the ambient light sensor in sysfs, the
// full-scale check against the green status LED, and the settled reading.
//
// Built without the C++ runtime: no heap, no exceptions, no static
// constructors; every service used is a plain glibc call.

#include "lightsensor.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <syslog.h>
#include <unistd.h>

#include "device_facts.h"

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

// Turns the driver directory path in path[0, dir_len) into the path to
// open: the data_raw of the first device link listed, or the directory
// itself when it cannot be listed or lists no device link. Returns false
// when the link's name makes the path too long for the buffer: a cut path
// might name another file, so nothing may be opened.
bool compose_sensor_path(char (&path)[kPathBufferSize], size_t dir_len) {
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
    fits = compose_raw_attribute(path, dir_len, entry->d_name);
    break;
  }
  closedir(dir);
  return fits;
}

// Takes one sample through the open sensor descriptor.
int take_sample() {
  int value = 0;
  if (!read_sample(sensor_fd, value)) {
    return kNoSample;
  }
  return validate_light_measure(value);
}

}  // namespace

extern "C" {

void light_sensor_init(void) {
  if (sensor_is_open()) {
    return;
  }
  char path[kPathBufferSize];
  const int dir_len = compose_driver_dir(path);
  if (!compose_sensor_path(path, static_cast<size_t>(dir_len))) {
    log_open_failure(path);  // the part of the path that fits
    return;
  }
  // Where no device link is listed this opens the driver directory itself,
  // and on sysfs, where reading a directory fails, every reading then fails until teardown.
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
  int brightness = 0;
  if (read_led_brightness(brightness) != LedText::kNumber || brightness == kLedRejectBrightness) {
    return kNoSample;
  }
  return sample;
}

int32_t light_sensor_get_data_raw(void) {
  light_sensor_init();
  if (!sensor_is_open()) {
    return kNoSample;
  }
  int value = kNoSample;  // stays so unless the reading settles
  // Through a lambda, not the function's address: the call stays direct, with
  // nothing for a sanitizer's indirect-call check to hook.
  if (settle([] { return take_sample(); }, value) == Settling::kNoStablePair) {
    syslog(LOG_WARNING, kUnstableMessage);
  }
  return value;
}

}  // extern "C"
