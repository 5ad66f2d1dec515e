#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Runs one test of the Python binding's suite (python/tests/), or all of
# them, inside lightsensor-sim with its defaults, by the Python under test:
# the build machine's python3, or a Debian armhf root's under qemu-arm.
#
#   python-tests.sh SOURCE_DIR LIBRARY NAME PYTHON...
#     SOURCE_DIR  the checkout (its python/ holds the package and the suite)
#     LIBRARY     the liblightsensor.so to load (LIGHTSENSOR_LIBRARY)
#     NAME        the test method test_NAME, or "all"
#     PYTHON...   the command that runs that Python
#
# Environment: SIM (lightsensor-sim), CI. Exits 77 (skipped) when the
# simulator cannot run here, except under CI=true.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

source_dir=$1 library=$2 name=$3
shift 3

require_simulator
if [ "$name" = all ]; then
  select=""
else
  select="-k *.test_$name"
fi
# The bytecode stays out of the checkout; the suite writes no other file.
# shellcheck disable=SC2086 # select holds an option and its value, never globbed (set -f)
sim -- env LIGHTSENSOR_TEST_SIMULATOR=1 LIGHTSENSOR_LIBRARY="$library" \
  PYTHONPATH="$source_dir/python" PYTHONDONTWRITEBYTECODE=1 \
  "$@" -m unittest discover -v $select -s "$source_dir/python/tests"
# unittest writes its report on stderr.
cat "$work/err"
expect_status 0 "the Python tests"
grep -q '^OK' "$work/err" || fail "unittest reported no success"
if [ "$name" != all ]; then
  grep -qx 'Ran 1 test in .*' "$work/err" || fail "expected exactly the one test test_$name to run"
fi
grep -q ' \.\.\. skipped' "$work/err" && fail "a test was skipped"
echo "PASS: $name"
