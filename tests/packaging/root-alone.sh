#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The device's files come from the cross compiler and the device root alone.
# They are built again in a private mount namespace where the build
# machine's own armhf files are hidden (the C library kept for cross
# builds under /usr/arm-linux-gnueabihf, the multiarch armhf libraries under
# /usr/lib and /lib), and each must be the same bytes as this tree's. A link
# in the root that leads out to the build machine's files, or a search that
# falls back on them, shows as a file that differs (libm taken statically
# where its link dangles, say) or as a build that fails.
# Usage: root-alone.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE DEVICE_ROOT READELF TREE TARGET=FILE...
#   Each TARGET is built in WORK_DIR's tree and compared with FILE, a file
#   of the build tree TREE, at the same place below WORK_DIR's tree.
set -eu
source_dir=$1 work=$2 toolchain=$3 device_root=$4 readelf=$5 tree=$6
shift 6
multiarch=arm-linux-gnueabihf
hidden="/usr/$multiarch/include /usr/$multiarch/lib /usr/lib/$multiarch /lib/$multiarch"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A private mount namespace needs root, or a user namespace mapped to root.
if [ "$(id -u)" -eq 0 ]; then
  namespace="unshare --mount"
elif unshare --map-root-user --mount true 2>/dev/null; then
  namespace="unshare --map-root-user --mount"
else
  [ "${CI:-}" != true ] || fail "no private mount namespace here (root or user namespaces)"
  echo "SKIP: no private mount namespace here (root or user namespaces)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/empty"
targets=""
for pair in "$@"; do
  targets="$targets ${pair%%=*}"
done

# In the namespace: an empty directory over each hidden one there is, then
# the build with the tree's device root and without tests.
# shellcheck disable=SC2016 # expanded by the inner shell
$namespace sh -eu -c '
  empty=$1 hidden=$2 source_dir=$3 build=$4 toolchain=$5 device_root=$6 targets=$7
  for dir in $hidden; do
    [ ! -d "$dir" ] || mount --bind "$empty" "$dir"
  done
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLIGHTSENSOR_DEVICE_ROOT="$device_root" \
    -DBUILD_TESTING=OFF -DLIGHTSENSOR_BUILD_SIMULATOR=OFF -DLIGHTSENSOR_BUILD_READ=ON \
    >"$build.log" 2>&1
  cmake --build "$build" --target $targets >>"$build.log" 2>&1' \
  sh "$work/empty" "$hidden" "$source_dir" "$work/build" "$toolchain" "$device_root" \
  "$targets" || { tail -n 30 "$work/build.log" >&2; fail "no build with $hidden hidden"; }

needed() {
  "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' '
}

for pair in "$@"; do
  file=${pair#*=}
  alone=$work/build/${file#"$tree"/}
  if ! cmp -s "$file" "$alone"; then
    fail "$(basename "$file") differs with the build machine's armhf files hidden:" \
      "NEEDED $(needed "$alone")against $(needed "$file")in $file"
  fi
  echo "$(basename "$file"): the same bytes (NEEDED $(needed "$file"))"
done
