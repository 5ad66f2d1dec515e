# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the scripts that keep what they fetch in a cache
# (debian-armhf-root.sh, fetch-armmp-kernel.sh) and by setup-debian.sh,
# which makes the device root's cache before it hands over to root.
# Those scripts may run as root over a cache in a user's home, or over one a
# variable points at, so a cache is used only where no other user can change
# what is in it: the cache directory and every directory above it belong to
# this user, to root, or (root run through sudo) to the user who ran sudo,
# and none can be written by others, a sticky directory such as /tmp aside
# (others can add names there but cannot replace ours). A file in a cache is
# never opened through a link.
# The sourcing script sets cache_name, the first word of its messages.

cache_refuse() {
  echo "${cache_name:-cache}: refusing $1: $2" >&2
  exit 1
}

# Whether user id $1 may own a directory a cache lives in.
cache_trusted_owner() {
  self=$(id -u)
  [ "$1" = "$self" ] || [ "$1" = 0 ] || { [ "$self" = 0 ] && [ "$1" = "${SUDO_UID:-}" ]; }
}

# Refuses $1 unless it is a directory, not a link, that only trusted users
# can change.
cache_check_dir() {
  [ ! -L "$1" ] || cache_refuse "$1" "it is a link"
  [ -d "$1" ] || cache_refuse "$1" "it is not a directory"
  owner=$(stat -c %u -- "$1")
  cache_trusted_owner "$owner" ||
    cache_refuse "$1" "it belongs to user id $owner, not to this user or root"
  [ -z "$(find "$1" -maxdepth 0 -perm /022 ! -perm -1000)" ] ||
    cache_refuse "$1" "other users can write to it"
}

# Prints directory $1 (links on its way resolved, once, here), or with $2 its
# subdirectory $2 (no link followed), after making what is missing of it and
# checking it and every directory above it. Made directories take the
# caller's umask without write permission for others.
cache_dir() {
  target=$(realpath -m -- "$1") || exit 1
  target=${target%/}${2:+/$2}
  cache_check_dir /
  walked=""
  rest=${target#/}
  while [ -n "$rest" ]; do
    walked=$walked/${rest%%/*}
    case $rest in
      */*) rest=${rest#*/} ;;
      *) rest="" ;;
    esac
    # Another run may make the same directory at the same moment; either
    # way it is then checked as any other.
    if [ ! -e "$walked" ] && [ ! -L "$walked" ]; then
      (umask go-w && mkdir -- "$walked" 2>/dev/null) || [ -d "$walked" ] ||
        { echo "cache: cannot create $walked" >&2; exit 1; }
    fi
    cache_check_dir "$walked"
  done
  echo "${target:-/}"
}

# Refuses $1, a file in a checked cache about to be opened or written, if it
# is a link or anything but a plain file.
cache_file() {
  [ ! -L "$1" ] || cache_refuse "$1" "it is a link"
  [ ! -e "$1" ] || [ -f "$1" ] || cache_refuse "$1" "it is not a plain file"
}
