#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Builds the Debian packages the way Debian does: the source package of a
# source tree (dpkg-source -b, which leaves out build trees and the VCS's
# files), unpacked again and built there by dpkg-buildpackage. WORK_DIR then
# holds the .dsc and its tarball, the unpacked tree in src/ and the .debs
# with the .buildinfo and .changes. The dates are the changelog's unless
# the caller sets SOURCE_DATE_EPOCH.
# Usage: build-packages.sh SOURCE_DIR WORK_DIR [DPKG_BUILDPACKAGE_OPTION]...
#   e.g. -aarmhf -Pcross,nocheck for the device's packages; nocheck in the
#   profiles also turns the package build's tests off.
set -eu
source_dir=$(cd "$1" && pwd) work=$2
shift 2

fail() { echo "build-packages: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
log=$work/build.log
# dpkg-buildpackage reads DEB_BUILD_OPTIONS for nocheck and parallel=N; a
# profile with nocheck says the same.
options=${DEB_BUILD_OPTIONS:-parallel=4}
case " $* " in *" -P"*nocheck*) options="$options nocheck" ;; esac

(cd "$work" && dpkg-source -b "$source_dir") >"$log" 2>&1 ||
  { cat "$log" >&2; fail "dpkg-source -b failed"; }
dsc=$(ls "$work"/*.dsc)
dpkg-source -x "$dsc" "$work/src" >>"$log" 2>&1 || { cat "$log" >&2; fail "dpkg-source -x failed"; }
# The system's own programs, as a Debian builder has them: an interpreter
# that a user's PATH puts first (a pyenv's python3, say) lacks the modules
# the distribution's build tools import.
if ! (cd "$work/src" && PATH=/usr/sbin:/usr/bin:/sbin:/bin DEB_BUILD_OPTIONS=$options \
    dpkg-buildpackage -b -us -uc "$@") >>"$log" 2>&1; then
  tail -n 60 "$log" >&2
  fail "dpkg-buildpackage -b $* failed (log: $log)"
fi
ls "$work"/*.deb
