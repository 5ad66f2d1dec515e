#!/bin/sh
# SPDX-License-Identifier: MIT
# The programs a build makes and installs need the library by its file
# name alone, whatever CMake generator and output layout built them. The
# library has no shared-object name, so a program linked by path records
# that path: ../../liblightsensor.so cannot start once installed, and loads
# whatever library sits two directories above the one it is run from.
# Builds the tools with GENERATOR and LAYOUT (default: CMake's own output
# directories; split: CMAKE_LIBRARY_OUTPUT_DIRECTORY=lib and
# CMAKE_RUNTIME_OUTPUT_DIRECTORY=bin), installs them into a stage, reads
# NEEDED of every ELF file in both trees and runs the installed tool from /.
# Usage: needed-by-name.sh GENERATOR LAYOUT SOURCE_DIR WORK_DIR CC CXX READELF TOOLCHAIN_FILE [EMULATOR...]
set -eu
generator=$1 layout=$2 source_dir=$3 work=$4 cc=$5 cxx=$6 readelf=$7 toolchain=$8
shift 8

fail() { echo "needed-by-name: $generator, $layout layout: $*" >&2; exit 1; }

case $layout in
  default) layout_options="" ;;
  split) layout_options="-DCMAKE_LIBRARY_OUTPUT_DIRECTORY=lib -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=bin" ;;
  *) fail "unknown layout" ;;
esac
if [ -n "$toolchain" ]; then
  compilers=-DCMAKE_TOOLCHAIN_FILE=$toolchain
else
  compilers="-DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx"
fi

rm -rf "$work"
# shellcheck disable=SC2086 # $compilers and $layout_options are options
cmake -S "$source_dir" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CONFIGURATION_TYPES=Release $compilers $layout_options \
  -DBUILD_TESTING=OFF -DLIGHTSENSOR_BUILD_SIMULATOR=OFF -DLIGHTSENSOR_BUILD_READ=ON \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR=lib >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log" >&2; fail "configure failed"; }
cmake --build "$work/build" --config Release >"$work.build.log" 2>&1 ||
  { cat "$work.build.log" >&2; fail "build failed"; }
DESTDIR=$work/stage cmake --install "$work/build" --config Release >/dev/null
rm -f "$work.configure.log" "$work.build.log"

# Every ELF file of both trees: no NEEDED entry may hold a directory.
checked=0
users=0
for file in $(find "$work/build" "$work/stage" -type f -perm -u+x) \
    $(find "$work/build" "$work/stage" -type f -name '*.so'); do
  head -c 4 "$file" | grep -q 'ELF' || continue
  needed=$("$readelf" -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  for name in $needed; do
    case $name in
      */*) fail "${file#"$work"/} needs '$name', a path" ;;
      liblightsensor.so) users=$((users + 1)) ;;
    esac
  done
  checked=$((checked + 1))
done
# The tool and lightsensor-read in the build tree, the tool in the stage.
[ "$users" -ge 3 ] || fail "only $users of the $checked ELF files need liblightsensor.so"

# The installed tool starts from /, finding the library on the library path
# alone (under an emulator, the guest's library path).
tool=$work/stage/usr/bin/lightsensor
libdir=$work/stage/usr/lib
if [ $# -gt 0 ]; then
  version=$(cd / && "$@" -E LD_LIBRARY_PATH="$libdir" "$tool" --version) ||
    fail "the installed tool did not start under $*"
else
  version=$(cd / && LD_LIBRARY_PATH=$libdir "$tool" --version) ||
    fail "the installed tool did not start"
fi
case $version in
  *[0-9].[0-9]*) ;;
  *) fail "the installed tool printed '$version' for --version" ;;
esac
echo "needed-by-name: $generator, $layout layout: $checked ELF files, none needs a path; the tool starts from /"
rm -rf "$work"
