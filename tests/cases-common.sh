# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the case scripts that run programs inside lightsensor-sim: a
# scratch directory for one case, and the two ways a case ends early.
# Sets: work (removed on exit). Uses: SIM, CI.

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
