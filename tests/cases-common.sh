# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the case scripts that run programs inside lightsensor-sim: a
# scratch directory for one case, the two ways a case ends early, and
# running a command in the simulator and checking how it ended.
# Sets: work (removed on exit), status. Uses: SIM, CI.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fails the case, showing whatever the last run left in out, err and log.
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  for file in out err log; do
    if [ -s "$work/$file" ]; then
      printf -- '--- %s\n' "$file" >&2
      cat "$work/$file" >&2
    fi
  done
  exit 1
}

# Returns when the simulator can run here; otherwise skips the case (77)
# with the simulator's own reason, except under CI=true, where it fails.
require_simulator() {
  status=0
  "$SIM" --check >/dev/null 2>"$work/why" || status=$?
  why=$(cat "$work/why")
  if [ "$status" -eq 0 ]; then
    return
  fi
  [ "$status" -eq 77 ] || fail "lightsensor-sim --check failed with $status: $why"
  [ "${CI:-}" != true ] || fail "under CI these tests must run: $why"
  printf 'SKIP: %s\n' "$why"
  exit 77
}

# Guards every run in the simulator: a program that never ends fails its
# case instead of holding up the suite.
sim_limit=60

# sim [OPTION]... -- COMMAND...: COMMAND in the simulator with stdin from
# /dev/null; stdout in out, stderr in err, the library's log and the
# simulator's trace in log, the exit status in $status.
sim() {
  status=0
  timeout "$sim_limit" "$SIM" --trace --log "$work/log" "$@" </dev/null >"$work/out" \
    2>"$work/err" || status=$?
}

# sim_row OPTIONS COMMAND...: sim OPTIONS -- COMMAND..., for tables whose
# OPTIONS field holds blank-separated words (the scripts run with set -f:
# never globbed).
sim_row() {
  row_options=$1
  shift
  # shellcheck disable=SC2086 # the field holds several options
  sim $row_options -- "$@"
}

# expect_status STATUS [CONTEXT]: the last run ended with STATUS.
expect_status() {
  [ "$status" -eq "$1" ] || fail "${2:+$2: }expected exit status $1, got $status"
}
