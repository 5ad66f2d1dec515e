/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/* lightsensor-read: take one settled reading and print it.
 *
 * Exit status 0 with the raw count on stdout; 1 with a reason on stderr
 * when the library returns -1 (the library's own log message says more);
 * 3 with "lightsensor-read: write error: <reason>" on stderr when the
 * count could not be written (stdout full or closed), as a reading nobody
 * received is no success. A pipe whose reader has gone ends it by SIGPIPE,
 * quietly, as any program in a pipeline (141 in the shell); only with
 * SIGPIPE ignored is that a write error. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "lightsensor.h"

#define EXIT_NO_READING 1
#define EXIT_WRITE_ERROR 3

int main(void) {
  const int32_t raw = light_sensor_get_data_raw();
  light_sensor_teardown();
  if (raw < 0) {
    fputs(
        "lightsensor-read: no settled reading (sensor missing, unreadable or unstable; see the "
        "system log)\n",
        stderr);
    return EXIT_NO_READING;
  }
  /* fclose flushes: the write itself happens there when stdout is a file. */
  if (printf("%d\n", (int)raw) < 0 || fclose(stdout) != 0) {
    fprintf(stderr, "lightsensor-read: write error: %s\n", strerror(errno));
    return EXIT_WRITE_ERROR;
  }
  return 0;
}
