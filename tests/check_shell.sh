#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Fails when a shell script of the project has a shellcheck finding. Every
# file named *.sh is one, and so is every file whose first line runs sh or
# bash (an empty file, such as a Python package's py.typed, is none); build
# trees and git's own files are left out.
# Usage: check_shell.sh SHELLCHECK SOURCE_DIR
set -eu
shellcheck=$1
cd "$2"
scripts=$(find . \( -path ./build -o -path ./.git -o -path ./.cache \) -prune -o -type f \
  \( -name '*.sh' -o -exec awk 'FNR == 1 { exit !/^#!(\/usr)?\/bin\/(env )?(ba)?sh( |$)/ } END { if (NR == 0) exit 1 }' {} \; \) \
  -print | sort)
[ -n "$scripts" ] || { echo "check_shell: no shell scripts under $2" >&2; exit 1; }
# One argument per script; no name holds white space.
# shellcheck disable=SC2086
echo "shellcheck over $(echo "$scripts" | wc -l) scripts:" $scripts
# -x follows the scripts' sourced files, named from the source root.
# shellcheck disable=SC2086
"$shellcheck" -x $scripts
