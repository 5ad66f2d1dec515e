#!/bin/sh
# The host side of the kernel tests: boots Debian's 32-bit ARM kernel once
# under qemu-system-arm with the tests' initramfs, whose init runs every
# case and reports on the console, then reads each case's result back.
#
#   kernel-tests.sh boot CONSOLE_LOG CASE...   boot; passes when the console
#                                              has a summary and one result
#                                              for each CASE and no other
#   kernel-tests.sh result CONSOLE_LOG CASE    passes when CASE passed
#
# Environment: QEMU, KERNEL, INITRAMFS, BOOT_TIMEOUT (seconds), SKIP_REASON
# (set when this machine cannot run the tests), CI. A test that cannot run
# exits 77 (skipped) with the reason, except under CI=true, where it fails.
set -eu

mode=$1
log=$2
shift 2

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

if [ -n "${SKIP_REASON:-}" ]; then
  [ "${CI:-}" != true ] || fail "under CI the kernel tests must run: $SKIP_REASON"
  printf 'SKIP: %s\n' "$SKIP_REASON"
  exit 77
fi

# The protocol's lines, whatever the kernel printed before them on a line.
protocol() {
  sed -n 's/^.*\(KTEST .*\)$/\1/p' "$log"
}

boot() {
  rm -f "$log" "$log.serial" "$log.qemu"
  started=$(date +%s%N)
  status=0
  timeout --kill-after=5 "$BOOT_TIMEOUT" "$QEMU" \
    -M virt -cpu cortex-a15 -m 512 -nic none \
    -display none -monitor none -serial stdio -no-reboot \
    -kernel "$KERNEL" -initrd "$INITRAMFS" \
    -append "console=ttyAMA0 quiet cryptomgr.notests panic=-1" \
    </dev/null >"$log.serial" 2>"$log.qemu" || status=$?
  finished=$(date +%s%N)
  tr -d '\r' <"$log.serial" >"$log"
  rm -f "$log.serial"

  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    tail -n 40 "$log" >&2
    fail "the ARM kernel did not power off within $BOOT_TIMEOUT s; the last console lines are above"
  fi
  if [ "$status" -ne 0 ]; then
    cat "$log.qemu" >&2
    fail "qemu-system-arm exited with status $status"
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
    fail) fail "$case_name failed on the ARM kernel" ;;
    *) fail "no result for $case_name on the console" ;;
  esac
}

case "$mode" in
  boot) boot "$@" ;;
  result) result "$1" ;;
  *) fail "unknown mode '$mode'" ;;
esac
