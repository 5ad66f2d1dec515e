# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the case scripts that run programs inside lightsensor-sim, and
# what more than one of them needs: a scratch directory for one case, the
# ways a case ends early, running a command in the simulator and checking
# how it ended, running the case a script is asked for (run_case, the last
# line of each script) and a part of it in a mount namespace of its own;
# the library's host in the simulator and what it logs; the processes a
# simulator starts and what it holds, to be found gone; copying programs
# into a tree for a chroot.
# Sets: work (removed on exit), status, driver_dir, ident. Uses: SIM, CI.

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

# skip REASON: skips the case (77) with REASON, except under CI=true, where
# it fails.
skip() {
  [ "${CI:-}" != true ] || fail "under CI this test must run: $*"
  printf 'SKIP: %s\n' "$*"
  exit 77
}

# expect_out LINE...: stdout of the last run is exactly these lines.
expect_out() {
  printf '%s\n' "$@" >"$work/expected"
  diff -u "$work/expected" "$work/out" >&2 || fail "unexpected output"
}

# expect_one_line_error REGEX: stderr is one line, the simulator's, matching
# REGEX; nothing on stdout.
expect_one_line_error() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected a one-line message"
  grep -qE -- "^lightsensor-sim: $1" "$work/err" || fail "the message does not match '$1'"
  [ ! -s "$work/out" ] || fail "expected nothing on stdout"
}

# run_case NAME: the script's case NAME, the function case_NAME, once the
# simulator was found to run here (require_simulator, left out for a case
# the script names in cases_without_simulator); then PASS.
# run_case part FUNCTION: FUNCTION alone, a part of a case that
# in_a_mount_namespace runs again in a mount namespace of its own (the case
# has found the simulator already).
run_case() {
  if [ "$1" = part ]; then
    run_name=$2
    "$run_name"
  else
    run_name=$1
    case " ${cases_without_simulator:-} " in
      *" $run_name "*) ;;
      *) require_simulator ;;
    esac
    "case_$run_name"
  fi
  echo "PASS: $run_name"
}

# in_a_mount_namespace PART WHERE: the function PART of this script, run by
# the script again (run_case part PART) in a mount namespace of its own; the
# case fails with PART's output, saying WHERE, unless PART passes.
in_a_mount_namespace() {
  status=0
  unshare --mount sh "$0" part "$1" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$2 (exit $status): $(cat "$work/out" "$work/err")"
}

# --- the library's host in the simulator -------------------------------------

# Where the library finds its driver, and the host's identity in its log
# lines; for the scripts that source this.
# shellcheck disable=SC2034
driver_dir=/sys/bus/i2c/drivers/isl29033
# shellcheck disable=SC2034
ident='probe\[[0-9]+\]'

probe() { sim "$@"; }

# expect_log COUNT REGEX: exactly COUNT lines of the log match REGEX.
expect_log() {
  count=$(grep -cE -- "$2" "$work/log" || true)
  [ "$count" -eq "$1" ] || fail "expected $1 log lines matching '$2', found $count"
}

# --- processes, and what a simulator holds -----------------------------------

# The processes below PID (children, their children, ...), from the parents
# /proc gives; and whether a process still lives (a zombie is dead).
descendants() {
  set +f
  # "pid (comm) state ppid ...": the command may hold blanks and parentheses.
  cat /proc/[0-9]*/stat 2>/dev/null | sed -n 's/^\([0-9]*\) .*) . \([0-9]*\) .*/\1 \2/p' |
    awk -v top="$1" '
      { parent[$1] = $2 }
      END {
        found[top] = 1
        for (more = 1; more; ) {
          more = 0
          for (pid in parent) if (!(pid in found) && (parent[pid] in found)) { found[pid] = 1; more = 1 }
        }
        for (pid in found) if (pid != top) print pid
      }'
  set -f
}

alive() {
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for_line FILE TEXT: until FILE holds the line TEXT (at most 20 s).
wait_for_line() {
  tries=0
  until grep -qx -- "$2" "$1" 2>/dev/null; do
    [ "$tries" -lt 200 ] || fail "'$2' never appeared in $1"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# own_resources PID: records what the running simulator PID holds, to be
# found gone later: own_socket, the inode of its log socket, and
# own_namespace, its mount namespace (which holds all its mounts).
own_resources() {
  set +f
  held=$(for fd in "/proc/$1/fd/"*; do readlink "$fd" 2>/dev/null || true; done |
    sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | tr '\n' ' ')
  set -f
  # /proc/net/unix: Num RefCount Protocol Flags Type St Inode Path
  own_socket=$(awk -v held=" $held" '
    $8 ~ /\/\.lightsensor-sim\/log$/ && index(held, " " $7 " ") { print $7 }' /proc/net/unix)
  [ -n "$own_socket" ] || fail "simulator $1 holds no log socket"
  own_namespace=$(readlink "/proc/$1/ns/mnt") || fail "simulator $1 has no mount namespace"
}

# The processes in mount namespace $own_namespace. Once the simulator is
# gone its namespace number may be given to another simulator's namespace;
# that one holds a simulator of its own, and is not counted.
namespace_processes() {
  set +f
  # "... /proc/PID/ns/mnt -> mnt:[N]" for every process, in one listing.
  # shellcheck disable=SC2010,SC2012 # the link targets are what is wanted
  holders=$(ls -l /proc/[0-9]*/ns/mnt 2>/dev/null | grep -F -- "-> $own_namespace" |
    sed -n 's|.* /proc/\([0-9]*\)/ns/mnt .*|\1|p' | tr '\n' ' ')
  set -f
  for holder in $holders; do
    [ "$(cat "/proc/$holder/comm" 2>/dev/null)" != lightsensor-sim ] || return 0
  done
  echo "$holders"
}

# expect_all_gone PID...: every process ends within 5 s, and nothing the
# simulator held (own_resources) is left: no process in its mount
# namespace, which would keep its mounts, no log socket, and none of its
# mounts in this namespace. Other simulators may run meanwhile.
expect_all_gone() {
  tries=0
  for pid in "$@"; do
    while alive "$pid"; do
      [ "$tries" -lt 50 ] || fail "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline")) was left running"
      sleep 0.1
      tries=$((tries + 1))
    done
  done
  for resource in namespace socket mounts; do
    until case $resource in
      namespace) [ -z "$(namespace_processes)" ] ;;
      socket) ! awk -v inode="$own_socket" '$7 == inode { found = 1 } END { exit !found }' /proc/net/unix ;;
      mounts) ! grep -q lightsensor-sim /proc/self/mountinfo ;;
    esac do
      [ "$tries" -lt 50 ] || fail "the simulator left its $resource behind ($own_namespace:$(namespace_processes), socket $own_socket)"
      sleep 0.1
      tries=$((tries + 1))
    done
  done
}

# --- trees for a chroot ------------------------------------------------------

# copy_into TREE FILE...: FILE and the libraries it loads, at their paths.
copy_into() {
  into=$1
  shift
  for file in "$@"; do
    mkdir -p "$into$(dirname "$file")"
    cp -L "$file" "$into$file"
    { ldd "$file" 2>/dev/null || true; } | grep -o '/[^ ]*' | while read -r library; do
      mkdir -p "$into$(dirname "$library")"
      cp -L "$library" "$into$library"
    done
  done
}
