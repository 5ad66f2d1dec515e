// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A million readings in one process, through the fake platform: what the
// process holds (open descriptors, resident memory) and the descriptor the
// library reads from must be the same at the end as at the start.
//
// The fake records every call; the records are dropped every batch so that
// the harness itself holds a bounded amount of memory.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device.h"
#include "fake_platform.h"
#include "lightsensor.h"

namespace {

constexpr long kReadings = 1000000;
constexpr long kBatch = 1000;
constexpr long kFullScaleEvery = 100;  // a reading that consults the LED
const std::string kDataRaw = device::data_raw(device::kSensorDevice);
const char kSteadyText[] = "100\n";
const char kFullScaleText[] = "65535";
constexpr int kSteadyValue = 100;
using lightsensor::kFullScale;

int failures = 0;

void expect(bool holds, const char* what, long got, long want) {
  if (!holds) {
    fprintf(stderr, "soak: %s: %ld, expected %ld\n", what, got, want);
    ++failures;
  }
}

long open_descriptors() {
  long count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) {
    perror("soak: /proc/self/fd");
    exit(EXIT_FAILURE);
  }
  while (readdir(fds) != nullptr) {
    ++count;
  }
  closedir(fds);
  return count;
}

long resident_pages() {
  long size = 0;
  long resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr || fscanf(statm, "%ld %ld", &size, &resident) != 2) {
    perror("soak: /proc/self/statm");
    exit(EXIT_FAILURE);
  }
  fclose(statm);
  return resident;
}

// How many pages the resident set may grow by over the readings after the
// first batch: less than one byte a reading. Anything kept per reading
// (the smallest heap block is 16 bytes) grows it by more, while the
// resident set of a process that keeps nothing still moves by a few pages
// (the build machine's paging: one under reprotest; under user-mode
// emulation, some 40 of the emulator's translated code).
long resident_growth_allowed() {
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) {
    perror("soak: page size");
    exit(EXIT_FAILURE);
  }
  return (kReadings - kBatch) / page_size;
}

// The descriptor of the last read the library made.
int sensor_descriptor() {
  const std::vector<fake::Event> reads = fake::platform().events_of(fake::Call::kRead);
  return reads.empty() ? -1 : reads.back().fd;
}

// One batch of readings, every kFullScaleEvery-th at full scale; returns
// the sensor descriptor the batch read from.
int run_batch(long first) {
  fake::Platform& fake = fake::platform();
  fake.clear_records();
  for (long i = first; i < first + kBatch; ++i) {
    const bool full_scale = i % kFullScaleEvery == 0;
    fake.file(kDataRaw, full_scale ? kFullScaleText : kSteadyText);
    const int32_t got = light_sensor_get_data_raw();
    expect(got == (full_scale ? kFullScale : kSteadyValue), "reading", got,
           full_scale ? kFullScale : kSteadyValue);
  }
  expect(fake.logs().empty(), "messages in a batch", static_cast<long>(fake.logs().size()), 0);
  return sensor_descriptor();
}

}  // namespace

int main() {
  fake::Platform& fake = fake::platform();
  fake.directory(device::kDriverDir,
                 {{".", DT_DIR}, {"..", DT_DIR}, {device::kSensorDevice, DT_LNK}});
  fake.file(device::kLedBrightness, "0\n");

  // The first batch opens the sensor and warms up the harness's own memory.
  const int sensor = run_batch(0);
  expect(fake.count(fake::Call::kOpen) == 1, "opens in the first batch",
         fake.count(fake::Call::kOpen), 1);
  const long descriptors = open_descriptors();
  const long resident = resident_pages();

  int opens = 0;
  int last_sensor = sensor;
  for (long first = kBatch; first < kReadings && failures == 0; first += kBatch) {
    last_sensor = run_batch(first);
    opens += fake.count(fake::Call::kOpen);
    expect(last_sensor == sensor, "sensor descriptor", last_sensor, sensor);
  }

  expect(opens == 0, "opens after the first batch", opens, 0);
  expect(open_descriptors() == descriptors, "open descriptors", open_descriptors(), descriptors);
#ifndef SOAK_NO_RESIDENT_CHECK
  // Not in the sanitizer builds, whose allocator keeps the harness's freed
  // memory quarantined (LeakSanitizer checks there instead).
  const long grown = resident_pages() - resident;
  expect(grown <= resident_growth_allowed(), "resident pages grown (at most)", grown,
         resident_growth_allowed());
#endif
  expect(light_sensor_teardown() == 0, "teardown", 0, 0);
  expect(fake.open_descriptors() == 0, "descriptors left by the library",
         static_cast<long>(fake.open_descriptors()), 0);
  if (failures == 0) {
    printf(
        "soak: %ld readings, %ld descriptors, %ld resident pages (%+ld at the end, up to %+ld "
        "allowed), sensor on fd %d\n",
        kReadings, descriptors, resident, resident_pages() - resident, resident_growth_allowed(),
        sensor);
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
