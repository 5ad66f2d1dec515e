#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The -ptest package as an image carries it: the ptest payload and the
# library cross-built as a recipe builds them (tests off, LIGHTSENSOR_INSTALL_PTEST
# on), installed by their components into an image's root (the device root
# with the packages laid over it), and run-ptest run there as ptest-runner
# runs it, by the image's own shell under qemu-arm. Passes only if every
# case reports PASS: and run-ptest exits 0.
# Usage: ptest.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE DEVICE_ROOT GTEST_SOURCE_DIR
#          READELF QEMU_ARM
set -eu
source_dir=$1 work=$2 toolchain=$3 device_root=$4 gtest=$5 readelf=$6 qemu=$7
ptest_dir=/usr/lib/liblightsensor/ptest

fail() { echo "ptest: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$work/build image=$work/image root=$work/root log=$work/build.log

cmake -G Ninja -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_TESTING=OFF \
  -DLIGHTSENSOR_BUILD_TOOLS=OFF -DLIGHTSENSOR_BUILD_SIMULATOR=OFF \
  -DLIGHTSENSOR_INSTALL_PTEST=ON -DGTEST_SOURCE_DIR="$gtest" >"$log" 2>&1 ||
  { tail -n 20 "$log" >&2; fail "configure failed (log: $log)"; }
cmake --build "$build" >>"$log" 2>&1 || { tail -n 20 "$log" >&2; fail "build failed (log: $log)"; }
for component in liblightsensor lightsensor-ptest; do
  DESTDIR=$image cmake --install "$build" --component "$component" >>"$log" 2>&1 ||
    fail "installing $component failed (log: $log)"
done

# What the package holds, and that its programs take the library the
# image has: by its name, with no path of the build to look in first
# (loading.sh, as for every file installed; the build tree's files as the
# loader loads them there).
for file in run-ptest lightsensor_contract_tests lightsensor_fault_tests; do
  [ -x "$image$ptest_dir/$file" ] || fail "$ptest_dir/$file is not installed"
done
loading=$source_dir/tests/packaging/loading.sh
find "$build" -name CMakeFiles -prune -o -type f -print >"$work/build.files"
# shellcheck disable=SC2046 # one file name a line, none with blanks
"$loading" "$readelf" $(cat "$work/build.files") >/dev/null ||
  fail "the build tree's files break the loading rules (above)"
"$loading" --installed "$readelf" "$image$ptest_dir/lightsensor_contract_tests" \
  "$image$ptest_dir/lightsensor_fault_tests" >"$work/loaded" ||
  fail "the installed suites break the loading rules (above)"
while read -r program needed; do
  case " $needed " in
    *" liblightsensor.so "*) ;;
    *) fail "${program#"$image"} does not need liblightsensor.so by name" ;;
  esac
done <"$work/loaded"

# The image: the device's root with the packages' files laid over it.
mkdir -p "$root"
cp -rs "$device_root/." "$root/"
cp -a "$image/." "$root/"

# The image's shell runs run-ptest, and run-ptest the suites: each ARM
# program started is handed to qemu-arm by a binfmt_misc entry of a user
# namespace of its own, which the machine never sees. A process in a
# chroot may make no user namespace.
if ! unshare --user --map-root-user true 2>/dev/null; then
  [ "${CI:-}" != true ] || fail "under CI this must run: no user namespace can be made here (a chroot?)"
  echo "ptest: no user namespace can be made here (a chroot?); skipped"
  exit 77
fi
status=0
# shellcheck disable=SC2016 # the inner shell's own $1, $2 and $3
QEMU_LD_PREFIX=$root unshare --user --map-root-user --mount sh -eu -c '
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  printf "%s" ":lightsensor-arm:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$1:" \
    >/proc/sys/fs/binfmt_misc/register
  exec "$2/bin/sh" "$2$3/run-ptest"' sh "$qemu" "$root" "$ptest_dir" >"$work/run-ptest.out" 2>&1 || status=$?

passed=$(grep -c '^PASS: ' "$work/run-ptest.out") || true
if grep -q '^FAIL: ' "$work/run-ptest.out" || [ "$status" -ne 0 ] || [ "$passed" -eq 0 ]; then
  cat "$work/run-ptest.out" >&2
  fail "run-ptest exited $status with $passed cases passed (above)"
fi
echo "ptest: ok ($passed cases passed under qemu-arm)"
