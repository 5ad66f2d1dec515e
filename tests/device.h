// The device as the tests know it: its sysfs paths and the library's log
// texts, written out literally so that a wrong constant in the library shows
// up as a failed test rather than being shared with it.
#ifndef LIGHTSENSOR_TESTS_DEVICE_H
#define LIGHTSENSOR_TESTS_DEVICE_H

#include <string>

namespace device {

inline const std::string kDriverDir = "/sys/bus/i2c/drivers/isl29033";
inline const std::string kLedBrightness = "/sys/devices/platform/leds/leds/status:green/brightness";
inline const std::string kUnstableMessage = "Did not get a stable value from the light sensor\n";
constexpr int kLogErr = 3;      // LOG_ERR, no facility bits
constexpr int kLogWarning = 4;  // LOG_WARNING, no facility bits

inline std::string data_raw(const std::string& link) {
  return kDriverDir + "/" + link + "/data_raw";
}

inline std::string open_failed(const std::string& path) {
  return "Failed to open '" + path + "\n";
}

}  // namespace device

#endif  // LIGHTSENSOR_TESTS_DEVICE_H
