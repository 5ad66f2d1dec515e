# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by setup-debian.sh, which changes the package system, as root or
# via sudo, and needs Debian's armhf packages in apt's view (the device's
# runtimes come from there).

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

enable_armhf_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $sudo dpkg --add-architecture armhf
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
}
