#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The device's library packages and the build machine's, installed side by
# side by dpkg into an empty root, as on a machine with both architectures:
# Multi-Arch: same lets them share their common files only if those are the
# same bytes. The build machine's packages are built here by
# dpkg-buildpackage. The C library is not in the root, so dpkg is told to
# let dependencies on libc6 go; any other unmet dependency fails.
# Usage: side-by-side.sh SOURCE_DIR WORK_DIR DEB_DIR VERSION
#   DEB_DIR holds the packages of this (cross) build tree.
set -eu
source_dir=$1 work=$2 debs=$3 version=$4
native=$(dpkg --print-architecture)
foreign=$(dpkg-deb -f "$debs/liblightsensor_${version}_"*.deb Architecture)

fail() { echo "side-by-side: $*" >&2; exit 1; }

[ "$foreign" != "$native" ] || fail "the packages in $debs are the build machine's own ($native)"
rm -rf "$work"
mkdir -p "$work"
# The build machine's packages, without the package build's tests.
"$(dirname "$0")/build-packages.sh" "$source_dir" "$work/debs" -Pnocheck >/dev/null

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --add-architecture "$foreign"
set --
for arch in "$native" "$foreign"; do
  dir=$work/debs
  [ "$arch" = "$native" ] || dir=$debs
  for package in liblightsensor liblightsensor-dev; do
    set -- "$@" "$dir/${package}_${version}_$arch.deb"
  done
done
dpkg --root="$root" --force-depends --install "$@" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg refused them (above)"; }
unmet=$(sed -n 's/^ *[^ ]* depends on \([^ ]*\).*/\1/p' "$work/dpkg.log" | sort -u)
[ "$unmet" = libc6 ] || { cat "$work/dpkg.log" >&2; fail "unmet dependencies: $unmet"; }

for arch in "$native" "$foreign"; do
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  for package in liblightsensor liblightsensor-dev; do
    status=$(dpkg-query --root="$root" -W -f='${Status}' "$package:$arch")
    [ "$status" = "install ok installed" ] || fail "$package:$arch is '$status'"
  done
  [ -f "$root/usr/lib/$multiarch/liblightsensor.so" ] || fail "no $arch library in the root"
  [ -f "$root/usr/lib/$multiarch/pkgconfig/lightsensor.pc" ] || fail "no $arch lightsensor.pc"
done
echo "side-by-side: ok (liblightsensor and liblightsensor-dev, $native and $foreign)"
