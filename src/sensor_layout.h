// The sensor as the library sees it: sysfs paths, text formats, limits and
// log texts. The library's module and the tools around it share this header
// so that the two can never disagree about where the device lives.
// Internal: not installed, not part of the ABI.
#ifndef LIGHTSENSOR_SENSOR_LAYOUT_H
#define LIGHTSENSOR_SENSOR_LAYOUT_H

#include <dirent.h>
#include <stddef.h>
#include <stdio.h>

namespace lightsensor {

// Discovery: /sys/bus/<bus>/drivers/<driver>/<device link>/data_raw
constexpr char kBusName[] = "i2c";
constexpr char kDriverName[] = "isl29033";
constexpr char kDriverDirFormat[] = "/sys/bus/%s/drivers/%s";
constexpr char kRawAttributeFormat[] = "/%s/data_raw";
constexpr size_t kPathBufferSize = 64;  // terminator included

// A driver built as a loadable module also links its directory to the
// module, under this name; that link is never a device.
constexpr char kModuleLinkName[] = "module";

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

// The green status LED, consulted only for full-scale samples.
constexpr char kLedBrightnessPath[] = "/sys/devices/platform/leds/leds/status:green/brightness";
constexpr char kLedReadMode[] = "r";
constexpr int kLedRejectBrightness = 255;

// Samples.
constexpr int kNoSample = -1;       // failed read or rejected full scale
constexpr int kFullScale = 65535;   // saturated ADC count
constexpr size_t kSampleBytes = 5;  // enough for "65535"
constexpr int kSampleBase = 10;
constexpr int kSampleLimit = 20;  // samples per reading, at most

// Stability window: previous sample within [c*98/100, c*102/100] of the
// current sample c, in truncating integer arithmetic.
constexpr int kWindowLowPercent = 98;
constexpr int kWindowHighPercent = 102;
constexpr int kPercent = 100;

// Log texts. The open-failure text has no closing quote; log readers on the
// device match it as it stands.
constexpr char kOpenFailedMessage[] = "Failed to open '%s\n";
constexpr char kUnstableMessage[] = "Did not get a stable value from the light sensor\n";

}  // namespace lightsensor

#endif  // LIGHTSENSOR_SENSOR_LAYOUT_H
