#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# An install with absolute lib and include dirs, as some firmware builds
# configure it: lightsensor.pc must name those dirs as they stand (not below
# ${prefix}), and a host must still build through pkg-config and run.
# Usage: absolute-dirs.sh SOURCE_DIR WORK_DIR CC CXX READELF TOOLCHAIN_FILE [EMULATOR...]
set -eu
source_dir=$1 work=$2 cc=$3 cxx=$4 readelf=$5 toolchain=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
prefix=/usr/local libdir=/opt/lightsensor/lib includedir=/opt/lightsensor/include

if [ -n "$toolchain" ]; then
  compilers=-DCMAKE_TOOLCHAIN_FILE=$toolchain
else
  compilers="-DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx"
fi
rm -rf "$work"
# shellcheck disable=SC2086 # $compilers is one or two options
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release $compilers \
  -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=$prefix \
  -DCMAKE_INSTALL_LIBDIR=$libdir -DCMAKE_INSTALL_INCLUDEDIR=$includedir >/dev/null
cmake --build "$work/build" >/dev/null
"$here/install-staged.sh" "$work/build" "$work/stage" $prefix $libdir $includedir
"$here/consumers.sh" pkg-config "$work/stage" $prefix $libdir "$work/consumers" \
  "$cc" "$cxx" "$readelf" "$toolchain" "$@"
