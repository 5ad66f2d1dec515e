#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# How the dynamic loader will load each ELF file given, read off its
# dynamic section; files that are not ELF or have no dynamic section are
# passed over. Every file must:
# - need its libraries by name: a NEEDED entry holding a slash is opened as
#   a path, from the directory the program is run in (the library has no
#   shared-object name, so a program linked by path records that path);
# - search no directory but absolute ones and ones under $ORIGIN: an empty
#   RPATH or RUNPATH entry, or one such as "." or "lib", names a directory
#   relative to wherever the program is started, where anyone may have put
#   a libstdc++.so.6 or a libc.so.6;
# - be bound at load (BIND_NOW): a library that lacks a function stops the
#   program before main, with the loader's message on the program's stderr,
#   not at the first call, when the tool may be capturing its stderr;
# - with --installed, search no directory at all: an installed file finds
#   its libraries on the system's library path.
# Prints "FILE NEEDED..." for each file with a dynamic section.
# Usage: loading.sh [--installed] READELF FILE...
set -eu
installed=no
if [ "${1:-}" = --installed ]; then
  installed=yes
  shift
fi
readelf=$1
shift

status=0
bad() {
  echo "loading: $1: $2" >&2
  status=1
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# check_search_path FILE KIND LIST: LIST, a colon-separated RPATH or
# RUNPATH, names only absolute directories and directories under $ORIGIN.
check_search_path() {
  file=$1 kind=$2 list=$3
  if [ "$installed" = yes ]; then
    bad "$file" "has a $kind ($list); an installed file searches the system's library path"
  fi
  # Splitting drops a trailing empty field, so empty entries are found here.
  case $list in
    "" | :* | *: | *::*) bad "$file" "$kind '$list' has an empty entry, the current directory" ;;
  esac
  old_ifs=$IFS
  IFS=:
  for entry in $list; do
    # shellcheck disable=SC2016 # the loader's own token, literally
    case $entry in
      "" | /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
      *) bad "$file" "$kind entry '$entry' is relative to the current directory" ;;
    esac
  done
  IFS=$old_ifs
}

set -f
for file in "$@"; do
  is_elf "$file" || continue
  dynamic=$("$readelf" -dW "$file") || { bad "$file" "$readelf cannot read it"; continue; }
  case $dynamic in *"Dynamic section at offset"*) ;; *) continue ;; esac
  needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  for name in $needed; do
    case $name in */*) bad "$file" "needs '$name', a path" ;; esac
  done
  search=$(printf '%s\n' "$dynamic" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\1 \2/p')
  while read -r kind list; do
    [ -n "$kind" ] || continue
    check_search_path "$file" "$kind" "$list"
  done <<SEARCH
$search
SEARCH
  case $dynamic in
    *"(FLAGS)"*BIND_NOW* | *"(FLAGS_1)"*" NOW"*) ;;
    *) bad "$file" "is not bound at load (no BIND_NOW)" ;;
  esac
  # shellcheck disable=SC2086 # one word for each library
  echo "$file" $needed
done
exit "$status"
