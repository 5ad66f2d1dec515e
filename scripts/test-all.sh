#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Every test of liblightsensor: the library on the host (with memcheck,
# static analysis and the simulator), under the sanitizers, fuzzed, on the
# ARM target under qemu-arm, and on Debian 12's and 13's 32-bit ARM kernels
# and Debian 12's 64-bit one under QEMU. Installs what it needs first
# (scripts/setup-debian.sh all), and fetches the kernels right before the
# kernel tests. The last lines are the test runner's summary.
set -eu
cd "$(dirname "$0")/.."

scripts/setup-debian.sh all

for preset in host asan fuzz armhf; do
  echo "=== $preset ==="
  cmake --workflow --preset "$preset"
done

echo "=== armhf-kernel ==="
scripts/fetch-armmp-kernel.sh
cmake --workflow --preset armhf-kernel
