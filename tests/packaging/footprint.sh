#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The library's footprint against its targets. Prints one line per figure
# (figure, measured, target, verdict) and fails when a target is missed.
#   footprint.sh calls SIMULATOR FOOTPRINT_PROGRAM
#       system calls and heap allocations per call, traced with strace on the
#       build machine, with the program run on a steady sensor simulated by
#       lightsensor-sim (exit 77 = skipped: no strace, or no namespaces or
#       FUSE here; under CI=true that fails instead)
#   footprint.sh sizes LIBRARY DEBUG_LIBRARY DEBUG_OBJECTS READELF OBJCOPY STRIP NM
#       size of the stripped library and its .text, the largest stack frame
#       (from the -fstack-usage files next to the debug twin's objects), and what
#       the library imports
set -eu

# Targets.
max_stripped_bytes=5632  # 5.5 KiB
max_text_bytes=1023      # under 1 KiB
max_frame_bytes=128
reading_syscalls=4       # 2 reads + 2 lseeks of a steady sensor
newest_glibc=2.7         # the device's glibc provides no newer symbol version
steady_value=1234        # what the simulated sensor reads

missed=0
figure() {  # figure NAME MEASURED TARGET OK(0/1)
  if [ "$4" = 1 ]; then verdict=ok; else verdict=MISSED; missed=1; fi
  printf '%-48s %6s   %-10s %s\n' "$1" "$2" "$3" "$verdict"
}
info() { printf '%-48s %6s   %-10s\n' "$1" "$2" "-"; }
holds() { if test "$@"; then echo 1; else echo 0; fi; }  # holds A OP B

skip() {
  [ "${CI:-}" != true ] || { echo "footprint: under CI this must run: $1" >&2; exit 1; }
  echo "footprint: $1; skipped"
  exit 77
}

calls() {
  sim=$1 program=$2
  command -v strace >/dev/null || skip "strace not installed"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  status=0
  "$sim" --check >/dev/null 2>"$work/why" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] ||
    { echo "footprint: lightsensor-sim --check failed with $status" >&2; cat "$work/why" >&2; exit 1; }
  [ "$status" -eq 0 ] || skip "$(cat "$work/why")"
  "$sim" --value "$steady_value" -- strace -f -qq -o "$work/trace" "$program" > "$work/out" ||
    { cat "$work/out" >&2; exit 1; }
  # "<window> <system call>" for every call between a window's markers.
  awk '
    match($0, /\/lightsensor-footprint\/[a-z-]+\/(begin|end)/) {
      split(substr($0, RSTART, RLENGTH), part, "/")
      window = (part[4] == "begin") ? part[3] : ""
      next
    }
    window != "" && match($0, /^[0-9]+ +[a-z_0-9]+\(/) {
      call = substr($0, RSTART, RLENGTH - 1); sub(/^[0-9]+ +/, "", call)
      print window, call
    }' "$work/trace" > "$work/calls"
  count() {  # count WINDOW [SYSTEM_CALL]
    if [ $# -eq 2 ]; then pattern="^$1 $2\$"; else pattern="^$1 "; fi
    grep -c "$pattern" "$work/calls" || true
  }
  field() { sed -n "s/^$1 .*$2=\([0-9-]*\).*/\1/p" "$work/out"; }

  reading=$(count settled-reading)
  reads=$(count settled-reading read) seeks=$(count settled-reading lseek)
  if [ "$(field settled-reading result)" != "$steady_value" ]; then
    echo "footprint: the reading did not settle on $steady_value" >&2
    cat "$work/out" >&2
    exit 1
  fi
  figure "system calls, settled reading (steady sensor)" "$reading" "$reading_syscalls" \
    "$( [ "$reading" = "$reading_syscalls" ] && [ "$reads" = 2 ] && [ "$seeks" = 2 ] && echo 1 || echo 0)"
  figure "system calls, light_sensor_init when open" "$(count init-when-open)" 0 "$(holds "$(count init-when-open)" -eq 0)"
  figure "heap allocations, settled reading" "$(field settled-reading allocations)" 0 \
    "$(holds "$(field settled-reading allocations)" -eq 0)"
  figure "heap allocations, light_sensor_init when open" "$(field init-when-open allocations)" 0 \
    "$(holds "$(field init-when-open allocations)" -eq 0)"
  info "system calls, discovery and open" "$(count discovery)"
  info "heap allocations in glibc, discovery (DIR)" "$(field discovery allocations)"
  info "system calls, validate_light_measure(65535)" "$(count full-scale-check)"
  info "heap allocations in glibc, same (FILE)" "$(field full-scale-check allocations)"
  if [ "$missed" = 1 ]; then
    echo "system calls per window:" >&2
    cat "$work/calls" >&2
  fi
}

sizes() {
  library=$1 debug=$2 debug_objects=$3 readelf=$4 objcopy=$5 strip=$6 nm=$7
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT

  "$strip" -o "$work/stripped.so" "$library"
  stripped=$(wc -c < "$work/stripped.so")
  figure "stripped library, bytes" "$stripped" "<= $max_stripped_bytes" "$(holds "$stripped" -le $max_stripped_bytes)"
  text_hex=$("$readelf" -S --wide "$library" | sed -n 's/.* \.text  *PROGBITS  *[0-9a-f]*  *[0-9a-f]*  *\([0-9a-f]*\) .*/\1/p')
  [ -n "$text_hex" ] || { echo "footprint: no .text in $library" >&2; exit 1; }
  text=$(printf '%d' "0x$text_hex")
  figure ".text, bytes" "$text" "<= $max_text_bytes" "$(holds "$text" -le $max_text_bytes)"

  # The stack figures come from the debug twin; they hold for the shipped
  # library only because the twin's code is the same, byte for byte.
  "$objcopy" -O binary --only-section=.text "$library" "$work/shipped.text"
  "$objcopy" -O binary --only-section=.text "$debug" "$work/debug.text"
  cmp -s "$work/shipped.text" "$work/debug.text" ||
    { echo "footprint: $debug has other code than $library; stack figures would not apply" >&2; exit 1; }
  frames=$(for object in $debug_objects; do cat "${object%.o}.su"; done)
  [ -n "$frames" ] || { echo "footprint: no -fstack-usage output next to $debug_objects" >&2; exit 1; }
  largest=$(echo "$frames" | awk -F'\t' '$2 > max {max = $2} END {print max + 0}')
  unbounded=$(echo "$frames" | awk -F'\t' '$3 != "static"' | wc -l)
  figure "largest stack frame, bytes" "$largest" "<= $max_frame_bytes" \
    "$( [ "$largest" -le $max_frame_bytes ] && [ "$unbounded" = 0 ] && echo 1 || echo 0)"

  allocators=$("$nm" -D --undefined-only "$library" | awk '{print $2}' | sed 's/@.*//' |
    grep -xE 'malloc|calloc|realloc|reallocarray|free|memalign|posix_memalign|aligned_alloc|valloc|strdup|strndup|v?asprintf|getline|getdelim|_Zn[wa][jm].*' || true)
  figure "allocator functions imported" "$(echo "$allocators" | grep -c . || true)" 0 "$(holds "${allocators:-none}" = none)"
  newest=$("$readelf" --version-info --wide "$library" | sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' | sort -V | tail -n 1)
  figure "newest GLIBC symbol version needed" "$newest" "<= $newest_glibc" \
    "$(holds "$(printf '%s\n%s\n' "$newest" "$newest_glibc" | sort -V | tail -n 1)" = "$newest_glibc")"
}

mode=$1
shift
case $mode in
  calls) calls "$@" ;;
  sizes) sizes "$@" ;;
  *) echo "usage: footprint.sh calls|sizes ..." >&2; exit 2 ;;
esac
exit "$missed"
