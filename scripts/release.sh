#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Cuts a release in one step, on a clean main with its full history and
# no network (docs/RELEASING.md): sets the version in project() and in
# every copy, writes the NEWS.md and debian/changelog entries from the
# NEWS text a person wrote, commits, tags vVERSION, makes the source
# tarball and its .sha256, then commits the recipes' SRCREV pointing at
# the release commit. Pushing is left to the caller.
#
#   scripts/release.sh --news-stub VERSION >FILE   a NEWS stub to write the entry in:
#                                                  the commits since the last release
#   scripts/release.sh --news FILE [--output DIR] VERSION
#                                                  the release (tarball into DIR,
#                                                  default build/release)
#   scripts/release.sh --tarball REV [--output DIR]
#                                                  only the tarball of commit REV
#
# Works on the git checkout of the current directory. The tarball is
# reproducible: `git archive` of the commit (every file's mtime is the
# commit's time, owner root), modes by a fixed umask, `gzip -n`.
set -eu

fail() { echo "release: $*" >&2; exit 1; }

usage() {
  sed -n 's/^#   \(scripts\/release.sh.*\)/\1/p' "$0" >&2
  exit 2
}

# Where each copy of the version lives (tests/release/versions.sh reads
# them all).
readonly recipe_dir=image-builders/meta-lightsensor/recipes-devices/liblightsensor
# The recipes named after the version they build: the library's, and the
# Python binding's where there is one (it fetches the same commit).
readonly recipe_names="liblightsensor python3-lightsensor"
# What the recipes fetch, SRCREV among it, held once for all of them.
readonly source_include=$recipe_dir/liblightsensor-source.inc
readonly pyproject=python/pyproject.toml
readonly python_module=python/lightsensor/__init__.py
# The recipe fetches this branch, so SRCREV must be on it.
readonly release_branch=main
# NEWS lines become debian/changelog lines two columns wider, which lintian
# wants no wider than 80.
readonly news_width=78

version_pattern='(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)'

# The version project() gives in CMakeLists.txt text on stdin.
project_version() {
  sed -n 's/^project(lightsensor VERSION \([^ )]*\).*/\1/p'
}

# Whether version $1 is newer than $2 (both MAJOR.MINOR.PATCH).
newer() {
  echo "$1 $2" | awk '{
    split($1, a, "."); split($2, b, ".")
    for (i = 1; i <= 3; i++) if (a[i] != b[i]) exit !(a[i] + 0 > b[i] + 0)
    exit 1
  }'
}

# The first commit of HEAD's history whose CMakeLists.txt gives version $1:
# where that release was cut, found without tags (-G takes an extended
# expression).
version_commit() {
  pattern="^project\\(lightsensor VERSION $(echo "$1" | sed 's/\./\\./g')([ )]|\$)"
  for commit in $(git log --reverse --format=%H -G"$pattern" HEAD -- CMakeLists.txt); do
    if [ "$(git show "$commit:CMakeLists.txt" | project_version)" = "$1" ]; then
      echo "$commit"
      return
    fi
  done
}

# The tarball of commit $1 into directory $2, and its .sha256; prints the
# tarball's path.
make_tarball() {
  commit=$(git rev-parse --verify --quiet "$1^{commit}") || fail "no commit $1"
  tar_version=$(git show "$commit:CMakeLists.txt" | project_version)
  [ -n "$tar_version" ] || fail "$1: its CMakeLists.txt gives no project(VERSION)"
  name=liblightsensor-$tar_version
  mkdir -p "$2"
  # A commit, not a tree, so that every mtime is the commit's time; the
  # modes and line ends follow git's settings, fixed here whatever the
  # configuration says.
  git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$name/" -o "$2/$name.tar.tmp" "$commit"
  gzip -9n <"$2/$name.tar.tmp" >"$2/$name.tar.gz"
  rm "$2/$name.tar.tmp"
  (cd "$2" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
  echo "$2/$name.tar.gz"
}

# The NEWS text of file $1 without its comment lines (#) and trailing
# blank lines, refused when nothing is left or it is not a list of items.
news_body() {
  [ -r "$1" ] || fail "cannot read the NEWS text $1"
  body=$(grep -v '^#' "$1" | sed -e 's/[[:space:]]*$//' | sed -e '/./,$!d')
  [ -n "$body" ] || fail "$1 holds no NEWS entry (only comments or blank lines): write the changes first"
  first=$(echo "$body" | head -n 1)
  case $first in
    '- '?*) ;;
    *) fail "$1: the entry must start with an item (\"- \"), not '$first'" ;;
  esac
  echo "$body" | awk -v file="$1" -v width="$news_width" '
    length($0) > width { printf "release: %s: line %d is wider than %d columns\n", file, NR, width; bad = 1 }
    !/^$/ && !/^- [^ ]/ && !/^  [^ ]/ {
      printf "release: %s: line %d is neither an item (\"- \") nor its continuation (two spaces)\n", file, NR
      bad = 1
    }
    END { exit bad }' >&2 || exit 1
  echo "$body"
}

# The stub a person writes the NEWS entry of version $1 in.
news_stub() {
  current=$(project_version <CMakeLists.txt)
  since=$(version_commit "$current")
  cat <<EOF
# The NEWS entry of liblightsensor $1: what changed since $current for the
# library's callers, the tools' users and the image builders, as they meet it.
# One item a change, starting "- ", continued with two spaces, at most
# $news_width columns. Lines starting with # are dropped; a text with nothing
# else is refused. The same items make the debian/changelog entry.
#
# The commits since $current (${since:-its commit was not found}):
EOF
  if [ -n "$since" ]; then
    git log --no-merges --reverse --format='#   %s' "$since..HEAD"
  fi
}

# The tree must be a clean main with its history, nothing half done.
check_state() {
  [ "$(git rev-parse --is-shallow-repository)" = false ] ||
    fail "the clone is shallow: the release and its SRCREV are found from the full history"
  branch=$(git symbolic-ref --quiet --short HEAD) || fail "HEAD is detached: check out $release_branch"
  [ "$branch" = "$release_branch" ] ||
    fail "on branch $branch: releases are cut on $release_branch, the branch the recipe fetches"
  for pending in MERGE_HEAD CHERRY_PICK_HEAD REVERT_HEAD rebase-merge rebase-apply; do
    [ ! -e "$(git rev-parse --git-path "$pending")" ] || fail "a merge, rebase or cherry-pick is in progress"
  done
  [ -z "$(git status --porcelain)" ] || fail "the tree has changes or untracked files: commit or remove them"
  # What the branch's upstream has, as last fetched, must be in the release.
  if upstream=$(git rev-parse --quiet --verify '@{upstream}' 2>/dev/null); then
    git merge-base --is-ancestor "$upstream" HEAD ||
      fail "$release_branch lacks commits of its upstream $(git rev-parse --abbrev-ref '@{upstream}'): merge them first"
  fi
  git var GIT_COMMITTER_IDENT >/dev/null || fail "git has no committer name and address"
}

# The top entry of debian/changelog for version $1, its items from the NEWS
# body $2, distribution and maintainer those of the entry before.
changelog_entry() {
  top=$(head -n 1 debian/changelog)
  distribution=$(echo "$top" | sed -n 's/^liblightsensor ([^)]*) \([^;]*\);.*/\1/p')
  urgency=$(echo "$top" | sed -n 's/.*; urgency=\(.*\)$/\1/p')
  maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' debian/changelog | head -n 1)
  if [ -z "$distribution" ] || [ -z "$maintainer" ]; then
    fail "debian/changelog: cannot read the top entry's distribution and maintainer"
  fi
  printf 'liblightsensor (%s) %s; urgency=%s\n\n' "$1" "$distribution" "${urgency:-medium}"
  echo "$2" | sed -e '/^$/d' -e 's/^  \([^ ]\)/    \1/' -e 's/^- /  * /'
  printf '\n -- %s  %s\n\n' "$maintainer" "$(LC_ALL=C date -u -R)"
}

# Every copy of the version from $1 to $2.
bump() {
  old=$1 new=$2
  sed -i "s/^project(lightsensor VERSION $old/project(lightsensor VERSION $new/" CMakeLists.txt
  for name in $recipe_names; do
    [ ! -f "$recipe_dir/${name}_$old.bb" ] || git mv "$recipe_dir/${name}_$old.bb" "$recipe_dir/${name}_$new.bb"
  done
  # Each Buildroot package's one <PACKAGE>_VERSION line.
  sed -i "s/^\([A-Z0-9_]*_VERSION\) = $old\$/\1 = $new/" image-builders/buildroot/package/*/*.mk
  sed -i "s/^\\(\\.TH .*\\)\"liblightsensor $old\"/\\1\"liblightsensor $new\"/" docs/man/*.[0-9]
  if [ -f "$pyproject" ]; then
    awk -v new="$new" '
      /^\[/ { in_project = ($0 == "[project]") }
      in_project && /^version *= *"/ { $0 = "version = \"" new "\"" }
      { print }' "$pyproject" >"$pyproject.new"
    mv "$pyproject.new" "$pyproject"
  fi
  if [ -f "$python_module" ]; then
    sed -i "s/^__version__ = \".*\"/__version__ = \"$new\"/" "$python_module"
  fi
}

# NEWS.md with the entry of version $1 (body $2) above the newest one.
add_news() {
  heading="## $1 ($(date -u +%Y-%m-%d))"
  printf '%s\n\n%s\n\n' "$heading" "$2" >NEWS.entry
  awk -v entry=NEWS.entry '
    /^## / && !done { while ((getline line <entry) > 0) print line; done = 1 }
    { print }
    END { if (!done) exit 1 }' NEWS.md >NEWS.md.new || fail "NEWS.md has no entry (## VERSION) to go above"
  mv NEWS.md.new NEWS.md
  rm NEWS.entry
}

release() {
  new=$1 news=$2 output=$3
  echo "$new" | grep -Eqx "$version_pattern" || fail "'$new' is no version MAJOR.MINOR.PATCH"
  check_state
  old=$(project_version <CMakeLists.txt)
  newer "$new" "$old" || fail "$new is not newer than the current version $old"
  ! git rev-parse --quiet --verify "refs/tags/v$new" >/dev/null || fail "tag v$new exists already"
  [ ! -e "$output/liblightsensor-$new.tar.gz" ] || fail "$output/liblightsensor-$new.tar.gz exists already"
  grep -q '^SRCREV = "[0-9a-f]*"$' "$source_include" ||
    fail "$source_include has no SRCREV line to point at the release"
  sh tests/release/versions.sh . >/dev/null || fail "the copies of $old disagree before the release"
  body=$(news_body "$news")
  since=$(version_commit "$old")
  [ -z "$since" ] || [ -n "$(git rev-list "$since..HEAD")" ] || fail "nothing was committed since $old"

  start=$(git rev-parse HEAD)
  trap 'echo "release: stopped; to start again: git tag -d v$new; git reset --hard $start" >&2' EXIT

  bump "$old" "$new"
  { changelog_entry "$new" "$body"; cat debian/changelog; } >debian/changelog.new
  mv debian/changelog.new debian/changelog
  add_news "$new" "$body"
  sh tests/release/versions.sh . >/dev/null || fail "a copy of the version did not follow to $new"
  git add -u
  git commit --quiet -m "Release $new"
  printf 'liblightsensor %s\n\n%s\n' "$new" "$body" | git tag --annotate --cleanup=verbatim --file=- "v$new"
  commit=$(git rev-parse HEAD)
  tarball=$(make_tarball "v$new" "$output")

  sed -i "s/^SRCREV = .*/SRCREV = \"$commit\"/" "$source_include"
  git add "$source_include"
  git commit --quiet -m "Recipes: build release $new" -m "SRCREV is the commit tagged v$new."
  trap - EXIT
  echo "release: $new is commit $commit, tagged v$new; SRCREV follows in $(git rev-parse --short HEAD)"
  echo "release: $tarball ($(cut -d' ' -f1 "$tarball.sha256"))"
  echo "release: check them, then push $release_branch and the tag: git push origin $release_branch v$new"
}

mode=release news="" rev="" output="" version=""
while [ $# -gt 0 ]; do
  case $1 in
    --news) [ $# -ge 2 ] || usage; news=$2; shift 2 ;;
    --news-stub) mode=stub; shift ;;
    --tarball) [ $# -ge 2 ] || usage; mode=tarball rev=$2; shift 2 ;;
    --output) [ $# -ge 2 ] || usage; output=$2; shift 2 ;;
    -*) usage ;;
    *) [ -z "$version" ] || usage; version=$1; shift ;;
  esac
done

# Paths given are the caller's; the work is done at the checkout's top.
case $news in
  '' | /*) ;;
  *) news=$(pwd)/$news ;;
esac
case $output in
  /*) ;;
  '') output=build/release ;;
  *) output=$(pwd)/$output ;;
esac
top=$(git rev-parse --show-toplevel 2>/dev/null) || fail "$(pwd) is not in a git checkout"
cd "$top"

case $mode in
  stub)
    [ -n "$version" ] || usage
    news_stub "$version"
    ;;
  tarball)
    [ -z "$version" ] || usage
    tarball=$(make_tarball "$rev" "$output")
    cat "$tarball.sha256"
    ;;
  release)
    [ -n "$version" ] || usage
    [ -n "$news" ] ||
      fail "give the NEWS text with --news FILE (scripts/release.sh --news-stub $version >FILE starts one)"
    release "$version" "$news" "$output"
    ;;
esac
