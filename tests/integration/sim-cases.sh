#!/bin/sh
# SPDX-License-Identifier: MIT
# Integration cases: the library and the lightsensor tool on a simulated
# device, through the kernel's real directory listing, open, read and lseek.
#
#   sim-cases.sh CASE     runs the function case_CASE
#
# Environment: SIM (lightsensor-sim), PROBE (tests/probe), CLI (lightsensor),
# LIB (liblightsensor.so, which PROBE and CLI load), RUN (runs a target
# program: PROBE and CLI go through it, under the emulator in a cross
# build), SIM_SANITIZED (1: the simulator is built with the sanitizers), CI.
# Exits 77 (skipped) when the machine lacks namespaces or FUSE, except under
# CI=true, where that is a failure.
set -eu
set -f

case_name=$1
# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

driver_dir=/sys/bus/i2c/drivers/isl29033
ident='probe\[[0-9]+\]'

probe() { sim "$@"; }

# sim_words OPTIONS TARGET ARGS: sim OPTIONS -- "$RUN" TARGET ARGS, for
# tables whose fields hold blank-separated words.
sim_words() {
  row_options=$1
  row_target=$2
  row_args=$3
  # shellcheck disable=SC2086 # each field holds several words
  sim $row_options -- "$RUN" "$row_target" $row_args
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

# expect_one_line_error REGEX: stderr is one line, the simulator's, matching
# REGEX; nothing on stdout.
expect_one_line_error() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected a one-line message"
  grep -qE -- "^lightsensor-sim: $1" "$work/err" || fail "the message does not match '$1'"
  [ ! -s "$work/out" ] || fail "expected nothing on stdout"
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
CASES
  probe --scenario "$work/scn/deep3.scn" -- "$RUN" "$PROBE" read
  expect_status 0
  expect_out "read 321"
  (cd / && "$SIM" --log "$work/log" --scenario "$work/scn/sub/outer.scn" -- "$RUN" "$PROBE" read >"$work/out" 2>"$work/err") ||
    fail "a file beside the including one is not found"
  expect_out "read 654"
}

# --- the simulator's end is the command's ----------------------------------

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

# --- where "/" is not a mount point -----------------------------------------

skip() {
  [ "${CI:-}" != true ] || fail "under CI this test must run: $*"
  printf 'SKIP: %s\n' "$*"
  exit 77
}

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

# in_a_mount_namespace PART WHERE: this script's PART (see its end) in a
# mount namespace of its own; the case fails with PART's output, saying
# WHERE, unless PART passes.
in_a_mount_namespace() {
  status=0
  unshare --mount sh "$0" "$1" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$2 (exit $status): $(cat "$work/out" "$work/err")"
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

# --- listing and reading like the device's kernel --------------------------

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

# --- the lightsensor tool ----------------------------------------------------

# --- other users -------------------------------------------------------------

led_dir=/sys/devices/platform/leds/leds/status:green

# stage_for_others FILE...: copies of the files that a case runs as another
# user, where that user can reach them: the build tree may lie where only
# its owner can enter (a checkout in a home directory or a mktemp -d
# directory of mode 0700), and so may TMPDIR. The copies go into a
# directory of the case's own under /tmp, writable by root alone and
# removed on exit, each at its own absolute path below it, so that a
# RUNPATH relative to $ORIGIN finds the library as in the build tree.
# Sets: staged.
stage_for_others() {
  staged=$(mktemp -d /tmp/lightsensor-others.XXXXXX)
  trap 'rm -rf "$work" "$staged"' EXIT
  for file in "$@"; do
    mkdir -p "$staged$(dirname "$file")"
    cp "$file" "$staged$file"
  done
  chmod -R go=rX "$staged"
}

# as_user SETUP UID COMMAND...: COMMAND in the simulator as UID (its group
# the same number, no other groups), after root ran SETUP there.
as_user() {
  user_setup=$1
  user_id=$2
  shift 2
  # shellcheck disable=SC2016 # expanded by the inner shell
  sim --modular -- sh -c "$user_setup"'
    exec setpriv --reuid="$0" --regid="$0" --clear-groups "$@"' "$user_id" "$@"
}

# Every user of the namespace sees the tree with the modes and owners sysfs
# gives, the kernel holds each to them, and chmod and chown change them; the
# library run by another user reads, or fails to open, accordingly.
case_other_users_use_the_tree_as_on_sysfs() {
  [ "$(id -u)" -eq 0 ] || skip "only root's simulator has other users in its namespace"
  stage_for_others "$RUN" "$PROBE" "$LIB"
  device_dir=/sys/devices/platform/i2c-sim/i2c-1/1-0044
  raw=$driver_dir/1-0044/data_raw
  as_user true 65534 stat -c '%a %u:%g %F %n' /sys/bus/i2c "$driver_dir" "$driver_dir/bind" \
    "$driver_dir/unbind" "$driver_dir/uevent" "$driver_dir/1-0044" "$driver_dir/module" \
    "$device_dir/name" "$raw" "$led_dir/brightness" "$led_dir/max_brightness" \
    /sys/module/isl29033/holders /sys/module/isl29033/initstate /sys/module/isl29033/uevent
  expect_status 0
  expect_out "755 0:0 directory /sys/bus/i2c" "755 0:0 directory $driver_dir" \
    "200 0:0 regular file $driver_dir/bind" "200 0:0 regular file $driver_dir/unbind" \
    "200 0:0 regular file $driver_dir/uevent" "777 0:0 symbolic link $driver_dir/1-0044" \
    "777 0:0 symbolic link $driver_dir/module" "444 0:0 regular file $device_dir/name" \
    "444 0:0 regular file $raw" "644 0:0 regular file $led_dir/brightness" \
    "444 0:0 regular file $led_dir/max_brightness" "755 0:0 directory /sys/module/isl29033/holders" \
    "444 0:0 regular file /sys/module/isl29033/initstate" \
    "200 0:0 regular file /sys/module/isl29033/uevent"
  as_user "chmod 0640 $raw && chown 1000:1000 $raw" 65534 stat -c '%a %u:%g' "$raw"
  expect_out "640 1000:1000"

  # A read bit is needed even by root, as kernfs asks; a rebound device's
  # attributes are made anew.
  default_ifs=$IFS
  while IFS='|' read -r setup user steps expected failed_opens; do
    # shellcheck disable=SC2086 # the steps are several words
    as_user "$setup" "$user" "$staged$RUN" "$staged$PROBE" $steps
    expect_status 0
    IFS=,
    # shellcheck disable=SC2086 # one line per comma-separated field
    expect_out $expected
    IFS=$default_ifs
    expect_log "$failed_opens" "^local0\\.err $ident: Failed to open '$driver_dir"
  done <<CASES
true|65534|read|read 400|0
chmod 0400 $raw|65534|read|read -1|1
chmod 0400 $raw|0|read|read 400|0
chmod 0 $raw|0|read|read -1|1
chown 1000:1000 $raw && chmod 0440 $raw|1000|read|read 400|0
chown 1000:1000 $raw && chmod 0440 $raw|65534|read|read -1|1
chgrp 1000 $raw && chmod 0440 $raw|1000|read|read 400|0
chmod 0700 $driver_dir|65534|read|read -1|1
chmod 0 $raw && echo 1-0044 >$driver_dir/unbind && echo 1-0044 >$driver_dir/bind|65534|read|read 400|0
true|65534|led=7 cat=$led_dir/brightness|led error EACCES,cat "0\\n"|0
chown 65534 $led_dir/brightness|65534|led=7 cat=$led_dir/brightness|led ok,cat "7\\n"|0
chmod 0200 $led_dir/brightness|0|cat=$led_dir/brightness|cat error EACCES|0
true|65534|unbind=1-0044|unbind error EACCES|0
CASES
}

# No entry is made, removed or renamed: EPERM, and EACCES for an open that
# would create a file, as sysfs refuses them (to root too).
case_entries_are_not_made_removed_or_renamed() {
  while IFS='|' read -r command message; do
    sim -- env LC_ALL=C sh -c "$command"
    [ "$status" -ne 0 ] || fail "'$command' succeeded"
    grep -q ": $message\$" "$work/err" || fail "'$command' did not fail with '$message'"
  done <<CASES
mkdir $driver_dir/new|Operation not permitted
rmdir $led_dir|Operation not permitted
rm $driver_dir/bind|Operation not permitted
rm $driver_dir/1-0044|Operation not permitted
mv $driver_dir/bind $driver_dir/new|Operation not permitted
mv $driver_dir/bind /sys/bus/i2c/new|Operation not permitted
ln -s bind $driver_dir/new|Operation not permitted
ln $driver_dir/bind $driver_dir/new|Operation not permitted
mknod $driver_dir/new p|Operation not permitted
touch $driver_dir/new|Permission denied
CASES
  sim -- ls -f "$driver_dir"
  expect_out . .. bind 1-0044 unbind uevent
  # The bounds themselves are taken, the seed's on any build machine.
  sim --seed 4294967295 --raw-count -2147483648 -- true
  expect_status 0
  expect_log 1 '^sim: isl29033 device 1-0044, bound, LED 0, seed 4294967295, '
}

# --- untrusted bytes, lost output, limits, missing pieces, a terminal -----

# Bytes from elsewhere (a logged message, the device's name, a command's
# name) reach the log and stderr with control bytes and bytes that are no
# UTF-8 shown as \xNN; printable UTF-8 stays. Both fields are printf
# formats (\ooo octal; \\n is the probe's newline).
case_untrusted_bytes_are_shown_escaped() {
  while IFS='|' read -r sent shown; do
    # shellcheck disable=SC2059 # the fields are formats
    probe -- "$RUN" "$PROBE" "log=$(printf "$sent")"
    expect_status 0
    # shellcheck disable=SC2059
    expected=$(printf "$shown")
    got=$(sed -En "s/^local0\\.info $ident: //p" "$work/log")
    [ "$got" = "$expected" ] || fail "'$sent' was shown as '$got', not '$expected'"
  done <<'CASES'
clear\033[2Jscreen|clear\\x1b[2Jscreen
written\\x1bout|written\\\\x1bout
\377\376|\\xff\\xfe
caf\303\251 \360\237\222\241|caf\303\251 \360\237\222\241
\302\233csi|\\xc2\\x9bcsi
tab\there|tab\\x09here
bell\007 del\177|bell\\x07 del\\x7f
one\\ntwo|one\\x0atwo
surrogate\355\240\200|surrogate\\xed\\xa0\\x80
overlong\300\257|overlong\\xc0\\xaf
cut\342\202|cut\\xe2\\x82
CASES
  sim --device "$(printf '1-\033[31mred')" -- true
  expect_status 0
  expect_log 1 '^sim: isl29033 device 1-\\x1b\[31mred, bound'
  sim -- "$(printf 'no\033]0;title\007where')"
  expect_status 127
  [ "$(cat "$work/err")" = 'lightsensor-sim: cannot run no\x1b]0;title\x07where: No such file or directory' ] ||
    fail "the command's name was not shown escaped"
  ! LC_ALL=C grep -q '[[:cntrl:]]' "$work/log" "$work/err" || fail "a control byte was printed"
}

# What the simulator writes must arrive: --check's line and the log. A
# standard descriptor closed at the start is taken by /dev/null, never by
# the FUSE device or the log socket, and fails for COMMAND as a closed one.
case_simulator_output_is_checked_and_closed_descriptors_stay_closed() {
  while IFS='|' read -r redirect options message; do
    status=0
    # shellcheck disable=SC2086 # the fields hold several words
    eval '"$SIM" '"$options"' 2>"$work/err" '"$redirect" || status=$?
    expect_status 125
    [ "$(cat "$work/err")" = "lightsensor-sim: $message" ] ||
      fail "$options $redirect: expected '$message', got '$(cat "$work/err")'"
  done <<'CASES'
>/dev/full|--check|write error: No space left on device
>&-|--check|write error: Bad file descriptor
>/dev/null|--log /dev/full -- "$RUN" "$PROBE" log=lost|cannot write the log to '/dev/full': No space left on device
>/dev/null|--log /dev/full --trace -- true|cannot write the log to '/dev/full': No space left on device
CASES
  # The log on a closed stderr is lost too; nothing can say so.
  status=0
  "$SIM" -- "$RUN" "$PROBE" log=lost >/dev/null 2>&- || status=$?
  expect_status 125

  rm -f "$work/out"
  # shellcheck disable=SC2016 # expanded by the inner shell
  "$SIM" -- sh -c 'echo started; sleep 5' >"$work/out" 2>&- <&- &
  running=$!
  wait_for_line "$work/out" started
  for fd in 0 2; do
    [ "$(readlink "/proc/$running/fd/$fd")" = /dev/null ] ||
      fail "the simulator's descriptor $fd is $(readlink "/proc/$running/fd/$fd"), not /dev/null"
  done
  kill "$running"
  wait "$running" || true

  while IFS='|' read -r closed command; do
    expected=0
    eval "$command $closed" >/dev/null 2>&1 || expected=$?
    status=0
    eval '"$SIM" -- '"$command $closed" >/dev/null 2>&1 || status=$?
    [ "$expected" -ne 0 ] || fail "'$command $closed' works even without the simulator"
    expect_status "$expected"
  done <<'CASES'
<&-|cat
>&-|ls /
CASES
}

# few_descriptors COMMAND...: COMMAND without the descriptors above stderr
# that the test's runner may have left open below 10 (RLIMIT_NOFILE bounds
# the numbers of new ones, so those would count against it).
few_descriptors() {
  (exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- "$@")
}

# as_a_user_of_its_own COMMAND...: COMMAND as a user no other process runs
# as (RLIMIT_NPROC counts a user's processes), with /dev/fuse open to it
# in a mount namespace of its own.
own_uid=64017
as_a_user_of_its_own() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount sh -c '
    mkdir -p "$1" && mount -t tmpfs lightsensor-test-dev "$1" &&
      mknod -m 666 "$1/fuse" c 10 229 && mount --bind "$1/fuse" /dev/fuse || exit 1
    shift
    exec setpriv --reuid="$0" --regid="$0" --clear-groups "$@"' \
    "$own_uid" "$work/dev" "$@"
}

# refused_under_limits RUNNER: each row "LIMIT|MESSAGE" on stdin runs the
# simulator through RUNNER under prlimit LIMIT and expects it refused, 125
# with the one line MESSAGE.
refused_under_limits() {
  while IFS='|' read -r limit message; do
    status=0
    "$1" prlimit "$limit" "$SIM" -- true >"$work/out" 2>"$work/err" || status=$?
    expect_status 125
    expect_one_line_error "$message\$"
  done
}

descriptor_limits_are_refused() {
  refused_under_limits few_descriptors <<'CASES'
--nofile=4|cannot open /sys/[^ ]*: Too many open files
--nofile=5|cannot list /sys/[^ ]*: Too many open files
CASES
  # Every later step that needs a descriptor, up to the limit that suffices.
  limit=6
  status=125
  while [ "$status" -ne 0 ]; do
    [ "$limit" -le 64 ] || fail "no descriptor limit up to 64 lets the simulator run"
    status=0
    few_descriptors prlimit "--nofile=$limit" "$SIM" -- true >"$work/out" 2>"$work/err" ||
      status=$?
    if [ "$status" -ne 0 ]; then
      expect_status 125
      expect_one_line_error "cannot .*: Too many open files\$"
    fi
    limit=$((limit + 1))
  done
}

# Each refusal for want of descriptors or processes is one line that
# names the step and the errno that stopped it.
case_resource_limits_are_refused_with_the_step_and_errno() {
  # A sanitized simulator's checks test memory through a pipe of their own
  # and, with no descriptor left, report errors that are none: descriptor
  # limits are held to the builds that ship.
  if [ "${SIM_SANITIZED:-0}" = 1 ]; then
    echo "NOTE: no descriptor limits checked: the simulator is sanitized"
  else
    descriptor_limits_are_refused
  fi

  # RLIMIT_NPROC spares root, so these run as a user of its own, where
  # one can run the simulator (not in a chroot: no user namespace there).
  if [ "$(id -u)" -ne 0 ]; then
    echo "NOTE: no process limits checked: a user of its own needs root"
    return
  fi
  stage_for_others "$SIM"
  SIM=$staged$SIM
  status=0
  as_a_user_of_its_own "$SIM" --check >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -eq 77 ]; then
    printf 'NOTE: no process limits checked: as another user %s\n' "$(cat "$work/err")"
    return
  fi
  expect_status 0
  refused_under_limits as_a_user_of_its_own <<'CASES'
--nproc=1|cannot start the thread that serves FUSE: Resource temporarily unavailable
--nproc=2|cannot fork the init process of the PID namespace: Resource temporarily unavailable
--nproc=3|cannot fork to run true: Resource temporarily unavailable
CASES
}

# build_tree TREE MOUNT...: a chroot tree with the simulator in it and
# these mounted: proc, sys, dev (a tmpfs with null and fuse) or
# dev-without-fuse.
build_tree() {
  tree=$1
  shift
  mkdir -p "$tree/proc" "$tree/sys" "$tree/dev" "$tree/tmp"
  copy_into "$tree" /bin/sh "$SIM"
  for what in "$@"; do
    case $what in
      proc) mount -t proc proc "$tree/proc" ;;
      sys) mount -t sysfs sysfs "$tree/sys" ;;
      dev | dev-without-fuse)
        mount -t tmpfs lightsensor-test-dev "$tree/dev"
        mknod "$tree/dev/null" c 1 3
        [ "$what" = dev-without-fuse ] || mknod "$tree/dev/fuse" c 10 229
        ;;
    esac
  done
}

# "Cannot run here" (77) names what is missing, and is said only when no
# way is left: root without CAP_SYS_ADMIN takes an ordinary user's way.
case_cannot_run_here_names_the_cause() {
  [ "$(id -u)" -eq 0 ] || skip "chroot trees need root"
  in_a_mount_namespace in_trees_that_lack_something "in the trees"
  # Root without CAP_SYS_ADMIN: the user namespace's way, where there is
  # one (not in a chroot, for one).
  no_sys_admin="setpriv --inh-caps=-sys_admin --bounding-set=-sys_admin"
  status=0
  # shellcheck disable=SC2086 # the variable holds several words
  $no_sys_admin "$SIM" --log "$work/log" -- "$RUN" "$PROBE" read >"$work/out" 2>"$work/err" ||
    status=$?
  if unshare --user true 2>/dev/null; then
    expect_status 0
    expect_out "read 400"
  else
    expect_status 77
    expect_one_line_error "cannot run here: cannot create a mount namespace without CAP_SYS_ADMIN \\(Operation not permitted\\), and no user namespace either"
  fi
}

in_trees_that_lack_something() {
  host=$work/host
  mkdir "$host"
  mount -t tmpfs lightsensor-test-host "$host"
  trap 'umount -R "$host" 2>/dev/null || true; rm -rf "$work"' EXIT
  while IFS='|' read -r mounts caps expected message; do
    tree=$host/tree
    # shellcheck disable=SC2086 # one mount per word
    build_tree "$tree" $mounts
    drop=
    [ "$caps" = all ] || drop="setpriv --inh-caps=-sys_admin --bounding-set=-sys_admin"
    status=0
    # shellcheck disable=SC2086 # the variable holds several words
    $drop chroot "$tree" "$SIM" --check >"$work/out" 2>"$work/err" || status=$?
    expect_status "$expected"
    if [ "$expected" -eq 0 ]; then
      expect_out "lightsensor-sim: namespaces and FUSE work here"
    else
      expect_one_line_error "$message"
    fi
    for what in proc sys dev; do
      ! mountpoint -q "$tree/$what" || umount "$tree/$what"
    done
    rm -rf "$tree"
  done <<'CASES'
proc|all|77|cannot run here: no /dev in this tree: /dev/fuse does not exist and /dev is no mount of its own \(a chroot\?\); mount devtmpfs or the host's /dev on it$
proc sys|all|77|cannot run here: no /dev in this tree: 
proc sys dev-without-fuse|all|77|cannot run here: FUSE is not available: cannot open /dev/fuse \(No such file or directory\); load the fuse module
proc sys dev|all|0|
proc sys dev|no-sys-admin|77|cannot run here: cannot create a mount namespace without CAP_SYS_ADMIN \(Operation not permitted\), and no user namespace either \(Operation not permitted\)
CASES
}

# on_a_pty HOW COMMAND...: starts the simulator with COMMAND on a new
# pseudo-terminal that script(1) opens, the terminal's output in out and
# the keys written to fd 3 as typed on it. HOW: leader (the simulator is
# the session leader, as in a terminal window that runs it) or shell (a
# shell is, which runs the simulator and ignores INT and QUIT meanwhile).
# Sets: on_pty (script's pid; killing it closes the terminal).
on_a_pty() {
  command -v script >/dev/null || skip "script(1) is not installed"
  case $1 in
    leader) pty_before=exec pty_after= ;;
    shell) pty_before='trap "" INT QUIT;' pty_after='; exit $?' ;;
  esac
  shift
  rm -f "$work/keys"
  : >"$work/out"
  mkfifo "$work/keys"
  # The inner shell expands these; each word of COMMAND stays one word.
  export SIM PTY_LOG="$work/log"
  pty_command=
  for word in "$@"; do
    pty_command="$pty_command '$word'"
  done
  # shellcheck disable=SC2016 # expanded by the terminal's shell
  SHELL=/bin/sh script -qfec "$pty_before env --default-signal=INT,QUIT \"\$SIM\" --log \"\$PTY_LOG\" --$pty_command$pty_after" \
    /dev/null <"$work/keys" >"$work/out" 2>&1 &
  on_pty=$!
  exec 3>"$work/keys"
}

# pty_wait_for TEXT: until the terminal showed a line ending in TEXT (the
# terminal echoes a key as "^C" before it) at most 10 s; on a failure the
# terminal is closed first.
pty_wait_for() {
  tries=0
  until tr -d '\r' <"$work/out" | grep -q -- "$1\$"; do
    if [ "$tries" -ge 100 ]; then
      kill -KILL "$on_pty"
      fail "'$1' never appeared on the terminal"
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

ppid_of() { sed 's/.*) . \([0-9]*\) .*/\1/' "/proc/$1/stat" 2>/dev/null; }

# A hangup (the terminal closed: SIGHUP from the kernel to the session
# leader alone) ends the simulator and all it started, whether COMMAND
# takes SIGHUP or ignores it and whoever leads the session; COMMAND's
# children include one in a session of its own and one ignoring SIGHUP.
case_terminal_hangup_ends_the_simulator_and_all_it_started() {
  cat >"$work/takes-hup.sh" <<'JOB'
sleep 31 &
setsid sleep 33 &
(trap "" HUP; exec sleep 32) &
exec "$@"
JOB
  cat >"$work/ignores-hup.sh" <<'JOB'
trap "" HUP
sleep 31 &
setsid sleep 33 &
echo waiting
exec sleep 34
JOB
  while IFS='|' read -r how job; do
    on_a_pty "$how" sh "$work/$job" "$RUN" "$PROBE" await-signal
    pty_wait_for waiting
    sleep 0.2 # until the children run
    processes=$(descendants "$on_pty")
    echo "$processes" | while read -r pid; do cat "/proc/$pid/cmdline" 2>/dev/null; echo; done |
      tr '\0' ' ' | grep -q '^sleep 33 $' || fail "$how $job: the command's children did not start"
    simulator=$(for pid in $processes; do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != lightsensor-sim ] ||
        [ "$(cat "/proc/$(ppid_of "$pid")/comm" 2>/dev/null)" = lightsensor-sim ] || echo "$pid"
    done)
    own_resources "$simulator"
    kill -KILL "$on_pty"
    exec 3>&-
    wait "$on_pty" || true
    # shellcheck disable=SC2086 # one pid per word
    expect_all_gone "$simulator" "$on_pty" $processes
  done <<'CASES'
leader|takes-hup.sh
leader|ignores-hup.sh
shell|takes-hup.sh
CASES
}

# Ctrl-C and Ctrl-\ on the terminal reach COMMAND, also where it left the
# terminal's process group for a session of its own.
case_terminal_keys_reach_the_command_however_it_was_started() {
  while IFS='|' read -r how key signal command; do
    # shellcheck disable=SC2086 # the field holds several words
    on_a_pty "$how" $command "$RUN" "$PROBE" await-signal
    pty_wait_for waiting
    # shellcheck disable=SC2059 # the key is an octal escape
    printf "$key" >&3
    pty_wait_for "signal $signal"
    exec 3>&-
    status=0
    wait "$on_pty" || status=$?
    expect_status 0
  done <<'CASES'
leader|\003|INT|
leader|\003|INT|setsid -w
leader|\034|QUIT|setsid
shell|\003|INT|setsid -w
CASES
}

case "$case_name" in
  runs_in_a_chroot_whose_root_is_no_mount_point) ;;
  in_trees_that_lack_something) ;;
  *) require_simulator ;;
esac
case "$case_name" in
  # The parts two cases run again in a mount namespace of their own.
  in_a_chroot | in_trees_that_lack_something) "$case_name" ;;
  *) "case_$case_name" ;;
esac
echo "PASS: $case_name"
