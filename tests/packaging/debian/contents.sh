#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Reads the four Debian packages the way dpkg and a user see them: control
# fields, the files each holds, the debug symbols of its binaries, and
# dependencies that cover what the binaries need. The tools' dependencies are checked against an independent
# reading of their binaries: every NEEDED library's package must be listed,
# libc6 at least as new as the newest GLIBC_ version they need; on armhf,
# the tools import only the 64-bit time and offset entry points.
# Usage: contents.sh DEB_DIR WORK_DIR VERSION ARCH MULTIARCH READELF BUILD_DIR
set -eu
debs=$1 work=$2 version=$3 arch=$4 multiarch=$5 readelf=$6 build_dir=$7

fail() { echo "contents: $*" >&2; exit 1; }

# The Python binding is one package for every architecture.
deb_arch() { case $1 in python3-*) echo all ;; *) echo "$arch" ;; esac; }

field() { dpkg-deb -f "$debs/${1}_${version}_$(deb_arch "$1").deb" "$2"; }

check_field() {
  got=$(field "$1" "$2")
  [ "$got" = "$3" ] || fail "$1: $2 is '$got', expected '$3'"
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# The package names of a Depends field, one per line.
depends_names() {
  field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/[ :(].*//'
}

# The version a Depends field asks of one package ("" if none).
depends_version() {
  field "$1" Depends | tr ',' '\n' | sed -n "s/^ *$2 (>= \(.*\))\$/\1/p"
}

newest_glibc() {
  "$readelf" --version-info --wide "$@" | sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' |
    sort -V | tail -n 1
}

rm -rf "$work"
mkdir -p "$work"
for package in liblightsensor liblightsensor-dev lightsensor-tools python3-lightsensor; do
  deb=$debs/${package}_${version}_$(deb_arch "$package").deb
  [ -f "$deb" ] || fail "no $deb"
  check_field "$package" Package "$package"
  check_field "$package" Version "$version"
  check_field "$package" Architecture "$(deb_arch "$package")"
  dpkg-deb -x "$deb" "$work/$package"
  (cd "$work/$package" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/$package.files"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" || $6 !~ /^\.\/(usr\/)?$|^\.\/usr\// {bad=1; print}
    END {exit bad}' >&2 || fail "$package: entries not owned by root or outside /usr (above)"

  # Debian's files: the machine-readable copyright, the changelog.
  doc=$work/$package/usr/share/doc/$package
  head -n 1 "$doc/copyright" |
    grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "$package: copyright is not in the machine-readable format"
  grep -qx "License: MIT" "$doc/copyright" || fail "$package: copyright names no MIT licence"
  gzip -dc "$doc/changelog.gz" >"$work/$package.changelog"
  logged=$(dpkg-parsechangelog -l "$work/$package.changelog" -S Version)
  [ "$logged" = "$version" ] || fail "$package: the changelog's latest entry is $logged"

  # Shipped as built for /usr: stripped; loaded as an installed file is
  # (loading.sh: libraries by name, no library search path, bound at load).
  find "$work/$package" -type f >"$work/$package.paths"
  while read -r file; do
    if is_elf "$file"; then
      ! "$readelf" -S "$file" | grep -q '\.symtab' || fail "$file is not stripped"
    fi
  done <"$work/$package.paths"
  # shellcheck disable=SC2046 # one file name a line, none with blanks
  "$(dirname "$0")/../loading.sh" --installed "$readelf" $(cat "$work/$package.paths") \
    >"$work/$package.loaded" || fail "$package: files that break the loading rules (above)"
  if grep -rlF "$build_dir" "$work/$package" >&2; then
    fail "$package: the files above name the build directory"
  fi
done

# The library alone, in the multiarch directory; co-installable.
library=$work/liblightsensor/usr/lib/$multiarch/liblightsensor.so
printf '%s\n' "usr/lib/$multiarch/liblightsensor.so" \
  usr/share/doc/liblightsensor/changelog.gz usr/share/doc/liblightsensor/copyright \
  usr/share/lintian/overrides/liblightsensor | LC_ALL=C sort | diff - "$work/liblightsensor.files" >&2 ||
  fail "liblightsensor holds other files than the library and its docs (diff above)"
check_field liblightsensor Multi-Arch same
check_field liblightsensor Depends "libc6 (>= $(newest_glibc "$library"))"
# Its control files: the ldconfig trigger, and the symbols file a package
# built against it gets its dependency from, keyed by the name programs
# need it by, listing exactly the functions the library exports.
dpkg-deb -e "$debs/liblightsensor_${version}_$arch.deb" "$work/liblightsensor.control"
control=$work/liblightsensor.control
grep -qx 'activate-noawait ldconfig' "$control/triggers" ||
  fail "liblightsensor does not activate the ldconfig trigger"
[ "$(head -n 1 "$control/symbols")" = "liblightsensor.so liblightsensor #MINVER#" ] ||
  fail "liblightsensor's symbols file is not keyed by liblightsensor.so: $(head -n 1 "$control/symbols")"
"$readelf" --dyn-syms --wide "$library" |
  awk '$5 == "GLOBAL" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }' | LC_ALL=C sort >"$work/exports"
sed -n 's/^ \([^@ ]*\)@Base .*/\1/p' "$control/symbols" | LC_ALL=C sort |
  diff "$work/exports" - >&2 || fail "liblightsensor's symbols file and the library's exports differ (above)"

# The development files, pkg-config's in the multiarch directory.
for file in usr/include/lightsensor.h \
    "usr/lib/$multiarch/pkgconfig/lightsensor.pc" \
    "usr/lib/$multiarch/cmake/lightsensor/lightsensorConfig.cmake" \
    "usr/lib/$multiarch/cmake/lightsensor/lightsensorConfigVersion.cmake" \
    "usr/lib/$multiarch/cmake/lightsensor/lightsensorTargets.cmake" \
    usr/share/man/man3/liblightsensor.3.gz; do
  grep -qxF "$file" "$work/liblightsensor-dev.files" || fail "liblightsensor-dev: no $file"
done
! grep -E '\.so$' "$work/liblightsensor-dev.files" >&2 || fail "liblightsensor-dev holds a library"
check_field liblightsensor-dev Multi-Arch same
check_field liblightsensor-dev Depends "liblightsensor (= $version)"
pc_dir=$work/liblightsensor-dev/usr/lib/$multiarch/pkgconfig
for variable in prefix:/usr libdir:"/usr/lib/$multiarch" includedir:/usr/include; do
  name=${variable%%:*} expected=${variable#*:}
  got=$(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --variable="$name" lightsensor)
  [ "$got" = "$expected" ] || fail "lightsensor.pc: $name is '$got', expected '$expected'"
done

# The tools: each program with its manual page; each library it needs
# declared, found in this machine's $multiarch libraries as the device has them.
tools=$work/lightsensor-tools
programs=$(sed -n 's|^usr/bin/||p' "$work/lightsensor-tools.files")
echo "$programs" | grep -qx lightsensor || fail "lightsensor-tools has no lightsensor"
check_field lightsensor-tools Multi-Arch foreign
declared=$(depends_names lightsensor-tools)
for program in $programs; do
  grep -qxF "usr/share/man/man1/$program.1.gz" "$work/lightsensor-tools.files" ||
    fail "lightsensor-tools ships $program without its manual page"
  needs=$(sed -n "s|^$tools/usr/bin/$program ||p" "$work/lightsensor-tools.loaded")
  for needed in $needs; do
    if [ "$needed" = liblightsensor.so ]; then
      owner=liblightsensor
    else
      owner=$(dpkg -S "/lib/$multiarch/$needed" "/usr/lib/$multiarch/$needed" 2>/dev/null |
        sed -n '1s/[:,].*//p')
      [ -n "$owner" ] || fail "no installed package has $needed for $arch (see scripts/setup-debian.sh)"
    fi
    echo "$declared" | grep -qxF "$owner" ||
      fail "$program needs $needed of $owner, which lightsensor-tools does not depend on"
  done
done
binaries=$(for program in $programs; do echo "$tools/usr/bin/$program"; done)
# shellcheck disable=SC2086 # program names are single words
needed_glibc=$(newest_glibc $binaries)
declared_glibc=$(depends_version lightsensor-tools libc6)
if [ -z "$declared_glibc" ] || ! dpkg --compare-versions "$declared_glibc" ge "$needed_glibc"; then
  fail "the tools need GLIBC_$needed_glibc, lightsensor-tools asks for libc6 (>= $declared_glibc)"
fi

# The device's tools, built with Debian's hardening flags (_FORTIFY_SOURCE
# among them), count time and offsets in 64 bits.
if [ "$arch" = armhf ]; then
  # shellcheck disable=SC2086 # program names are single words
  "$(dirname "$0")/../wide-time.sh" "$readelf" $binaries >&2 ||
    fail "a program of lightsensor-tools uses 32-bit time or offsets (above)"
fi

# The Python binding: the module, typed, as the package's version, for
# every Python 3 of the release; on the library by the version that has the
# four functions (ctypes gives dpkg-shlibdeps nothing to read).
site=usr/lib/python3/dist-packages
for file in "$site/lightsensor/__init__.py" "$site/lightsensor/py.typed" \
    "$site/lightsensor-$version.dist-info/METADATA"; do
  grep -qxF "$file" "$work/python3-lightsensor.files" || fail "python3-lightsensor: no $file"
done
! grep -vE "^($site/lightsensor(/|-$version\.dist-info/)|usr/share/doc/python3-lightsensor/)" \
  "$work/python3-lightsensor.files" >&2 || fail "python3-lightsensor holds the files above"
grep -qx "__version__ = \"$version\"" "$work/python3-lightsensor/$site/lightsensor/__init__.py" ||
  fail "python3-lightsensor: the module's __version__ is not $version"
check_field python3-lightsensor Depends "liblightsensor (>= 1.0.0), python3:any"

# Debug symbols: every binary's, by its build ID, in the package's -dbgsym
# package, as debhelper splits them off.
for package in liblightsensor lightsensor-tools; do
  dbgsym=$work/$package-dbgsym
  deb=$debs/$package-dbgsym_${version}_$arch.deb
  [ -f "$deb" ] || fail "no $deb"
  check_field "$package-dbgsym" Depends "$package (= $version)"
  dpkg-deb -x "$deb" "$dbgsym"
  find "$work/$package" -type f | while read -r file; do
    is_elf "$file" || continue
    id=$("$readelf" -n "$file" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
    [ -n "$id" ] || fail "$file has no build ID"
    debug=$dbgsym/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
    [ -f "$debug" ] || fail "$package-dbgsym has no debug symbols for ${file#"$work/$package"}"
    "$readelf" -S "$debug" | grep -q '\.debug_info' || fail "$debug holds no .debug_info"
  done
done

echo "contents: ok ($arch)"
for package in liblightsensor liblightsensor-dev lightsensor-tools python3-lightsensor; do
  echo "  $package: Depends: $(field $package Depends)"
done
