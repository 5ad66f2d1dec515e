#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# LIGHTSENSOR_TEST_LIBRARY names the library the contract and fault tests
# take. They link it by its file name from its directory, so a path to a
# file of another name, or to no file, is refused when the tree is
# configured, with one message saying why, rather than have the tests load
# the liblightsensor.so beside it while the contract check reads the file
# named.
# Usage: test-library.sh SOURCE_DIR WORK_DIR CC CXX LIBRARY
set -eu
source_dir=$1 work=$2 cc=$3 cxx=$4 library=$5

fail() { echo "test-library: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/installed"
cp "$library" "$work/installed/libother.so"
while IFS='|' read -r name message; do
  given=$work/installed/$name
  status=0
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DLIGHTSENSOR_TEST_LIBRARY="$given" >"$work/configure.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$given: the configure took it"
  # CMake wraps a message at blanks: the log's words on one line.
  words=$(tr -s ' \n' '  ' <"$work/configure.log")
  case $words in
    *"LIGHTSENSOR_TEST_LIBRARY is $given$message"*"LIGHTSENSOR_TEST_LIBRARY is"*)
      cat "$work/configure.log" >&2; fail "$given: refused more than once (above)" ;;
    *"LIGHTSENSOR_TEST_LIBRARY is $given$message"*) ;;
    *) cat "$work/configure.log" >&2; fail "$given: not refused with its reason (above)" ;;
  esac
  rm -rf "$work/build"
done <<'CASES'
libother.so|: the tests link the library by its file name, so name a file called
missing/liblightsensor.so|, which is no file
CASES
echo "test-library: another name and a missing file are refused"
rm -rf "$work"
