#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The source tarball is reproducible: scripts/release.sh --tarball makes it
# for the checkout's HEAD in two fresh repositories of different names,
# under different umasks, time zones and git settings, and both runs give
# the same bytes, with no name or time in gzip's header. Each tarball
# holds exactly the commit's files under liblightsensor-VERSION/, owned by
# root, dated the commit's time, and its .sha256 checks. Nothing is tagged or written in the checkout.
# Skipped (77) without a git checkout.
# Usage: tarball.sh SOURCE_DIR
set -eu
source_dir=$1
script=$source_dir/scripts/release.sh

fail() { echo "tarball: $*" >&2; exit 1; }

[ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ] ||
  { echo "tarball: skipped: $source_dir is no git checkout"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarball.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A repository holding the checkout's HEAD (a branch or not) as FETCH_HEAD.
repository() {
  git init --quiet "$1"
  git -C "$1" fetch --quiet "$source_dir" HEAD
}
repository "$work/a"
repository "$work/a-second-repository-elsewhere"
# Settings that would change what git archive writes, were they taken.
git -C "$work/a-second-repository-elsewhere" config tar.umask 0077
git -C "$work/a-second-repository-elsewhere" config core.autocrlf true

(cd "$work/a" && umask 022 && TZ=UTC sh "$script" --tarball FETCH_HEAD --output "$work/out") >/dev/null
(cd "$work/a-second-repository-elsewhere" && umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
  sh "$script" --tarball FETCH_HEAD --output "$work/another/output") >/dev/null

commit=$(git -C "$work/a" rev-parse FETCH_HEAD)
version=$(git -C "$work/a" show "$commit:CMakeLists.txt" | sed -n 's/^project(lightsensor VERSION \([^ )]*\).*/\1/p')
name=liblightsensor-$version
first=$work/out/$name.tar.gz second=$work/another/output/$name.tar.gz
for tarball in "$first" "$second"; do
  [ -f "$tarball" ] || fail "no $tarball"
  (cd "${tarball%/*}" && sha256sum --check --quiet "$name.tar.gz.sha256") || fail "$tarball: its .sha256 does not check"
done
cmp "$first" "$second" || fail "two runs gave different tarballs"
# gzip's header names no file and no time (flags and MTIME zero), which
# two runs in the same second would not show.
[ "$(od -An -tx1 -j3 -N5 "$first" | tr -d ' ')" = 0000000000 ] ||
  fail "the gzip header records a file name or a time"

# What it holds: the commit's files, nothing else, in the release's directory.
git -C "$work/a" ls-tree -r --name-only "$commit" | sed "s|^|$name/|" | sort >"$work/expected"
tar -tzf "$first" | grep -v '/$' | sort >"$work/listed"
diff "$work/expected" "$work/listed" >&2 || fail "the tarball does not hold exactly the commit's files"

# Every entry owned by root and dated the commit's time.
commit_time=$(TZ=UTC git -C "$work/a" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S' "$commit")
TZ=UTC tar --numeric-owner --full-time -tvzf "$first" |
  awk -v when="$commit_time" '$2 != "0/0" || $4 " " $5 != when { print; bad = 1 } END { exit bad }' >&2 ||
  fail "entries above are not owned by 0/0 or not dated $commit_time"
echo "tarball: $name.tar.gz of $commit twice, the same bytes ($(cut -d' ' -f1 "$first.sha256"))"
