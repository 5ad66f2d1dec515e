#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Makes a Debian armhf root once and keeps it in a cache: debootstrap
# --foreign --variant=minbase downloads the packages and unpacks the
# essential ones. Its second stage would run the packages' ARM maintainer
# scripts, which this machine cannot do in a chroot, so the other downloaded
# packages are unpacked too and none is configured: enough to run the root's
# programs and libraries under qemu-arm -L ROOT.
# Every absolute link in the root is made relative, so that nothing in it
# resolves to the build machine's own files. The root's packages and
# versions ("name version" lines) are written to ROOT.packages last, which
# marks the root as complete.
# Usage: debian-armhf-root.sh CACHE_DIR SUITE [EXTRA_PACKAGE,...]
#   The root is CACHE_DIR/SUITE-armhf. The packages come from the archive
#   this machine's apt is configured with (LIGHTSENSOR_DEBIAN_MIRROR
#   overrides it). The roots are the device's userland the armhf presets
#   build against (scripts/setup-debian.sh) and the userlands the Debian
#   packages are installed on (tests/packaging/debian/).
set -eu
cache=$1 suite=$2 extra=${3:-}
stamp="suite $suite, minbase, extra packages: ${extra:-none}"
cache_name="debian-root ($suite)"
# shellcheck source=scripts/cache-dir.sh
. "$(dirname "$0")/cache-dir.sh"

fail() { echo "$cache_name: $*" >&2; exit 1; }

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

# Rewrites every absolute link in root $1 as a relative one to the same
# place in the root. Absolute, the root's usr/lib/arm-linux-gnueabihf/libm.so
# names the build machine's /lib/arm-linux-gnueabihf/libm.so.6: a link
# resolves outside the root, and what is built against the root then depends
# on what the build machine has installed. Inside the root, as under
# chroot, the relative link names what the absolute one did.
relative_links() {
  count=$(find "$1" -type l -lname '/*' | wc -l)
  [ "$count" -ne 0 ] || return 0
  find "$1" -type l -lname '/*' -exec sh -c '
    root=$1
    shift
    for link do
      target=$(readlink "$link")
      dir=$(dirname "${link#"$root"/}")
      if [ "$dir" = . ]; then
        relative=${target#/}
      else
        relative=$(echo "$dir" | sed "s|[^/][^/]*|..|g")$target
      fi
      ln -sfn "${relative:-.}" "$link.relative"
      mv -T "$link.relative" "$link"
    done' sh "$1" {} +
  echo "debian-root: $1: $count absolute links made relative"
}

if [ "$(id -u)" -ne 0 ]; then
  [ "${CI:-}" != true ] || fail "debootstrap needs root"
  echo "debian-root: debootstrap needs root: skipped"
  exit 77
fi
cache=$(cache_dir "$cache")
root=$cache/$suite-armhf
list=$root.packages
cache_lock "$root.lock"
# The list is read only from a file no other user can have written, and the
# root it stamps taken only as a directory as trusted as the cache.
cache_read "$list"
listed=$(printf '%s\n' "$cache_text" | wc -l)
if [ "$(printf '%s\n' "$cache_text" | head -n 1)" = "# $stamp" ]; then
  cache_check_dir "$root"
  # A root made before its links were made relative is mended here.
  relative_links "$root"
  echo "debian-root: $root is cached ($((listed - 1)) packages)"
  exit 0
fi

archive=$(mirror)
[ -n "$archive" ] || fail "no Debian archive in this machine's apt configuration"
cache_file "$root.log"
cache_file "$list.partial"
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
relative_links "$root.partial"
mv "$root.partial" "$root"
mv "$list.partial" "$list"
echo "debian-root: $root ready: $(($(wc -l <"$list") - 1)) packages, ${downloaded} KiB downloaded"
