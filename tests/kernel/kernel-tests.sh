#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The host side of the kernel tests: boots one of Debian's ARM kernels once
# under QEMU with the tests' initramfs, whose init runs every case and
# reports on the console, then reads each case's result back.
#
#   kernel-tests.sh boot CONSOLE_LOG CASE...   boot; passes when the console
#                                              has a summary and one result
#                                              for each CASE and no other
#   kernel-tests.sh result CONSOLE_LOG CASE    passes when CASE passed
#   kernel-tests.sh listings CONSOLE_LOG CASE  passes when the simulator lists
#                                              the driver directory as CASE
#                                              recorded the kernel listing it,
#                                              for every device it recorded
#
# Environment: QEMU (qemu-system-arm or -aarch64), CPU, KERNEL, RELEASE (the
# kernel's release, which its console must name), INITRAMFS, INIT_ARGS (what
# the cases must find on this kernel), BOOT_TIMEOUT (seconds), SKIP_REASON
# (set when this machine cannot run the tests), CI; for listings also SIM
# (the simulator), LISTING_ORDER (the kernel's, for the simulator), LISTER
# (the ARM dir-listing), EMULATOR and TARGET_ROOT (qemu-arm and the ARM
# libraries it runs LISTER with). A test that cannot
# run exits 77 (skipped) with the reason, except under CI=true, where it
# fails.
set -eu

mode=$1
log=$2
shift 2

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

skip() {
  [ "${CI:-}" != true ] || fail "under CI the kernel tests must run: $*"
  printf 'SKIP: %s\n' "$*"
  exit 77
}

[ -z "${SKIP_REASON:-}" ] || skip "$SKIP_REASON"

# The protocol's lines, whatever the kernel printed before them on a line.
protocol() {
  sed -n 's/^.*\(KTEST .*\)$/\1/p' "$log"
}

boot() {
  rm -f "$log" "$log.serial" "$log.qemu"
  started=$(date +%s%N)
  status=0
  timeout --kill-after=5 "$BOOT_TIMEOUT" "$QEMU" \
    -M virt -cpu "$CPU" -m 512 -nic none \
    -display none -monitor none -serial stdio -no-reboot \
    -kernel "$KERNEL" -initrd "$INITRAMFS" \
    -append "console=ttyAMA0 quiet cryptomgr.notests panic=-1 -- $INIT_ARGS" \
    </dev/null >"$log.serial" 2>"$log.qemu" || status=$?
  finished=$(date +%s%N)
  tr -d '\r' <"$log.serial" >"$log"
  rm -f "$log.serial"

  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    tail -n 40 "$log" >&2
    fail "$RELEASE did not power off within $BOOT_TIMEOUT s; the last console lines are above"
  fi
  if [ "$status" -ne 0 ]; then
    cat "$log.qemu" >&2
    fail "$(basename "$QEMU") exited with status $status"
  fi
  summary=$(protocol | grep '^KTEST summary ' || true)
  if [ -z "$summary" ]; then
    tail -n 40 "$log" >&2
    fail "no summary on the console: the kernel or its init stopped before the end (last lines above)"
  fi

  protocol | sed -n 's/^KTEST result \([^ ]*\) .*/\1/p' | sort >"$log.reported"
  printf '%s\n' "$@" | sort >"$log.expected"
  missing=$(comm -23 "$log.expected" "$log.reported")
  unknown=$(comm -13 "$log.expected" "$log.reported")
  rm -f "$log.reported" "$log.expected"
  if [ -n "$missing$unknown" ]; then
    fail "the console's cases differ from this test's list; no result for: ${missing:-none};" \
      "results for cases the list lacks: ${unknown:-none}"
  fi

  booted=$(protocol | sed -n 's/^KTEST kernel \([^ ]*\) .*/\1/p')
  [ "$booted" = "$RELEASE" ] || fail "the console names kernel '$booted', not $RELEASE"
  protocol | sed -n 's/^KTEST kernel /kernel /p'
  protocol | sed -n 's/^KTEST start \(.*\)/init started at \1 s of uptime/p'
  protocol | sed -n 's/^KTEST end \(.*\)/cases done at \1 s of uptime/p'
  echo "wall time from start to power-off: $(((finished - started) / 1000000)) ms"
  echo "${summary#KTEST }"
}

result() {
  case_name=$1
  [ -f "$log" ] || fail "no console log at $log: the boot test did not run"
  protocol | sed -n "s/^KTEST \(note\|fail\) $case_name /\1: /p"
  outcome=$(protocol | sed -n "s/^KTEST result $case_name //p")
  case "$outcome" in
    pass) echo "PASS: $case_name" ;;
    fail) fail "$case_name failed on the kernel" ;;
    *) fail "no result for $case_name on the console" ;;
  esac
}

driver_dir=/sys/bus/i2c/drivers/isl29033

# The devices the listing case lists with the driver loaded as a module:
# every bus of the testbed (0-15) at each of two addresses.
modular_devices() {
  for address in 0044 0045; do
    bus=0
    while [ "$bus" -lt 16 ]; do
      echo "modular $bus-$address"
      bus=$((bus + 1))
    done
  done
}

# The simulator's listing of its driver directory with DEVICE bound, by the
# same dir-listing the kernel's was taken with.
simulated_listing() {
  linkage=$1
  device=$2
  output=$3
  set -- --listing-order "$LISTING_ORDER" --device "$device"
  [ "$linkage" != modular ] || set -- --modular "$@"
  status=0
  "$SIM" "$@" -- "$EMULATOR" -L "$TARGET_ROOT" "$LISTER" "$driver_dir" \
    </dev/null >"$output" 2>"$output.err" || status=$?
  unavailable=$(grep -m 1 '^lightsensor-sim: cannot run here: ' "$output.err" || true)
  [ "$status" -ne 77 ] || [ -z "$unavailable" ] || skip "$unavailable"
  [ "$status" -eq 0 ] || fail "lightsensor-sim $* listing $driver_dir: status $status;" \
    "stderr: $(cat "$output.err")"
}

listings() {
  case_name=$1
  [ -f "$log" ] || fail "no console log at $log: the boot test did not run"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  protocol | sed -n "s/^KTEST note $case_name listing //p" >"$work/recorded"

  # Every device the case is meant to list, each once, and a built-in one.
  cut -d ' ' -f 1,2 "$work/recorded" | sort >"$work/listed"
  modular_devices | sort >"$work/meant"
  missing=$(comm -23 "$work/meant" "$work/listed" | tr '\n' ' ')
  twice=$(uniq -d "$work/listed" | tr '\n' ' ')
  [ -z "$missing$twice" ] || fail "$case_name recorded no listing for: ${missing:-none};" \
    "more than one for: ${twice:-none}"
  grep -q '^builtin ' "$work/listed" || fail "$case_name recorded no built-in listing"

  differ=0
  module_first=0
  while read -r linkage device entries; do
    printf '%s\n' "$entries" | tr '|' '\n' >"$work/kernel"
    simulated_listing "$linkage" "$device" "$work/simulator"
    if ! diff -u --label "the kernel's ($linkage, $device bound)" --label "the simulator's" \
      "$work/kernel" "$work/simulator"; then
      differ=$((differ + 1))
    fi
    if [ "$linkage" = modular ] && [ "$(grep -m 1 ' lnk ' "$work/kernel" | cut -d ' ' -f 1)" = module ]; then
      module_first=$((module_first + 1))
    fi
  done <"$work/recorded"

  total=$(wc -l <"$work/recorded")
  [ "$differ" -eq 0 ] || fail "the simulator lists $differ of $total driver directories" \
    "differently from the kernel (name type d_off, in readdir's order; diffs above)"
  echo "PASS: the simulator lists all $total driver directories as the kernel did" \
    "(module the first link in $module_first of the modular ones)"
}

case "$mode" in
  boot) boot "$@" ;;
  result) result "$1" ;;
  listings) listings "$1" ;;
  *) fail "unknown mode '$mode'" ;;
esac
