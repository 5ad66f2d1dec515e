#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# scripts/release.sh cuts a release in a fresh repository holding the
# checkout's HEAD as main: it refuses an unwritten NEWS text, a dirty
# tree, another branch and a version that is not newer, changing nothing;
# then it makes the release commit, where every copy gives the new
# version and debian/changelog's new entry carries the NEWS items under
# the previous entry's distribution and maintainer, the annotated tag on
# it, the tarball, and a follow-up that changes SRCREV alone, to that
# commit. Nothing is done in the checkout.
# Skipped (77) without a git checkout.
# Usage: cut.sh SOURCE_DIR
set -eu
source_dir=$1
script=$source_dir/scripts/release.sh

fail() { echo "cut: $*" >&2; exit 1; }

[ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ] ||
  { echo "cut: skipped: $source_dir is no git checkout"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cut.XXXXXX")
trap 'rm -rf "$work"' EXIT
repo=$work/repo
git init --quiet "$repo"
git -C "$repo" fetch --quiet "$source_dir" HEAD
git -C "$repo" checkout --quiet -b main FETCH_HEAD
git -C "$repo" config user.name "Release test"
git -C "$repo" config user.email "release-test@example.org"
cd "$repo"

old=$(sed -n 's/^project(lightsensor VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
new=$(echo "$old" | awk -F. '{ print $1 "." $2 "." $3 + 1 }')
start=$(git rev-parse HEAD)
changelog_top() { dpkg-parsechangelog -l debian/changelog -S "$1"; }
distribution=$(changelog_top Distribution) maintainer=$(changelog_top Maintainer)

sh "$script" --news-stub "$new" >"$work/stub"
grep -q "^# The commits since $old" "$work/stub" || fail "the stub does not list the commits since $old"
{
  cat "$work/stub"
  printf '%s\n' '- The first change, as users meet it, on a line long enough to' \
    '  go on to a second.' '- The second change.'
} >"$work/news"

# refused NAME COMMAND...: the script, run as COMMAND says, fails and
# leaves the repository as it was.
refused() {
  name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    fail "not refused: $name"
  fi
  if [ "$(git rev-parse HEAD)" != "$start" ] || [ -n "$(git tag)" ]; then
    fail "refused ($name) but changed the repository"
  fi
  echo "refused, $name: $(tail -n 1 "$work/out")"
}
refused "the stub unwritten" sh "$script" --news "$work/stub" "$new"
refused "a version not newer" sh "$script" --news "$work/news" "$old"
touch stray
refused "an untracked file" sh "$script" --news "$work/news" "$new"
rm stray
git checkout --quiet -b topic
refused "another branch" sh "$script" --news "$work/news" "$new"
git checkout --quiet main
[ -z "$(git status --porcelain)" ] || fail "a refusal left changes: $(git status --porcelain)"

sh "$script" --news "$work/news" --output "$work/out-dir" "$new" >/dev/null
release=$(git rev-parse HEAD~1)
[ "$(git rev-parse HEAD~2)" = "$start" ] || fail "not two commits on top of the start"
[ "$(git cat-file -t "v$new")" = tag ] || fail "v$new is not an annotated tag"
[ "$(git rev-parse "v$new^{commit}")" = "$release" ] || fail "v$new is not the release commit"
[ -z "$(git status --porcelain)" ] || fail "the release left changes: $(git status --porcelain)"

# The release commit: every copy at the new version; the changelog entry.
git checkout --quiet "$release"
sh "$source_dir/tests/release/versions.sh" . >/dev/null || fail "the copies disagree at the release commit"
[ "$(changelog_top Version)" = "$new" ] || fail "debian/changelog's top entry is not $new"
[ "$(changelog_top Distribution)" = "$distribution" ] || fail "the entry's distribution is not $distribution"
[ "$(changelog_top Maintainer)" = "$maintainer" ] || fail "the entry's maintainer is not $maintainer"
sed -n '3,5p' debian/changelog >"$work/items"
printf '%s\n' '  * The first change, as users meet it, on a line long enough to' \
  '    go on to a second.' '  * The second change.' | diff - "$work/items" >&2 ||
  fail "the changelog entry's items are not the NEWS items"
sed -n '/^## /{p;q}' NEWS.md | grep -Eqx "## $new \\([0-9]{4}-[0-9]{2}-[0-9]{2}\\)" ||
  fail "NEWS.md's first entry is not $new"
git checkout --quiet main

# The follow-up: SRCREV alone, to the release commit, in the source
# include the recipes share.
include=image-builders/meta-lightsensor/recipes-devices/liblightsensor/liblightsensor-source.inc
[ "$(git diff --name-only HEAD~1 HEAD)" = "$include" ] || fail "the follow-up changes more than $include"
[ "$(git diff -U0 HEAD~1 HEAD | grep -c '^[-+][^-+]')" -eq 2 ] || fail "the follow-up changes more than one line"
grep -q "^SRCREV = \"$release\"$" "$include" || fail "SRCREV is not the release commit"
sh "$source_dir/tests/release/srcrev.sh" . >/dev/null || fail "the SRCREV check fails after the release"

# The tarball: its .sha256 checks, and it is the tag's.
(cd "$work/out-dir" && sha256sum --check --quiet "liblightsensor-$new.tar.gz.sha256") || fail "the .sha256 does not check"
sh "$script" --tarball "v$new" --output "$work/again" >/dev/null
cmp "$work/out-dir/liblightsensor-$new.tar.gz" "$work/again/liblightsensor-$new.tar.gz" ||
  fail "the release's tarball is not the tag's"
echo "cut: $new released over $old: commit $release, tag v$new, SRCREV follow-up, tarball"
