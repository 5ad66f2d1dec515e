#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The Python binding's benchmark (python_bench.py) on two sensors, each
# shared by the Python loop and the C host: the one lightsensor-sim serves
# through FUSE, where a reading costs what the kernel's round trips to the
# simulator cost, and one made of tmpfs files in a private mount namespace
# (as lightsensor-bench makes it), where the reading itself is cheap and
# the binding's share shows. Needs root, as lightsensor-bench does.
#   python-bench.sh BUILD_DIR [PYTHON]
set -eu
build=$(cd "$1" && pwd) python=${2:-/usr/bin/python3}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
loop=$build/tools/bench/lightsensor-read-loop
bench="env LIGHTSENSOR_LIBRARY=$build/liblightsensor.so PYTHONPATH=$source_dir/python
  PYTHONDONTWRITEBYTECODE=1 $python $here/python_bench.py $loop"

echo "On lightsensor-sim's sensor (FUSE), a steady 400:"
# shellcheck disable=SC2086 # the command's words
"$build/tools/lightsensor-sim/lightsensor-sim" -- $bench

echo "On tmpfs files, a steady 1234:"
# shellcheck disable=SC2016,SC2086 # the inner shell's variables; the command's words
unshare --mount --propagation private sh -c '
  set -eu
  mount -t tmpfs -o mode=0755 tmpfs /sys/bus
  mount -t tmpfs -o mode=0755 tmpfs /sys/devices/platform
  mkdir -p /sys/bus/i2c/drivers/isl29033 /sys/bus/i2c/devices/1-0044 \
    /sys/devices/platform/leds/leds/status:green
  echo 1234 >/sys/bus/i2c/devices/1-0044/data_raw
  echo 0 >/sys/devices/platform/leds/leds/status:green/brightness
  ln -s ../../devices/1-0044 /sys/bus/i2c/drivers/isl29033/1-0044
  exec "$@"' sh $bench
