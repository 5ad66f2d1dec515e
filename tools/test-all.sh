#!/bin/sh
# SPDX-License-Identifier: MIT
# Every test of liblightsensor: the library on the host (with memcheck,
# static analysis and the simulator), under the sanitizers, fuzzed, on the
# ARM target under qemu-arm, and on Debian's 32-bit ARM kernel under
# qemu-system-arm. Installs what it needs first. The last lines are the test
# runner's summary.
set -eu
cd "$(dirname "$0")/.."

tools/setup-debian.sh

for preset in host asan fuzz armhf armhf-kernel; do
  echo "=== $preset ==="
  cmake --workflow --preset "$preset"
done
