#!/bin/sh
# SPDX-License-Identifier: MIT
# The same sources built in two build directories of different names must
# install the same bytes and give the same Debian packages; and the dates in
# a package are SOURCE_DATE_EPOCH's when the caller sets it.
# Usage: reproducible.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE ARCH VERSION READELF STRIP
#   ARCH, VERSION, READELF and STRIP are what the packages are built with.
set -eu
source_dir=$1 work=$2 toolchain=$3 arch=$4 version=$5 readelf=$6 strip=$7
caller_epoch=1700000000

fail() { echo "reproducible: $*" >&2; exit 1; }

# Configures, builds, installs into TREE/stage and packages into
# TREE/build/packages.
build_tree() {
  tree=$1
  if ! { cmake -S "$source_dir" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_TESTING=OFF &&
         cmake --build "$tree/build" &&
         DESTDIR=$tree/stage cmake --install "$tree/build" --prefix /usr &&
         env -u SOURCE_DATE_EPOCH cmake --build "$tree/build" --target deb; } >"$tree.log" 2>&1; then
    tail -n 30 "$tree.log" >&2
    fail "building in $tree failed (log: $tree.log)"
  fi
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
one=$work/a
two=$work/a-build-directory-with-a-much-longer-name
build_tree "$one"
build_tree "$two"

diff -r --no-dereference "$one/stage" "$two/stage" >"$work/stage.diff" 2>&1 ||
  { cat "$work/stage.diff" >&2; fail "the installed files differ between the two trees (above)"; }
debs=$(cd "$one/build/packages" && ls ./*.deb) || fail "no packages in $one/build/packages"
for deb in $debs; do
  cmp "$one/build/packages/$deb" "$two/build/packages/$deb" ||
    fail "${deb#./} differs between the two trees (diffoscope shows where)"
done

# Packages of the first tree again, dated by the caller.
SOURCE_DATE_EPOCH=$caller_epoch "$source_dir/cmake/debian/build-debs.sh" "$one/build" "$work/dated" \
  "$arch" "$version" "$readelf" "$strip" >"$work/dated.log" 2>&1 ||
  { cat "$work/dated.log" >&2; fail "packaging with SOURCE_DATE_EPOCH failed"; }
expected=$(date -u -d "@$caller_epoch" '+%Y-%m-%d %H:%M:%S')
for deb in "$work"/dated/*.deb; do
  name=${deb##*/}
  dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
  [ "$dates" = "$expected" ] || fail "$name: files dated '$dates', not SOURCE_DATE_EPOCH's $expected"
  member_dates=$(LC_ALL=C TZ=UTC ar tv "$deb" | awk '{ print $4 " " $5 " " $6 " " $7 }' | sort -u)
  [ "$member_dates" = "$(LC_ALL=C date -u -d "@$caller_epoch" '+%b %e %H:%M %Y' | tr -s ' ')" ] ||
    fail "$name: ar members dated '$member_dates', not SOURCE_DATE_EPOCH's"
done
echo "reproducible: ok (same files and packages from two build trees; dates follow SOURCE_DATE_EPOCH)"
