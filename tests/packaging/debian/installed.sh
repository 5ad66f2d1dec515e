#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The build machine's packages installed by dpkg, maintainer scripts and
# triggers run, on this machine's own system seen through an overlay in a
# private mount namespace (nothing is written to the system itself):
#   - ldconfig, run by the library's trigger, lists the library, so that
#     Python's ctypes.util.find_library finds it; after removal it does not;
#   - a package built against liblightsensor-dev by dpkg-buildpackage
#     (consumer/, with tests/packaging/consumer/consumer.c) gets
#     "liblightsensor (>= V)" in its Depends from dpkg-shlibdeps, V the
#     newest version the library's symbols file gives a function it calls;
#     installed, its program runs on the installed library.
# Needs root (mounts) and, as a package build does, debhelper and pkgconf.
# Usage: installed.sh DEB_DIR WORK_DIR VERSION CONSUMER_SOURCE
set -eu
debs=$(cd "$1" && pwd) work=$2 version=$3 consumer_source=$4
here=$(cd "$(dirname "$0")" && pwd)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

fail() { echo "installed: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  [ "${CI:-}" = true ] && fail "needs root, to mount the overlay"
  echo "installed: needs root, to mount the overlay: skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/root"
work=$(cd "$work" && pwd)

# What runs inside: the packages and the consumer's source under /tmp/test.
mkdir -p "$work/test/consumer"
for package in liblightsensor liblightsensor-dev; do
  cp "$debs/${package}_${version}_$arch.deb" "$work/test/"
done
cp -r "$here/consumer/." "$work/test/consumer/"
cp "$consumer_source" "$work/test/consumer/consumer.c"

cat >"$work/test/run.sh" <<'EOF'
set -eu
multiarch=$1
cd /tmp/test
fail() { echo "installed: $*" >&2; exit 1; }
# It may name the library through /lib, a link to /usr/lib.
listed() { ldconfig -p | grep -E "^[[:space:]]*liblightsensor\.so .* => (/usr)?/lib/$multiarch/liblightsensor\.so$"; }

# A copy of liblightsensor this system had would hide what the new one does.
dpkg --purge liblightsensor-dev liblightsensor >/dev/null 2>&1 || true
! listed >/dev/null || fail "ldconfig lists liblightsensor.so before it is installed"

dpkg -i liblightsensor_*.deb liblightsensor-dev_*.deb >dpkg.log 2>&1 ||
  { cat dpkg.log >&2; fail "dpkg -i failed (above)"; }
line=$(listed) || fail "ldconfig does not list the installed library"
echo "ldconfig -p:$line"
found=$(python3 -c 'import ctypes.util; print(ctypes.util.find_library("lightsensor"))')
[ "$found" = liblightsensor.so ] || fail "ctypes.util.find_library(\"lightsensor\") gives $found"

(cd consumer && dpkg-buildpackage -b -us -uc) >build.log 2>&1 ||
  { tail -n 40 build.log >&2; fail "dpkg-buildpackage of the consumer failed (above)"; }
# The version it must ask for: the newest with which the installed
# symbols file lists a function the program calls.
dpkg-deb -x lightsensor-consumer_*.deb consumer-files
symbols=$(dpkg-query --control-path liblightsensor symbols)
[ -n "$symbols" ] || fail "liblightsensor has no symbols file"
needed=$(nm -D --undefined-only consumer-files/usr/bin/lightsensor-consumer |
  while read -r _ name; do sed -n "s/^ $name@Base \(.*\)\$/\1/p" "$symbols"; done | sort -V | tail -n 1)
[ -n "$needed" ] || fail "the consumer calls none of the functions in $symbols"
depends=$(dpkg-deb -f lightsensor-consumer_*.deb Depends)
echo "lightsensor-consumer Depends: $depends"
echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -qxF "liblightsensor (>= $needed)" ||
  fail "the consumer's Depends has no liblightsensor (>= $needed)"
dpkg -i lightsensor-consumer_*.deb >>dpkg.log 2>&1 ||
  { cat dpkg.log >&2; fail "dpkg -i of the consumer failed (above)"; }
lightsensor-consumer || fail "the installed consumer does not run on the installed library"

dpkg --purge lightsensor-consumer liblightsensor-dev liblightsensor >>dpkg.log 2>&1 ||
  { cat dpkg.log >&2; fail "dpkg --purge failed (above)"; }
! listed >/dev/null || fail "ldconfig still lists liblightsensor.so after its removal"
EOF

# The overlay's upper layer lies on a file system of its own, since the
# lower layer, /, holds the work directory.
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -eu -c '
  work=$1; shift
  mount -t tmpfs tmpfs "$work/root"
  mkdir -p "$work/root/upper" "$work/root/work" "$work/root/merged"
  root=$work/root/merged
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/root/upper,workdir=$work/root/work" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  cp -r "$work/test" "$root/tmp/test"
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    sh /tmp/test/run.sh "$@"
' sh "$work" "$multiarch"
echo "installed: ok (ldconfig's cache, find_library and a consumer's Depends)"
