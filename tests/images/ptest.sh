#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The -ptest package as an image carries it: the ptest payload and the
# library cross-built as a recipe builds them (tests off, LIGHTSENSOR_INSTALL_PTEST
# on), installed by their components into an image's root (the device root
# with the packages laid over it), and run-ptest run there as ptest-runner
# runs it, by the image's own shell under qemu-arm: by its path, through a
# link from another directory, and with TMPDIR missing. Passes only if each
# time every case reports PASS: and run-ptest exits 0.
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
# Each case: a name, the directory it starts from and how run-ptest is
# started, by the image's shell. A ptest reports however it is started: by
# its path, through a link elsewhere (as a link on PATH starts it), and
# with a TMPDIR that cannot be written.
mkdir -p "$work/link"
ln -s "$root$ptest_dir/run-ptest" "$work/link/run-ptest"
run_case() {
  name=$1 start_dir=$2
  shift 2
  status=0
  # shellcheck disable=SC2016 # the inner shell's own $1, $2 and $@
  QEMU_LD_PREFIX=$root unshare --user --map-root-user --mount sh -eu -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    printf "%s" ":lightsensor-arm:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$1:" \
      >/proc/sys/fs/binfmt_misc/register
    cd "$2"
    shift 2
    exec "$@"' sh "$qemu" "$start_dir" "$@" >"$work/run-ptest.out" 2>&1 || status=$?
  passed=$(grep -c '^PASS: ' "$work/run-ptest.out") || true
  if grep -q '^FAIL: ' "$work/run-ptest.out" || [ "$status" -ne 0 ] || [ "$passed" -eq 0 ]; then
    cat "$work/run-ptest.out" >&2
    fail "run-ptest $name exited $status with $passed cases passed (above)"
  fi
}
run_case "by its path" "$root$ptest_dir" "$root/bin/sh" "$root$ptest_dir/run-ptest"
run_case "through a link, from /" / "$root/bin/sh" "$work/link/run-ptest"
run_case "with TMPDIR missing" / env TMPDIR="$work/no-such-directory" "$root/bin/sh" "$root$ptest_dir/run-ptest"
echo "ptest: ok ($passed cases passed under qemu-arm, by its path, through a link and without TMPDIR)"
