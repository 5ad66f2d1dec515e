#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The device's programs count time and file offsets in 64 bits: built for
# 32-bit ARM with _TIME_BITS=64 and _FILE_OFFSET_BITS=64, each call that has
# a 64-bit twin in glibc binds to the twin (__clock_gettime64, lseek64, ...),
# so none of the 32-bit entry points below may be imported (nor glibc 2.36's
# fortified ppoll, __ppoll_chk, which has no 64-bit twin).
# Usage: wide-time.sh READELF PROGRAM...
set -eu
readelf=$1
shift

narrow="clock_gettime clock_nanosleep gettimeofday localtime_r gmtime_r mktime time
  nanosleep sigtimedwait ppoll __ppoll_chk pselect select utimensat futimens
  stat fstat lstat fstatat fcntl ioctl open openat lseek pread pwrite readdir fopen
  ftruncate truncate mmap"

failures=0
for program in "$@"; do
  symbols=$("$readelf" --dyn-syms -W "$program")
  imports=$(printf '%s\n' "$symbols" | awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }')
  found=""
  for name in $narrow; do
    if printf '%s\n' "$imports" | grep -qx "$name"; then
      found="$found $name"
    fi
  done
  if [ -n "$found" ]; then
    echo "FAIL  $(basename "$program") imports 32-bit time or offset entry points:$found"
    failures=$((failures + 1))
  else
    echo "ok    $(basename "$program"): 64-bit time and offsets"
  fi
done
[ "$failures" -eq 0 ]
