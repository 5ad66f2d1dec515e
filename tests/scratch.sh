#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Runs one test in a scratch directory of its own: TMPDIR points into a
# fresh directory for the test and whatever it starts, and the directory is
# removed afterwards. A test that leaves a file there fails, naming it, so
# that nothing a test or one of its tools makes stays behind.
#   scratch.sh COMMAND [ARG]...
# Exits with COMMAND's status (77, skipped, included), or 1 for leftovers.
set -eu

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lightsensor-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
TMPDIR=$scratch "$@" || status=$?
left=$(ls -A "$scratch")
if [ -n "$left" ]; then
  printf 'FAIL: the test left in TMPDIR: %s\n' "$(echo "$left" | tr '\n' ' ')" >&2
  exit 1
fi
exit "$status"
