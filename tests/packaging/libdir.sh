#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Where the library, lightsensor.pc and the CMake package go is
# GNUInstallDirs' and the caller's choice alone, whatever the compiler or
# the build machine would say of Debian's multiarch layout: an image
# builder (Buildroot: prefix /usr, a cross build) expects <prefix>/lib.
# Usage: libdir.sh SOURCE_DIR WORK_DIR CC CXX TOOLCHAIN_FILE
#   TOOLCHAIN_FILE is empty for a native build.
set -eu
source_dir=$1 work=$2 cc=$3 cxx=$4 toolchain=$5

fail() { echo "libdir: $*" >&2; exit 1; }

if [ -n "$toolchain" ]; then
  compilers=-DCMAKE_TOOLCHAIN_FILE=$toolchain
  # A cross build with the /usr prefix, as Buildroot configures it.
  cross_case="/usr - lib"
else
  compilers="-DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx"
  cross_case=""
fi

# PREFIX, the CMAKE_INSTALL_LIBDIR the caller gives (- for none), and
# where the files must go below the prefix.
cases="/usr/local - lib
/usr lib/by-the-caller lib/by-the-caller
$cross_case"

rm -rf "$work"
n=0
echo "$cases" | while read -r prefix given expected; do
  [ -n "$prefix" ] || continue
  n=$((n + 1))
  build=$work/$n/build stage=$work/$n/stage
  mkdir -p "$work/$n"
  libdir_option=""
  [ "$given" = - ] || libdir_option=-DCMAKE_INSTALL_LIBDIR=$given
  # shellcheck disable=SC2086 # $compilers and $libdir_option are zero to two options
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $compilers \
    -DBUILD_TESTING=OFF -DLIGHTSENSOR_BUILD_TOOLS=OFF -DLIGHTSENSOR_BUILD_SIMULATOR=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" $libdir_option >"$work/$n/configure.log" 2>&1 ||
    { cat "$work/$n/configure.log" >&2; fail "configuring for $prefix failed"; }
  cmake --build "$build" --target lightsensor lightsensor-man >/dev/null
  for component in liblightsensor liblightsensor-dev; do
    DESTDIR=$stage cmake --install "$build" --component "$component" >/dev/null
  done
  for file in liblightsensor.so pkgconfig/lightsensor.pc cmake/lightsensor/lightsensorConfig.cmake; do
    [ -f "$stage$prefix/$expected/$file" ] || fail "prefix $prefix, libdir given: $given:" \
      "no $prefix/$expected/$file; installed: $(cd "$stage" && find . -name "${file##*/}")"
  done
  echo "libdir: prefix $prefix, libdir given: $given: $prefix/$expected"
done
