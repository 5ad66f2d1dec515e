#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The setup scripts as root and through sudo: the caches they keep in a
# user's home stay that user's, a cache another user can change, a link
# planted in one or another user's file in it is refused before anything is
# written, and a Debian armhf root holds no link that leads out of it.
#
#   setup-cases.sh CASE    runs the function case_CASE
#
# Environment: SCRIPTS (the project's scripts/ directory), CI.
# Every case needs root (it makes users and files of other owners); without
# it a case is skipped (77), except under CI=true, where that is a failure.
set -eu
set -f

case_name=$1
# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

# An archive that answers nothing, at once: the scripts get as far as their
# first download.
nowhere=http://127.0.0.1:9
export LIGHTSENSOR_DEBIAN_MIRROR=$nowhere LIGHTSENSOR_DEBIAN_SECURITY_MIRROR=$nowhere
unset SUDO_UID LIGHTSENSOR_KERNEL_CACHE

if [ "$(id -u)" -ne 0 ]; then
  [ "${CI:-}" != true ] || fail "under CI these tests must run: they need root"
  echo "SKIP: these cases need root"
  exit 77
fi

# run COMMAND...: stdout in out, stderr in err, the exit status in $status.
run() {
  status=0
  "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# The user who owns $1.
owner() {
  stat -c %U -- "$1"
}

# A user who runs the setup through sudo, as the README has it: a throwaway
# account with a home of its own and sudo for everything, removed with the
# scratch directory. The scripts are copied where that user can read them.
case_setup_through_sudo_leaves_the_users_cache_theirs() {
  user=lstest$$
  home=$work/home
  chmod 755 "$TMPDIR" "$work"
  useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
  sudoers=/etc/sudoers.d/lightsensor-test-$user
  trap 'rm -f "$sudoers"; userdel "$user"; rm -rf "$work"' EXIT
  # A case ended by a signal (a timeout, say) removes the account too.
  trap 'exit 1' HUP INT PIPE TERM
  echo "$user ALL=(root) NOPASSWD: ALL" >"$sudoers"
  chmod 440 "$sudoers"
  mkdir "$home" "$work/scripts"
  chown "$user:$user" "$home"
  find "$SCRIPTS" -maxdepth 1 -name '*.sh' -exec cp -t "$work/scripts" {} +
  chmod -R a+rX "$work/scripts"
  as_user="setpriv --reuid=$user --regid=$user --init-groups env -i HOME=$home PATH=$PATH
    LIGHTSENSOR_DEBIAN_MIRROR=$nowhere LIGHTSENSOR_DEBIAN_SECURITY_MIRROR=$nowhere"

  # The setup makes the root through sudo, which gets as far as debootstrap:
  # in a new home, and in one where an earlier setup left the cache's
  # directories to root.
  roots=$home/.cache/liblightsensor/device-root
  for home_was in new left-to-root; do
    if [ "$home_was" = left-to-root ]; then
      rm -rf "$home/.cache"
      mkdir -p "$roots"
    fi
    # shellcheck disable=SC2086 # the command's words
    run $as_user sh "$work/scripts/setup-debian.sh" all
    [ "$status" -ne 0 ] || fail "setup made a root from an archive that answers nothing"
    grep -q 'debootstrap failed' "$work/err" ||
      fail "setup ($home_was home) failed before debootstrap"
    for dir in "$home/.cache" "$home/.cache/liblightsensor" "$roots"; do
      [ "$(owner "$dir")" = "$user" ] ||
        fail "$dir belongs to $(owner "$dir"), not to $user ($home_was home)"
    done
    [ "$(owner "$roots/bookworm-armhf.log")" = root ] || fail "debootstrap did not run as root"
  done

  # The next step of the tests, as that user, makes its cache beside it.
  # shellcheck disable=SC2086
  run $as_user sh "$work/scripts/fetch-armmp-kernel.sh"
  grep -q "Failed to fetch $nowhere/" "$work/err" || fail "the kernel fetch stopped before apt"
  kernels=$home/.cache/liblightsensor/kernels
  [ "$(owner "$kernels")" = "$user" ] || fail "$kernels belongs to $(owner "$kernels")"
}

# Each row plants something where one of the makers opens, reads or writes
# a file, and may hand the cache or the directory above it to another user;
# the maker must refuse, in one line naming what it refused, print nothing
# else, and leave what was planted as it was.
#   maker (kernel or root);
#   who else owns or can write (-; cache, parent: another user owns it;
#   open: anyone may write to the cache; sticky: anyone may add to it);
#   what is planted: link or hard (a symbolic or hard link to a file outside
#   the cache), theirs (the cache looks complete, the kernel's three tags
#   naming release evil, the root stamped as this run asks for it; the path
#   is then another user's, made a plain file where the cache has none);
#   where (relative to the cache); what is refused (relative to the cache)
case_caches_refuse_links_and_directories_of_other_users() {
  victim=$work/victim
  other=$(id -u nobody)
  row=0
  while read -r maker foreign planted path refused; do
    row=$((row + 1))
    shared=$work/row$row
    cache=$shared/cache
    mkdir -p "$cache/$(dirname "$path")"
    echo kept >"$victim"
    target=$victim
    case $planted in
      link) ln -s "$victim" "$cache/$path" ;;
      hard) ln "$victim" "$cache/$path" ;;
      theirs)
        case $maker in
          kernel)
            mkdir "$cache/evil"
            : >"$cache/evil/packages"
            for tag in 6.1-armmp 6.12-armmp 6.1-arm64; do echo evil >"$cache/$tag"; done
            ;;
          root)
            mkdir "$cache/bookworm-armhf"
            printf '# suite bookworm, minbase, extra packages: none\nlibc6 2.36-9\n' \
              >"$cache/bookworm-armhf.packages"
            ;;
        esac
        target=$cache/$path
        [ -e "$target" ] || echo kept >"$target"
        chown -h "$other" "$target"
        ;;
    esac
    before=$(ls -ld -- "$target"; cat -- "$target" 2>/dev/null || true)
    case $foreign in
      cache) chown -R -h "$other" "$cache" ;;
      parent) chown "$other" "$shared" ;;
      open) chmod 777 "$cache" ;;
      sticky) chmod 1777 "$cache" ;;
    esac
    case $maker in
      kernel) run env LIGHTSENSOR_KERNEL_CACHE="$cache" sh "$SCRIPTS/fetch-armmp-kernel.sh" ;;
      root) run sh "$SCRIPTS/debian-armhf-root.sh" "$cache" bookworm ;;
    esac
    expected=$(realpath -s -- "$cache/$refused")
    what="$maker with $path planted ($planted; others: $foreign)"
    [ "$(ls -ld -- "$target"; cat -- "$target" 2>/dev/null || true)" = "$before" ] ||
      fail "$what changed $target"
    [ "$status" -ne 0 ] || fail "$what went on"
    [ ! -s "$work/out" ] || fail "$what went on to say more"
    if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q ": refusing $expected: " "$work/err"; then
      fail "$what: not one line refusing $expected"
    fi
  done <<EOF
kernel - link .lock .lock
kernel - link apt/status apt/status
kernel cache link .lock .
kernel parent link .lock ..
kernel open link .lock .
kernel sticky theirs 6.1-armmp .
kernel - theirs 6.1-armmp 6.1-armmp
kernel - theirs evil evil
kernel - theirs .lock .lock
kernel - hard .lock .lock
root - link bookworm-armhf.lock bookworm-armhf.lock
root - link bookworm-armhf.log bookworm-armhf.log
root cache link bookworm-armhf.lock .
root parent link bookworm-armhf.lock ..
root open link bookworm-armhf.lock .
root sticky theirs bookworm-armhf.packages .
root - theirs bookworm-armhf.packages bookworm-armhf.packages
root - theirs bookworm-armhf bookworm-armhf
root - theirs bookworm-armhf.lock bookworm-armhf.lock
root - hard bookworm-armhf.lock bookworm-armhf.lock
EOF
}

# A root made before its links were made relative, as the root maker finds
# it in its cache: every absolute link is mended to lead to the same place
# inside the root.
#   the link, its absolute target, where it must lead (relative to the root)
case_cached_root_links_lead_inside_the_root() {
  cache=$work/roots
  root=$cache/bookworm-armhf
  mkdir -p "$root/usr/lib/arm-linux-gnueabihf" "$root/usr/bin" "$root/usr/sbin" "$root/dev" \
    "$root/usr/share"
  ln -s usr/lib "$root/lib"
  : >"$root/usr/lib/arm-linux-gnueabihf/libm.so.6"
  : >"$root/usr/lib/ld-linux-armhf.so.3"
  table=$(
    cat <<EOF
usr/lib/arm-linux-gnueabihf/libm.so /lib/arm-linux-gnueabihf/libm.so.6 usr/lib/arm-linux-gnueabihf/libm.so.6
usr/bin/ld.so /lib/ld-linux-armhf.so.3 usr/lib/ld-linux-armhf.so.3
dev/fd /proc/self/fd proc/self/fd
sbin /usr/sbin usr/sbin
usr/share/top / .
EOF
  )
  echo "$table" | while read -r link target _; do
    ln -s "$target" "$root/$link"
  done
  printf '# suite bookworm, minbase, extra packages: none\nlibc6 2.36-9\n' >"$root.packages"

  run sh "$SCRIPTS/debian-armhf-root.sh" "$cache" bookworm
  [ "$status" -eq 0 ] || fail "the cached root was not taken"
  left=$(find "$root" -type l -lname '/*')
  [ -z "$left" ] || fail "absolute links left: $left"
  echo "$table" | while read -r link _ expected; do
    leads=$(realpath -m -- "$root/$link")
    [ "$leads" = "$(realpath -m -- "$root/$expected")" ] || fail "$link leads to $leads"
  done
}

# Runs that share a cache make its directories at the same moment (the
# package tests make two Debian roots side by side): each takes the
# directory the other made.
case_caches_made_side_by_side_are_taken() {
  for try in 1 2 3 4 5 6 7 8 9 10; do
    pids=""
    for run in 1 2 3 4; do
      sh -c '. "$1/cache-dir.sh" && cache_dir "$2"' sh "$SCRIPTS" "$work/shared-$try/a/b/c" \
        >"$work/out-$try-$run" 2>&1 &
      pids="$pids $!"
    done
    run=0
    for pid in $pids; do
      run=$((run + 1))
      wait "$pid" || fail "run $run of try $try failed: $(cat "$work/out-$try-$run")"
    done
  done
}

"case_$case_name"
echo "PASS: $case_name"
