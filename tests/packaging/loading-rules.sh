#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# loading.sh's rules, each on a small program linked to break it (or to
# keep it): a directory in NEEDED, an empty, "." or other relative entry in
# RUNPATH or RPATH, a search path at all in an installed file, lazy
# binding. Each row must be refused for its own reason, or taken.
# Usage: loading-rules.sh CC READELF WORK_DIR
set -eu
cc=$1 readelf=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "loading-rules: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/sub"
work=$(cd "$work" && pwd)
echo 'int helper(void) { return 0; }' >"$work/helper.c"
echo 'int helper(void); int main(void) { return helper(); }' >"$work/main.c"
# A library without a shared-object name, as liblightsensor.so is.
"$cc" -shared -fPIC -Wl,-z,now -o "$work/sub/libhelper.so" "$work/helper.c"

rows=0
while IFS='|' read -r expected option flags; do
  rows=$((rows + 1))
  program=$work/program-$rows
  # shellcheck disable=SC2086 # the field holds several flags, taken literally
  (cd "$work" && "$cc" -o "$program" main.c $flags) || fail "row $rows: cannot link with $flags"
  status=0
  # shellcheck disable=SC2086 # $option is empty or one option
  "$here/loading.sh" $option "$readelf" "$program" >"$work/out" 2>"$work/err" || status=$?
  case $expected in
    taken)
      [ "$status" -eq 0 ] || { cat "$work/err" >&2; fail "row $rows ($flags $option): refused"; } ;;
    *)
      [ "$status" -ne 0 ] || fail "row $rows ($flags $option): taken, expected: $expected"
      grep -q -F -e "$expected" "$work/err" ||
        { cat "$work/err" >&2; fail "row $rows ($flags $option): not refused for: $expected"; } ;;
  esac
done <<'ROWS'
taken||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGIN/sub
taken||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,${ORIGIN}/sub:/opt/lib
taken||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGIN
taken|--installed|-Wl,-z,now -Lsub -lhelper
needs 'sub/libhelper.so', a path||-Wl,-z,now sub/libhelper.so
has an empty entry||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGIN/sub:
has an empty entry||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,:$ORIGIN/sub
has an empty entry||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,/opt/lib::$ORIGIN/sub
RUNPATH entry '.' is relative||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,.
RUNPATH entry 'sub' is relative||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGIN:sub
RUNPATH entry '$ORIGINAL/sub' is relative||-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGINAL/sub
RPATH entry './sub' is relative||-Wl,-z,now -Lsub -lhelper -Wl,--disable-new-dtags,-rpath,./sub
has a RUNPATH|--installed|-Wl,-z,now -Lsub -lhelper -Wl,-rpath,$ORIGIN/sub
not bound at load||-Wl,-z,lazy -Lsub -lhelper -Wl,-rpath,$ORIGIN/sub
ROWS
echo "loading-rules: $rows rows, each taken or refused for its reason"
rm -rf "$work"
