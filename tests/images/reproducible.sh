#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The same source package built by dpkg-buildpackage in two directories of
# different names must give the same Debian packages, debug symbols
# included; the dates in a package are the changelog's, or
# SOURCE_DATE_EPOCH's when the caller sets it.
# Usage: reproducible.sh SOURCE_DIR WORK_DIR DEB_DIR [DPKG_BUILDPACKAGE_OPTION]...
#   DEB_DIR holds this tree's packages (tests/packaging/debian/build-packages.sh,
#   built with the same options and the changelog's date).
set -eu
source_dir=$1 work=$2 debs=$3
shift 3
build_packages=$source_dir/tests/packaging/debian/build-packages.sh
caller_epoch=1700000000

fail() { echo "reproducible: $*" >&2; exit 1; }

# The files of a package and its ar members all dated EPOCH.
check_dates() {
  deb=$1 epoch=$2
  name=${deb##*/}
  expected=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
  [ "$dates" = "$expected" ] || fail "$name: files dated '$dates', not $expected"
  member_dates=$(LC_ALL=C TZ=UTC ar tv "$deb" | awk '{ print $4 " " $5 " " $6 " " $7 }' | sort -u)
  [ "$member_dates" = "$(LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M %Y' | tr -s ' ')" ] ||
    fail "$name: ar members dated '$member_dates', not $expected"
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
two=$work/a-build-directory-with-a-much-longer-name
env -u SOURCE_DATE_EPOCH "$build_packages" "$source_dir" "$two" "$@" >/dev/null

packages=$(cd "$debs" && ls ./*.deb) || fail "no packages in $debs"
for deb in $packages; do
  cmp "$debs/$deb" "$two/$deb" || fail "${deb#./} differs between the two builds (diffoscope shows where)"
done
changelog_epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
for deb in $packages; do
  check_dates "$debs/$deb" "$changelog_epoch"
done

# The packages again, dated by the caller.
SOURCE_DATE_EPOCH=$caller_epoch "$build_packages" "$source_dir" "$work/dated" "$@" >/dev/null
for deb in "$work"/dated/*.deb; do
  check_dates "$deb" "$caller_epoch"
done
echo "reproducible: ok (same packages from two build directories; dates follow the changelog" \
  "or SOURCE_DATE_EPOCH)"
