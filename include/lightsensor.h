/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/*
 * liblightsensor: a settled raw reading from the ambient light sensor.
 *
 * The sensor is found through the sysfs directory of its I2C driver,
 * /sys/bus/i2c/drivers/isl29033: the first symbolic link listed there that is
 * not named "module" (the link a driver built as a loadable module gets to its
 * module) is the bound device, and its "data_raw" attribute is opened
 * read-only and kept open. A full-scale sample (65535) only counts while the
 * green status LED, /sys/devices/platform/leds/leds/status:green/brightness,
 * reads something other than 255.
 *
 * Every value crossing this interface is a signed 32-bit integer; nothing
 * returned needs freeing. Failures are reported as -1. Messages go to the
 * system log under the host's own log identity and facility; the library
 * never calls openlog() or closelog() and writes nothing to stdout/stderr.
 *
 * The library keeps one piece of state, the sensor descriptor. The host must
 * serialise calls: none of these functions may overlap another.
 *
 * The sensor descriptor is opened O_RDONLY with no other flag, as the
 * device requires: not close-on-exec. While the sensor is open, every
 * program the host starts inherits it (holding data_raw, or the driver
 * directory, open for as long as it runs), and its number is not given out.
 * A host that starts programs can call light_sensor_teardown() before it
 * does (the next reading opens the sensor anew), or in the child between
 * fork() and exec() (it only calls close(), and the parent's stays open),
 * or close the child's inherited descriptors wholesale: closefrom(3) or
 * close_range(3, ~0U, 0) in the child, posix_spawn_file_actions_addclosefrom_np()
 * with posix_spawn().
 */
#ifndef LIGHTSENSOR_H
#define LIGHTSENSOR_H

#include <stdint.h>

#if defined(__GNUC__)
#define LIGHTSENSOR_API __attribute__((visibility("default")))
#else
#define LIGHTSENSOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Find and open the sensor, unless it is already open (then: no system call).
 *
 * Opens the data_raw attribute of the first device link in the driver
 * directory: the first entry the listing reports as a symbolic link, passing
 * over one named exactly "module". When the directory cannot be listed or
 * holds no such link, the directory itself is opened instead: on sysfs,
 * where reading a directory fails, every reading then returns -1 until
 * light_sensor_teardown(). A failed open leaves the sensor closed, so the
 * next call tries again, and logs "Failed to open '<path>" at LOG_ERR.
 * A device link name too long for the 64-byte path buffer counts as a failed
 * open: nothing is opened and the part of the path that fits is logged.
 */
LIGHTSENSOR_API void light_sensor_init(void);

/*
 * Close the sensor descriptor.
 *
 * Returns the result of close() (0, or -1 if the close failed; the sensor is
 * closed either way), or -1 without any system call when nothing was open.
 * The next reading discovers the sensor anew.
 */
LIGHTSENSOR_API int32_t light_sensor_teardown(void);

/*
 * Judge one sample against the status LED.
 *
 * Returns the sample unchanged unless it is the full-scale value 65535. For
 * 65535 the LED brightness attribute is read afresh: the sample is returned
 * when its first integer is anything but 255, and -1 when it is 255, when the
 * attribute cannot be opened, or when it does not start with an integer.
 * Touches no state of the library and logs nothing.
 */
LIGHTSENSOR_API int32_t validate_light_measure(int32_t sample);

/*
 * Take a settled raw reading.
 *
 * Calls light_sensor_init(), then samples data_raw back to back (5 bytes,
 * rewound after every read, parsed as base 10, passed through
 * validate_light_measure()) and returns the first sample whose predecessor
 * lies within [sample * 98 / 100, sample * 102 / 100]. A settled reading so
 * takes at least 2 reads, and no reading more than 20; an unusable first
 * sample ends it after 1.
 *
 * Returns the settled sample, 0 to 99999, or -1. A sample is the count the
 * first 5 characters of data_raw give, whatever the sensor's own range (0 to
 * 65535): a driver that shows more gives more ("123456" reads as 12345), and
 * a negative count never settles, as the window around it holds no value.
 * The text "-1" is an unusable sample, like a failed read.
 *
 * Returns -1 when the sensor is not open, when the first sample or two
 * samples in a row are unusable (failed read, rejected full scale), and when
 * 20 samples bring no stable pair; only the last case is logged, as "Did not
 * get a stable value from the light sensor" at LOG_WARNING. The sensor stays
 * open whatever the result: after a -1 the driver directory (no device was
 * bound) or a data_raw whose device has gone stays open, and every later
 * reading fails too, also once the device is bound again. A host that keeps
 * reading calls light_sensor_teardown() after a -1, whatever that returns;
 * the next reading then discovers the sensor anew.
 */
LIGHTSENSOR_API int32_t light_sensor_get_data_raw(void);

#ifdef __cplusplus
}
#endif

#endif /* LIGHTSENSOR_H */
