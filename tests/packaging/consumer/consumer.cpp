// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A C++ host of liblightsensor, built from the installed header and library
// only: the header must give C linkage and the signatures the device's
// hosts were built against.
#include <lightsensor.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include <unistd.h>

static_assert(std::is_same_v<decltype(&light_sensor_init), void (*)()>);
static_assert(std::is_same_v<decltype(&light_sensor_teardown), std::int32_t (*)()>);
static_assert(std::is_same_v<decltype(&validate_light_measure), std::int32_t (*)(std::int32_t)>);
static_assert(std::is_same_v<decltype(&light_sensor_get_data_raw), std::int32_t (*)()>);

namespace {

constexpr char kDriverDir[] = "/sys/bus/i2c/drivers/isl29033";

struct PassThrough {
  std::int32_t sample;
};
// Only the full-scale value 65535 looks at the LED; these never do.
constexpr PassThrough kPassThrough[] = {{0}, {42}, {65534}, {65536}, {INT32_MIN}, {INT32_MAX}};

int failures = 0;

void expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "c++ host: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  for (const PassThrough& c : kPassThrough) {
    expect(validate_light_measure(c.sample) == c.sample,
           "a sample other than 65535 must pass unchanged");
  }
  if (access(kDriverDir, F_OK) == 0) {
    std::printf("c++ host: %s exists, readings not checked\n", kDriverDir);
  } else {
    for (int reading = 0; reading < 2; ++reading) {  // the second retries the open
      expect(light_sensor_get_data_raw() == -1, "a reading without the sensor driver must be -1");
    }
    expect(light_sensor_teardown() == -1, "a failed open must leave nothing to close");
  }
  if (failures == 0) {
    std::puts("c++ host: ok");
  }
  return failures == 0 ? 0 : 1;
}
