#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Integration cases, the simulator as a process: what it shows outside its
# namespace, its exit status and its option grammar, scenario files, the
# signals it passes on, what is left once it ends however it ends, and a
# chroot whose root is no mount point.
#
#   simulator-cases.sh CASE     runs the function case_CASE
#
# Environment: SIM (lightsensor-sim), PROBE (tests/probe), RUN (runs a
# target program: PROBE goes through it, under the emulator in a cross
# build), EMULATOR and TARGET_ROOT (in a cross build: the emulator program
# and the device root it loads the target's libraries from, copied into the
# chroot), CI.
# Exits 77 (skipped) when the machine lacks namespaces or FUSE, except under
# CI=true, where that is a failure.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

# --- the simulator itself ----------------------------------------------------

case_simulator_keeps_its_mounts_private() {
  had_driver=no
  [ ! -e "$driver_dir" ] || had_driver=yes
  # shellcheck disable=SC2016 # expanded by the inner shell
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

case_simulator_passes_the_exit_status() {
  while IFS='|' read -r expected command; do
    sim -- sh -c "$command"
    expect_status "$expected"
  done <<'CASES'
0|true
7|exit 7
77|exit 77
125|exit 125
143|kill -TERM $$
127|exec /nonexistent/program
126|exec /dev/null
CASES
  # COMMAND's own 77 comes without the simulator's line.
  sim -- sh -c 'exit 77'
  ! grep -q 'cannot run here' "$work/err" || fail "the simulator claimed COMMAND's 77"
  sim --value bright -- true
  expect_status 125
}

# One grammar: --opt VALUE and --opt=VALUE for options with a value, neither
# for flags, decimal numbers only; each rejection is exit 125 and one line.
case_bad_options_are_refused_with_one_line() {
  long_name=$(printf '%0256d' 0)
  while IFS='|' read -r options message; do
    sim_row "$options" true
    expect_status 125
    expect_one_line_error "$message"
  done <<CASES
--trace=yes|--trace takes no value
--check=1|--check takes no value
--no-link=1|--no-link takes no value
--modular=yes|--modular takes no value
--list-scenarios=all|--list-scenarios takes no value
--noise 0x10|--noise: expected a percentage from 0 to 100, got '0x10'
--noise=1e1|--noise: expected a percentage
--noise -1|--noise: expected a percentage
--noise inf|--noise: expected a percentage
--noise 1.|--noise: expected a percentage
--noise .5|--noise: expected a percentage
--noise 100.5|--noise: expected a percentage
--fail-rate=nan|--fail-rate: expected a percentage
--value +5|--value: expected a whole number from 0 to 65535, got '\+5'
--value=0x10|--value: expected a whole number
--value 5x|--value: expected a whole number
--value 65536|--value: expected a whole number
--value 99999999999999999999999|--value: expected a whole number
--value=|--value: expected a whole number
--led 256|--led: expected a whole number from 0 to 255
--seed -1|--seed: expected a whole number
--seed 4294967296|--seed: expected a whole number
--raw-count 2147483648|--raw-count: expected a whole number from -2147483648 to 2147483647, got '2147483648'
--raw-count -2147483649|--raw-count: expected a whole number from -2147483648
--raw-count +5|--raw-count: expected a whole number
--raw-count --5|--raw-count: expected a whole number
--raw-count=-|--raw-count: expected a whole number
--raw-count 5.0|--raw-count: expected a whole number
--fail-reads 1,|--fail-reads: expected read numbers N\[,N\]\.\.\., got '1,'
--fail-reads=|--fail-reads: expected read numbers
--fail-reads ,1|--fail-reads: expected read numbers
--fail-reads 1,,2|--fail-reads: expected read numbers
--fail-reads 0|--fail-reads: expected a whole number from 1
--ramp 1:2:3:|--ramp: expected FROM:TO:PERCENT_PER_READ
--ramp 1:2|--ramp: expected FROM:TO:PERCENT_PER_READ
--flicker 1:2:3|--flicker: expected LOW:HIGH
--listing-order kernfs|--listing-order: expected kernfs32, kernfs64, kernfs-legacy or creation
--device bind|--device: 'bind' is a fixed entry of the driver directory
--device unbind|--device: 'unbind' is a fixed entry
--device uevent|--device: 'uevent' is a fixed entry
--device module|--device: 'module' is a fixed entry
--device $long_name|--device: a name of 256 bytes cannot exist in a directory \(at most 255\)
--device=|--device: not a usable file name
--device a/b|--device: not a usable file name
--device ..|--device: not a usable file name
--log=|--log: expected a file name
--scenario nowhere|--scenario: 'nowhere' is neither a built-in scenario
--scenario /|--scenario: '/' is neither a built-in scenario .*\(Is a directory\)
--scenario /dev/null|--scenario: '/dev/null' is neither a built-in scenario .*\(not a regular file\)
--bogus|unknown option '--bogus'
--bogus=1|unknown option '--bogus'
-x|unknown option '-x'
stray|unexpected 'stray': put '--' before the command
CASES
  for args in "--check -- false" "--value 5" "" "--value"; do
    status=0
    # shellcheck disable=SC2086 # the arguments are several words
    "$SIM" $args >"$work/out" 2>"$work/err" || status=$?
    expect_status 125
    expect_one_line_error "(--check runs no command|no command given|--value needs a value)"
  done
  # Output that cannot be written is a failure too.
  for flag in --help --version --list-scenarios; do
    status=0
    "$SIM" "$flag" >/dev/full 2>"$work/err" || status=$?
    expect_status 125
    grep -qx 'lightsensor-sim: write error: No space left on device' "$work/err" ||
      fail "$flag: the write error is not reported"
  done
  # Both forms of a value, and the longest name a directory can hold.
  sim --value=12 --noise 0 --device "$(printf '%0255d' 0)" -- true
  expect_status 0
  probe --value 12 --fail-reads=3,1 --fail-reads 5 -- "$RUN" "$PROBE" read read
  expect_out "read -1" "read 12"
  # The first '--' ends the simulator's options: every word after it is
  # COMMAND's, a '--' and the simulator's own option names too.
  # shellcheck disable=SC2016 # expanded by the inner shell
  sim --value 5 -- sh -c 'printf "%s\n" "$@"' sh -- --help --value
  expect_status 0
  expect_out -- --help --value
}

case_scenario_files_are_checked() {
  mkdir "$work/scn" "$work/scn/sub"
  echo 'scenario self.scn' >"$work/scn/self.scn"
  echo 'scenario b.scn' >"$work/scn/a.scn"
  echo 'scenario sub/../a.scn' >"$work/scn/b.scn"
  for level in 1 2 3 4 5 6 7 8 9; do
    echo "scenario deep$((level + 1)).scn" >"$work/scn/deep$level.scn"
  done
  echo 'value 321' >"$work/scn/deep10.scn"
  echo 'value 654' >"$work/scn/sub/inner.scn"
  echo 'scenario inner.scn  # beside this file' >"$work/scn/sub/outer.scn"
  printf 'value 5\nnoise 0x10\n' >"$work/scn/hex.scn"
  printf 'led 255 now\n' >"$work/scn/extra.scn"
  printf 'no-link yes\n' >"$work/scn/flag.scn"
  printf 'trace\n' >"$work/scn/simulator-flag.scn"
  head -c 100000 /dev/zero | tr '\0' x >"$work/scn/long-line.scn"
  head -c 10000000 /dev/zero | tr '\0' x >"$work/scn/huge.scn"
  printf 'value \033[2J\n' >"$work/scn/escape.scn"
  mkfifo "$work/scn/fifo.scn"
  echo 'scenario fifo.scn' >"$work/scn/to-fifo.scn"
  while IFS='|' read -r file message; do
    sim --scenario "$work/scn/$file" -- true
    expect_status 125
    expect_one_line_error "$message"
    [ "$(wc -c <"$work/err")" -lt 400 ] || fail "$file: the message is too long"
  done <<'CASES'
self.scn|'.*/scn/self.scn':1: scenario 'self.scn' is already being read: the scenario files include each other$
a.scn|'.*/scn/b.scn':1: scenario 'sub/../a.scn' is already being read
deep1.scn|'.*/scn/deep8.scn':1: scenario 'deep9.scn': scenario files nest deeper than 8$
hex.scn|'.*/hex.scn':2: --noise: expected a percentage from 0 to 100, got '0x10'$
extra.scn|'.*/extra.scn':1: 'led' takes one value$
flag.scn|'.*/flag.scn':1: 'no-link' takes no value$
simulator-flag.scn|'.*/simulator-flag.scn':1: unknown setting 'trace'$
long-line.scn|'.*/long-line.scn':1: unknown setting 'x{40}'\.\.\. \(100000 bytes\)$
huge.scn|--scenario: '.*/huge.scn' is larger than a scenario file can be
escape.scn|'.*/escape.scn':1: --value: expected a whole number from 0 to 65535, got '\\x1b\[2J'$
fifo.scn|--scenario: '.*/fifo.scn' is neither a built-in scenario .*\(not a regular file\)$
to-fifo.scn|'.*/to-fifo.scn':1: --scenario: '.*/fifo.scn' is neither a built-in scenario .*\(not a regular file\)$
CASES
  probe --scenario "$work/scn/deep3.scn" -- "$RUN" "$PROBE" read
  expect_status 0
  expect_out "read 321"
  (cd / && "$SIM" --log "$work/log" --scenario "$work/scn/sub/outer.scn" -- "$RUN" "$PROBE" read >"$work/out" 2>"$work/err") ||
    fail "a file beside the including one is not found"
  expect_out "read 654"
}

# --- the simulator's end is the command's ------------------------------------

# SIGHUP, SIGINT, SIGQUIT and SIGTERM sent to the simulator reach COMMAND
# (an ARM program in a cross build), which decides the end; one that does
# not catch it ends of it. env resets the INT and QUIT that a background
# job of a shell ignores (and the simulator leaves ignored then).
case_signals_are_passed_on_to_the_command() {
  for signal in HUP INT QUIT TERM; do
    rm -f "$work/out"
    env --default-signal=INT,QUIT "$SIM" --log "$work/log" -- "$RUN" "$PROBE" await-signal \
      >"$work/out" 2>"$work/err" &
    running=$!
    wait_for_line "$work/out" waiting
    kill -s "$signal" "$running"
    status=0
    wait "$running" || status=$?
    expect_status 0
    expect_out waiting "signal $signal"
  done
  while IFS='|' read -r signal expected; do
    rm -f "$work/out"
    env --default-signal=INT,QUIT "$SIM" --log "$work/log" -- sh -c 'echo started; exec sleep 30' \
      >"$work/out" 2>"$work/err" &
    running=$!
    wait_for_line "$work/out" started
    sleep 0.2 # until sleep runs
    kill -s "$signal" "$running"
    status=0
    wait "$running" || status=$?
    expect_status "$expected"
  done <<'CASES'
HUP|129
INT|130
TERM|143
CASES
}

# However the simulator ends, COMMAND and all it started end with it, and
# so does all it held, while another simulator runs beside it.
case_killed_simulator_leaves_nothing_behind() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  "$SIM" --log "$work/bystander-log" -- sh -c 'touch "$1" && exec sleep 120' sh "$work/bystander" &
  bystander=$!
  trap 'kill "$bystander" 2>/dev/null || true; rm -rf "$work"' EXIT
  tries=0
  until [ -e "$work/bystander" ]; do
    [ "$tries" -lt 100 ] || fail "the other simulator did not start"
    sleep 0.1
    tries=$((tries + 1))
  done
  for signal in KILL TERM USR1; do
    rm -f "$work/out"
    # shellcheck disable=SC2016 # expanded by the inner shell
    "$SIM" --log "$work/log" -- sh -c '
      sleep 31 &
      (trap "" TERM HUP; exec sleep 32) &
      setsid sleep 33 &
      echo started
      "$1" "$2" await-signal' sh "$RUN" "$PROBE" >"$work/out" 2>"$work/err" &
    running=$!
    wait_for_line "$work/out" waiting
    processes=$(descendants "$running")
    [ "$(echo "$processes" | wc -w)" -ge 6 ] || fail "expected the command's processes, found: $processes"
    own_resources "$running"
    kill -s "$signal" "$running"
    status=0
    wait "$running" || status=$?
    # shellcheck disable=SC2086 # one pid per word
    expect_all_gone "$running" $processes
  done
  # The simulator dies of SIGPIPE once its log goes nowhere.
  mkfifo "$work/pipe"
  # shellcheck disable=SC2016 # expanded by the inner shell
  "$SIM" --trace -- sh -c 'sleep 34 & while :; do cat "$1" >/dev/null; done' sh \
    "$driver_dir/1-0044/data_raw" 2>"$work/pipe" >/dev/null &
  running=$!
  exec 3<"$work/pipe"
  read -r first_line <&3
  processes=$(descendants "$running")
  own_resources "$running"
  exec 3<&-
  status=0
  wait "$running" || status=$?
  expect_status 141
  [ -n "$first_line" ] || fail "nothing was logged"
  # shellcheck disable=SC2086 # one pid per word
  expect_all_gone "$running" $processes
  alive "$bystander" || fail "the other simulator ended"
  kill "$bystander"
  wait "$bystander" || true
}

# --- where "/" is not a mount point ------------------------------------------

# copy_target_into TREE FILE: an ARM program and what it loads, where the
# emulator looks for them (under TARGET_ROOT first).
copy_target_into() {
  copy_into "$1" "$2"
  "$EMULATOR" -L "$TARGET_ROOT" -E LD_TRACE_LOADED_OBJECTS=1 "$2" | grep -o '/[^ ]*' |
    while read -r library; do
      if [ -e "$TARGET_ROOT$library" ]; then
        mkdir -p "$1$TARGET_ROOT$(dirname "$library")"
        cp -L "$TARGET_ROOT$library" "$1$TARGET_ROOT$library"
      else
        copy_into "$1" "$library"
      fi
    done
}

# A plain chroot into a directory, as image build systems use: the tree is a
# directory of a larger mount that is shared (as on a systemd machine), with
# proc, sysfs and a /dev mounted into it. The test's own mount namespace
# stands for the host; anything the simulator mounted there by mistake
# would show in it.
case_runs_in_a_chroot_whose_root_is_no_mount_point() {
  [ "$(id -u)" -eq 0 ] || skip "a chroot needs root"
  in_a_mount_namespace in_a_chroot "in the chroot"
}

in_a_chroot() {
  host=$work/host
  tree=$host/tree
  mkdir "$host"
  mount -t tmpfs lightsensor-test-host "$host"
  trap 'umount -R "$host" 2>/dev/null || true; rm -rf "$work"' EXIT
  mount --make-shared "$host"
  mkdir -p "$tree/proc" "$tree/sys" "$tree/dev" "$tree/tmp"
  copy_into "$tree" /bin/sh "$SIM" "$RUN"
  if [ -n "${EMULATOR:-}" ]; then
    copy_into "$tree" "$EMULATOR"
    copy_target_into "$tree" "$PROBE"
  else
    copy_into "$tree" "$PROBE"
  fi
  mount -t proc proc "$tree/proc"
  mount -t sysfs sysfs "$tree/sys"
  mount -t tmpfs lightsensor-test-dev "$tree/dev"
  mknod "$tree/dev/null" c 1 3
  mknod "$tree/dev/fuse" c 10 229 # the misc device FUSE always has

  status=0
  chroot "$tree" "$SIM" --trace --log /tmp/log -- "$RUN" "$PROBE" read read \
    >"$work/out" 2>"$work/err" || status=$?
  cp "$tree/tmp/log" "$work/log" 2>/dev/null || true
  expect_status 0
  expect_out "read 400" "read 400"
  expect_log 1 '^sim: open .*/data_raw$'
  expect_log 0 "$ident"
  ! grep -q lightsensor-sim /proc/self/mountinfo || fail "a mount of the simulator showed outside the chroot"

  # A /dev that is a plain directory of the tree: the log socket would be
  # mounted on the shared mount, so the simulator refuses.
  umount "$tree/dev"
  mknod "$tree/dev/null" c 1 3
  mknod "$tree/dev/fuse" c 10 229
  status=0
  chroot "$tree" "$SIM" -- "$RUN" "$PROBE" read >"$work/out" 2>"$work/err" || status=$?
  expect_status 125
  expect_one_line_error 'cannot mount on /dev: in this chroot it lies on the mount that holds the whole tree'
  ! grep -q lightsensor-sim /proc/self/mountinfo || fail "a mount of the simulator showed outside the chroot"

  # No FUSE, and no /dev mount either: the simulator's own 77, with its
  # line, before any command.
  rm "$tree/dev/fuse"
  for options in "-- $RUN $PROBE read" "--check"; do
    status=0
    # shellcheck disable=SC2086 # the options are several words
    chroot "$tree" "$SIM" $options >"$work/out" 2>"$work/err" || status=$?
    expect_status 77
    expect_one_line_error 'cannot run here: no /dev in this tree'
  done
}

run_case "$@"
