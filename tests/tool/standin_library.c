/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/*
 * A stand-in liblightsensor.so: the same four functions, for the tool's
 * cases to load in the library's place (LD_LIBRARY_PATH). Its readings are
 * the counts in STANDIN_READINGS, comma-separated decimal ints, one per
 * call and round again after the last; any int, as another library of the
 * same ABI may return, beyond the 5 characters the real one reads from
 * data_raw. Without the variable every reading is -1.
 */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lightsensor.h"

static unsigned taken; /* readings returned so far */

void light_sensor_init(void) {}

int32_t light_sensor_teardown(void) {
  return 0;
}

int32_t validate_light_measure(int32_t sample) {
  return sample;
}

/* The count at index in the list, going round; -1 for a list that holds
 * something else than ints. */
static int32_t count_at(const char* list, unsigned index) {
  unsigned counts = 1;
  for (const char* comma = strchr(list, ','); comma != NULL; comma = strchr(comma + 1, ',')) {
    ++counts;
  }
  const char* at = list;
  for (unsigned skip = index % counts; skip > 0; --skip) {
    at = strchr(at, ',') + 1;
  }
  char* end = NULL;
  errno = 0;
  const long long count = strtoll(at, &end, 10);
  if (end == at || (*end != ',' && *end != '\0') || errno != 0 || count < INT32_MIN ||
      count > INT32_MAX) {
    return -1;
  }
  return (int32_t)count;
}

int32_t light_sensor_get_data_raw(void) {
  const char* list = getenv("STANDIN_READINGS");
  if (list == NULL) {
    return -1;
  }
  return count_at(list, taken++);
}
