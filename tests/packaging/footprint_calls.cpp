// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Runs the library's calls of interest one at a time on a steady simulated
// sensor (footprint.sh runs it inside lightsensor-sim) and reports, for
// each, the heap allocations made while it ran and a pair of marker system
// calls around it, so that a system call trace (strace -f) can be cut into
// one window per call:
//   faccessat/access("/lightsensor-footprint/<window>/begin"), then the
//   call's own system calls, then the same with ".../end".
// Output, one line per window: "<window> result=<value> allocations=<count>".
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "device_facts.h"
#include "lightsensor.h"

// glibc's allocator under its own names; the executable's definitions below
// take the place of malloc and friends for the library and glibc alike.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

constexpr char kMarkerRoot[] = "/lightsensor-footprint/";

size_t allocations = 0;

void mark(const char* window, const char* edge) {
  const std::string path = std::string(kMarkerRoot) + window + "/" + edge;
  (void)access(path.c_str(), F_OK);
}

template <typename Call>
void measure(const char* window, Call call) {
  mark(window, "begin");
  const size_t before = allocations;
  const int result = call();
  const size_t made = allocations - before;
  mark(window, "end");
  std::printf("%s result=%d allocations=%zu\n", window, result, made);
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  ++allocations;
  return __libc_realloc(block, size);
}
}

int main() {
  measure("discovery", [] {
    light_sensor_init();
    return 0;
  });
  measure("init-when-open", [] {
    light_sensor_init();
    return 0;
  });
  measure("settled-reading", [] { return light_sensor_get_data_raw(); });
  measure("full-scale-check", [] { return validate_light_measure(lightsensor::kFullScale); });
  measure("teardown", [] { return light_sensor_teardown(); });
  return 0;
}
