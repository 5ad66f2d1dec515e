# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the scripts that keep what they fetch in a cache
# (debian-armhf-root.sh, fetch-armmp-kernel.sh) and by setup-debian.sh,
# which makes the device root's cache before it hands over to root.
# Those scripts may run as root over a cache in a user's home, or over one a
# variable points at, so a cache is used only where no other user can change
# what is in it: the cache directory and every directory above it belong to
# this user, to root, or (root run through sudo) to the user who ran sudo.
# None of the directories above can be written by others, a sticky directory
# such as /tmp aside (others can add names there but cannot replace ours);
# the cache itself and every directory in it cannot be written by others at
# all, sticky or not, or they could add the names the scripts look for.
# A file in a cache is never opened through a link, and what is read back
# from one is read only from a plain file of those same owners.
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
# can change; with $2 "sticky", a sticky one others may write to is taken.
cache_check_dir() {
  [ ! -L "$1" ] || cache_refuse "$1" "it is a link"
  [ -d "$1" ] || cache_refuse "$1" "it is not a directory"
  owner=$(stat -c %u -- "$1")
  cache_trusted_owner "$owner" ||
    cache_refuse "$1" "it belongs to user id $owner, not to this user or root"
  if [ "${2:-}" = sticky ]; then
    writable=$(find "$1" -maxdepth 0 -perm /022 ! -perm -1000)
  else
    writable=$(find "$1" -maxdepth 0 -perm /022)
  fi
  [ -z "$writable" ] || cache_refuse "$1" "other users can write to it"
}

# Prints directory $1 (links on its way resolved, once, here), or with $2 its
# subdirectory $2 (no link followed), after making what is missing of it and
# checking it and every directory above it. Made directories take the
# caller's umask without write permission for others.
cache_dir() {
  target=$(realpath -m -- "$1") || exit 1
  cache_base=${target%/}
  target=$cache_base${2:+/$2}
  walked=""
  cache_check_walked /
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
    cache_check_walked "$walked"
  done
  echo "${target:-/}"
}

# Checks $1, a directory cache_dir walks through on its way to the cache
# $cache_base: sticky is enough above the cache, not in it.
cache_check_walked() {
  case ${1%/}/ in
    "$cache_base"/*) cache_check_dir "$1" ;;
    *) cache_check_dir "$1" sticky ;;
  esac
}

# Refuses $1, a file in a checked cache about to be opened or written, if it
# is a link or anything but a plain file.
cache_file() {
  [ ! -L "$1" ] || cache_refuse "$1" "it is a link"
  [ ! -e "$1" ] || [ -f "$1" ] || cache_refuse "$1" "it is not a plain file"
}

# Refuses $2, a file in a checked cache just opened on descriptor $1, unless
# what is open is what $2 names now (so no link was followed to it), a plain
# file with no other name (no hard link) that belongs to a trusted owner.
# The opened file is what is checked: whatever $2 is swapped for after the
# check, what is read or locked is the file checked.
cache_check_open() {
  opened=/dev/fd/$1
  [ "$(stat -L -c %d:%i -- "$opened")" = "$(stat -c %d:%i -- "$2")" ] ||
    cache_refuse "$2" "it is a link"
  [ -f "$opened" ] || cache_refuse "$2" "it is not a plain file"
  [ "$(stat -L -c %h -- "$opened")" = 1 ] || cache_refuse "$2" "it is a hard link"
  owner=$(stat -L -c %u -- "$opened")
  cache_trusted_owner "$owner" ||
    cache_refuse "$2" "it belongs to user id $owner, not to this user or root"
}

# Sets cache_text to what file $1 of a checked cache holds (its trailing
# newlines dropped), or to nothing where there is no such file; refuses it
# unless cache_check_open takes the file opened. Call it in the script's own
# shell, not in $(...), so that a refusal ends the script.
cache_read() {
  cache_text=""
  [ -e "$1" ] || [ -L "$1" ] || return 0
  cache_file "$1"
  exec 3<"$1"
  cache_check_open 3 "$1"
  # shellcheck disable=SC2034 # read by the sourcing script
  cache_text=$(cat <&3)
  exec 3<&-
}

# Opens lock file $1 of a checked cache on descriptor 9 and waits for its
# lock, held until the script ends. A missing lock file is made first by an
# open that follows no link (dd's nofollow: it fails on a link and never
# truncates); the file is then opened for reading, which writes nothing
# whatever it is, and cache_check_open refuses it unless it is a plain file
# of a trusted owner that the name still leads to.
cache_lock() {
  cache_file "$1"
  dd if=/dev/null of="$1" oflag=nofollow,nonblock conv=notrunc status=none 2>/dev/null ||
    cache_refuse "$1" "it cannot be made or is not a plain file"
  exec 9<"$1"
  cache_check_open 9 "$1"
  flock 9
}
