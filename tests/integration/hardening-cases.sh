#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Integration cases, the simulator's hardening: other users of its
# namespace, entries sysfs does not let be made, untrusted bytes, output
# that is lost and descriptors that are closed, resource limits, trees that
# lack a piece, and a terminal that hangs up or sends keys.
#
#   hardening-cases.sh CASE     runs the function case_CASE
#
# Environment: SIM (lightsensor-sim), PROBE (tests/probe), LIB
# (liblightsensor.so, which PROBE loads), RUN (runs a target program: PROBE
# goes through it, under the emulator in a cross build), SIM_SANITIZED (1:
# the simulator is built with the sanitizers), CI.
# Exits 77 (skipped) when the machine lacks namespaces or FUSE, except under
# CI=true, where that is a failure.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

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

# --- untrusted bytes, lost output --------------------------------------------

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

# --- limits ------------------------------------------------------------------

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

# --- missing pieces ----------------------------------------------------------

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

# --- a terminal --------------------------------------------------------------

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

run_case "$@"
