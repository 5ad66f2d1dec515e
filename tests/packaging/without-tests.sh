#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# A build without tests needs nothing but the compiler: with pkg-config
# finding no FUSE (an empty search path), a BUILD_TESTING=OFF tree
# configures and builds the library and the tool, and neither the simulator
# nor lightsensor-read. Asked for the simulator all the same, the configure
# stops with one line that says what it needs.
# Usage: without-tests.sh SOURCE_DIR WORK_DIR CC CXX
set -eu
source_dir=$1 work=$2 cc=$3 cxx=$4

fail() { echo "without-tests: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/no-packages"
# configure TREE [OPTION]...: configures TREE with no pkg-config packages.
configure() {
  tree=$1
  shift
  env -u PKG_CONFIG_PATH PKG_CONFIG_LIBDIR="$work/no-packages" \
    cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=OFF "$@" >"$tree.configure.log" 2>&1
}

configure "$work/build" ||
  { cat "$work/build.configure.log" >&2; fail "a build without tests did not configure without FUSE"; }
cmake --build "$work/build" >"$work/build.make.log" 2>&1 ||
  { cat "$work/build.make.log" >&2; fail "a build without tests did not build"; }
for built in liblightsensor.so tools/lightsensor/lightsensor; do
  [ -x "$work/build/$built" ] || fail "a build without tests made no $built"
done
# Nor lightsensor-read, which only the tests run and nothing installs.
for program in lightsensor-sim lightsensor-read; do
  [ ! -e "$work/build/tools/$program" ] || fail "a build without tests built $program"
done

! configure "$work/simulator" -DLIGHTSENSOR_BUILD_SIMULATOR=ON ||
  fail "the simulator was configured without FUSE"
grep -q "lightsensor-sim needs libfuse3 (Debian: libfuse3-dev)" "$work/simulator.configure.log" ||
  { cat "$work/simulator.configure.log" >&2; fail "asked for the simulator without FUSE, the configure did not say why"; }
echo "without-tests: ok (library and tools without FUSE; the simulator asks for libfuse3)"
