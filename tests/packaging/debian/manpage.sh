#!/bin/sh
# SPDX-License-Identifier: MIT
# One installed manual page: man finds it by name, groff renders it without
# a warning, and it covers what the program says it takes, read from the
# program at test time: every option its --help lists, every command of its
# "Commands:" list and every built-in scenario of --list-scenarios (where it
# has those); for the library, every function it exports.
# Usage: manpage.sh MAN_DIR NAME SECTION program COMMAND...
#        manpage.sh MAN_DIR NAME SECTION library NM LIBRARY
#   MAN_DIR is the installed .../share/man; COMMAND runs the program (under
#   the emulator for a cross build).
set -eu
man_dir=$1 name=$2 section=$3 kind=$4
shift 4
page=$man_dir/man$section/$name.$section.gz

fail() { echo "manpage ($name.$section): $*" >&2; exit 1; }

[ -f "$page" ] || fail "not installed: $page"
found=$(man --manpath="$man_dir" -w "$section" "$name") || fail "man does not find it"
[ "$found" = "$page" ] || fail "man finds $found, not $page"

export LC_ALL=C.UTF-8
warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
# The text as read, on lines long enough never to be broken or hyphenated;
# hyphens and minus signs as typed.
text=$(gzip -dc "$page" | groff -man -Tutf8 -rLL=2000n -P-cbou | sed 's/‐/-/g; s/−/-/g')

missing=""
expect_word() {
  if ! echo "$text" | grep -qE -- "(^|[^A-Za-z0-9_-])$1([^A-Za-z0-9_-]|\$)"; then
    missing="$missing $1"
  fi
}

case $kind in
  program)
    help=$("$@" --help) || fail "$* --help failed"
    options=$(echo "$help" | grep -oE -- '(^|[][ ,(|])--?[A-Za-z][A-Za-z0-9-]*' |
      sed 's/^[^-]*//' | sort -u)
    [ -n "$options" ] || fail "--help lists no option"
    for option in $options; do expect_word "$option"; done
    commands=$(echo "$help" | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p')
    for command in $commands; do expect_word "$command"; done
    if echo "$options" | grep -qx -- --list-scenarios; then
      scenarios=$("$@" --list-scenarios | awk '{print $1}')
      [ -n "$scenarios" ] || fail "--list-scenarios lists nothing"
      for scenario in $scenarios; do expect_word "$scenario"; done
    fi
    covered="$(echo "$options" | wc -l) options${commands:+, commands}${scenarios:+, scenarios}"
    ;;
  library)
    nm=$1 library=$2
    functions=$("$nm" -D --defined-only "$library" | awk '$2 == "T" {print $3}')
    [ -n "$functions" ] || fail "$library exports no function"
    for function in $functions; do expect_word "$function"; done
    covered="$(echo "$functions" | wc -l) functions"
    ;;
  *) fail "unknown kind $kind" ;;
esac
[ -z "$missing" ] || fail "the page does not mention:$missing"
echo "manpage ($name.$section): ok ($covered)"
