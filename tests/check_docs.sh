#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Fails when the README or a page under docs/ names a file, directory or
# function of the checkout that is not there, so that what the pages say
# about where a piece lives and where a new one goes stays true.
#
# What a page names, in backticks:
# - a path whose first part is a top-level entry of the checkout
#   (`tests/kernel/`, `tools/lightsensor/cli.cpp`, `tests/fake_platform.*`):
#   it must exist. Paths under build/ are made by a build, and a path with
#   a placeholder (<...>, {...}, $...) stands for many: neither is checked.
# - a bare source file name (`cli.cpp`): a file at the top of the checkout,
#   or else exactly one file of the checkout has that name; where two do,
#   the page must give the path.
# - a function or table with its file, as "`run()` in `cli.cpp`",
#   "`name` (`file`)" or "in `file` (`name`)": the file defines the name
#   (a line that does not start with white space or a comment and names
#   it before "(", "[", "{" or "=", or a CMake function or macro of that
#   name).
# - any other `name()`: some C, C++, CMake or shell source defines or calls
#   it (the pages also name the C library's functions the code calls).
# Usage: check_docs.sh SOURCE_DIR
set -eu
cd "$1"
pages="README.md docs/ARCHITECTURE.md docs/TESTING.md docs/PACKAGING.md docs/RELEASING.md docs/VERSIONING.md"
prune='( -path ./build -o -path ./.git -o -path ./.cache ) -prune -o'
extensions='(c|cpp|h|sh|py|cmake|txt|json|md|in)'
source_name="[A-Za-z0-9_.+-]+\\.$extensions"
source_path="[A-Za-z0-9_./+-]+\\.$extensions"
identifier='[A-Za-z_][A-Za-z0-9_]*'
failures=0

complain() {
  echo "check_docs: $page: $*" >&2
  failures=$((failures + 1))
}

# The files of the checkout with the base name $1 (a pattern for find).
files_named() {
  # shellcheck disable=SC2086 # $prune is find's words
  find . $prune -type f -name "$1" -print
}

# Every backticked span of page $1, one a line, spans across lines joined.
spans() {
  tr '\n' ' ' <"$1" | tr -s ' ' | grep -oE "\`[^\`]+\`" | tr -d "\`" || true
}

# Whether file $1 defines $2 (see the header).
defines() {
  grep -Eq -e "^([^[:space:]#/].*[^A-Za-z0-9_])?$2 *[[({=]" -e "^(function|macro)\\($2[ )]" "$1"
}

# Sets resolved to the file of the checkout that the page's name $1 stands
# for; complains and sets it empty where there is none, or no single one.
resolve() {
  resolved=
  if [ -e "$1" ]; then
    resolved=$1
    return
  fi
  case $1 in
    */*)
      complain "\`$1\` does not exist"
      return
      ;;
  esac
  found=$(files_named "$1")
  case $(printf '%s' "$found" | grep -c .) in
    1) resolved=$found ;;
    0) complain "no file is named \`$1\`" ;;
    *) complain "\`$1\` is more than one file ($(echo "$found" | tr '\n' ' ')): give its path" ;;
  esac
}

check_path() {
  case $1 in
    build/* | *'<'* | *'{'* | *'$'*) return ;;
  esac
  top=${1%%/*}
  [ -e "$top" ] || return 0
  # A glob names what it matches: one match is enough.
  set +f
  # shellcheck disable=SC2086 # the page's glob, expanded on purpose
  set -- $1
  set -f
  [ -e "$1" ] || complain "\`$1\` does not exist"
}

check_defined_in() {
  resolve "$2"
  [ -n "$resolved" ] || return 0
  defines "$resolved" "$1" || complain "\`$1\` is not defined in \`$2\` ($resolved)"
}

check_used_somewhere() {
  # shellcheck disable=SC2086 # $prune is find's words
  sources=$(find . $prune -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.sh' \
    -o -name '*.cmake' -o -name CMakeLists.txt \) -print)
  for source in $sources; do
    grep -Eq "(^|[^A-Za-z0-9_])$1 *\\(" "$source" && return 0
  done
  complain "\`$1()\` is neither defined nor called anywhere"
}

set -f
for page in $pages; do
  for span in $(spans "$page" | grep -v '[[:space:]]'); do
    case $span in
      /* | ~* | -*) ;;
      */*) check_path "$span" ;;
      *) if echo "$span" | grep -Eqx "$source_name"; then resolve "$span"; fi ;;
    esac
  done
  for name in $(spans "$page" | grep -Ex "$identifier\\(\\)" | sed 's/()$//'); do
    check_used_somewhere "$name"
  done
  joined=$(tr '\n' ' ' <"$page" | tr -s ' ')
  pairs=$(
    echo "$joined" | grep -oE "\`$identifier(\\(\\))?\` (in|\\() ?\`$source_path\`" |
      sed -E "s/^\`($identifier)(\\(\\))?\` (in |\\()\`(.*)\`\$/\\1 \\4/"
    echo "$joined" | grep -oE "in \`$source_path\` \\(\`$identifier(\\(\\))?\`\\)" |
      sed -E "s/^in \`(.*)\` \\(\`($identifier)(\\(\\))?\`\\)\$/\\2 \\1/"
  ) || true
  # Each pair is a name and a file, neither holding white space.
  # shellcheck disable=SC2086
  set -- $pairs
  while [ $# -ge 2 ]; do
    check_defined_in "$1" "$2"
    shift 2
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "check_docs: every file, directory and function the pages name exists"
