#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The device's packages on a real Debian armhf userland (a cached root
# from scripts/debian-armhf-root.sh, copied): each package's Depends checked
# against the versions of the root's own packages with dpkg's comparison, the
# packages unpacked into the root (this machine cannot run its ARM maintainer
# scripts), then, under qemu-arm -L ROOT, a C host built against the
# installed -dev files and the root's own C library, and the installed
# lightsensor tool, and the Python binding on the root's own python3.
#   The library must be installable and load on every root. The tools must be
#   on a root given with "tools": elsewhere, what the package manager says
#   and what happens must agree: the tools run exactly when their
#   dependencies are met.
# Usage: on-root.sh ROOT WORK_DIR DEB_DIR VERSION CC C_HOST_SOURCE QEMU_ARM SIM tools|either
set -eu
cached=$1 work=$2 debs=$3 version=$4 cc=$5 host_source=$6 qemu=$7 sim=$8 tools_expected=$9
suite=$(basename "$cached")
multiarch=arm-linux-gnueabihf

fail() { echo "on-root ($suite): $*" >&2; exit 1; }

if [ ! -f "$cached.packages" ]; then
  if [ "$(id -u)" -ne 0 ] && [ "${CI:-}" != true ]; then
    echo "on-root: no root at $cached (debootstrap needs root): skipped"
    exit 77
  fi
  fail "no root at $cached (made by the debian_root test)"
fi
rm -rf "$work"
mkdir -p "$work"
root=$work/root
# Linked, not copied, where the cache is on this file system: tar replaces
# a file by unlinking it first, so the cached root stays as it was.
cp -al "$cached" "$root" 2>/dev/null || { rm -rf "$root"; cp -a "$cached" "$root"; }

# The root's packages and those about to join them: "name version".
versions=$work/versions
grep -v '^#' "$cached.packages" >"$versions"
for package in liblightsensor liblightsensor-dev lightsensor-tools python3-lightsensor; do
  echo "$package $version" >>"$versions"
done

# One dependency, "name[:arch] [(op version)]", against the root.
dependency_met() {
  name=$(echo "$1" | sed 's/^ *//; s/[ :(].*//')
  have=$(awk -v name="$name" '$1 == name { print $2 }' "$versions")
  relation=$(echo "$1" | sed -n 's/.*(\(.*\)).*/\1/p')
  if [ -z "$have" ]; then
    echo "    $1: not in the root"
    return 1
  fi
  # shellcheck disable=SC2086 # "op version"
  if [ -z "$relation" ] || dpkg --compare-versions "$have" $relation; then
    echo "    $1: met ($have)"
  else
    echo "    $1: not met ($have)"
    return 1
  fi
}

# A package's file: the Python binding's is one for every architecture.
deb() {
  case $1 in
    python3-*) echo "$debs/${1}_${version}_all.deb" ;;
    *) echo "$debs/${1}_${version}_armhf.deb" ;;
  esac
}

# Every clause of a package's Depends, each met by one of its alternatives.
depends_met() {
  depends=$(dpkg-deb -f "$(deb "$1")" Depends)
  echo "  $1 Depends: $depends"
  met=0
  clauses=$(echo "$depends" | tr ',' '\n')
  while read -r clause; do
    [ -n "$clause" ] || continue
    alternatives=$(echo "$clause" | tr '|' '\n')
    any=1
    while read -r alternative; do
      if dependency_met "$alternative"; then any=0; fi
    done <<EOF
$alternatives
EOF
    [ "$any" -eq 0 ] || met=1
  done <<EOF
$clauses
EOF
  return $met
}

echo "on-root ($suite): libc6 $(awk '$1 == "libc6" { print $2 }' "$versions")"
for package in liblightsensor liblightsensor-dev python3-lightsensor; do
  depends_met "$package" || fail "$package cannot be installed here"
done
tools_met=yes
depends_met lightsensor-tools || tools_met=no

for package in liblightsensor liblightsensor-dev lightsensor-tools python3-lightsensor; do
  dpkg-deb --fsys-tarfile "$(deb "$package")" |
    tar -x --keep-directory-symlink -C "$root"
done

# The host: the root's C library and the installed header, pkg-config file
# and library, as a program built on the device would be.
export PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$root/usr/lib/$multiarch/pkgconfig"
cflags=$(pkg-config --cflags lightsensor)
libs=$(pkg-config --libs lightsensor)
# shellcheck disable=SC2086 # pkg-config gives lists of flags
"$cc" --sysroot="$root" -std=c99 -Wall -Werror $cflags "$host_source" $libs -o "$work/c-host"
"$qemu" -L "$root" "$work/c-host" || fail "the C host does not run on the installed library"

# The tool, installed in the root, on its own and over a simulated sensor.
tool=$root/usr/bin/lightsensor
if output=$("$qemu" -L "$root" "$tool" --version 2>&1); then tools_run=yes; else tools_run=no; fi
echo "  lightsensor --version: $output"
if [ "$tools_run" = yes ]; then
  [ "$output" = "lightsensor $version" ] || fail "lightsensor --version says '$output'"
  status=0
  "$qemu" -L "$root" "$tool" read >/dev/null 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "lightsensor read without a sensor exits $status, expected 1"
  status=0
  "$sim" --check >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    reading=$("$sim" --value 400 -- "$qemu" -L "$root" "$tool" read) ||
      fail "lightsensor read on a simulated sensor failed"
    [ "$reading" = 400 ] || fail "lightsensor read gives '$reading' on a sensor at 400"
    echo "  lightsensor read on a simulated sensor at 400: $reading"
  elif [ "${CI:-}" = true ] || [ "$status" -ne 77 ]; then
    fail "the simulator cannot run here (status $status)"
  else
    echo "  (no simulator here: the tool read no sensor)"
  fi
fi

# The Python binding on the root's python3 over a simulated sensor: the
# installed module, loading the installed library by its name through the
# root's loader, whose cache does not list it (no ldconfig ran here).
status=0
"$sim" --check >/dev/null 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  python=$("$sim" --value 400 -- env -u PYTHONPATH -u LIGHTSENSOR_LIBRARY \
    "$qemu" -L "$root" "$root/usr/bin/python3" -c \
    'import lightsensor; print(lightsensor.__file__, lightsensor.read())') ||
    fail "the Python binding does not read a simulated sensor: $python"
  expected="$root/usr/lib/python3/dist-packages/lightsensor/__init__.py 400"
  [ "$python" = "$expected" ] || fail "the Python binding gives '$python', expected '$expected'"
  echo "  python3 -c 'import lightsensor; lightsensor.read()' on a simulated sensor at 400: 400"
elif [ "${CI:-}" = true ] || [ "$status" -ne 77 ]; then
  fail "the simulator cannot run here (status $status)"
else
  echo "  (no simulator here: the Python binding read no sensor)"
fi

case $tools_expected in
  tools)
    [ "$tools_met" = yes ] || fail "lightsensor-tools cannot be installed here"
    [ "$tools_run" = yes ] || fail "lightsensor-tools is installable but lightsensor does not run"
    ;;
  either)
    [ "$tools_met" = "$tools_run" ] ||
      fail "lightsensor-tools: dependencies met: $tools_met, but the tools run: $tools_run"
    ;;
  *) fail "expected 'tools' or 'either', got '$tools_expected'" ;;
esac
echo "on-root ($suite): ok (library, development files and Python binding installed and loaded;" \
  "tools installable: $tools_met, run: $tools_run)"
