#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# A bare sysroot for the device: nothing but the cross toolchain's own C and
# C++ runtimes and headers, laid out as /usr/include and /usr/lib. No
# googletest, no libfuse3, nothing else of the build machine.
# Usage: bare-sysroot.sh ROOT TOOLCHAIN_ROOT
#   TOOLCHAIN_ROOT is the cross toolchain's target directory
#   (/usr/arm-linux-gnueabihf for Debian's).
set -eu
root=$1 toolchain_root=$2

rm -rf "$root"
mkdir -p "$root/usr"
cp -a "$toolchain_root/include" "$toolchain_root/lib" "$root/usr/"
ln -s usr/lib "$root/lib"
# The runtimes' linker scripts name their files by the toolchain's own
# absolute paths; inside the root those lead back to /usr.
ln -s . "$root/usr/${toolchain_root##*/}"
echo "bare-sysroot: ok ($root)"
