#!/bin/sh
# Installs what building and testing liblightsensor needs on Debian 12,
# skipping whatever is installed already. Run as root (or via sudo).
set -eu

packages="
  cmake ninja-build g++ pkg-config
  googletest libbenchmark-dev
  g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user
  abigail-tools dpkg-dev strace
  libfuse3-dev fuse3 mount
  valgrind clang clang-tidy clang-format cppcheck libclang-rt-14-dev
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "setup: installing$missing"
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
