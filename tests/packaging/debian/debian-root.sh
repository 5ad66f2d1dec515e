#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes a Debian armhf root once and keeps it in a cache: debootstrap
# --foreign --variant=minbase downloads the packages and unpacks the
# essential ones. Its second stage would run the packages' ARM maintainer
# scripts, which this machine cannot do in a chroot, so the other downloaded
# packages are unpacked too and none is configured: enough to run the root's
# programs and libraries under qemu-arm -L ROOT.
# The root's packages and versions ("name version" lines) are written to
# ROOT.packages last, which marks the root as complete.
# Usage: debian-root.sh CACHE_DIR SUITE [EXTRA_PACKAGE,...]
#   The root is CACHE_DIR/SUITE-armhf. The packages come from the archive
#   this machine's apt is configured with (LIGHTSENSOR_DEBIAN_MIRROR
#   overrides it).
set -eu
cache=$1 suite=$2 extra=${3:-}
root=$cache/$suite-armhf
list=$root.packages
stamp="suite $suite, minbase, extra packages: ${extra:-none}"

fail() { echo "debian-root ($suite): $*" >&2; exit 1; }

# The archive serving this machine's own release serves the others too.
mirror() {
  if [ -n "${LIGHTSENSOR_DEBIAN_MIRROR:-}" ]; then
    echo "$LIGHTSENSOR_DEBIAN_MIRROR"
    return
  fi
  # shellcheck disable=SC1091 # the machine's own release file
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk -v release="$codename" '$2 == release { print $1; exit }'
}

# Extracts a package's files as dpkg would, keeping the root's merged /usr
# (/bin, /lib ... are links into /usr there).
unpack() {
  dpkg-deb --fsys-tarfile "$1" | tar -x --keep-directory-symlink -C "$2"
}

if [ "$(id -u)" -ne 0 ]; then
  [ "${CI:-}" != true ] || fail "debootstrap needs root"
  echo "debian-root: debootstrap needs root: skipped"
  exit 77
fi
mkdir -p "$cache"
exec 9>"$root.lock"
flock 9
if [ -f "$list" ] && [ "$(head -n 1 "$list")" = "# $stamp" ]; then
  echo "debian-root: $root is cached ($(($(wc -l <"$list") - 1)) packages)"
  exit 0
fi

archive=$(mirror)
[ -n "$archive" ] || fail "no Debian archive in this machine's apt configuration"
rm -rf "$root" "$list" "$root.partial"
echo "debian-root: debootstrap $suite armhf from the configured archive"
debootstrap --foreign --arch=armhf --variant=minbase ${extra:+--include="$extra"} \
  "$suite" "$root.partial" "$archive" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log" >&2; fail "debootstrap failed (log: $root.log)"; }

{
  echo "# $stamp"
  while read -r package path; do
    deb=$root.partial$path
    unpack "$deb" "$root.partial"
    echo "$package $(dpkg-deb -f "$deb" Version)"
  done <"$root.partial/debootstrap/debpaths"
} >"$list.partial"
downloaded=$(du -sk "$root.partial/var/cache/apt/archives" | cut -f 1)
rm -rf "$root.partial/var/cache/apt/archives/"*.deb
mv "$root.partial" "$root"
mv "$list.partial" "$list"
echo "debian-root: $root ready: $(($(wc -l <"$list") - 1)) packages, ${downloaded} KiB downloaded"
