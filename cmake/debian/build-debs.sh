#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages of a build tree with Debian's own tools. Each
# package is its install component, installed stripped below /usr; the
# library's libc6 dependency is the newest glibc symbol version it needs,
# every other package's dependencies are read off its binaries by
# dpkg-shlibdeps; dpkg-gencontrol writes the control file and dpkg-deb
# builds the package.
# Usage: build-debs.sh BUILD_DIR OUT_DIR ARCH VERSION READELF STRIP [PACKAGE]...
#   BUILD_DIR holds debian/control and debian/changelog (made by the
#   configure step); PACKAGE defaults to every package of debian/control.
#   The packages land in OUT_DIR as PACKAGE_VERSION_ARCH.deb.
set -eu
build_dir=$(cd "$1" && pwd) out=$2 arch=$3 version=$4 readelf=$5 strip=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
library_package=liblightsensor

fail() { echo "build-debs: $*" >&2; exit 1; }

# Runs a dpkg tool; any warning it gives is an error here (an undefined
# substitution variable, a library without dependency information, ...).
run_strict() {
  "$@" 2>"$work/stderr" || { cat "$work/stderr" >&2; fail "$1 failed"; }
  if grep -q . "$work/stderr"; then
    cat "$work/stderr" >&2
    fail "$1 warned (above)"
  fi
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# The ELF files below a directory, one per line.
elf_files() {
  find "$1" -path "$1/DEBIAN" -prune -o -type f -print | while read -r file; do
    if is_elf "$file"; then echo "$file"; fi
  done
}

umask 022
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/work
rm -rf "$work"
mkdir -p "$work/debian"
cp "$build_dir/debian/control" "$build_dir/debian/changelog" "$work/debian/"
cd "$work"

if [ $# -eq 0 ]; then
  # shellcheck disable=SC2046 # package names are single words
  set -- $(sed -n 's/^Package: *//p' debian/control)
fi
changelog_version=$(dpkg-parsechangelog -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is $changelog_version, the project is $version: add an entry"
# Dates in the packages: the caller's SOURCE_DATE_EPOCH, or the latest
# changelog entry's, as dpkg-buildpackage does.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}
DEB_HOST_ARCH=$arch
export SOURCE_DATE_EPOCH DEB_HOST_ARCH

# The library is staged whatever is asked for: dpkg-shlibdeps finds it and
# its symbols file there when it reads the programs that use it.
staged=""
for package in $library_package "$@"; do
  case " $staged " in *" $package "*) continue ;; esac
  staged="$staged $package"
  root=debian/$package
  mkdir -p "$root/DEBIAN"
  DESTDIR=$work/$root cmake --install "$build_dir" --prefix /usr --component "$package" --strip \
    >/dev/null
  [ -d "$root/usr" ] || fail "nothing is installed for $package (its install component is empty)"
  # As Debian strips: the compiler's .comment and the .note section go too.
  elf_files "$root" | while read -r file; do
    "$strip" --remove-section=.comment --remove-section=.note "$file"
  done
  # Every file dated SOURCE_DATE_EPOCH: the package does not depend on when
  # or from which checkout it was built.
  find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
  : >"debian/$package.substvars"
done

multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
library=debian/$library_package/usr/lib/$multiarch/liblightsensor.so
[ -f "$library" ] || fail "no /usr/lib/$multiarch/liblightsensor.so in $library_package" \
  "(is CMAKE_INSTALL_LIBDIR lib/$multiarch? A tree configured before it was may need --fresh)"
newest_glibc=$("$readelf" --version-info --wide "$library" |
  sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' | sort -V | tail -n 1)
[ -n "$newest_glibc" ] || fail "$library needs no GLIBC symbol version; is it the library?"
echo "glibc:Depends=libc6 (>= $newest_glibc)" >"debian/$library_package.substvars"
cp "$here/$library_package.symbols" "debian/$library_package/DEBIAN/symbols"

# Dependencies first, while the library's symbols file is in place for
# dpkg-shlibdeps. The file is not shipped: lintian takes a symbols file of a
# library without SONAME for a broken one.
for package in "$@"; do
  root=debian/$package
  [ "$package" != $library_package ] || continue
  binaries=$(elf_files "$root")
  if [ -n "$binaries" ]; then
    # shellcheck disable=SC2086 # one path per word, none with spaces
    run_strict dpkg-shlibdeps -T"debian/$package.substvars" $binaries
  fi
done
rm "debian/$library_package/DEBIAN/symbols"

for package in "$@"; do
  root=debian/$package
  run_strict dpkg-gencontrol -p"$package" -P"$root" -T"debian/$package.substvars" -fdebian/files
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
    xargs -0r md5sum) >"$root/DEBIAN/md5sums"
  deb=$out/${package}_${version}_$arch.deb
  rm -f "$deb"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  echo "$deb"
done
