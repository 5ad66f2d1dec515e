#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The programs a build makes and installs need the library by its file
# name alone, whatever CMake generator and output layout built them. The
# library has no shared-object name, so a program linked by path records
# that path: ../../liblightsensor.so cannot start once installed, and loads
# whatever library sits two directories above the one it is run from.
# Builds the tools with GENERATOR and LAYOUT (default: CMake's own output
# directories; split: CMAKE_LIBRARY_OUTPUT_DIRECTORY=lib and
# CMAKE_RUNTIME_OUTPUT_DIRECTORY=bin), installs them into a stage, reads
# every ELF file in both trees as the loader will load it (loading.sh) and
# runs the installed tool from /. (A program installed by CMake's own
# install(TARGETS) gets an empty entry, the current directory, at the end
# of its build-tree RUNPATH: the project's go in by lightsensor_install_program.)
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

# Every ELF file of both trees but CMake's own probes (CMakeFiles), as the
# loader will load it: libraries by name, no directory searched relative to
# where it is started, bound at load; in the stage, no directory searched.
here=$(dirname "$0")
find "$work/build" -name CMakeFiles -prune -o -type f -print >"$work.build.files"
find "$work/stage" -type f >"$work.stage.files"
# shellcheck disable=SC2046 # one file name a line, none with blanks
"$here/loading.sh" "$readelf" $(cat "$work.build.files") >"$work.loaded" ||
  fail "the build tree's ELF files break the loading rules (above)"
# shellcheck disable=SC2046
"$here/loading.sh" --installed "$readelf" $(cat "$work.stage.files") >>"$work.loaded" ||
  fail "the stage's ELF files break the loading rules (above)"
checked=$(wc -l <"$work.loaded")
users=$(grep -c ' liblightsensor\.so\( \|$\)' "$work.loaded" || true)
rm -f "$work.build.files" "$work.stage.files" "$work.loaded"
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
echo "needed-by-name: $generator, $layout layout: $checked ELF files, none needs a path or searches the current directory; the tool starts from /"
rm -rf "$work"
