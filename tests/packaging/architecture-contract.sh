#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The binary contract on one architecture debian/control lists: the
# library alone (no tests, no tools), built with Debian's cross compiler
# for that architecture (the build machine's own compiler for its own),
# read by tests/elf_contract.sh, which must find the file to be that
# architecture's and hold it to that architecture's row. A package built
# natively there runs the same check among its build-time tests.
# Usage: architecture-contract.sh SOURCE_DIR WORK_DIR DEBIAN_ARCH
set -eu
source_dir=$1 work=$2 arch=$3

fail() { echo "architecture-contract: $arch: $*" >&2; exit 1; }

triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null) ||
  fail "not one architecture dpkg knows (the contract holds on named architectures only)"
for tool in "$triplet-gcc" "$triplet-g++" "$triplet-objdump"; do
  if ! command -v "$tool" >/dev/null; then
    [ "${CI:-}" != true ] || fail "no $tool (scripts/setup-debian.sh installs it)"
    echo "architecture-contract: $arch: no $tool (scripts/setup-debian.sh installs it); skipped"
    exit 77
  fi
done
system_processor=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU)

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$system_processor" \
  -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_CXX_COMPILER="$triplet-g++" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=OFF -DLIGHTSENSOR_BUILD_TOOLS=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "did not configure"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "did not build"; }
"$source_dir/tests/elf_contract.sh" readelf "$triplet-objdump" "$work/build/liblightsensor.so" "$arch"
