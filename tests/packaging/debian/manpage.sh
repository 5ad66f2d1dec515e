#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# One installed manual page: man finds it by name, groff renders it without
# a warning, and it covers what the program says it takes, read from the
# program at test time: every option its --help lists, every command of its
# "Commands:" list, every number --help states before its exit statuses,
# each option's own (its bounds and default) in that option's entry of the
# page's OPTIONS, every exit status --help lists, in the page's EXIT STATUS,
# and every built-in scenario of --list-scenarios (where it has those); for
# the library, every function it exports. The page is the long form: --help
# is checked against it, never copied into a test.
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
# literal TEXT: TEXT as an extended regular expression matching only itself
# (the words here hold no character special to grep but these).
literal() { printf '%s' "$1" | sed 's/[.+]/\\&/g'; }
# expect_word WORD [TEXT]: WORD stands in TEXT (the whole page by default)
# as a word of its own.
expect_word() {
  pattern=$(literal "$1")
  if ! printf '%s\n' "${2-$text}" | grep -qE -- "(^|[^A-Za-z0-9_-])$pattern([^A-Za-z0-9_-]|\$)"; then
    missing="$missing $1"
  fi
}
# expect_number NUMBER [TEXT [WHERE]]: NUMBER stands in TEXT (the whole
# page by default), not as part of a longer number or word (1-0044 holds
# 0044, 4.7 holds no 7); WHERE names TEXT in the list of what is missing.
expect_number() {
  pattern=$(literal "$1")
  if ! printf '%s\n' "${2-$text}" | grep -qE -- "(^|[^A-Za-z0-9_.])$pattern([^0-9.]|\.([^0-9]|\$)|\$)"; then
    missing="$missing ${3+$3:}$1"
  fi
}
# numbers_in TEXT: the numbers TEXT states, one a line.
numbers_in() {
  printf '%s\n' "$1" | grep -oE '(^|[^A-Za-z0-9_.])[0-9]+(\.[0-9]+)*' | sed 's/^[^0-9]//' | sort -u
}
# help_entries HELP: each option's entry of a --help, up to its exit
# statuses, as one line: the option it starts with, a tab, its text. An
# entry is a line opening with an option and the lines indented under it.
help_entries() {
  printf '%s\n' "$1" | sed '/^Exit status:/,$d' | awk '
    /^  -/ { if (entry != "") print entry; split($1, first, ","); entry = first[1] "\t" $0; next }
    /^   / && entry != "" { entry = entry " " $0; next }
    { if (entry != "") print entry; entry = "" }
    END { if (entry != "") print entry }'
}
# page_entry OPTION: the entry of OPTION in the page's OPTIONS, its tag
# (OPTION, or a list of spellings holding it) and what is indented under it.
page_entry() {
  printf '%s\n' "$text" | sed -n '/^OPTIONS/,/^[A-Z]/p' | awk -v option="$1" '
    function tag_names(line,    words, i, word) {
      sub(/^ +/, "", line); split(line, words, " ")
      for (i = 1; i in words; i++) {
        word = words[i]; sub(/[,=[].*$/, "", word)
        if (word == option) return 1
        if (words[i] !~ /,$/) return 0
      }
      return 0
    }
    /^       [^ ]/ { inside = tag_names($0) }
    /^ {0,6}[^ ]/ { inside = 0 }
    inside'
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
    numbers=$(numbers_in "$(echo "$help" | sed '/^Exit status:/,$d')")
    for number in $numbers; do expect_number "$number"; done
    entries=$(help_entries "$help")
    [ -n "$entries" ] || fail "--help lists no option entry"
    tab=$(printf '\t')
    while IFS=$tab read -r option entry; do
      own=$(page_entry "$option")
      if [ -z "$own" ]; then
        missing="$missing $option:entry"
        continue
      fi
      for number in $(numbers_in "$entry"); do expect_number "$number" "$own" "$option"; done
    done <<ENTRIES
$entries
ENTRIES
    # A status opens its line of the "Exit status:" list, or follows "; ".
    statuses=$(echo "$help" | sed -n '/^Exit status:/,$p' |
      grep -oE '(^|;) +[0-9]+(\+N)?  ' | grep -oE '[0-9]+(\+N)?' | sort -u)
    [ -n "$statuses" ] || fail "--help lists no exit status"
    exit_section=$(echo "$text" | sed -n '/^EXIT STATUS/,/^[A-Z][A-Z ]*$/p')
    for status in $statuses; do expect_word "$status" "$exit_section"; done
    if echo "$options" | grep -qx -- --list-scenarios; then
      scenarios=$("$@" --list-scenarios | awk '{print $1}')
      [ -n "$scenarios" ] || fail "--list-scenarios lists nothing"
      for scenario in $scenarios; do expect_word "$scenario"; done
    fi
    covered="$(echo "$options" | wc -l) options, $(echo "$entries" | wc -l) with their entries${commands:+, commands}, numbers, exit statuses${scenarios:+, scenarios}"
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
