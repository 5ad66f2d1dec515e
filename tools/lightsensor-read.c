/* lightsensor-read: take one settled reading and print it.
 *
 * Exit status 0 with the raw count on stdout, or 1 with a reason on stderr
 * when the library returns -1 (the library's own log message says more). */
#include <stdio.h>

#include "lightsensor.h"

int main(void) {
  const int32_t raw = light_sensor_get_data_raw();
  light_sensor_teardown();
  if (raw < 0) {
    fputs(
        "lightsensor-read: no settled reading (sensor missing, unreadable or unstable; see the "
        "system log)\n",
        stderr);
    return 1;
  }
  printf("%d\n", (int)raw);
  return 0;
}
