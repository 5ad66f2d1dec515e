// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The device as the tests use it: the facts of src/device_facts.h, which
// the library shares, in the forms the tests compare with (strings, paths
// of any length, formatted log lines). device_facts_test.cpp holds every
// one of them against the device's own texts, written out there literally,
// so that a wrong constant in the library fails that test.
#ifndef LIGHTSENSOR_TESTS_DEVICE_H
#define LIGHTSENSOR_TESTS_DEVICE_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "device_facts.h"

namespace device {

__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

inline const std::string kDriverDir = lightsensor::driver_dir_path().text;
inline const std::string kLedBrightness = lightsensor::kLedBrightnessPath;
inline const std::string kSensorDevice = lightsensor::kSensorDeviceName;
inline const std::string kUnstableMessage = lightsensor::kUnstableMessage;
constexpr int kLogErr = 3;      // LOG_ERR, no facility bits
constexpr int kLogWarning = 4;  // LOG_WARNING, no facility bits

// The data_raw path behind a device link, uncut whatever the name's length.
inline std::string data_raw(const std::string& link) {
  return kDriverDir + formatted(lightsensor::kRawAttributeFormat, link.c_str());
}

inline std::string open_failed(const std::string& path) {
  return formatted(lightsensor::kOpenFailedMessage, path.c_str());
}

}  // namespace device

#endif  // LIGHTSENSOR_TESTS_DEVICE_H
