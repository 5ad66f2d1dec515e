#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Installs the build tree into a DESTDIR stage and checks that every file a
# consumer needs lands where GNUInstallDirs says, and that lightsensor.pc
# points at them.
# Usage: install-staged.sh BUILD_DIR STAGE PREFIX LIBDIR INCLUDEDIR
#   LIBDIR and INCLUDEDIR are the absolute install locations (CMAKE_INSTALL_FULL_*).
set -eu
build_dir=$1 stage=$2 prefix=$3 libdir=$4 includedir=$5

fail() { echo "install-staged: $*" >&2; exit 1; }

rm -rf "$stage"
DESTDIR=$stage cmake --install "$build_dir" >/dev/null

for file in \
    "$libdir/liblightsensor.so" \
    "$includedir/lightsensor.h" \
    "$libdir/pkgconfig/lightsensor.pc" \
    "$libdir/cmake/lightsensor/lightsensorConfig.cmake" \
    "$libdir/cmake/lightsensor/lightsensorConfigVersion.cmake" \
    "$libdir/cmake/lightsensor/lightsensorTargets.cmake"; do
  [ -f "$stage$file" ] || fail "missing $file"
done

# Without a sysroot the .pc must name the install locations themselves.
pc_dir=$stage$libdir/pkgconfig
for variable in prefix:"$prefix" libdir:"$libdir" includedir:"$includedir"; do
  name=${variable%%:*} expected=${variable#*:}
  got=$(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --variable="$name" lightsensor)
  [ "$got" = "$expected" ] || fail "lightsensor.pc: $name is '$got', expected '$expected'"
done
echo "install-staged: ok ($stage)"
