#!/bin/sh
# Every test of liblightsensor: the library on the host (with memcheck,
# static analysis and the simulator), under the sanitizers, fuzzed, and on
# the ARM target under qemu-arm. Installs what it needs
# first. The last lines are the test runner's summary.
set -eu
cd "$(dirname "$0")/.."

tools/setup-debian.sh

for preset in host asan fuzz armhf; do
  echo "=== $preset ==="
  cmake --workflow --preset "$preset"
done
