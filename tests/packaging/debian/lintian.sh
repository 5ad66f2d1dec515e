#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# lintian on one binary package (.deb) or the source package (.dsc): no
# error and no warning. The library keeps overridden, each with its reason
# in debian/liblightsensor.lintian-overrides, the tags lintian gives a
# library without SONAME (by design), its symbols file keyed by the file
# name and its ldconfig trigger; any other override, or one unused, fails.
# Usage: lintian.sh DEB|DSC
set -eu
deb=$1
# lintian names a source package "NAME source" in its report.
case $deb in
  *.dsc) package="$(sed -n 's/^Source: //p' "$deb") source" ;;
  *) package=$(dpkg-deb -f "$deb" Package) ;;
esac
allowed=$(printf '%s\n' sharedobject-in-library-directory-missing-soname \
  empty-shared-library-symbols surplus-shared-library-symbols \
  package-has-unnecessary-activation-of-ldconfig-trigger | sort)

fail() { echo "lintian ($package): $*" >&2; exit 1; }

# lintian keeps its caches (mldbm-elf-*) in TMPDIR and leaves them there:
# give it a directory of its own, removed with the log.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
# Info tags are shown too, for the record; they do not fail the test.
# lintian counts overridden tags when it shows them, so the verdict is read
# off its report: no E: and no W: line.
TMPDIR=$work lintian --fail-on none --display-info --show-overrides --tag-display-limit 0 "$deb" >"$log" 2>&1 ||
  { cat "$log" >&2; fail "lintian did not run"; }
report=$(grep -v '^running with root privileges' "$log" || true)
[ -z "$report" ] || echo "$report"
! echo "$report" | grep -q '^[EW]: ' || fail "errors or warnings (above)"

overrides=$(echo "$report" | sed -n "s/^O: $package: \([^ ]*\).*/\1/p" | sort -u)
case $package in
  liblightsensor) expected=$allowed ;;
  *) expected="" ;;
esac
[ "$overrides" = "$expected" ] || fail "overridden: '${overrides}', expected '${expected}'"
! echo "$report" | grep -E "unused-override|mismatched-override" >&2 || fail "a stale override (above)"
echo "lintian ($package): ok"
