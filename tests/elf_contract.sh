#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The binary contract of liblightsensor.so, read off the built ELF:
# what the device's loader and every host program rely on.
#
# usage: elf_contract.sh READELF OBJDUMP LIBRARY [ARCH]
#   The file's own ELF header names its Debian architecture (amd64, arm64,
#   armhf or i386: the ones debian/control lists); ARCH, if given, is the
#   one it must be. The contract is the same on each: the four exports, no
#   SONAME, immediate binding, no text relocations, only the C library.
#   What differs is the loader's name and the C library's symbol versions.
set -eu

readelf=$1
objdump=$2
lib=$3
expected_arch=${4:-}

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

# The Debian architecture the file is built for, from its ELF header: class,
# machine and (32-bit ARM) the float calling convention. Empty for one the
# package is not built for.
header_field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }
elf_arch() {
  case "$(header_field Class) $(header_field Machine)" in
    "ELF64 Advanced Micro Devices X86-64") echo amd64 ;;
    "ELF64 AArch64") echo arm64 ;;
    "ELF32 Intel 80386") echo i386 ;;
    "ELF32 ARM") if has "$header" 'Flags:.*hard-float ABI'; then echo armhf; fi ;;
  esac
}
arch=$(elf_arch)
if [ -z "$arch" ]; then
  echo "no contract for $(header_field Class) $(header_field Machine) ($lib)" >&2
  exit 2
fi
if [ -n "$expected_arch" ] && [ "$arch" != "$expected_arch" ]; then
  echo "$lib is built for $arch, not $expected_arch" >&2
  exit 2
fi
echo "the file is $(header_field Class) $(header_field Machine): $arch"

# Every symbol the library takes from the C library, with the version it
# binds to: the same names on each architecture (the C99 ones with any
# glibc: the library asks its headers for no C23 bindings), each at the
# oldest version that architecture's glibc has it at. So the list is the
# same whatever machine builds it, and whatever glibc it has.
# 32-bit ARM's baseline is GLIBC_2.4; the stack guard's canary is a symbol
# of the loader, which is then needed by name.
armhf_imports="
  __isoc99_fscanf@GLIBC_2.7 __snprintf_chk@GLIBC_2.4 __stack_chk_fail@GLIBC_2.4
  __stack_chk_guard@GLIBC_2.4 __syslog_chk@GLIBC_2.4 close@GLIBC_2.4 closedir@GLIBC_2.4
  fclose@GLIBC_2.4 fopen@GLIBC_2.4 lseek@GLIBC_2.4 open@GLIBC_2.4 opendir@GLIBC_2.4
  read@GLIBC_2.4 readdir@GLIBC_2.4 strtol@GLIBC_2.4"
# 64-bit ARM's baseline is GLIBC_2.17, for every symbol; the canary is the
# loader's, as on 32-bit ARM.
arm64_imports="
  __isoc99_fscanf@GLIBC_2.17 __snprintf_chk@GLIBC_2.17 __stack_chk_fail@GLIBC_2.17
  __stack_chk_guard@GLIBC_2.17 __syslog_chk@GLIBC_2.17 close@GLIBC_2.17 closedir@GLIBC_2.17
  fclose@GLIBC_2.17 fopen@GLIBC_2.17 lseek@GLIBC_2.17 open@GLIBC_2.17 opendir@GLIBC_2.17
  read@GLIBC_2.17 readdir@GLIBC_2.17 strtol@GLIBC_2.17"
# x86-64's baseline is GLIBC_2.2.5 (2.3.4 brought __snprintf_chk); the
# canary is in thread-local storage.
amd64_imports="
  __isoc99_fscanf@GLIBC_2.7 __snprintf_chk@GLIBC_2.3.4 __stack_chk_fail@GLIBC_2.4
  __syslog_chk@GLIBC_2.4 close@GLIBC_2.2.5 closedir@GLIBC_2.2.5 fclose@GLIBC_2.2.5
  fopen@GLIBC_2.2.5 lseek@GLIBC_2.2.5 open@GLIBC_2.2.5 opendir@GLIBC_2.2.5 read@GLIBC_2.2.5
  readdir@GLIBC_2.2.5 strtol@GLIBC_2.2.5"
# 32-bit x86 has the oldest symbols, from GLIBC_2.0 and 2.1 (the stdio
# streams); its canary is in thread-local storage too.
i386_imports="
  __isoc99_fscanf@GLIBC_2.7 __snprintf_chk@GLIBC_2.3.4 __stack_chk_fail@GLIBC_2.4
  __syslog_chk@GLIBC_2.4 close@GLIBC_2.0 closedir@GLIBC_2.0 fclose@GLIBC_2.1
  fopen@GLIBC_2.1 lseek@GLIBC_2.0 open@GLIBC_2.0 opendir@GLIBC_2.0 read@GLIBC_2.0
  readdir@GLIBC_2.0 strtol@GLIBC_2.0"

case $arch in
  armhf)
    expected_needed="libc.so.6 ld-linux-armhf.so.3"
    expected_imports=$armhf_imports
    attributes=$("$readelf" -A "$lib")
    check "EABI version 5, hard-float calling convention" \
      has "$header" 'Flags:.*Version5 EABI.*hard-float ABI'
    check "built for ARMv7-A" has "$attributes" 'Tag_CPU_arch: v7$'
    check "floating-point arguments in VFP registers" \
      has "$attributes" 'Tag_ABI_VFP_args: VFP registers'
    ;;
  arm64)
    expected_needed="libc.so.6 ld-linux-aarch64.so.1"
    expected_imports=$arm64_imports
    ;;
  amd64)
    expected_needed="libc.so.6"
    expected_imports=$amd64_imports
    ;;
  i386)
    expected_needed="libc.so.6"
    expected_imports=$i386_imports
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
# A guarded function calls __stack_chk_fail. On 32-bit x86 it calls a stub
# of its own instead (libc_nonshared's __stack_chk_fail_local), which a
# stripped file does not name; there the guard shows as the canary's check
# at %gs:0x14, where glibc keeps it.
case $arch in
  i386) guard='%gs:0x14' ;;
  *) guard='<__stack_chk_fail@plt>' ;;
esac
guarded_callers() {
  # $1: an imported function; prints "yes" if every function calling it
  # is guarded.
  printf '%s\n' "$code" | awk -v target="<$1@plt>" -v guard="$guard" '
    /^[0-9a-f]+ <.*>:$/ { if (calls && !guarded) bad = 1; calls = 0; guarded = 0; next }
    index($0, target) { calls = 1 }
    index($0, guard) { guarded = 1 }
    END { if (calls && !guarded) bad = 1; print bad ? "no" : "yes" }'
}
for callee in read __snprintf_chk __isoc99_fscanf; do
  check "stack guard in the function that passes a local buffer to $callee" \
    test "$(guarded_callers "$callee")" = yes
done

# --- No exceptions, no RTTI, no unwind tables ---------------------------------
# The toolchain may describe its own pieces: 32-bit x86's linker the PLT,
# libc_nonshared.a its stack guard stub (with the thunk that finds the GOT).
# No description may cover a function of the library's own: the exported
# ones, and the local ones where the file still has its symbol table.
# Only .eh_frame is loaded; .debug_frame is debug information, which a
# package splits off.
frame_ranges() {
  "$readelf" --debug-dump=frames "$lib" | awk '
    /^Contents of the / { loaded = index($0, " .eh_frame section") > 0 }
    loaded && / FDE / && match($0, /pc=[0-9a-f]+\.\.[0-9a-f]+$/) {
      range = substr($0, RSTART + 3); sub(/\.\./, " ", range); print range }'
}
own_functions() {
  printf '%s\n' "$symtab" |
    awk '$4 == "FUNC" && $7 != "UND" && $8 !~ /^(__stack_chk_fail_local|__x86\.get_pc_thunk\.)/ {
      print $2, $3, $8 }' | sort -u
}
described_functions() {
  frame_ranges | while read -r start end; do
    own_functions | while read -r value size name; do
      # readelf gives a size over 99999 in hex.
      case $size in 0x*) ;; *) size=$((size)) ;; esac
      if [ $((0x$value)) -lt $((0x$end)) ] && [ $((0x$start)) -lt $((0x$value + size)) ]; then
        echo "$name"
      fi
    done
  done | sort -u | tr '\n' ' '
}
check "no unwind tables (.ARM.exidx/.ARM.extab)" lacks "$sections" '\.ARM\.ex(idx|tab)'
described=$(described_functions)
check "no unwind information for the library's functions (found: ${described:-none})" \
  test -z "$described"
check "no exception tables" lacks "$sections" '\.gcc_except_table'
check "no type information" lacks "$symtab" ' _ZT[ISV]'
check "no data symbol in the dynamic table" \
  lacks "$(printf '%s\n' "$dynsym" | awk '$7 != "UND"')" ' OBJECT '

if [ "$failures" -ne 0 ]; then
  echo "$failures contract item(s) broken in $lib"
  exit 1
fi
echo "binary contract holds for $lib ($arch)"
