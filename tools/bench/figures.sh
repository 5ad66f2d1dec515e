#!/bin/sh
# Prints the library's figures: the benchmark ratios (host), system calls
# and allocations per call (host, strace), and the ARM library's sizes and
# largest stack frame. Needs root for the fake sysfs and both build trees:
#   cmake --workflow --preset host && cmake --workflow --preset armhf
#   tools/bench/figures.sh [HOST_BUILD_DIR] [ARMHF_BUILD_DIR]
# Benchmark options may follow in BENCH_ARGS, e.g. BENCH_ARGS=--benchmark_min_time=1
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
host=${1:-$root/build/host}
arm=${2:-$root/build/armhf}
footprint=$root/tests/packaging/footprint.sh

cached() { sed -n "s/^$1:[A-Z]*=//p" "$arm/CMakeCache.txt"; }
probe_objects=$(find "$arm/CMakeFiles/lightsensor_probe.dir" -name '*.o' | tr '\n' ' ')

echo "== benchmark (host, one run; ratios of medians)"
# shellcheck disable=SC2086 # BENCH_ARGS is a list of options
"$host/tools/bench/lightsensor-bench" ${BENCH_ARGS:-} | sed -n '/^ratio/,$p'
echo
echo "== system calls and allocations per call (host)"
"$footprint" calls "$host/tools/bench/lightsensor-footprint" || true
echo
echo "== ARM library ($arm)"
"$footprint" sizes "$arm/liblightsensor.so" "$arm/liblightsensor_probe.so" "$probe_objects" \
  "$(cached CMAKE_READELF)" "$(cached CMAKE_OBJCOPY)" "$(cached CMAKE_STRIP)" "$(cached CMAKE_NM)" || true
