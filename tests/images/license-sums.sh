#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The licence checksums the image builders verify before building: the
# recipes' LIC_FILES_CHKSUM (md5, in the source include they share) and the
# Buildroot packages' .hash files (sha256) must be those of the LICENSE
# file as it is.
# Usage: license-sums.sh SOURCE_DIR
set -eu
source_dir=$1
packages="liblightsensor python-lightsensor"

fail() { echo "license-sums: $*" >&2; exit 1; }

md5=$(md5sum "$source_dir/LICENSE" | cut -d' ' -f1)
sha256=$(sha256sum "$source_dir/LICENSE" | cut -d' ' -f1)
include=$source_dir/image-builders/meta-lightsensor/recipes-devices/liblightsensor/liblightsensor-source.inc
grep -q "^LIC_FILES_CHKSUM = \"file://LICENSE;md5=$md5\"$" "$include" ||
  fail "liblightsensor-source.inc's LIC_FILES_CHKSUM is not LICENSE's md5 $md5"
for package in $packages; do
  grep -q "^sha256  $sha256  LICENSE$" "$source_dir/image-builders/buildroot/package/$package/$package.hash" ||
    fail "$package.hash does not give LICENSE's sha256 $sha256"
done
echo "license-sums: ok"
