#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The lightsensor tool and lightsensor-read under careless and hostile use:
# output that cannot be written, the diagnosis after a failed reading,
# signals and the live bar of watch, full scale, the option grammar.
#
#   tool-cases.sh CASE    runs the function case_CASE
#
# Environment: SIM (lightsensor-sim), CLI (lightsensor), READ
# (lightsensor-read), STANDIN (the directory of a stand-in
# liblightsensor.so), LACKING (a directory holding a liblightsensor.so that
# lacks light_sensor_get_data_raw), EMULATOR (the command that runs the
# target's programs; empty on the host), CI.
# Exits 77 (skipped) when the simulator cannot run here, except under
# CI=true, where that is a failure.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

data_raw=$driver_dir/1-0044/data_raw
time_re='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{4}'
clock='[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'

# $work/bin/lightsensor and $work/bin/lightsensor-read run the programs under
# test, through the emulator where there is one, as one command a shell or
# the simulator can exec.
wrap() {
  printf '#!/bin/sh\nexec %s '\''%s'\'' "$@"\n' "${EMULATOR:-}" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
mkdir "$work/bin"
wrap lightsensor "$CLI"
wrap lightsensor-read "$READ"
tool=$work/bin/lightsensor

# run COMMAND...: COMMAND outside the simulator, recorded as sim records it.
run() {
  status=0
  timeout "$sim_limit" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# expect_err CONTEXT TEXT: stderr is exactly one line, TEXT.
expect_err() {
  if [ "$(wc -l <"$work/err")" -ne 1 ] || [ "$(cat "$work/err")" != "$2" ]; then
    fail "$1: expected exactly '$2' on stderr"
  fi
}

# expected NAME: the output NAME of expected-outputs.txt, which the kernel
# cases take too.
expected() {
  sed -n "s/^$1|//p" "$(dirname "$0")/expected-outputs.txt"
}

# expect_json_line CONTEXT EXPECTED: out is one line, a JSON object that
# holds each member of the object EXPECTED with its value, compared by key
# and value (of one type: false is no 0), whatever the members' order and
# whatever other members it holds.
expect_json_line() {
  python3 -c '
import json, sys
lines = open(sys.argv[1]).read().splitlines()
expected = json.loads(sys.argv[2])
if len(lines) != 1:
    sys.exit("%d lines, expected one: %r" % (len(lines), lines))
got = json.loads(lines[0])
wrong = [name for name, value in expected.items()
         if name not in got or type(got[name]) is not type(value) or got[name] != value]
if wrong:
    sys.exit("printed %s, expected %s: %s differ" % (lines[0], sys.argv[2], ", ".join(wrong)))' \
    "$work/out" "$2" >&2 || fail "$1: unexpected output"
}

# member PATH: the member at PATH (library.failure: a member of a member)
# of the JSON object in out, compared by key and value rather than as text:
# a string as its text, any other value as JSON.
member() {
  python3 -c '
import json, sys
value = json.load(sys.stdin)
for name in sys.argv[1].split("."):
    value = value.get(name) if isinstance(value, dict) else None
print(value if isinstance(value, str) else json.dumps(value))' "$1" <"$work/out"
}

# --- lost output -------------------------------------------------------------

case_lost_output_is_a_write_error() {
  while read -r sink redirect error; do
    while IFS='|' read -r scenario program args; do
      context="$program $args >$sink"
      # shellcheck disable=SC2086 # the field holds several arguments
      sim_row "$scenario" sh -c "exec \"\$@\" $redirect" sh "$work/bin/$program" $args
      expect_status 3 "$context"
      expect_err "$context" "$program: write error: $error"
    done <<'CASES'
--value 400|lightsensor|read
--value 400|lightsensor|--json read
--scenario unplugged|lightsensor|--json read
--value 400|lightsensor|doctor
--scenario flicker|lightsensor|--json doctor
--value 400|lightsensor|watch --interval 100 --count 3
--value 400|lightsensor|watch --interval 100
--value 400|lightsensor|--json watch --interval 100
--value 400|lightsensor|--help
--value 400|lightsensor|--version
--value 400|lightsensor-read|
CASES
  done <<'SINKS'
/dev/full >/dev/full No space left on device
closed >&- Bad file descriptor
SINKS
}

# A reader that has gone: the pipe's read end is closed before the program
# writes (a reader opens the fifo, and has ended, before the program starts
# on its write end). The program then ends as a filter in a pipeline does,
# by SIGPIPE (141), saying nothing; a caller that ignores SIGPIPE gets the
# failed write (EPIPE) reported like any lost output.
case_closed_pipe_ends_quietly() {
  mkfifo "$work/fifo"
  while IFS='|' read -r sigpipe expected program args; do
    context="$program $args, SIGPIPE $sigpipe"
    # shellcheck disable=SC2016,SC2086 # the script is for the inner shell; the field holds several arguments
    sim_row "--value 400" sh -c '
      fifo=$1 sigpipe=$2
      shift 2
      : <"$fifo" &
      exec >"$fifo"
      wait $!
      [ "$sigpipe" = default ] || trap "" PIPE
      exec "$@"' sh "$work/fifo" "$sigpipe" "$work/bin/$program" $args
    expect_status "$expected" "$context"
    if [ "$expected" -eq 3 ]; then
      expect_err "$context" "$program: write error: Broken pipe"
    else
      [ ! -s "$work/err" ] || fail "$context: expected nothing on stderr"
    fi
  done <<'CASES'
default|141|lightsensor|read
default|141|lightsensor|--json read
default|141|lightsensor|doctor
default|141|lightsensor|--json doctor
default|141|lightsensor|watch --interval 100 --count 3
default|141|lightsensor|--json watch --interval 100
default|141|lightsensor|--help
default|141|lightsensor|--version
default|141|lightsensor-read|
ignored|3|lightsensor|read
ignored|3|lightsensor|watch --interval 100
ignored|3|lightsensor-read|
CASES

  # A reader that leaves while watch waits out its interval ends it at
  # once, not at the next reading an hour later; within the guard, which is
  # kept short here.
  sim_limit=20
  for args in "watch --interval 3600000" "--json watch --interval 3600000"; do
    # shellcheck disable=SC2016,SC2086 # the script is for the inner shell; the field holds several arguments
    sim_row "--value 400" sh -c '{ "$@"; echo "$?" >"$0"; } | head -n 1' "$work/status" "$tool" $args
    expect_status 0 "$args | head -n 1"
    [ "$(cat "$work/status")" = 141 ] || fail "$args | head -n 1: ended with $(cat "$work/status")"
    [ ! -s "$work/err" ] || fail "$args | head -n 1: expected nothing on stderr"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$args | head -n 1: expected the first reading"
  done
}

# --- what the programs load --------------------------------------------------

# Started from a directory anyone may write to, the programs load nothing
# from it: a broken file planted there under the name of each library they
# need would stop them with the loader's error (an empty RUNPATH entry is
# the current directory). They read as usual instead.
case_programs_load_nothing_from_where_they_start() {
  mkdir "$work/planted"
  for library in liblightsensor.so libstdc++.so.6 libgcc_s.so.1 libm.so.6 libc.so.6; do
    echo "planted in the working directory" >"$work/planted/$library"
  done
  while IFS='|' read -r expected program args; do
    context="$program $args, started in a directory of planted libraries"
    # shellcheck disable=SC2016,SC2086 # the script is for the inner shell; the field holds several arguments
    sim_row "--value 400" sh -c 'cd "$1" && shift && exec "$@"' sh "$work/planted" \
      "$work/bin/$program" $args
    expect_status 0 "$context"
    [ ! -s "$work/err" ] || fail "$context: expected nothing on stderr"
    grep -q -x -e "$expected" "$work/out" || fail "$context: expected '$expected' on stdout"
  done <<'CASES'
lightsensor [0-9.]*|lightsensor|--version
.*400.*|lightsensor|read
400|lightsensor-read|
CASES
}

# A liblightsensor.so that lacks one of the four functions (the one the
# tool calls while it captures the library's log through its stderr)
# stops each program before it starts, with the loader's message on
# stderr: the programs are bound at load.
case_a_library_lacking_a_function_is_named_at_start() {
  while read -r program args; do
    context="$program $args on a library without light_sensor_get_data_raw"
    # shellcheck disable=SC2086 # the field holds several arguments
    run env LD_LIBRARY_PATH="$LACKING" "$work/bin/$program" $args
    expect_status 127 "$context"
    grep -q -F "undefined symbol: light_sensor_get_data_raw" "$work/err" ||
      fail "$context: the loader's message is not on stderr"
    [ ! -s "$work/out" ] || fail "$context: expected nothing on stdout"
  done <<'CASES'
lightsensor read
lightsensor --json read
lightsensor doctor
lightsensor watch --count 1
lightsensor-read
CASES
}

# --- the diagnosis after a failed reading ------------------------------------

# What the library showed during its reading (the "failure" it saw) and what
# the problem line then says, for doctor and for read alike.
case_diagnosis_tells_the_failure_from_the_second_look() {
  transient='so the failure was transient'
  unlogged='the reading ended on an unusable sample, not for want of settling (the library logged no warning)'
  while IFS='|' read -r scenario failure problem; do
    problem=$(printf '%s' "$problem" | sed -e "s/UNLOGGED/$unlogged/" -e "s/TRANSIENT/$transient/")
    sim_row "$scenario" "$tool" --json doctor
    expect_status 1 "$scenario: doctor"
    [ "$(member library.failure)" = "$failure" ] ||
      fail "$scenario: the library's failure is '$(member library.failure)', not '$failure'"
    [ "$(member problem)" = "$problem" ] ||
      fail "$scenario: the problem is '$(member problem)', not '$problem'"
    sim_row "$scenario" "$tool" read
    expect_status 1 "$scenario: read"
    expect_err "$scenario: read" "lightsensor: no settled reading: $problem (see 'lightsensor doctor')"
  done <<CASES
--value 400 --fail-reads 1|unusable_samples|UNLOGGED; a second look found the sensor answering and settling, TRANSIENT
--flicker 300:600 --fail-reads 1|unusable_samples|UNLOGGED; a second look found that the samples did not settle
--value 400 --fail-reads 1,3,4|unusable_samples|reading $data_raw fails (Input/output error)
--fail-rate 100|unusable_samples|reading $data_raw fails (Input/output error)
--scenario glare|unusable_samples|the sensor is at full scale and the status LED is at 255
--scenario flicker|did_not_settle|the samples did not settle
--ramp 100:320:5|did_not_settle|the samples did not settle (the library logged so); a second look found the sensor answering and settling, TRANSIENT
--scenario unplugged|no_device_link|$(expected unbound_problem)
--scenario no-driver|open_failed|the driver directory /sys/bus/i2c/drivers/isl29033 does not exist
--scenario broken-link|open_failed|cannot open $data_raw (No such file or directory)
--scenario long-name|open_failed|the device link name '1-0044-ambient-light-left' is too long for the library (25 characters, at most 24)
CASES
  # The text report keeps the two apart as well.
  sim_row "--value 400 --fail-reads 1" "$tool" doctor
  grep -qxE '  logged +nothing' "$work/out" || fail "doctor does not say the library logged nothing"
  grep -qxE "  samples +400 400: settled at 400" "$work/out" || fail "doctor does not show the second look"

  # After a working reading no problem is named, and the text report shows
  # the device link the library takes.
  while read -r scenario; do
    sim_row "$scenario" "$tool" --json doctor
    expect_status 0 "$scenario: doctor"
    [ "$(member problem)" = null ] || fail "$scenario: problem is not null"
  done <<'CASES'
--scenario daylight
--scenario saturated
CASES
  sim_row "--value 400" "$tool" doctor
  expect_status 0 "--value 400: doctor"
  grep -qE '^  1-0044 +link -> .*<- the library takes this one$' "$work/out" || fail "the device link is not shown"
  grep -qE '^verdict +readings work$' "$work/out" || fail "no verdict"
}

# A plain file holding 400 where the driver directory belongs: the library
# reads it in the directory's place and returns 400 (read says so). The
# doctor reports what it saw, consistently: the file, its own reading of it,
# and that the count is no sensor's, never that readings work.
case_doctor_reports_a_file_in_place_of_the_driver_directory() {
  sim_row "--driver-file 400" "$tool" read
  expect_status 0 "read"
  [ "$(cat "$work/out")" = 400 ] || fail "read printed '$(cat "$work/out")'"
  sim_row "--driver-file 400" "$tool" doctor
  expect_status 1 "doctor"
  grep -qxF "  held open       $driver_dir" "$work/out" || fail "doctor does not say what the library held"
  grep -qE "^driver directory +$driver_dir: a file, not a directory " "$work/out" ||
    fail "doctor does not say the driver directory is a file"
  grep -qxE "  samples +400 400: settled at 400" "$work/out" || fail "doctor does not show its reading of the file"
  grep -qE "^verdict +readings come from no sensor: the driver directory $driver_dir is a file" "$work/out" ||
    fail "no verdict naming the file"
  ! grep -qE 'readings work|cannot be listed' "$work/out" || fail "doctor contradicts itself"
  sim_row "--driver-file 400" "$tool" --json doctor
  expect_status 1 "--json doctor"
  [ "$(member finding)" = driver_dir_is_file ] || fail "the finding is '$(member finding)'"
  [ "$(member reading) $(member ok)" = "400 false" ] || fail "--json doctor: not a reading from no sensor"
}

# A driver that shows more than the 5 characters the library reads: each
# sample is the count cut to them (123456 reads as 12345). doctor shows the
# whole count beside the samples and, where readings work, says they are
# cut rather than only that they work, in text and in JSON; a count of 5
# characters is whole. Each row: what data_raw shows, doctor's status,
# whether it is cut.
case_doctor_says_when_a_count_is_cut() {
  while IFS='|' read -r count expected cut; do
    note="each count is cut to its first 5 characters: $data_raw shows $count (${#count} characters)"
    sim_row "--raw-count $count" "$tool" doctor
    expect_status "$expected" "$count: doctor"
    if [ "$cut" = true ]; then
      grep -qxF "  shows           $count (${#count} characters, the library reads the first 5)" \
        "$work/out" || fail "$count: doctor does not show the whole count"
    elif grep -q '^  shows ' "$work/out"; then
      fail "$count: a whole count is shown as cut"
    fi
    if [ "$expected" -eq 0 ]; then
      verdict="readings work"
      [ "$cut" = false ] || verdict="readings work, but $note"
      grep -qxF "verdict           $verdict" "$work/out" || fail "$count: the verdict is not '$verdict'"
    fi
    sim_row "--raw-count $count" "$tool" --json doctor
    expect_status "$expected" "$count: --json doctor"
    python3 -c '
import json, sys
report = json.load(sys.stdin)
count, cut, note = sys.argv[1], sys.argv[2] == "true", sys.argv[3]
data_raw = report["data_raw"]
if data_raw["text"] != count + "\n" or data_raw["cut"] != cut:
    sys.exit("text %r, cut %r" % (data_raw["text"], data_raw["cut"]))
if report["note"] != (note if cut else None):
    sys.exit("note %r" % report["note"])' "$count" "$cut" "$note" <"$work/out" ||
      fail "$count: --json doctor"
  done <<'CASES'
123456|0|true
99999|0|false
-2147483648|1|true
CASES
}

# A sensor whose reads fail now and then: a failed reading is blamed on
# settling exactly when the library logged that it did not settle.
case_flaky_failures_blame_only_what_was_logged() {
  failures=0
  for seed in $(seq 1 40); do
    sim_row "--scenario flaky --seed $seed" "$tool" read
    [ "$status" -eq 1 ] || continue
    failures=$((failures + 1))
    unstable=$(grep -c 'Did not get a stable value from the light sensor' "$work/log" || true)
    if grep -q '^lightsensor: no settled reading: the samples did not settle' "$work/err"; then
      [ "$unstable" -eq 1 ] || fail "seed $seed: blamed on settling, but the library logged no warning"
    else
      [ "$unstable" -eq 0 ] || fail "seed $seed: the library logged that it did not settle, unnamed"
    fi
  done
  [ "$failures" -gt 0 ] || fail "no reading failed in 40 flaky runs: nothing was checked"
}

# --- untrusted bytes ---------------------------------------------------------

# A device name of ESC [31m (a colour change), a byte that is no UTF-8
# (\377), a C1 control in UTF-8 (U+009B, CSI) and an e acute, in the
# listing, the paths and the library's log line. JSON stays valid UTF-8 (the
# stray byte as U+FFFD, controls as \u00XX); text shows every control and
# stray byte as \xNN, and no raw ESC, \377 or CSI reaches the terminal.
case_untrusted_bytes_stay_escaped() {
  name=$(printf '\033[31m\377\302\233\303\251')
  while IFS='|' read -r locale scenario args expected shown; do
    context="$args, $scenario, $locale"
    # shellcheck disable=SC2086 # the fields hold several words
    LC_ALL=$locale sim_row "--device $name $scenario" "$tool" $args
    expect_status "$expected" "$context"
    case $args in
      --json*)
        python3 -c '
import json, sys
report = json.dumps(json.load(sys.stdin.buffer))  # strict UTF-8, as JSON text must be
name = json.dumps("\x1b[31m\ufffd\x9b\xe9")[1:-1]
if name not in report:
    sys.exit("the name is not %s in %s" % (name, report))' \
          <"$work/out" || fail "$context: not JSON, or the name is not as expected"
        ;;
      *)
        ! LC_ALL=C grep -q "$(printf '[\033\377\233]')" "$work/out" "$work/err" ||
          fail "$context: a raw control or stray byte in the text"
        grep -qF -- "$shown" "$work/out" "$work/err" || fail "$context: no '$shown'"
        ;;
    esac
  done <<'CASES'
C.UTF-8|--no-data-raw|--json doctor|1|
C.UTF-8|--value 400|--json doctor|0|
C.UTF-8|--fail-rate 100|--json read|1|
C.UTF-8|--no-data-raw|doctor|1|"Failed to open '/sys/bus/i2c/drivers/isl29033/\x1b[31m\xff\xc2\x9bé/data_raw"
C.UTF-8|--value 400|doctor|0|\x1b[31m\xff\xc2\x9bé   link -> 
C.UTF-8|--fail-rate 100|read|1|lightsensor: no settled reading: reading /sys/bus/i2c/drivers/isl29033/\x1b[31m\xff\xc2\x9bé/data_raw fails
C|--no-data-raw|doctor|1|The first device link, '\x1b[31m\xff\xc2\x9b\xc3\xa9', leads to no readable data_raw
CASES
}

# A device name holding a newline and, after it, what reads like a message
# of the tool's own. The library logs one message, and doctor shows it as
# one, as the system log received it: in text with the newline as \x0a, in
# JSON as one string, and the failed open it names is the second look's.
case_a_logged_message_is_one_record() {
  name=$(printf 'x\nlightsensor: forged')
  path="$driver_dir/$name/data_raw"
  shown="$driver_dir/x\\x0alightsensor: forged/data_raw"
  sim --no-data-raw --device "$name" -- "$tool" doctor
  expect_status 1 "doctor"
  grep -qxF "  logged          \"Failed to open '$shown\"" "$work/out" ||
    fail "doctor does not show the one message the library logged"
  grep -qxF "user.err lightsensor: Failed to open '$shown" "$work/log" ||
    fail "the system log did not receive the message as one"
  sim --no-data-raw --device "$name" -- "$tool" --json doctor
  expect_status 1 "--json doctor"
  python3 -c '
import json, sys
report = json.load(sys.stdin)
path = sys.argv[1]
if report["library"]["log"] != ["Failed to open \x27" + path]:
    sys.exit("log %r" % report["library"]["log"])
if report["problem"] != "cannot open %s (No such file or directory)" % path:
    sys.exit("problem %r" % report["problem"])' "$path" <"$work/out" || fail "--json doctor"
}

# Format characters in a device name: a right-to-left override (U+202E),
# which shows what follows it reversed, a zero-width space (U+200B) and a
# first strong isolate (U+2068). Even in a UTF-8 locale the text report
# shows each byte of them as \xNN, and JSON writes them as \uXXXX.
case_format_characters_stay_escaped() {
  name=$(printf 'x\342\200\256y\342\200\213z\342\201\250')
  shown='x\xe2\x80\xaey\xe2\x80\x8bz\xe2\x81\xa8'
  LC_ALL=C.UTF-8 sim --no-data-raw --device "$name" -- "$tool" doctor
  expect_status 1 "doctor"
  ! LC_ALL=C grep -qF -e "$(printf '\342\200\256')" -e "$(printf '\342\200\213')" \
    -e "$(printf '\342\201\250')" "$work/out" || fail "a raw format character in the text"
  grep -qF "\"Failed to open '$driver_dir/$shown/data_raw\"" "$work/out" ||
    fail "the logged message does not show '$shown'"
  grep -qF "  $shown link -> " "$work/out" ||
    fail "the listing does not show '$shown'"
  LC_ALL=C.UTF-8 sim --no-data-raw --device "$name" -- "$tool" --json doctor
  expect_status 1 "--json doctor"
  grep -qF '"device_link":"x\u202ey\u200bz\u2068"' "$work/out" ||
    fail "--json doctor does not write the format characters as \\uXXXX"
  python3 -c '
import json, sys
if json.load(sys.stdin)["device_link"] != "x\u202ey\u200bz\u2068":
    sys.exit("not the name")' <"$work/out" || fail "--json doctor: the name does not come back"
}

# A usage error quotes the argument it refuses as text output shows
# untrusted bytes: C1 controls (U+009B, CSI, would start a control sequence
# on the terminal; in the C locale the raw byte 0x9b would), bytes that are
# no UTF-8 and, outside a UTF-8 locale, every byte beyond ASCII as \xNN, and
# a backslash as \\, so that a written-out \x1b is told from an ESC.
# ARGUMENT and SHOWN are printf formats.
case_usage_errors_show_controls_escaped() {
  while IFS='|' read -r locale argument shown; do
    # shellcheck disable=SC2059 # the fields are formats
    arg=$(printf "$argument")
    # shellcheck disable=SC2059
    expected=$(printf "$shown")
    LC_ALL=$locale run "$tool" "$arg"
    expect_status 2 "$locale, '$argument'"
    expect_err "$locale, '$argument'" \
      "lightsensor: unknown command $expected (read, watch or doctor) (see 'lightsensor --help')"
    LC_ALL=$locale run "$tool" watch --count "$arg"
    expect_status 2 "$locale, --count '$argument'"
    grep -qF -- "got $expected" "$work/err" || fail "$locale, --count '$argument': not shown as $expected"
    ! LC_ALL=C grep -q "$(printf '[\033\200-\237\377]')" "$work/err" ||
      fail "$locale, '$argument': a raw control or stray byte in the message"
  done <<'CASES'
C.UTF-8|\302\23331mX|'\\xc2\\x9b31mX'
C|\302\23331mX|'\\xc2\\x9b31mX'
C|\23331mX|'\\x9b31mX'
C.UTF-8|\23331mX|'\\x9b31mX'
C.UTF-8|\302\205next line|'\\xc2\\x85next line'
C.UTF-8|caf\303\251|'caf\303\251'
C|caf\303\251|'caf\\xc3\\xa9'
C.UTF-8|\377|'\\xff'
C.UTF-8|\033[2J|'\\x1b[2J'
C.UTF-8|\\x1b[2J|'\\\\x1b[2J'
C.UTF-8|txt.\342\200\256exe|'txt.\\xe2\\x80\\xaeexe'
C.UTF-8|\342\200\213\342\201\246read|'\\xe2\\x80\\x8b\\xe2\\x81\\xa6read'
CASES
}

# --- signals and the terminal ------------------------------------------------

# The signal is sent from inside the simulator once the first reading is
# out, to the tool itself (exec'd in place of the shell that sends it).
case_watch_ends_on_a_signal_after_its_summary() {
  while IFS='|' read -r signal expected args summary; do
    # shellcheck disable=SC2016,SC2086 # the script is for the inner shell; the field holds several arguments
    sim_row "--value 400" sh -c '
      out=$1 signal=$2
      shift 2
      (while [ ! -s "$out" ]; do sleep 0.05; done; kill -s "$signal" $$) &
      exec "$@"' sh "$work/out" "$signal" "$tool" $args
    expect_status "$expected" "SIG$signal"
    tail -n 1 "$work/out" | grep -qxE "$summary" || fail "SIG$signal: no summary after the readings"
  done <<'CASES'
INT|130|watch --interval 100|readings [1-9][0-9]*, failures 0, min 400, median 400, max 400
TERM|143|watch --interval 100 --count 1000000|readings [1-9][0-9]*, failures 0, min 400, median 400, max 400
INT|130|--json watch --interval 3600000|\{"summary":\{"readings":1,"failures":0,"min":400,"median":400,"max":400,"full_scale_readings":0\}\}
TERM|143|watch --interval 3600000 --count 2|readings 1, failures 0, min 400, median 400, max 400
CASES
}

# on_terminal SIM_ARG...: the simulator and its command on a pseudo-terminal,
# everything they write to it in tty, the exit status in $status.
on_terminal() {
  command="'$SIM'"
  for arg in "$@"; do
    command="$command '$arg'"
  done
  status=0
  timeout "$sim_limit" script -qec "$command" /dev/null </dev/null >"$work/tty" 2>&1 || status=$?
}

# The terminal's lines in out, each as it shows: what follows the last
# carriage return, without the sequences that erase the line.
terminal_lines() {
  awk '{ sub(/\r$/, ""); n = split($0, parts, "\r"); line = parts[n]; gsub(/\033\[K/, "", line);
         print line }' "$work/tty" >"$work/out"
}

# On a terminal the simulator shows the library's log lines as they come;
# none may be appended to the live bar. (Which of the two processes writes
# first after a reading is a race the tool does not decide; what it decides
# is that its bar never has a log line after it.) Each row: the scenario,
# the readings, the exit status, the log lines (one per reading that did
# not settle) and the summary. A noisy lamp of seed 1 settles six times,
# the bar showing, and then fails to settle twice.
case_live_bar_makes_way_for_log_lines() {
  unstable='Did not get a stable value from the light sensor'
  while IFS='|' read -r scenario count expected logged summary; do
    # shellcheck disable=SC2086 # the field holds several options
    on_terminal $scenario -- "$tool" watch --interval 100 --count "$count"
    expect_status "$expected" "watch on a terminal, $scenario"
    terminal_lines
    [ "$(grep -c "$unstable" "$work/out")" -eq "$logged" ] ||
      fail "$scenario: expected $logged log lines"
    ! grep -qE "\\[[.#]+\\].*$unstable" "$work/out" || fail "$scenario: a log line joined the bar"
    grep -qE "$summary\$" "$work/out" || fail "$scenario: no summary"
  done <<'CASES'
--flicker 300:600|3|1|3|readings 0, failures 3, min -, median -, max -
--noise 30 --seed 1|8|0|2|readings 6, failures 2, min [0-9]+, median [0-9.]+, max [0-9]+
CASES

  # The simulator's trace of each read of data_raw is printed before the read
  # returns, so after whatever the tool wrote first: no race. Every one of
  # them must start a line of its own, the bar of the reading before cleared.
  on_terminal --value 400 --trace -- "$tool" watch --interval 100 --count 3
  expect_status 0 "watch on a terminal, traced"
  terminal_lines
  [ "$(grep -c '^sim: read [0-9]* of data_raw' "$work/out")" -eq 6 ] ||
    fail "expected the 6 reads of 3 readings, each on a line of its own"
  ! grep -qE '\[[.#]+\].*sim: ' "$work/out" || fail "a line printed during a reading joined the bar"

  # Without log lines the bar is redrawn in place.
  on_terminal --value 400 -- "$tool" watch --interval 100 --count 3
  expect_status 0 "watch on a terminal, steady"
  [ "$(grep -c '\[' "$work/tty")" -eq 1 ] || fail "the bar was not redrawn on one line"
  grep -q "$(printf '\r\033\\[K')" "$work/tty" || fail "the bar is never cleared"
}

# on_pty COLUMNS [NARROWER] -- SIM_ARG...: the simulator and its command on a
# pseudo-terminal of that width (narrowed once the command waits, and then
# interrupted); every line drawn, with the terminal's width then, in out.
on_pty() {
  status=0
  timeout "$sim_limit" python3 "$(dirname "$0")/on-pty.py" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
}

# No line of the live bar reaches the terminal's last column: such a line
# wraps on some terminals, and a wrapped line is not redrawn in place. The
# summary is an ordinary line and may wrap.
expect_bar_fits() {
  grep -v ' readings [0-9]' "$work/out" | awk '$2 >= $1 { exit 1 }' ||
    fail "$1: a line as wide as the terminal or wider"
}

# The bar on terminals of several widths: shortened to fit, the sparkline
# giving way first and the bar itself only where there is no room for it,
# then the reading's note, then the time; the count itself is never cut (a
# cut 12345 reads as 123), and where even it does not fit it is shown whole
# on a line of its own, which wraps. Full sparklines (24 readings) in UTF-8
# and ASCII. Then a terminal narrowed while watch waits out an hour: the
# bar is drawn again at the new width at once (SIGWINCH), and Ctrl-C still
# ends the watch with its summary.
case_live_bar_fits_the_terminal() {
  while IFS='|' read -r scenario locale columns count fits shown; do
    context="$scenario, $columns columns, $locale"
    # shellcheck disable=SC2086 # the field holds several options
    LC_ALL=$locale on_pty "$columns" -- "$SIM" $scenario -- "$tool" watch --interval 100 \
      --count "$count"
    expect_status 0 "$context"
    [ "$fits" = wraps ] || expect_bar_fits "$context"
    grep -qE "^$columns [0-9]+ $shown\$" "$work/out" || fail "$context: no line '$shown'"
  done <<CASES
--value 400|C.UTF-8|80|30|fits|$clock  400 +\[#+\.+\] .+
--value 400|C|80|30|fits|$clock  400 +\[#+\.+\] [-_.:=+*#]+
--value 400|C|50|12|fits|$clock  400 \[#+\.+\]
--value 400|C|30|3|fits|$clock  400 \[#+\.+\]
--value 400|C|20|2|fits|$clock  400
--value 400|C|10|2|fits|400
--value 400|C|4|2|fits|400
--value 400|C|1|2|wraps|400
--value 12345|C|18|2|fits|12345
--value 12345|C|5|2|wraps|12345
--scenario saturated|C|30|2|fits|$clock  65535
--scenario saturated|C|19|2|fits|65535 \(full scale\)
--value 400 --fail-reads 1|C|20|2|fits|$clock  -1
CASES

  LC_ALL=C.UTF-8 on_pty 100 40 -- "$SIM" --value 400 -- "$tool" watch --interval 3600000
  expect_status 130 "narrowed, then interrupted"
  expect_bar_fits "narrowed"
  LC_ALL=C.UTF-8 grep -qE "^100 [0-9]+ $clock  400 +\[#+\.+\] .\$" "$work/out" || fail "no bar before the resize"
  grep -qE "^40 [0-9]+ $clock  400 \[#+\.+\]\$" "$work/out" ||
    fail "the bar was not drawn again at the new width"
  tail -n 1 "$work/out" | grep -qE ' readings 1, failures 0, min 400, median 400, max 400$' ||
    fail "no summary after the interrupt"
}

# --- readings ----------------------------------------------------------------

case_read_exit_codes_and_json() {
  while IFS='|' read -r scenario args expected_status expected_out; do
    # shellcheck disable=SC2086 # the field holds several arguments
    sim_row "$scenario" "$tool" $args
    expect_status "$expected_status" "$scenario: $args"
    case $expected_out in
      @*) expected_out=$(expected "${expected_out#@}") ;;
    esac
    if [ -z "${expected_out%%\{*}" ] && [ -n "$expected_out" ]; then
      expect_json_line "$scenario: $args" "$expected_out"
    elif [ -n "$expected_out" ]; then
      printf '%s\n' "$expected_out" | diff -u - "$work/out" >&2 || fail "$scenario: $args: unexpected output"
    else
      [ ! -s "$work/out" ] || fail "$scenario: $args: expected no output"
    fi
  done <<'CASES'
--value 400|read|0|400
--value 400|--json read|0|@read_json_400
--scenario saturated|read --json|0|{"raw":65535,"full_scale":true}
--scenario unplugged|read|1|
--scenario unplugged|--json read|1|@read_json_unbound
CASES
  sim_row "--scenario no-driver" "$tool" read
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected a one-line reason"
  grep -q "driver directory $driver_dir does not exist" "$work/err" || fail "the reason is not named"
}

case_watch_lines_and_summary() {
  sim_row "--value 400 --fail-reads 1" "$tool" watch --interval 100 --count 3
  expect_status 0 "watch"
  [ "$(grep -cE "^$time_re -1 \\(no settled reading\\)\$" "$work/out")" -eq 1 ] || fail "expected one failed reading"
  [ "$(grep -cE "^$time_re 400\$" "$work/out")" -eq 2 ] || fail "expected two readings of 400"
  [ "$(tail -n 1 "$work/out")" = "readings 2, failures 1, min 400, median 400, max 400" ] || fail "bad summary"

  sim_row "--flicker 300:600" "$tool" --json watch --interval 100 --count 2
  expect_status 1 "--json watch"
  [ "$(grep -cE "^\\{\"time\":\"$time_re\",\"raw\":null\\}\$" "$work/out")" -eq 2 ] || fail "expected two JSON readings"
  [ "$(tail -n 1 "$work/out")" = '{"summary":{"readings":0,"failures":2,"min":null,"median":null,"max":null,"full_scale_readings":0}}' ] ||
    fail "bad JSON summary"
}

# A watch that started before the device was bound, or whose device was
# unbound and bound again, takes readings again once the device is bound:
# the library keeps what it opened after a failed reading (the driver
# directory, or a data_raw whose device has gone) until it is torn down.
# Beside the watch a shell waits for each line the row names (a reading,
# ok, or a failure, fail) and then writes the device's name to the file the
# row names. Each row: the scenario, the readings, the steps, and the
# readings as they came, a run of alike ones as one.
case_watch_recovers_once_the_device_is_bound() {
  while IFS='|' read -r scenario count steps runs; do
    # shellcheck disable=SC2016,SC2086 # the script is for the inner shell; the field holds several steps
    sim_row "$scenario" sh -c '
      out=$1 tool=$2 count=$3 driver_dir=$4
      shift 4
      "$tool" watch --interval 200 --count "$count" >"$out" &
      watch=$!
      for step in "$@"; do
        case ${step%%:*} in
          ok) line=" 400\$" ;;
          fail) line=" -1 (no settled reading)\$" ;;
        esac
        while kill -0 "$watch" 2>/dev/null && ! grep -q "$line" "$out"; do sleep 0.05; done
        echo 1-0044 >"$driver_dir/${step#*:}"
      done
      wait "$watch"' sh "$work/readings" "$tool" "$count" "$driver_dir" $steps
    mv "$work/readings" "$work/out"
    context="$scenario, $steps"
    expect_status 0 "$context"
    [ "$(grep -cE "^$time_re " "$work/out")" -eq "$count" ] || fail "$context: expected $count readings"
    seen=$(sed -nE "s/^$time_re 400\$/ok/p; s/^$time_re -1 \(no settled reading\)\$/fail/p" \
      "$work/out" | uniq | tr '\n' ' ')
    [ "$seen" = "$runs " ] || fail "$context: readings came as '$seen', expected '$runs'"
    tail -n 1 "$work/out" | grep -qxE "readings [0-9]+, failures [1-9][0-9]*, min 400, median 400, max 400" ||
      fail "$context: bad summary"
  done <<'CASES'
--no-link --value 400|8|fail:bind|fail ok
--value 400|12|ok:unbind fail:bind|ok fail ok
CASES
}

# --- full scale --------------------------------------------------------------

case_full_scale_is_shown_as_full_scale() {
  full='65535 \(full scale\)'
  while IFS='|' read -r args lines last; do
    # shellcheck disable=SC2086 # the field holds several arguments
    sim_row "--scenario saturated" "$tool" $args
    expect_status 0 "$args"
    [ "$(grep -cxE "$lines" "$work/out")" -ge 1 ] || fail "$args: no line matches '$lines'"
    tail -n 1 "$work/out" | grep -qxE "$last" || fail "$args: the last line is not '$last'"
  done <<CASES
read|$full|$full
--json read|\{"raw":65535,"full_scale":true\}|\{"raw":65535,"full_scale":true\}
watch --interval 100 --count 2|$time_re $full|readings 2, failures 0, min $full, median $full, max $full
--json watch --interval 100 --count 2|\{"time":"$time_re","raw":65535,"full_scale":true\}|\{"summary":\{"readings":2,"failures":0,"min":65535,"median":65535,"max":65535,"full_scale_readings":2\}\}
doctor|library reading +$full|verdict +readings work \(at full scale: saturated\)
doctor|  samples +$full $full: settled at $full|verdict +readings work \(at full scale: saturated\)
CASES
  # Below full scale nothing is flagged.
  sim_row "--value 400" "$tool" --json watch --interval 100 --count 1
  grep -qxE "\\{\"time\":\"$time_re\",\"raw\":400,\"full_scale\":false\\}" "$work/out" ||
    fail "a reading below full scale is not flagged false"
}

# --- every count the library returns ----------------------------------------

# counted VIA COUNT COMMAND...: run COMMAND with the library returning
# COUNT: the real one reading COUNT from data_raw in the simulator (VIA
# data_raw), or the stand-in library (standin_library.c) loaded in its
# place, outside the simulator (VIA library).
counted() {
  counted_via=$1 counted_count=$2
  shift 2
  if [ "$counted_via" = library ]; then
    run env "STANDIN_READINGS=$counted_count" "LD_LIBRARY_PATH=$STANDIN" "$@"
  else
    sim_row "--raw-count $counted_count" "$@"
  fi
}

# counted_on_pty VIA COUNT COMMAND...: the same on a terminal of 80 columns,
# in a UTF-8 locale (on_pty).
counted_on_pty() {
  counted_via=$1 counted_count=$2
  shift 2
  if [ "$counted_via" = library ]; then
    LC_ALL=C.UTF-8 on_pty 80 -- env "STANDIN_READINGS=$counted_count" "LD_LIBRARY_PATH=$STANDIN" "$@"
  else
    LC_ALL=C.UTF-8 on_pty 80 -- "$SIM" --raw-count "$counted_count" -- "$@"
  fi
}

# data_raw showing counts a driver gone wrong can show, beyond the sensor's
# 0 to 65535: the library reads 5 characters (123456 as 12345, -2147483648
# as -2147) and returns a count of two that agree, up to 99999; a negative
# count never settles, and "-1" is unusable. Then a library of the same ABI
# returning counts no 5 characters show, up to the ends of a 32-bit int.
# Every output takes each exactly: read and its JSON, watch's lines and
# summary and their JSON, doctor and its JSON (for data_raw), and the live
# bar on a terminal of 80 columns, whose bar a count above full scale fills
# (78841 is the first count to overfill a bar of 30 columns). Each row: how
# the count comes (data_raw or the library), the count, the reading, the
# sample the library parses from data_raw.
case_every_count_the_library_returns_is_shown() {
  while IFS='|' read -r via count reading sample; do
    if [ "$reading" -ge 0 ]; then
      expected=0 json=$reading text=$reading full=false
      if [ "$reading" -eq 65535 ]; then
        text="65535 (full scale)" full=true
      fi
      summary="readings 2, failures 0, min $text, median $text, max $text"
      json_summary="\"readings\":2,\"failures\":0,\"min\":$json,\"median\":$json,\"max\":$json"
    else
      expected=1 json=null text="$reading (no settled reading)" full=
      summary="readings 0, failures 2, min -, median -, max -"
      json_summary='"readings":0,"failures":2,"min":null,"median":null,"max":null'
    fi

    counted "$via" "$count" "$tool" read
    expect_status "$expected" "$count: read"
    if [ "$expected" -eq 0 ]; then
      [ "$(cat "$work/out")" = "$text" ] || fail "$count: read printed '$(cat "$work/out")'"
    elif [ "$reading" -ne -1 ]; then
      grep -qF "(the library returned $reading)" "$work/err" || fail "$count: read's reason"
    fi
    counted "$via" "$count" "$tool" --json read
    expect_status "$expected" "$count: --json read"
    grep -qE "^\\{\"raw\":${json}[,}]" "$work/out" || fail "$count: --json read printed $(cat "$work/out")"

    counted "$via" "$count" "$tool" watch --interval 100 --count 2
    expect_status "$expected" "$count: watch"
    printf '%s\n' "$text" "$text" "$summary" >"$work/expected"
    sed -E "s/^$time_re //" "$work/out" | diff -u "$work/expected" - >&2 ||
      fail "$count: watch's lines"
    counted "$via" "$count" "$tool" --json watch --interval 100 --count 2
    expect_status "$expected" "$count: --json watch"
    [ "$(grep -cE "^\\{\"time\":\"$time_re\",\"raw\":${json}[,}]" "$work/out")" -eq 2 ] ||
      fail "$count: --json watch's readings"
    tail -n 1 "$work/out" | grep -qF "{\"summary\":{$json_summary," ||
      fail "$count: --json watch's summary"

    if [ "$via" = data_raw ]; then
      counted "$via" "$count" "$tool" doctor
      expect_status "$expected" "$count: doctor"
      grep -qxF "library reading   $text" "$work/out" || fail "$count: doctor's reading"
      [ "$(sed -n 's/^  samples  *\([^ :]*\).*/\1/p' "$work/out")" = "$sample" ] ||
        fail "$count: doctor's samples"
      counted "$via" "$count" "$tool" --json doctor
      expect_status "$expected" "$count: --json doctor"
      python3 -c '
import json, sys
report = json.load(sys.stdin)
reading, sample = int(sys.argv[1]), int(sys.argv[2])
if report["reading"] != reading or report["data_raw"]["samples"][0] != sample:
    sys.exit("reading %r, samples %r" % (report["reading"], report["data_raw"]["samples"]))
if reading >= 0 and report["library"]["full_scale"] != (reading == 65535):
    sys.exit("full_scale %r" % report["library"]["full_scale"])' "$reading" "$sample" <"$work/out" ||
        fail "$count: --json doctor"
      [ -z "$full" ] || grep -q "\"full_scale\":$full" "$work/out" || fail "$count: full_scale"
    fi

    counted_on_pty "$via" "$count" "$tool" watch --interval 100 --count 2
    expect_status "$expected" "$count: watch on a terminal"
    expect_bar_fits "$count: watch on a terminal"
    grep -F -- "  $text " "$work/out" | grep -qE '\[[#.]{30}\]' || fail "$count: no live bar"
    # (The simulator may show the library's last log line after it.)
    grep -qF -- " $summary" "$work/out" || fail "$count: no summary on the terminal"
  done <<'CASES'
data_raw|0|0|0
data_raw|65534|65534|65534
data_raw|65535|65535|65535
data_raw|65536|65536|65536
data_raw|78800|78800|78800
data_raw|78841|78841|78841
data_raw|99999|99999|99999
data_raw|123456|12345|12345
data_raw|-1|-1|-1
data_raw|-9999|-1|-9999
data_raw|-2147483648|-1|-2147
library|1000000|1000000|
library|2147483646|2147483646|
library|2147483647|2147483647|
library|-2|-2|
library|-2147483648|-2147483648|
CASES

  # Two readings of the stand-in library far apart: the median of two ints
  # is exact, halfway between them, and the sparkline spans them. Each row:
  # the readings, the summary's minimum, median and maximum, the sparkline
  # after both.
  while IFS='|' read -r counts low middle high spark; do
    counted library "$counts" "$tool" watch --interval 100 --count 2
    expect_status 0 "$counts: watch"
    tail -n 1 "$work/out" | grep -qxF "readings 2, failures 0, min $low, median $middle, max $high" ||
      fail "$counts: watch's summary"
    counted library "$counts" "$tool" --json watch --interval 100 --count 2
    expect_status 0 "$counts: --json watch"
    tail -n 1 "$work/out" |
      grep -qxF "{\"summary\":{\"readings\":2,\"failures\":0,\"min\":$low,\"median\":$middle,\"max\":$high,\"full_scale_readings\":0}}" ||
      fail "$counts: --json watch's summary"
    counted_on_pty library "$counts" "$tool" watch --interval 100 --count 2
    expect_status 0 "$counts: watch on a terminal"
    grep -qE "\\] $spark\$" "$work/out" || fail "$counts: no sparkline '$spark'"
  done <<'CASES'
2147483647,2147483646|2147483646|2147483646.5|2147483647|█▁
0,2147483647|0|1073741823.5|2147483647|▁█
2147483647,0|0|1073741823.5|2147483647|█▁
CASES
}

# --- the option grammar ------------------------------------------------------

# The option grammar row by row is tests/tool/options_test.cpp; these rows
# take it through the binary as a user runs it.
# Rejections: exit 2, one line on stderr holding the text, nothing on stdout.
# Each row is TEXT|ARGUMENT|ARGUMENT...; a watch row bounds the other option,
# so that a value wrongly accepted ends in a few readings, not in the guard.
case_options_share_one_grammar() {
  needs_ms='--interval needs a whole number of milliseconds from 100 to 3600000, got'
  while IFS= read -r row; do
    IFS='|'
    # shellcheck disable=SC2086 # the row is split at its bars
    set -- $row
    unset IFS
    text=$1
    shift
    run "$tool" "$@"
    expect_status 2 "$*"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$*': expected a one-line message"
    grep -qF -- "$text" "$work/err" || fail "'$*': the message does not say '$text'"
    [ ! -s "$work/out" ] || fail "'$*': expected nothing on stdout"
  done <<CASES
--interval is an option of 'watch', so it goes after it|--interval|500|watch|--count|1
$needs_ms ' 500'|watch|--interval| 500|--count|1
CASES

  # Accepted: both forms of a value, a bound itself, --json anywhere.
  while IFS='|' read -r args readings; do
    # shellcheck disable=SC2086 # the field holds several arguments
    sim_row "--value 400" "$tool" $args
    expect_status 0 "$args"
    [ "$(grep -cE "^($time_re 400|\\{\"time\":\"$time_re\",\"raw\":400,\"full_scale\":false\\})\$" \
      "$work/out")" -eq "$readings" ] || fail "$args: expected $readings readings"
  done <<'CASES'
watch --count=2 --interval=100|2
--json watch --count 1 --interval 3600000|1
watch --count 1 --interval 100 --|1
CASES
  # "--" ends the options, before the command too.
  for args in "-- read" "read --"; do
    # shellcheck disable=SC2086 # the arguments are several words
    sim_row "--value 400" "$tool" $args
    expect_status 0 "$args"
    [ "$(cat "$work/out")" = 400 ] || fail "$args printed '$(cat "$work/out")'"
  done
  run "$tool" -- --help
  expect_status 2 "-- --help"
  expect_err "-- --help" \
    "lightsensor: unknown command '--help' (read, watch or doctor) (see 'lightsensor --help')"

  run "$tool" --version
  expect_status 0 "--version"
  grep -qE '^lightsensor [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "bad --version output"
}

# --help and -h print the same help on stdout, with nothing on stderr, and
# succeed. What the help says is held to the manual page, not copied here:
# packaging.manpage.lightsensor.1 finds every option, command and exit status
# of --help in lightsensor(1), each option's bounds in that option's entry.
case_help_prints_on_stdout_only() {
  run "$tool" --help
  expect_status 0 "--help"
  [ -s "$work/out" ] || fail "--help printed nothing on stdout"
  [ ! -s "$work/err" ] || fail "--help wrote to stderr: $(cat "$work/err")"
  mv "$work/out" "$work/help"
  run "$tool" -h
  expect_status 0 "-h"
  cmp -s "$work/out" "$work/help" || fail "-h does not print what --help prints"
}

cases_without_simulator="help_prints_on_stdout_only a_library_lacking_a_function_is_named_at_start"
run_case "$@"
