#!/bin/sh
# Integration cases: the library and the lightsensor tool on a simulated
# device, through the kernel's real directory listing, open, read and lseek.
#
#   sim-cases.sh CASE
#
# Environment: SIM (lightsensor-sim), PROBE (sim-probe), CLI (lightsensor),
# RUN (emulator command for PROBE and CLI, empty on the host), CI.
# Exits 77 (skipped) when the machine lacks namespaces or FUSE, except under
# CI=true, where that is a failure.
#
# $RUN (the emulator's command line), $scenario and $args stand unquoted on
# purpose: each is a list of words.
# shellcheck disable=SC2086
set -eu

case_name=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

driver_dir=/sys/bus/i2c/drivers/isl29033
ident='probe\[[0-9]+\]'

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

# sim [OPTION]... -- COMMAND...: stdout in out, stderr in err, log and trace
# in log, the exit status in $status.
sim() {
  status=0
  "$SIM" --trace --log "$work/log" "$@" >"$work/out" 2>"$work/err" || status=$?
}

probe() { sim "$@"; }

expect_status() {
  [ "$status" -eq "$1" ] || fail "expected exit status $1, got $status"
}

expect_out() {
  printf '%s\n' "$@" >"$work/expected"
  diff -u "$work/expected" "$work/out" >&2 || fail "unexpected output"
}

# expect_log COUNT REGEX: exactly COUNT lines of the log match REGEX.
expect_log() {
  count=$(grep -cE -- "$2" "$work/log" || true)
  [ "$count" -eq "$1" ] || fail "expected $1 log lines matching '$2', found $count"
}

data_raw_reads() { grep -cE '^sim: read [0-9]+ of data_raw' "$work/log" || true; }

expect_reads() {
  [ "$(data_raw_reads)" -eq "$1" ] || fail "expected $1 reads of data_raw, found $(data_raw_reads)"
}

# --- the simulator itself --------------------------------------------------

simulator_keeps_its_mounts_private() {
  had_driver=no
  [ ! -e "$driver_dir" ] || had_driver=yes
  # shellcheck disable=SC2016 # $1 is the inner shell's
  "$SIM" --log "$work/log" -- sh -c 'touch "$1" && sleep 2' sh "$work/ready" &
  running=$!
  tries=0
  while [ ! -e "$work/ready" ] && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  [ -e "$work/ready" ] || fail "the simulated command did not start"
  if grep -q lightsensor-sim /proc/self/mountinfo; then
    fail "the simulator's mounts are visible outside its namespace"
  fi
  now_driver=no
  [ ! -e "$driver_dir" ] || now_driver=yes
  [ "$had_driver" = "$now_driver" ] || fail "$driver_dir appeared outside the namespace"
  wait "$running" || fail "the simulated command failed"
}

simulator_passes_the_exit_status() {
  while IFS='|' read -r expected command; do
    sim -- sh -c "$command"
    expect_status "$expected"
  done <<'CASES'
0|true
7|exit 7
143|kill -TERM $$
127|exec /nonexistent/program
CASES
  sim --value bright -- true
  expect_status 125
}

# --- readings ----------------------------------------------------------------

steady_value_is_the_reading() {
  for value in 0 100 65534; do
    probe --value "$value" -- $RUN "$PROBE" read read
    expect_out "read $value" "read $value"
    # Two samples per reading through one descriptor, opened once.
    expect_reads 4
    expect_log 1 '^sim: open .*/data_raw$'
    expect_log 0 "$ident"
  done
}

noise_within_the_window_settles() {
  probe --value 1000 --noise 0.5 --seed 3 -- $RUN "$PROBE" read read read read read
  [ "$(wc -l <"$work/out")" -eq 5 ] || fail "expected 5 readings"
  while read -r step value; do
    { [ "$step" = read ] && [ "$value" -ge 995 ] && [ "$value" -le 1005 ]; } ||
      fail "reading $value is not a settled sample of 1000 +- 0.5%"
  done <"$work/out"
  expect_log 0 'Did not get a stable value'
}

flicker_gives_minus_one_and_the_warning() {
  probe --flicker 300:600 -- $RUN "$PROBE" read
  expect_out "read -1"
  expect_reads 20
  expect_log 1 "^local0\\.warning $ident: Did not get a stable value from the light sensor$"
}

full_scale_follows_the_led() {
  probe --value 65535 --led 255 -- $RUN "$PROBE" read led=0 read led=254 read led=255 read
  expect_out "read -1" "led ok" "read 65535" "led ok" "read 65535" "led ok" "read -1"
  # A rejected full-scale first sample ends the reading at once, unlogged.
  expect_reads 6
  expect_log 0 "$ident"
}

read_failures_end_or_delay_a_reading() {
  while IFS='|' read -r failing expected reads; do
    probe --value 400 --fail-reads "$failing" -- $RUN "$PROBE" read
    expect_out "read $expected"
    expect_reads "$reads"
    expect_log 0 "$ident"
  done <<'CASES'
1|-1|1
2|400|4
2,3|-1|3
CASES
}

soak_through_the_kernel() {
  # Without --trace: the simulator would log every one of the reads.
  status=0
  "$SIM" --log "$work/log" --value 400 -- $RUN "$PROBE" soak=20000 >"$work/out" 2>"$work/err" ||
    status=$?
  expect_status 0
  expect_out "soak ok"
  expect_log 0 "$ident"
}

# --- discovery ---------------------------------------------------------------

no_driver_logs_err_under_the_host_identity() {
  probe --no-driver -- $RUN "$PROBE" read read
  expect_out "read -1" "read -1"
  expect_log 2 "^local0\\.err $ident: Failed to open '$driver_dir\$"
}

fallback_holds_until_teardown() {
  probe --no-link -- $RUN "$PROBE" read bind=1-0044 read teardown read
  expect_out "read -1" "bind ok" "read -1" "teardown 0" "read 400"
  # Listing and fallback open, nothing while open, a listing after teardown.
  expect_log 3 "^sim: opendir $driver_dir\$"
  expect_log 1 '^sim: open .*/data_raw$'
  expect_log 0 "$ident"
}

link_without_data_raw_logs_the_failed_open() {
  probe --no-data-raw -- $RUN "$PROBE" read read
  expect_out "read -1" "read -1"
  expect_log 2 "^local0\\.err $ident: Failed to open '$driver_dir/1-0044/data_raw\$"
}

link_name_length_limit() {
  # 24 characters give a 63-character path: the longest that fits.
  probe --device 1-0044-ambient-light-lef -- $RUN "$PROBE" read
  expect_out "read 400"
  probe --device 1-0044-ambient-light-left -- $RUN "$PROBE" read
  expect_out "read -1"
  expect_log 0 '^sim: open .*/data_raw$'
  expect_log 1 "^local0\\.err $ident: Failed to open '$driver_dir/1-0044-ambient-light-left/data_ra\$"
}

# --- the lightsensor tool ----------------------------------------------------

cli_read_exit_codes_and_json() {
  while IFS='|' read -r scenario args expected_status expected_out; do
    sim $scenario -- $RUN "$CLI" $args
    expect_status "$expected_status"
    if [ -n "$expected_out" ]; then
      expect_out "$expected_out"
    else
      [ ! -s "$work/out" ] || fail "expected no output"
    fi
  done <<'CASES'
--value 400|read|0|400
--value 400|--json read|0|{"raw":400,"full_scale":false}
--scenario saturated|read --json|0|{"raw":65535,"full_scale":true}
--scenario unplugged|read|1|
--scenario unplugged|--json read|1|{"raw":null,"error":"no settled reading: no device is bound to the isl29033 driver"}
CASES
  sim --scenario no-driver -- $RUN "$CLI" read
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected a one-line reason"
  grep -q "driver directory $driver_dir does not exist" "$work/err" || fail "the reason is not named"
}

cli_usage_errors_exit_2() {
  while IFS='|' read -r args; do
    status=0
    $RUN "$CLI" $args >"$work/out" 2>"$work/err" || status=$?
    expect_status 2
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$args': expected a one-line message"
    [ ! -s "$work/out" ] || fail "'$args': expected nothing on stdout"
  done <<'CASES'

frob
read --bogus
read extra
watch --interval 5
watch --interval
watch --count 0
doctor --count 3
CASES
  status=0
  $RUN "$CLI" --version >"$work/out" 2>"$work/err" || status=$?
  expect_status 0
  grep -qE '^lightsensor [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "bad --version output"
}

cli_watch_lines_and_summary() {
  time='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{4}'
  sim --value 400 --fail-reads 1 -- $RUN "$CLI" watch --interval 100 --count 3
  expect_status 0
  [ "$(grep -cE "^$time -1 \\(no settled reading\\)\$" "$work/out")" -eq 1 ] || fail "expected one failed reading"
  [ "$(grep -cE "^$time 400\$" "$work/out")" -eq 2 ] || fail "expected two readings of 400"
  [ "$(tail -n 1 "$work/out")" = "readings 2, failures 1, min 400, median 400, max 400" ] || fail "bad summary"

  sim --flicker 300:600 -- $RUN "$CLI" --json watch --interval 100 --count 2
  expect_status 1
  [ "$(grep -cE "^\\{\"time\":\"$time\",\"raw\":null\\}\$" "$work/out")" -eq 2 ] || fail "expected two JSON readings"
  [ "$(tail -n 1 "$work/out")" = '{"summary":{"readings":0,"failures":2,"min":null,"median":null,"max":null,"full_scale_readings":0}}' ] ||
    fail "bad JSON summary"
}

cli_doctor_names_each_failure() {
  while IFS='|' read -r scenario expected_status problem; do
    sim $scenario -- $RUN "$CLI" --json doctor
    expect_status "$expected_status"
    grep -qE -- "\"problem\":$problem" "$work/out" || fail "$scenario: problem is not $problem"
  done <<'CASES'
--scenario daylight|0|null
--scenario saturated|0|null
--scenario unplugged|1|"no device is bound to the isl29033 driver"
--scenario no-driver|1|"the driver directory /sys/bus/i2c/drivers/isl29033 does not exist"
--scenario broken-link|1|"cannot open /sys/bus/i2c/drivers/isl29033/1-0044/data_raw \(No such file or directory\)"
--scenario long-name|1|"the device link name '1-0044-ambient-light-left' is too long for the library \(25 characters, at most 24\)"
--scenario glare|1|"the sensor is at full scale and the status LED is at 255"
--scenario flicker|1|"the samples did not settle"
--fail-rate 100|1|"reading /sys/bus/i2c/drivers/isl29033/1-0044/data_raw fails \(Input/output error\)"
CASES
  sim --value 400 -- $RUN "$CLI" doctor
  expect_status 0
  grep -qE '^  1-0044 +link -> .*<- the library takes this one$' "$work/out" || fail "the device link is not shown"
  grep -qE '^verdict +readings work$' "$work/out" || fail "no verdict"
}

case "$case_name" in
  cli_usage_errors_exit_2) ;;
  *) require_simulator ;;
esac
"$case_name"
echo "PASS: $case_name"
