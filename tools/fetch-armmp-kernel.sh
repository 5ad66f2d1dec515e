#!/bin/sh
# SPDX-License-Identifier: MIT
# Fetches the device's kind of kernel for the kernel tests: Debian's newest
# 32-bit ARM multiplatform kernel (linux-image-6.1.0-NN-armmp) and the headers
# to build the test module against, unpacked into a cache and reused:
#
#   $LIGHTSENSOR_KERNEL_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/liblightsensor/armmp-kernel)
#     current          the release in use, e.g. 6.1.0-31-armmp
#     <release>/       boot/vmlinuz-<release>, lib/modules/<release>/, usr/src/linux-headers-*
#
#   tools/fetch-armmp-kernel.sh [--refresh]
#
# A cached release is used as it is; --refresh looks for a newer one. Needs
# root (or sudo) for dpkg --add-architecture armhf and apt-get update; the
# download itself runs as the calling user. The headers' build files are
# pointed at this cache and at the host's linux-kbuild-6.1, which must be
# installed (tools/setup-debian.sh does both).
set -eu

cache=${LIGHTSENSOR_KERNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/liblightsensor/armmp-kernel}
kbuild=/usr/lib/linux-kbuild-6.1
image_pattern='^linux-image-6\.1\.0-[0-9]+-armmp$'

refresh=no
case "${1:-}" in
  --refresh) refresh=yes ;;
  "") ;;
  *) echo "usage: $0 [--refresh]" >&2; exit 2 ;;
esac

if [ "$refresh" = no ] && [ -f "$cache/current" ] && [ -d "$cache/$(cat "$cache/current")" ]; then
  echo "kernel: using $(cat "$cache/current") from $cache"
  exit 0
fi

[ -d "$kbuild" ] || { echo "kernel: $kbuild is missing (apt-get install linux-kbuild-6.1)" >&2; exit 1; }

# shellcheck source=tools/debian-armhf.sh
. "$(dirname "$0")/debian-armhf.sh"
enable_armhf_packages

image=$(apt-cache search --names-only "$image_pattern" | cut -d' ' -f1 | sort -V | tail -n 1)
if [ -z "$image" ]; then
  echo "kernel: the package index lists no package matching $image_pattern" >&2
  exit 1
fi
release=${image#linux-image-}  # 6.1.0-NN-armmp
abi=${release%-armmp}          # 6.1.0-NN
dest=$cache/$release

if [ -d "$dest" ]; then
  echo "$release" >"$cache/current"
  echo "kernel: $release is the newest listed; using it from $cache"
  exit 0
fi

mkdir -p "$cache"
staging=$(mktemp -d "$cache/.fetch.XXXXXX")
trap 'rm -rf "$staging"' EXIT
mkdir "$staging/debs" "$staging/root"
# As root, apt would hand the download to its sandbox user, who cannot
# write into a private cache.
(cd "$staging/debs" &&
  apt-get -q -o APT::Sandbox::User="$(id -un)" download \
    "linux-image-$release:armhf" "linux-headers-$release:armhf" "linux-headers-$abi-common")

bytes=0
for deb in "$staging"/debs/*.deb; do
  bytes=$((bytes + $(stat -c %s "$deb")))
  dpkg-deb -x "$deb" "$staging/root"
done
echo "$bytes" >"$staging/root/download-bytes"

# The headers expect to live under /usr/src beside the host's kbuild: point
# their Makefile at the common headers here and the build programs of both
# at the host's linux-kbuild-6.1.
src=$staging/root/usr/src
sed -i "s|/usr/src/linux-headers-$abi-common|$dest/usr/src/linux-headers-$abi-common|g" \
  "$src/linux-headers-$release/Makefile"
for headers in "$src/linux-headers-$release" "$src/linux-headers-$abi-common"; do
  for link in scripts tools; do
    ln -sfn "$kbuild/$link" "$headers/$link"
  done
done

mv "$staging/root" "$dest"
echo "$release" >"$cache/current"
echo "kernel: $release unpacked into $dest ($((bytes / 1024 / 1024)) MiB downloaded)"
