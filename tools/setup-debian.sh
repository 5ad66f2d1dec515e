#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what building and testing liblightsensor needs on Debian 12,
# skipping whatever is installed already, then fetches the kernels
# for the armhf-kernel tests (tools/fetch-armmp-kernel.sh, cached).
# Run as root (or via sudo).
set -eu
# shellcheck source=tools/debian-armhf.sh
. "$(dirname "$0")/debian-armhf.sh"

packages="
  cmake ninja-build g++ pkg-config
  googletest libbenchmark-dev
  g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user
  abigail-tools dpkg-dev strace
  libfuse3-dev fuse3 mount
  valgrind clang clang-tidy clang-format cppcheck libclang-rt-14-dev shellcheck
  qemu-system-arm cpio make xz-utils gcc-aarch64-linux-gnu
  lintian debootstrap groff-base man-db gzip
  libc6:armhf libstdc++6:armhf libgcc-s1:armhf
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  # The device's C and C++ runtimes as armhf packages: dpkg-shlibdeps reads
  # their symbols files for the dependencies of the device's tools package.
  enable_armhf_packages
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends $missing
fi

"$(dirname "$0")/fetch-armmp-kernel.sh"
