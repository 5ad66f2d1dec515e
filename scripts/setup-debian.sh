#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Installs what building and testing liblightsensor needs on a Debian build
# host (Debian 12 bookworm or Debian 13 trixie), skipping whatever is
# installed already. Run as root, or as the user who builds: what needs root
# is then run through sudo, and the caches in that user's home stay theirs.
#
#   scripts/setup-debian.sh [demo|all]
#     demo  the host build of the tool and the simulator (scripts/demo.sh)
#     all   (default) everything scripts/test-all.sh runs: the tests, the
#           cross toolchain, the static checks, the packaging tools
#           (debhelper, the Debian packages' build dependencies, lintian,
#           autopkgtest, rpm's rpmdeps for the Yocto replay's package QA),
#           the kernel tests' host programs, and the Debian 12
#           armhf root the device's files are built against (cached, see
#           below)
#
# Each package is taken from what this release offers; a name the release
# does not have stops the setup with one line naming both.
set -eu
scripts=$(dirname "$0")
# shellcheck source=scripts/debian-armhf.sh
. "$scripts/debian-armhf.sh"
cache_name=setup
# shellcheck source=scripts/cache-dir.sh
. "$scripts/cache-dir.sh"

profile=${1:-all}
case $profile in
  demo | all) ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

# shellcheck disable=SC1091 # the machine's own release file
release=$(. /etc/os-release && echo "${NAME:-Debian} ${VERSION_ID:-} (${VERSION_CODENAME:-unknown})")
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case $codename in
  bookworm | trixie) ;;
  *) echo "setup: $release is not a build host this project is tested on" \
       "(Debian 12 bookworm, Debian 13 trixie); trying the same packages" >&2 ;;
esac

demo_packages="cmake ninja-build g++ pkg-config libfuse3-dev fuse3 mount"

# The device's compiler is GCC 12 on every host (cmake/toolchain-armhf.cmake);
# the unversioned cross compiler builds the kernel tests' module. The cross
# compilers for arm64 and i386 build the library alone, for its binary
# contract on every architecture the Debian packages are built for.
test_packages="
  googletest libbenchmark-dev
  g++-12-arm-linux-gnueabihf g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user
  g++-aarch64-linux-gnu g++-i686-linux-gnu
  abigail-tools dpkg-dev strace
  valgrind clang clang-tidy clang-format cppcheck shellcheck mypy python3 reuse
  qemu-system-arm cpio make xz-utils gcc-aarch64-linux-gnu
  lintian debootstrap groff-base man-db gzip sudo git rpm
  build-essential debhelper crossbuild-essential-armhf autopkgtest
  dh-python pybuild-plugin-pyproject python3-all python3-setuptools python3-venv
  python3-build python3-installer
  libc6:armhf libstdc++6:armhf libgcc-s1:armhf
"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The version N of the clang this release installs as "clang" (its
# dependency clang-N), from the installed package or else from the index.
clang_version() {
  if installed clang; then
    depends=$(dpkg-query -W -f='${Depends}' clang)
  else
    depends=$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')
  fi
  echo "$depends" | tr ',' '\n' | sed -n 's/^ *clang-\([0-9][0-9]*\)\( .*\)\{0,1\}$/\1/p' | head -n 1
}

# A package name exactly as the index lists it ("name" or "name:arch"):
# only such names are handed to apt, which would read a name it does not
# know as a pattern and pick something else.
offered() {
  apt-cache pkgnames "${1%%:*}" | grep -qxF "${1%%:*}"
}

index_ready=no
update_index() {
  if [ "$index_ready" = no ]; then
    # The device's C and C++ runtimes as armhf packages: dpkg-shlibdeps
    # reads their symbols files for the dependencies of the tools package.
    if [ "$profile" = all ]; then
      enable_armhf_packages
    else
      $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    fi
    index_ready=yes
  fi
}

packages=$demo_packages
if [ "$profile" = all ]; then
  if ! installed clang; then
    update_index
  fi
  clang=$(clang_version)
  if [ -z "$clang" ]; then
    echo "setup: $release: no clang-N behind the package clang" >&2
    exit 1
  fi
  # The sanitizer and libFuzzer runtimes of that clang.
  packages="$packages $test_packages libclang-rt-$clang-dev"
fi

missing=""
for package in $packages; do
  installed "$package" || missing="$missing $package"
done

if [ -n "$missing" ]; then
  update_index
  for package in $missing; do
    if ! offered "$package"; then
      echo "setup: $release offers no package $package" >&2
      exit 1
    fi
  done
  echo "setup: installing$missing"
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends $missing
fi

if [ "$profile" = all ]; then
  # The device's userland: a Debian 12 armhf root with the C and C++
  # libraries' development files, which the armhf presets build against
  # (cmake/toolchain-armhf.cmake). Made once, kept in the cache.
  # The cache's directories are made here, as the user who runs the setup,
  # and root (through sudo) writes only the root and its files into them;
  # sudo drops the caller's variables, so the archive's is handed on.
  # Directories an earlier setup made as root in the user's home, where the
  # user's own steps (the kernel fetch) cannot write, are handed back first.
  cache_home=${XDG_CACHE_HOME:-$HOME/.cache}
  if [ -n "$sudo" ]; then
    for dir in "$cache_home" "$cache_home/liblightsensor" "$cache_home/liblightsensor/device-root"; do
      case $dir in
        "$HOME"/*)
          if [ -d "$dir" ] && [ ! -L "$dir" ] && [ "$(stat -c %u -- "$dir")" -eq 0 ]; then
            $sudo chown -h "$(id -u):$(id -g)" "$dir"
          fi
          ;;
      esac
    done
  fi
  roots=$(cache_dir "$cache_home/liblightsensor/device-root")
  mirror=${LIGHTSENSOR_DEBIAN_MIRROR:+LIGHTSENSOR_DEBIAN_MIRROR=$LIGHTSENSOR_DEBIAN_MIRROR}
  # shellcheck disable=SC2086 # the archive's assignment, or nothing
  $sudo env $mirror "$scripts/debian-armhf-root.sh" "$roots" bookworm libc6-dev,libstdc++-12-dev
fi
