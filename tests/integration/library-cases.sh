#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Integration cases, the library through the simulator: readings, discovery,
# and listing and reading as the device's kernel does, through the kernel's
# real directory listing, open, read and lseek of a FUSE-served sysfs.
#
#   library-cases.sh CASE     runs the function case_CASE
#
# Environment: SIM (lightsensor-sim), PROBE (tests/probe), CLI (lightsensor),
# RUN (runs a target program: PROBE and CLI go through it, under the
# emulator in a cross build), CI.
# Exits 77 (skipped) when the machine lacks namespaces or FUSE, except under
# CI=true, where that is a failure.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

# sim_words OPTIONS TARGET ARGS: sim OPTIONS -- "$RUN" TARGET ARGS, for
# tables whose fields hold blank-separated words.
sim_words() {
  row_options=$1
  row_target=$2
  row_args=$3
  # shellcheck disable=SC2086 # each field holds several words
  sim $row_options -- "$RUN" "$row_target" $row_args
}

data_raw_reads() { grep -cE '^sim: read [0-9]+ of data_raw' "$work/log" || true; }

expect_reads() {
  [ "$(data_raw_reads)" -eq "$1" ] || fail "expected $1 reads of data_raw, found $(data_raw_reads)"
}

# --- readings ----------------------------------------------------------------

case_steady_value_is_the_reading() {
  for value in 0 100 65534; do
    probe --value "$value" -- "$RUN" "$PROBE" read read
    expect_out "read $value" "read $value"
    # Two samples per reading through one descriptor, opened once.
    expect_reads 4
    expect_log 1 '^sim: open .*/data_raw$'
    expect_log 0 "$ident"
  done
}

case_noise_within_the_window_settles() {
  probe --value 1000 --noise 0.5 --seed 3 -- "$RUN" "$PROBE" read read read read read
  [ "$(wc -l <"$work/out")" -eq 5 ] || fail "expected 5 readings"
  while read -r step value; do
    if [ "$step" != read ] || [ "$value" -lt 995 ] || [ "$value" -gt 1005 ]; then
      fail "reading $value is not a settled sample of 1000 +- 0.5%"
    fi
  done <"$work/out"
  expect_log 0 'Did not get a stable value'
}

case_flicker_gives_minus_one_and_the_warning() {
  probe --flicker 300:600 -- "$RUN" "$PROBE" read
  expect_out "read -1"
  expect_reads 20
  expect_log 1 "^local0\\.warning $ident: Did not get a stable value from the light sensor$"
}

case_full_scale_follows_the_led() {
  probe --value 65535 --led 255 -- "$RUN" "$PROBE" read led=0 read led=254 read led=255 read
  expect_out "read -1" "led ok" "read 65535" "led ok" "read 65535" "led ok" "read -1"
  # A rejected full-scale first sample ends the reading at once, unlogged.
  expect_reads 6
  expect_log 0 "$ident"
}

case_read_failures_end_or_delay_a_reading() {
  while IFS='|' read -r failing expected reads; do
    probe --value 400 --fail-reads "$failing" -- "$RUN" "$PROBE" read
    expect_out "read $expected"
    expect_reads "$reads"
    expect_log 0 "$ident"
  done <<'CASES'
1|-1|1
2|400|4
2,3|-1|3
CASES
}

# Counts a driver gone wrong can show, beyond the sensor's 0 to 65535: the
# library reads 5 characters and returns what two samples agree on, a
# negative count never settling and "-1" unusable.
case_counts_beyond_the_sensors_range_are_read_in_five_characters() {
  while IFS='|' read -r count expected reads warnings; do
    probe --raw-count "$count" -- "$RUN" "$PROBE" read
    expect_out "read $expected"
    expect_reads "$reads"
    expect_log "$warnings" "^local0\\.warning $ident: Did not get a stable value from the light sensor\$"
  done <<'CASES'
65536|65536|2|0
99999|99999|2|0
123456|12345|2|0
-1|-1|1|0
-9999|-1|20|1
-2147483648|-1|20|1
CASES
}

case_soak_through_the_kernel() {
  # Without --trace: the simulator would log every one of the reads.
  status=0
  "$SIM" --log "$work/log" --value 400 -- "$RUN" "$PROBE" soak=20000 >"$work/out" 2>"$work/err" ||
    status=$?
  expect_status 0
  expect_out "soak ok"
  expect_log 0 "$ident"
}

# --- discovery ---------------------------------------------------------------

case_no_driver_logs_err_under_the_host_identity() {
  probe --no-driver -- "$RUN" "$PROBE" read read
  expect_out "read -1" "read -1"
  expect_log 2 "^local0\\.err $ident: Failed to open '$driver_dir\$"
}

case_fallback_holds_until_teardown() {
  probe --no-link -- "$RUN" "$PROBE" read bind=1-0044 read teardown read
  expect_out "read -1" "bind ok" "read -1" "teardown 0" "read 400"
  # Listing and fallback open, nothing while open, a listing after teardown.
  expect_log 3 "^sim: opendir $driver_dir\$"
  expect_log 1 '^sim: open .*/data_raw$'
  expect_log 0 "$ident"
}

# A plain file where the driver directory belongs cannot be listed: the
# library opens it in the directory's place, reads its text as a count and
# holds it until teardown, and after it does the same again.
case_file_in_place_of_the_driver_directory_is_read_as_a_count() {
  probe --driver-file 400 -- "$RUN" "$PROBE" read read teardown read
  expect_out "read 400" "read 400" "teardown 0" "read 400"
  # (The kernel itself refuses to list a file: no listing reaches the simulator.)
  expect_log 2 "^sim: open $driver_dir\$"
  expect_log 0 "$ident"
}

case_link_without_data_raw_logs_the_failed_open() {
  probe --no-data-raw -- "$RUN" "$PROBE" read read
  expect_out "read -1" "read -1"
  expect_log 2 "^local0\\.err $ident: Failed to open '$driver_dir/1-0044/data_raw\$"
}

case_link_name_length_limit() {
  # 24 characters give a 63-character path: the longest that fits.
  probe --device 1-0044-ambient-light-lef -- "$RUN" "$PROBE" read
  expect_out "read 400"
  probe --device 1-0044-ambient-light-left -- "$RUN" "$PROBE" read
  expect_out "read -1"
  expect_log 0 '^sim: open .*/data_raw$'
  expect_log 1 "^local0\\.err $ident: Failed to open '$driver_dir/1-0044-ambient-light-left/data_ra\$"
}

# --- listing and reading like the device's kernel ----------------------------

case_modular_scenario_reads_the_sensor() {
  sim --scenario modular -- "$RUN" "$CLI" read
  expect_status 0
  expect_out 400
  expect_log 0 'Failed to open'
  probe --scenario modular -- "$RUN" "$PROBE" read read
  expect_out "read 400" "read 400"
  expect_log 1 '^sim: open .*/2-0044/data_raw$'
  expect_log 0 "$ident"
}

# ls -f lists in the order readdir gives, "." and ".." included.
case_listing_follows_the_kernel_order() {
  while IFS='|' read -r options expected; do
    sim_row "$options" ls -f "$driver_dir"
    expect_status 0
    [ "$(tr '\n' ' ' <"$work/out")" = "$expected " ] ||
      fail "$options: listed '$(tr '\n' ' ' <"$work/out")', expected '$expected'"
  done <<'CASES'
--modular --device 0-0044|. .. bind 0-0044 unbind module uevent
--modular --device 1-0044|. .. bind 1-0044 unbind module uevent
--modular --device 2-0044|. .. bind unbind module uevent 2-0044
--modular --device 3-0044|. .. bind unbind module 3-0044 uevent
--modular --device 0-0045|. .. bind unbind module 0-0045 uevent
--modular --device 1-0045|. .. bind unbind 1-0045 module uevent
--scenario modular|. .. bind unbind module uevent 2-0044
--device 2-0044|. .. bind unbind uevent 2-0044
--scenario modular --listing-order kernfs32|. .. bind unbind module uevent 2-0044
--scenario modular --listing-order kernfs64|. .. uevent bind unbind 2-0044 module
--modular --device 0-0044 --listing-order kernfs64|. .. uevent bind unbind module 0-0044
--scenario modular --listing-order kernfs-legacy|. .. bind module uevent unbind 2-0044
--modular --device 1-0044 --listing-order kernfs-legacy|. .. bind module uevent unbind 1-0044
--scenario modular --listing-order creation|. .. 2-0044 module uevent bind unbind
--scenario modular --no-link|. .. bind unbind module uevent
CASES
}

# Through the probe (an ARM program in a cross build): each directory
# lists "." at offset 1, then ascending offsets up to 2^31-1, with the
# kernel's types.
case_listing_offsets_and_types_are_the_kernels() {
  dirs="$driver_dir /sys/module/isl29033 /sys/module/isl29033/drivers
    /sys/devices/platform/i2c-sim/i2c-2/2-0044 /sys/devices/platform/leds/leds/status:green"
  steps=
  for dir in $dirs; do
    steps="$steps list=$dir"
  done
  sim_words "--scenario modular" "$PROBE" "$steps"
  expect_status 0
  awk -v dirs="$(echo "$dirs" | wc -w)" '
    $1 == "." { if ($3 != 1) bad = bad " .@" $3; previous = 1; listings++; next }
    { if ($3 <= previous) bad = bad " " $1 "@" $3; previous = $3 }
    $3 == 2147483647 { ends++ }
    END { if (bad != "" || listings != dirs || ends != dirs) { print "bad" bad; exit 1 } }
  ' "$work/out" || fail "offsets are not the kernel's"
  for entry in "module lnk" "2-0044 lnk" "bind reg" "unbind reg" "uevent reg" \
    "drivers dir" "holders dir" "initstate reg" "i2c:isl29033 lnk" "data_raw reg"; do
    grep -q "^$entry " "$work/out" || fail "no '$entry' entry"
  done
  sim --scenario modular -- readlink "$driver_dir/module" /sys/module/isl29033/drivers/i2c:isl29033
  expect_out ../../../../module/isl29033 ../../../bus/i2c/drivers/isl29033
}

# A read at offset 0, or anywhere but where the last read stopped, produces
# the text; a read where the last stopped goes on in it.
case_reads_produce_and_continue_like_sysfs() {
  raw=$driver_dir/1-0044/data_raw
  while IFS='|' read -r options steps expected reads; do
    sim_words "$options" "$PROBE" "open=$raw $steps"
    expect_status 0
    [ "$(tr '\n' ' ' <"$work/out")" = "open ok $expected " ] ||
      fail "$options $steps: got '$(tr '\n' ' ' <"$work/out")'"
    expect_reads "$reads"
  done <<'CASES'
--value 1234|read=5 read=5 seek=0 read=5|read "1234\n" read "" seek 0 read "1234\n"|2
--value 1234|pread=10@2 read=10|pread "34\n" read "1234\n"|2
--value 1234|read=1 read=1 pread=10@2 read=10|read "1" read "2" pread "34\n" read "34\n"|2
--value 1234|seek=3 read=10 read=10|seek 3 read "4\n" read ""|1
--value 1234|seek=9 read=10|seek 9 read ""|1
--value 65535|read=5 read=5|read "65535" read "\n"|1
--flicker 1234:7|read=2 read=5 seek=0 read=5|read "12" read "34\n" seek 0 read "7\n"|2
CASES
  sim --value 1234 -- dd "if=$raw" bs=1 skip=2 status=none
  expect_status 0
  expect_out 34
  expect_reads 1
}

case_unbound_device_fails_open_descriptors_and_opens() {
  raw=$driver_dir/1-0044/data_raw
  probe --value 400 -- "$RUN" "$PROBE" "open=$raw" read=5 unbind=1-0044 seek=0 read=5 \
    "open=$raw" bind=1-0044 close "open=$raw" read=5
  expect_out "open ok" 'read "400\n"' "unbind ok" "seek 0" "read error ENODEV" \
    "open error ENOENT" "bind ok" close "open ok" 'read "400\n"'
  # The library's descriptor: readings fail until a teardown after the new bind.
  probe --value 400 -- "$RUN" "$PROBE" read unbind=1-0044 read bind=1-0044 read teardown read
  expect_status 0
  expect_out "read 400" "unbind ok" "read -1" "bind ok" "read -1" "teardown 0" "read 400"
  expect_log 2 '^sim: read of data_raw after an unbind fails \(ENODEV\)$'
}

case_device_bound_mid_run_under_modular_is_found_after_teardown() {
  probe --scenario modular --no-link -- "$RUN" "$PROBE" read bind=2-0044 read teardown read
  expect_status 0
  expect_out "read -1" "bind ok" "read -1" "teardown 0" "read 400"
  # The module link is passed over (no failed open is logged); the fallback
  # is the directory, and after the teardown the device.
  expect_log 1 '^sim: open .*/2-0044/data_raw$'
  expect_log 0 "$ident"
}

# While a shell binds and unbinds the device as fast as it can, opening the
# path fails only with ENOENT and reading only with ENODEV.
case_bind_churn_fails_only_as_the_kernel_does() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  sim -- sh -c '
    while :; do
      echo 1-0044 >"$1/unbind" && echo 1-0044 >"$1/bind"
    done 2>/dev/null &
    "$2" "$3" churn=2000
    status=$?
    kill $!
    exit $status' sh "$driver_dir" "$RUN" "$PROBE"
  expect_status 0
  expect_out "churn ok"
  [ "$(grep -c '^sim: unbound' "$work/log")" -gt 1 ] || fail "the device was not unbound during the run"
}

case_led_brightness_is_parsed_like_the_kernel() {
  led=/sys/devices/platform/leds/leds/status:green/brightness
  while IFS='|' read -r options text result brightness; do
    sim_row "$options" "$RUN" "$PROBE" "led=$text" "cat=$led"
    expect_status 0
    expect_out "led $result" "cat \"$brightness\\n\""
  done <<'CASES'
--led 9|7|ok|7
--led 9|7\n|ok|7
--led 9|+7\n|ok|7
--led 9|007|ok|7
--led 9|0|ok|0
--led 9|255|ok|255
--led 9|256|ok|255
--led 9|4294967295|ok|255
--led 9|7\n\n|error EINVAL|9
--led 9|-5|error EINVAL|9
--led 9| 255|error EINVAL|9
--led 9|255 |error EINVAL|9
--led 9|0x10|error EINVAL|9
--led 9|+|error EINVAL|9
--led 9|\n|error EINVAL|9
--led 9|seven|error EINVAL|9
--led 9|4294967296|error ERANGE|9
--led 9|999999999999999999999|error ERANGE|9
--led 9 --listing-order kernfs64|4294967296|error ERANGE|9
--led 9 --listing-order kernfs-legacy|4294967295|ok|255
--led 9 --listing-order creation|4294967296|error ERANGE|9
CASES
}

run_case "$@"
