/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/* lightsensor-read-loop: COUNT settled readings in a row, each taken as
 * lightsensor-read takes its one (light_sensor_get_data_raw()), timed
 * together; prints the nanoseconds a reading took. The C side of the
 * Python binding's benchmark, tools/bench/python_bench.py, which runs it
 * on the same simulated sensor.
 *
 * Exit status 0 with the figure on stdout; 1 when a reading fails; 2 for a
 * COUNT that is not a number from 1 to 100000000. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "lightsensor.h"

#define EXIT_NO_READING 1
#define EXIT_USAGE 2
#define MAX_COUNT 100000000L
#define NS_PER_S 1000000000.0

static double now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * NS_PER_S + (double)now.tv_nsec;
}

int main(int argc, char** argv) {
  char* end = NULL;
  const long count = argc == 2 ? strtol(argv[1], &end, 10) : 0;
  if (argc != 2 || *end != '\0' || count < 1 || count > MAX_COUNT) {
    fputs("usage: lightsensor-read-loop COUNT (1 to 100000000)\n", stderr);
    return EXIT_USAGE;
  }
  const double start = now_ns();
  for (long i = 0; i < count; ++i) {
    if (light_sensor_get_data_raw() < 0) {
      fputs("lightsensor-read-loop: a reading failed (see the system log)\n", stderr);
      return EXIT_NO_READING;
    }
  }
  const double elapsed = now_ns() - start;
  light_sensor_teardown();
  printf("%.1f\n", elapsed / (double)count);
  return 0;
}
