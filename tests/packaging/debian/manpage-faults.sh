#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# manpage.sh finds what a page leaves out of an option's own entry: the
# installed page, altered one way at a time, must fail it with what is
# missing named, and the page as installed must pass it, so that a failure
# here is the alteration's. Each alteration keeps the word or number on
# the page, only not in the option's entry: a page-wide search would pass
# it.
# Usage: manpage-faults.sh MAN_DIR NAME COMMAND...
#   MAN_DIR is the installed .../share/man; COMMAND runs the program (under
#   the emulator for a cross build).
set -eu
man_dir=$1 name=$2
shift 2
here=$(dirname "$0")
page=$man_dir/man1/$name.1.gz
work=$(mktemp -d "${TMPDIR:-/tmp}/manpage-faults.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "manpage-faults ($name.1): $*" >&2; exit 1; }

# check DIR COMMAND...: manpage.sh over the page in DIR, its messages in
# $work/out.
check() {
  dir=$1
  shift
  sh "$here/manpage.sh" "$dir" "$name" 1 program "$@" >"$work/out" 2>&1
}

[ -f "$page" ] || fail "not installed: $page"
check "$man_dir" "$@" || fail "the page as installed fails: $(cat "$work/out")"

altered=0
# PAGE|WHAT MANPAGE.SH MUST NAME|SED SCRIPT (over the page's source)
while IFS='|' read -r for_page expected script; do
  [ "$for_page" = "$name" ] || continue
  altered=$((altered + 1))
  mkdir -p "$work/$altered/man1"
  gzip -dc "$page" | sed "$script" >"$work/$altered/man1/$name.1"
  if gzip -dc "$page" | cmp -s - "$work/$altered/man1/$name.1"; then
    fail "'$script' changes nothing"
  fi
  gzip -n "$work/$altered/man1/$name.1"
  if check "$work/$altered" "$@"; then
    fail "'$script' passes: $(cat "$work/out")"
  fi
  grep -q -- " $expected\( \|\$\)" "$work/out" || fail "'$script' fails, but not for $expected: $(cat "$work/out")"
done <<'FAULTS'
lightsensor|--interval:3600000|s/from 100 to 3600000 (an hour)/from 100 to an hour/; s/^\.SH DESCRIPTION$/&\nA watch waits at most 3600000 ms./
lightsensor|--count:entry|s/^\.BI \\-\\-count " N"$/.BI \\-\\-counts " N"/
lightsensor-sim|--value:65535|s/^A steady raw count, 0 to 65535/A steady raw count, 0 to full scale/
lightsensor-sim|--seed:4294967295|s/0 to 4294967295 (default 1)/0 to 2 to the 32nd less 1 (default 1)/; s/^\.SH DESCRIPTION$/&\nSeeds go up to 4294967295./
FAULTS
[ "$altered" -gt 0 ] || fail "no alteration for $name"
echo "manpage-faults ($name.1): ok ($altered alterations found)"
