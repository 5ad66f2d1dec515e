// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The device as the library knows it: where the sensor and the green status
// LED live in sysfs, the texts read and logged, the limits, and the rules by
// which the library finds the sensor, takes a sample and reads the LED.
//
// Each of these facts has its home here. The library's module, the programs
// around it (the lightsensor tool, the simulator, the benchmark) and the
// tests all take them from this header, so none of them can disagree about
// the device. Internal: not installed, not part of the ABI. Written for the
// library first: glibc calls only, no heap, nothing from the C++ runtime.
#ifndef LIGHTSENSOR_DEVICE_FACTS_H
#define LIGHTSENSOR_DEVICE_FACTS_H

#include <dirent.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace lightsensor {

// --- Discovery: /sys/bus/<bus>/drivers/<driver>/<device link>/data_raw -----

constexpr char kBusName[] = "i2c";
constexpr char kDriverName[] = "isl29033";
constexpr char kDriverDirFormat[] = "/sys/bus/%s/drivers/%s";
constexpr char kRawAttributeFormat[] = "/%s/data_raw";
constexpr size_t kPathBufferSize = 64;  // terminator included

// A driver built as a loadable module also links its directory to the
// module, under this name; that link is never a device.
constexpr char kModuleLinkName[] = "module";

// The name the sensor is bound under on the device's board: I2C adapter 1,
// address 0x44. The library takes whichever device link is listed; the
// simulator, the benchmark and the tests bind the sensor under this name.
constexpr char kSensorDeviceName[] = "1-0044";

// Writes the driver directory path into a path buffer; returns its length.
inline int compose_driver_dir(char (&path)[kPathBufferSize]) {
  return snprintf(path, sizeof path, kDriverDirFormat, kBusName, kDriverName);
}

// Whether a listed entry of the driver directory is the bound device: a
// symbolic link, as the listing reports it (DT_UNKNOWN is not resolved), and
// not the module link. Compared by hand so that the library needs no string
// function from glibc for it.
inline bool is_device_link(unsigned char type, const char* name) {
  if (type != DT_LNK) {
    return false;
  }
  const char* module = kModuleLinkName;
  while (*module != '\0' && *name == *module) {
    ++module;
    ++name;
  }
  return *module != '\0' || *name != '\0';
}

// Writes "/<link>/data_raw" right behind the driver directory path, which
// fills path[0, dir_len). Returns whether the whole attribute path fits; if
// not, the buffer holds the part of it that does.
inline bool compose_raw_attribute(char (&path)[kPathBufferSize], size_t dir_len, const char* link) {
  const size_t room = kPathBufferSize - dir_len;
  const int written = snprintf(path + dir_len, room, kRawAttributeFormat, link);
  return written >= 0 && static_cast<size_t>(written) < room;
}

// A path in a buffer of the library's size, for the programs around the
// library that keep paths as values.
struct PathText {
  char text[kPathBufferSize];
};

// The driver directory path, composed as light_sensor_init composes it.
inline PathText driver_dir_path() {
  PathText path{};
  compose_driver_dir(path.text);
  return path;
}

// --- Samples ------------------------------------------------------------------

constexpr int kNoSample = -1;       // failed read or rejected full scale
constexpr int kFullScale = 65535;   // saturated ADC count
constexpr size_t kSampleBytes = 5;  // enough for "65535"
constexpr int kSampleLimit = 20;    // samples per reading, at most

// Stability window: previous sample within [c*98/100, c*102/100] of the
// current sample c, in truncating integer arithmetic.
constexpr int kWindowLowPercent = 98;
constexpr int kWindowHighPercent = 102;

// Whether previous and current settle a reading. The window is taken around
// the later sample, so the test is not symmetric: 100 then 103 settles, 103
// then 100 does not. A negative current sample has an empty window, so an
// unusable sample never completes a pair.
inline bool is_stable(int previous, int current) {
  const int low = current * kWindowLowPercent / 100;
  const int high = current * kWindowHighPercent / 100;
  return low <= previous && previous <= high;
}

// Takes one sample of data_raw through fd: at most 5 bytes, a rewind, the
// text parsed as base 10. Returns false, with errno from the read, when the
// read fails; then nothing else is done.
inline bool read_sample(int fd, int& value) {
  char text[kSampleBytes + 1] = {};
  const ssize_t got = read(fd, text, kSampleBytes);
  if (got < 0) {
    return false;
  }
  // sysfs produces an attribute's text anew only for a read at offset 0,
  // and the library holds its descriptor open between readings.
  (void)lseek(fd, 0, SEEK_SET);
  text[got] = '\0';
  value = static_cast<int>(strtol(text, nullptr, 10));  // 5 characters: fits an int
  return true;
}

// How a reading ended.
enum class Settling {
  kSettled,       // a stable pair: the value is the later sample
  kNotAnswering,  // the first sample unusable, or two in a row
  kNoStablePair,  // kSampleLimit samples without a stable pair
};

// A reading: takes samples through take_sample() (a sample, or kNoSample
// for an unusable one) until two consecutive ones settle, the sensor stops
// answering or kSampleLimit samples are taken. Each sample goes to the
// caller as it is taken, so a caller can see every one. Sets value only
// when the reading settles.
template <typename TakeSample>
inline Settling settle(TakeSample take_sample, int& value) {
  // The first sample has no predecessor, so it can never settle a reading.
  int previous = kNoSample;
  for (int taken = 1; taken <= kSampleLimit; ++taken) {
    const int current = take_sample();
    if (previous == kNoSample && current == kNoSample) {
      return Settling::kNotAnswering;  // no point going on
    }
    if (is_stable(previous, current)) {
      value = current;
      return Settling::kSettled;
    }
    previous = current;
  }
  return Settling::kNoStablePair;
}

// --- The green status LED, consulted only for full-scale samples ------------

constexpr char kLedBrightnessPath[] = "/sys/devices/platform/leds/leds/status:green/brightness";
constexpr int kLedRejectBrightness = 255;  // full scale does not count while the LED reads this
constexpr int kLedMaxBrightness = 255;     // status:green's max_brightness

enum class LedText { kUnopenable, kNoNumber, kNumber };

// Reads the LED's brightness: the first integer of its text, through a
// stream opened afresh and closed again. kUnopenable leaves errno from the
// open.
inline LedText read_led_brightness(int& brightness) {
  FILE* led = fopen(kLedBrightnessPath, "r");
  if (led == nullptr) {
    return LedText::kUnopenable;
  }
  const bool number = fscanf(led, "%d", &brightness) == 1;
  fclose(led);
  return number ? LedText::kNumber : LedText::kNoNumber;
}

// --- Log texts ------------------------------------------------------------------
// The open-failure text has no closing quote; log readers on the device
// match it as it stands.
constexpr char kOpenFailedMessage[] = "Failed to open '%s\n";
constexpr char kUnstableMessage[] = "Did not get a stable value from the light sensor\n";

}  // namespace lightsensor

#endif  // LIGHTSENSOR_DEVICE_FACTS_H
