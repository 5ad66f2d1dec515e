#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The recipes' SRCREV is the release their file names give: the first
# commit of the history at which CMakeLists.txt's project() reads the PV.
# Found from the history alone, so that it holds in a clone without tags.
# Skipped (77) without a git checkout or with a shallow one, which lacks
# that history.
# Usage: srcrev.sh SOURCE_DIR
set -eu
cd "$1"

fail() { echo "srcrev: $*" >&2; exit 1; }
skip() { echo "srcrev: skipped: $*"; exit 77; }

# The checkout's own repository, not one that a tree unpacked from a
# tarball happens to sit in.
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
  skip "$1 is no git checkout: there is no history to find the release in"
[ "$(git rev-parse --is-shallow-repository)" = false ] ||
  skip "a shallow clone: the commit that set the version may be beyond its history"

# Commits whose change to CMakeLists.txt adds or removes the line; the
# first of them that leaves it in is where the version became PV.
release_of() {
  line="^project\\(lightsensor VERSION $(echo "$1" | sed 's/\./\\./g')([ )]|\$)"
  for commit in $(git log --reverse --format=%H -G"$line" HEAD -- CMakeLists.txt); do
    if git show "$commit:CMakeLists.txt" | grep -Eq "$line"; then
      echo "$commit"
      return
    fi
  done
}

# SRCREV is held once, in the source include every recipe requires; each
# recipe's PV must be the release it names.
recipe_dir=image-builders/meta-lightsensor/recipes-devices/liblightsensor
include=$recipe_dir/liblightsensor-source.inc
srcrev=$(sed -n 's/^SRCREV = "\(.*\)"$/\1/p' "$include")
echo "$srcrev" | grep -Eqx '[0-9a-f]{40}' || fail "$include: SRCREV '$srcrev' is no full commit id"
for name in liblightsensor python3-lightsensor; do
  recipe=$(find "$recipe_dir" -name "${name}_*.bb")
  [ -n "$recipe" ] || [ "$name" != liblightsensor ] || fail "no $name recipe"
  [ -n "$recipe" ] || continue
  [ "$(echo "$recipe" | grep -c .)" -eq 1 ] || fail "not exactly one $name recipe: $recipe"
  grep -qx "require ${include##*/}" "$recipe" || fail "$recipe does not require ${include##*/}"
  pv=${recipe##*/"${name}"_}
  pv=${pv%.bb}
  release=$(release_of "$pv")
  [ -n "$release" ] || fail "no commit of the history sets project(VERSION) to the recipe's PV $pv"
  [ "$srcrev" = "$release" ] ||
    fail "$recipe builds SRCREV $srcrev ($(git log -1 --format='%cs %s' "$srcrev" 2>/dev/null || echo 'not in the history')), but $pv is $release ($(git log -1 --format='%cs %s' "$release"))"
  echo "srcrev: $recipe builds $release, where the version became $pv"
done
