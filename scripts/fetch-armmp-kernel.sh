#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Fetches the kernels the kernel tests boot, each with the headers and the
# build programs (linux-kbuild) to build the test module against it:
#
#   6.1-armmp   bookworm's linux-image-6.1.0-NN-armmp, the device's 32-bit kernel
#   6.12-armmp  trixie's linux-image-6.12.NN+deb13-armmp
#   6.1-arm64   bookworm's linux-image-6.1.0-NN-arm64, a 64-bit kernel under
#               the same 32-bit userland, as on many boards
#
# The packages come from those Debian suites through an apt configuration of
# its own (sources list, package lists and download cache in the kernel
# cache); the machine's own apt sources and architectures stay as they are,
# and nothing is installed. The archive is the one this machine's apt uses
# (LIGHTSENSOR_DEBIAN_MIRROR and LIGHTSENSOR_DEBIAN_SECURITY_MIRROR override
# it). Everything is unpacked into a cache and reused:
#
#   $LIGHTSENSOR_KERNEL_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/liblightsensor/kernels)
#     apt/           the private apt configuration, its lists and downloads
#     <tag>          the release in use for a kernel, e.g. 6.1-armmp holds 6.1.0-59-armmp
#     <release>/     vmlinuz, i2c-dev.ko, packages (name version lines),
#                    usr/src/linux-headers-*, usr/lib/linux-kbuild-*
#
#   scripts/fetch-armmp-kernel.sh [--refresh | --cache-dir]
#
# Cached releases are used as they are; --refresh looks for newer ones.
# --cache-dir prints the cache's path and does nothing else: the kernel
# tests' CMake takes it from there.
# Runs as any user who can write the cache; a cache another user can change
# is refused (scripts/cache-dir.sh).
set -eu
cache_name=kernel
# shellcheck source=scripts/cache-dir.sh
. "$(dirname "$0")/cache-dir.sh"

cache=${LIGHTSENSOR_KERNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/liblightsensor/kernels}

# tag, suite, Debian architecture, the image package's name.
kernels="
6.1-armmp bookworm armhf ^linux-image-6\.1\.0-[0-9]+-armmp$
6.12-armmp trixie armhf ^linux-image-6\.12\.[0-9]+\+deb13-armmp$
6.1-arm64 bookworm arm64 ^linux-image-6\.1\.0-[0-9]+-arm64$
"

refresh=no
case "${1:-}" in
  --refresh) refresh=yes ;;
  --cache-dir)
    echo "$cache"
    exit 0
    ;;
  "") ;;
  *) echo "usage: $0 [--refresh | --cache-dir]" >&2; exit 2 ;;
esac

fail() {
  echo "kernel: $*" >&2
  exit 1
}

# Sets tagged to the release tag $1 names, or to nothing where the cache has
# no such tag. The tag is read only from a file no other user can have
# written, and must name a directory of the cache itself: a release is
# removed by that name when another replaces it.
read_tag() {
  cache_read "$cache/$1"
  tagged=$cache_text
  case $tagged in
    .* | *[!A-Za-z0-9.+~_-]*) cache_refuse "$cache/$1" "it does not name a release in the cache" ;;
  esac
}

# Whether the cache holds tag $1's release whole (its package list is written
# last); sets tagged to the release. The release directory and its list
# must be as trusted as the cache.
cached() {
  read_tag "$1"
  [ -n "$tagged" ] && [ -e "$cache/$tagged/packages" ] || return 1
  cache_check_dir "$cache/$tagged"
  cache_read "$cache/$tagged/packages"
}

# Whether every kernel's release is cached, said for each; in this shell,
# not a pipeline's, so that a refusal ends the script.
all_cached() {
  said=""
  while read -r tag _; do
    [ -n "$tag" ] || continue
    cached "$tag" || return 1
    said="${said}kernel: $tag is $tagged from $cache
"
  done <<EOF
$kernels
EOF
  printf %s "$said"
}

cache=$(cache_dir "$cache")
cache_lock "$cache/.lock"
if [ "$refresh" = no ] && all_cached; then
  exit 0
fi

# --- the private apt configuration ------------------------------------------

# shellcheck disable=SC1091 # the machine's own release file
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# shellcheck disable=SC1091
host_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
host_release=${host_release%%.*}  # 12, 13; empty on testing and unstable
host_arch=$(dpkg --print-architecture)

# The archive this machine's apt serves a release from.
configured_archive() {
  # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
    awk -v release="$1" '$2 == release { print $1; exit }'
}

archive=${LIGHTSENSOR_DEBIAN_MIRROR:-$(configured_archive "$host_codename")}
[ -n "$archive" ] || fail "no Debian archive for $host_codename in this machine's apt configuration" \
  "(set LIGHTSENSOR_DEBIAN_MIRROR)"
archive=${archive%/}
# A machine set up without security updates still needs their suites: the
# newest kernels are there. Debian's archives keep them beside the main one.
security=${LIGHTSENSOR_DEBIAN_SECURITY_MIRROR:-$(configured_archive "$host_codename-security")}
security=${security:-$archive-security}
security=${security%/}

apt_dir=$(cache_dir "$cache" apt)
for dir in lists/partial archives/partial sources.list.d preferences.d; do
  cache_dir "$apt_dir" "$dir" >/dev/null
done
for file in status preferences sources.list.new; do
  cache_file "$apt_dir/$file"
done
: >"$apt_dir/status"
: >"$apt_dir/preferences"

# Each suite with the architectures its kernels need and this machine's (for
# linux-kbuild).
suite_architectures() {
  echo "$kernels" | awk -v suite="$1" -v host="$host_arch" '
    $2 == suite && !seen[$3]++ { list = list "," $3 }
    END { if (!seen[host]) list = list "," host; print substr(list, 2) }'
}

suites=$(echo "$kernels" | awk 'NF { print $2 }' | sort -u)
case " $(echo "$suites" | tr '\n' ' ') " in
  *" $host_codename "*) ;;
  *) suites="$suites $host_codename" ;;  # the build programs for this machine
esac
for suite in $suites; do
  architectures=$(suite_architectures "$suite")
  echo "deb [arch=$architectures] $archive $suite main"
  # Testing and unstable have no security suite.
  case "$suite" in
    bookworm | trixie) echo "deb [arch=$architectures] $security $suite-security main" ;;
  esac
done >"$apt_dir/sources.list.new"
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"

# As root, apt hands downloads to its sandbox user, who cannot write into a
# private cache: download as the calling user. The package cache is kept
# for the run (machines set up for containers turn it off), or every query
# reads all the lists again.
private_apt() {
  command=$1
  shift
  "$command" -q \
    -o Dir::Etc::sourcelist="$apt_dir/sources.list" \
    -o Dir::Etc::sourceparts="$apt_dir/sources.list.d" \
    -o Dir::Etc::preferences="$apt_dir/preferences" \
    -o Dir::Etc::preferencesparts="$apt_dir/preferences.d" \
    -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::State::status="$apt_dir/status" \
    -o Dir::Cache="$apt_dir" \
    -o Dir::Cache::archives="$apt_dir/archives" \
    -o Dir::Cache::pkgcache="$apt_dir/pkgcache.bin" -o Dir::Cache::srcpkgcache= \
    -o APT::Architectures::="$host_arch" -o APT::Architectures::=armhf \
    -o APT::Architectures::=arm64 \
    -o Acquire::Languages=none \
    -o APT::Sandbox::User="$(id -un)" \
    "$@"
}

echo "kernel: reading the package lists of $(awk '{ print $4 }' "$apt_dir/sources.list" | tr '\n' ' ')"
private_apt apt-get update -qq || fail "apt-get update with $apt_dir/sources.list failed"

# --- choosing the packages ----------------------------------------------------

# Whether NAME is a package in the lists, by its exact name: apt would take
# a name it does not know for a pattern.
listed() {
  private_apt apt-cache pkgnames "$1" | grep -Fxq "$1"
}

# The newest version of NAME:ARCH the lists offer.
candidate_version() {
  private_apt apt-cache show --no-all-versions "$1:$2" | sed -n 's/^Version: //p'
}

# Every version of NAME:ARCH the lists offer.
versions() {
  private_apt apt-cache show "$1:$2" | sed -n 's/^Version: //p'
}

# 6.12.122-1~deb12u1 -> 6.12.122
upstream() {
  echo "${1%%-*}"
}

# The package among NAME:ARCH's dependencies whose name matches the regex.
dependency() {
  private_apt apt-cache show --no-all-versions "$1:$2" | sed -n 's/^Depends: //p' | tr ',' '\n' |
    sed 's/^ *//; s/ .*//' | grep -E -m 1 "$3" || true
}

# The build programs that run on this machine, for headers that name
# linux-kbuild-6.1 or linux-kbuild-6.12.NN+debXX: the same upstream version,
# built for this machine's release (+debYY): trixie's need a newer C library
# than bookworm has.
host_kbuild() {
  case "$1" in
    *+deb[0-9]*)
      [ -n "$host_release" ] || return 0
      echo "${1%+deb*}+deb$host_release"
      ;;
    *) echo "$1" ;;
  esac
}

# Chooses the packages for a kernel and sets image, release, version,
# headers, common, kbuild and kbuild_version; fails with the reason when the
# lists offer none that fits.
choose() {
  tag=$1 arch=$2 pattern=$3
  why=""
  for image in $(private_apt apt-cache search --names-only "$pattern" | cut -d ' ' -f 1 |
    sort -rV); do
    release=${image#linux-image-}
    headers=linux-headers-$release
    version=$(candidate_version "$image" "$arch")
    if ! listed "$headers"; then
      why="$why; no $headers"
      continue
    fi
    common=$(dependency "$headers" "$arch" '^linux-headers-.*-common$')
    kbuild=$(host_kbuild "$(dependency "$headers" "$arch" '^linux-kbuild-')")
    if [ -z "$common" ] || [ -z "$kbuild" ] || ! listed "$kbuild"; then
      why="$why; no linux-kbuild for $release that runs on $host_codename"
      continue
    fi
    kbuild_version=$(versions "$kbuild" "$host_arch" |
      while read -r candidate; do
        [ "$(upstream "$candidate")" != "$(upstream "$version")" ] || echo "$candidate"
      done | sort -rV | head -n 1)
    if [ -z "$kbuild_version" ]; then
      why="$why; no $kbuild of version $(upstream "$version")"
      continue
    fi
    return 0
  done
  fail "$tag: no kernel matching $pattern with headers and a linux-kbuild for" \
    "$host_codename ($host_arch) in the lists${why}"
}

# --- fetching -----------------------------------------------------------------

# Fetches and unpacks one kernel into $cache/<release>, then records it as
# the tag's release.
fetch() {
  tag=$1 arch=$2
  dest=$cache/$release
  cache_file "$cache/$tag"
  read_tag "$tag"
  previous=$tagged
  if [ -f "$dest/packages" ]; then
    echo "$release" >"$cache/$tag"
    echo "kernel: $tag is $release, the newest listed; using it from $cache"
    return 0
  fi
  staging=$(mktemp -d "$cache/.fetch.XXXXXX")
  trap 'rm -rf "$staging"' EXIT
  mkdir "$staging/debs" "$staging/root"
  (cd "$staging/debs" &&
    private_apt apt-get download "$image:$arch=$version" "$headers:$arch" "$common" \
      "$kbuild:$host_arch=$kbuild_version") || fail "$tag: downloading the packages of $release failed"

  root=$staging/root
  bytes=0
  for deb in "$staging"/debs/*.deb; do
    bytes=$((bytes + $(stat -c %s "$deb")))
    case "$(basename "$deb")" in
      linux-image-*)
        # Of the image only the kernel and i2c-dev (with or without /usr, xz or not).
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$root" --wildcards \
          "./boot/vmlinuz-$release" "*/modules/$release/kernel/drivers/i2c/i2c-dev.ko*"
        ;;
      *) dpkg-deb -x "$deb" "$root" ;;
    esac
  done
  mv "$root/boot/vmlinuz-$release" "$root/vmlinuz"
  module=$(find "$root" -path "*/modules/$release/kernel/drivers/i2c/i2c-dev.ko*" | head -n 1)
  case "$module" in
    *.ko.xz) xz -dc "$module" >"$root/i2c-dev.ko" ;;  # the initramfs loads modules plain
    *.ko) cp "$module" "$root/i2c-dev.ko" ;;
    *) fail "$tag: $image has no i2c-dev module" ;;
  esac
  rm -rf "${root:?}/boot" "${root:?}/lib" "${root:?}/usr/lib/modules"

  # The headers expect to live in /usr/src beside their own kbuild: point
  # their Makefile at the common headers here and the build programs of both
  # at the kbuild unpacked beside them.
  src=$root/usr/src
  sed -i "s|/usr/src/$common|$dest/usr/src/$common|g" "$src/$headers/Makefile"
  for dir in "$src/$headers" "$src/$common"; do
    for link in scripts tools; do
      ln -sfn "../../lib/$kbuild/$link" "$dir/$link"
    done
  done
  [ -x "$root/usr/lib/$kbuild/scripts/basic/fixdep" ] ||
    fail "$tag: $kbuild has no build programs"

  {
    echo "$image $version"
    echo "$headers $(candidate_version "$headers" "$arch")"
    echo "$common $(candidate_version "$common" all)"
    echo "$kbuild $kbuild_version"
  } >"$root/packages"
  rm -rf "$dest"
  mv "$root" "$dest"
  rm -rf "$staging"
  echo "$release" >"$cache/$tag"
  # The release this one replaced is no longer needed.
  [ -z "$previous" ] || [ "$previous" = "$release" ] || rm -rf "${cache:?}/$previous"
  echo "kernel: $tag is $release, unpacked into $dest ($((bytes / 1024 / 1024)) MiB downloaded)"
}

echo "$kernels" | while read -r tag _ arch pattern; do
  [ -n "$tag" ] || continue
  if [ "$refresh" = no ] && cached "$tag"; then
    echo "kernel: $tag is $tagged from $cache"
    continue
  fi
  choose "$tag" "$arch" "$pattern"
  fetch "$tag" "$arch"
done
# The downloads are unpacked: keep only the lists.
rm -f "$apt_dir"/archives/*.deb "$apt_dir/pkgcache.bin"
