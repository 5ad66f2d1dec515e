/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/* A C host of liblightsensor, built from the installed header and library
 * only. On a machine without the sensor every reading must come back as -1
 * (and be logged); the calls that need no sensor have fixed results. */
#define _POSIX_C_SOURCE 200809L /* access() */

#include <lightsensor.h>

#include <stdio.h>
#include <unistd.h>

static const char kDriverDir[] = "/sys/bus/i2c/drivers/isl29033";

static int failures = 0;

static void expect(int holds, const char *what) {
  if (!holds) {
    fprintf(stderr, "c host: %s\n", what);
    ++failures;
  }
}

int main(void) {
  expect(light_sensor_teardown() == -1, "teardown with nothing open must return -1");
  expect(validate_light_measure(42) == 42, "validate_light_measure(42) must pass 42 through");
  expect(validate_light_measure(-1) == -1, "validate_light_measure(-1) must stay -1");

  if (access(kDriverDir, F_OK) == 0) {
    printf("c host: %s exists, readings not checked\n", kDriverDir);
  } else {
    light_sensor_init();
    expect(light_sensor_get_data_raw() == -1, "a reading without the sensor driver must be -1");
    expect(light_sensor_teardown() == -1, "a failed open must leave nothing to close");
  }
  if (failures == 0) {
    puts("c host: ok");
  }
  return failures == 0 ? 0 : 1;
}
