#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Builds the C and the C++ host against the staged install, through
# pkg-config or through find_package, and runs them (under the emulator
# when cross-compiling). The hosts must record the library by its bare file
# name, as it has no SONAME: a path in DT_NEEDED would not load on the device.
# Usage: consumers.sh pkg-config|find_package STAGE PREFIX LIBDIR WORK_DIR
#          CC CXX READELF TOOLCHAIN_FILE [EMULATOR...]
#   TOOLCHAIN_FILE is empty for a native build; EMULATOR is the qemu-arm
#   command line of a cross build (its -E passes the guest environment).
set -eu
how=$1 stage=$2 prefix=$3 libdir=$4 work=$5 cc=$6 cxx=$7 readelf=$8 toolchain=$9
shift 9
source_dir=$(cd "$(dirname "$0")/consumer" && pwd)

fail() { echo "consumers ($how): $*" >&2; exit 1; }

build_with_pkg_config() {
  # The usual cross setup: .pc files from the stage, paths re-rooted under it.
  export PKG_CONFIG_LIBDIR="$stage$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$stage"
  cflags=$(pkg-config --cflags lightsensor)
  libs=$(pkg-config --libs lightsensor)
  strict="-Wall -Wextra -pedantic -Werror"
  # shellcheck disable=SC2086 # pkg-config output is a list of flags
  "$cc" -std=c99 $strict $cflags "$source_dir/consumer.c" $libs -o "$work/c-host"
  # shellcheck disable=SC2086
  "$cxx" -std=c++17 $strict $cflags "$source_dir/consumer.cpp" $libs -o "$work/cxx-host"
}

build_with_find_package() {
  if [ -n "$toolchain" ]; then
    set -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_STAGING_PREFIX="$stage$prefix"
  else
    set -- -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$stage$prefix"
  fi
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$work/build" >/dev/null
  cp "$work/build/c-host" "$work/build/cxx-host" "$work/"
}

rm -rf "$work"
mkdir -p "$work"
case $how in
  pkg-config) build_with_pkg_config ;;
  find_package) build_with_find_package ;;
  *) fail "unknown way of building: $how" ;;
esac

for host in c-host cxx-host; do
  needed=$("$readelf" -d "$work/$host" | sed -n 's/.*(NEEDED).*\[\(.*lightsensor.*\)\].*/\1/p')
  [ "$needed" = "liblightsensor.so" ] || fail "$host records '$needed', expected liblightsensor.so"
  if [ $# -gt 0 ]; then
    "$@" -E LD_LIBRARY_PATH="$stage$libdir" "$work/$host" || fail "$host failed under $1"
  else
    LD_LIBRARY_PATH="$stage$libdir" "$work/$host" || fail "$host failed"
  fi
done
