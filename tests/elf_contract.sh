#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The binary contract of liblightsensor.so, read off the built ELF:
# what the device's loader and every host program rely on.
#
# usage: elf_contract.sh READELF OBJDUMP LIBRARY ARCH   (ARCH: armhf or x86_64)
set -eu

readelf=$1
objdump=$2
lib=$3
arch=$4

failures=0
check() {
  description=$1
  shift
  if "$@"; then
    echo "ok    $description"
  else
    echo "FAIL  $description"
    failures=$((failures + 1))
  fi
}

header=$("$readelf" -h "$lib")
dynamic=$("$readelf" -d -W "$lib")
dynsym=$("$readelf" --dyn-syms -W "$lib")
symtab=$("$readelf" -s -W "$lib")
sections=$("$readelf" -S -W "$lib")
segments=$("$readelf" -l -W "$lib")
code=$("$objdump" -d --no-show-raw-insn "$lib")

has() { printf '%s\n' "$1" | grep -Eq -- "$2"; }
lacks() { ! has "$1" "$2"; }

# Every symbol the library takes from the C library, with the version it
# binds to. The device's list is the same whatever machine builds it.
armhf_imports="
  __isoc99_fscanf@GLIBC_2.7 __snprintf_chk@GLIBC_2.4 __stack_chk_fail@GLIBC_2.4
  __stack_chk_guard@GLIBC_2.4 __syslog_chk@GLIBC_2.4 close@GLIBC_2.4 closedir@GLIBC_2.4
  fclose@GLIBC_2.4 fopen@GLIBC_2.4 lseek@GLIBC_2.4 open@GLIBC_2.4 opendir@GLIBC_2.4
  read@GLIBC_2.4 readdir@GLIBC_2.4 strtol@GLIBC_2.4"
# A host build takes the build machine's glibc: x86-64's baseline is
# GLIBC_2.2.5 (2.3.4 brought __snprintf_chk). The C99 names hold with any
# glibc: the library asks its headers for no C23 bindings.
x86_64_imports="
  __isoc99_fscanf@GLIBC_2.7 __snprintf_chk@GLIBC_2.3.4 __stack_chk_fail@GLIBC_2.4
  __syslog_chk@GLIBC_2.4 close@GLIBC_2.2.5 closedir@GLIBC_2.2.5 fclose@GLIBC_2.2.5
  fopen@GLIBC_2.2.5 lseek@GLIBC_2.2.5 open@GLIBC_2.2.5 opendir@GLIBC_2.2.5 read@GLIBC_2.2.5
  readdir@GLIBC_2.2.5 strtol@GLIBC_2.2.5"

case $arch in
  armhf)
    expected_needed="libc.so.6 ld-linux-armhf.so.3"
    expected_imports=$armhf_imports
    attributes=$("$readelf" -A "$lib")
    check "ELF32 for ARM" has "$header" 'Class:[[:space:]]+ELF32' 
    check "machine is ARM" has "$header" 'Machine:[[:space:]]+ARM'
    check "EABI version 5, hard-float calling convention" \
      has "$header" 'Flags:.*Version5 EABI.*hard-float ABI'
    check "built for ARMv7-A" has "$attributes" 'Tag_CPU_arch: v7$'
    check "floating-point arguments in VFP registers" \
      has "$attributes" 'Tag_ABI_VFP_args: VFP registers'
    ;;
  x86_64)
    expected_needed="libc.so.6"
    expected_imports=$x86_64_imports
    check "ELF64 for x86-64" has "$header" 'Machine:[[:space:]]+Advanced Micro Devices X86-64'
    ;;
  *)
    echo "unknown architecture '$arch'" >&2
    exit 2
    ;;
esac

# --- Linking and loading -----------------------------------------------------
check "a shared object" has "$header" 'Type:[[:space:]]+DYN'

needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ' | sed 's/ $//')
check "NEEDED is exactly: $expected_needed (found: $needed)" test "$needed" = "$expected_needed"
check "no SONAME: hosts load it by file name" lacks "$dynamic" '\(SONAME\)'
check "no RPATH or RUNPATH" lacks "$dynamic" '\((RPATH|RUNPATH)\)'
check "no code runs at load or unload (no INIT/FINI, no init or fini arrays)" \
  lacks "$dynamic" '\((INIT|FINI|INIT_ARRAY|FINI_ARRAY|PREINIT_ARRAY)\)'

# --- Exported interface --------------------------------------------------------
# Defined, global symbols of the dynamic table: Ndx is a number, not UND/ABS.
exported=$(printf '%s\n' "$dynsym" |
  awk '$5 ~ /GLOBAL|WEAK/ && $7 != "UND" { print $4 " " $8 }' | sort | tr '\n' ',')
check "exports exactly the four functions (found: $exported)" test "$exported" = \
  "FUNC light_sensor_get_data_raw,FUNC light_sensor_init,FUNC light_sensor_teardown,FUNC validate_light_measure,"

# --- What it takes from glibc --------------------------------------------------
# The whole list, exactly: a new import (a 64-bit-offset entry point, a C++
# runtime symbol, an unfortified call), a renamed one (C23's) or a newer
# symbol version fails here, on any build machine.
sorted_words() {
  printf '%s\n' "$1" | tr -s '[:space:]' '\n' | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
imports=$(printf '%s\n' "$dynsym" | awk '$7 == "UND" && $8 != "" { print $8 }')
imports=$(sorted_words "$imports")
expected_imports=$(sorted_words "$expected_imports")
check "imports exactly: $expected_imports (found: $imports)" test "$imports" = "$expected_imports"

# --- Hardening ---------------------------------------------------------------
check "immediate binding (BIND_NOW)" has "$dynamic" '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW'
check "relocations read-only after load (GNU_RELRO)" has "$segments" 'GNU_RELRO'
check "non-executable stack" has "$segments" 'GNU_STACK.* RW  '
check "position-independent: no text relocations" lacks "$dynamic" 'TEXTREL'
check "no executable segment is writable" lacks "$segments" 'LOAD.* RWE '

# Every function that hands the address of a local buffer to glibc must be
# guarded: with plain -fstack-protector the 6-byte read buffer would not be.
guarded_callers() {
  # $1: an imported function; prints "yes" if every function calling it
  # also calls __stack_chk_fail.
  printf '%s\n' "$code" | awk -v target="<$1@plt>" '
    /^[0-9a-f]+ <.*>:$/ { if (calls && !guarded) bad = 1; calls = 0; guarded = 0; next }
    index($0, target) { calls = 1 }
    /<__stack_chk_fail@plt>/ { guarded = 1 }
    END { if (calls && !guarded) bad = 1; print bad ? "no" : "yes" }'
}
for callee in read __snprintf_chk __isoc99_fscanf; do
  check "stack guard in the function that passes a local buffer to $callee" \
    test "$(guarded_callers "$callee")" = yes
done

# --- No exceptions, no RTTI, no unwind tables ---------------------------------
check "no unwind tables (.ARM.exidx/.ARM.extab/.eh_frame content)" \
  lacks "$sections" '\.ARM\.ex(idx|tab)|\.eh_frame +PROGBITS +[0-9a-f]+ +[0-9a-f]+ +0*[1-9a-f]'
check "no exception tables" lacks "$sections" '\.gcc_except_table'
check "no type information" lacks "$symtab" ' _ZT[ISV]'
check "no data symbol in the dynamic table" \
  lacks "$(printf '%s\n' "$dynsym" | awk '$7 != "UND"')" ' OBJECT '

if [ "$failures" -ne 0 ]; then
  echo "$failures contract item(s) broken in $lib"
  exit 1
fi
echo "binary contract holds for $lib ($arch)"
