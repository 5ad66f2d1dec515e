// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A liblightsensor.so that lacks light_sensor_get_data_raw, as an
// incompatible build of the library would: the other three functions only.

#include "lightsensor.h"

void light_sensor_init(void) {}

int32_t light_sensor_teardown(void) {
  return 0;
}

int32_t validate_light_measure(int32_t sample) {
  return sample;
}
