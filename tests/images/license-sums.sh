#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The licence checksums the image builders verify before building: the
# recipe's LIC_FILES_CHKSUM (md5) and the Buildroot package's .hash
# (sha256) must be those of the LICENSE file as it is.
# Usage: license-sums.sh SOURCE_DIR
set -eu
source_dir=$1
recipe=$source_dir/image-builders/meta-lightsensor/recipes-devices/liblightsensor/liblightsensor_1.0.0.bb
hash_file=$source_dir/image-builders/buildroot/package/liblightsensor/liblightsensor.hash

fail() { echo "license-sums: $*" >&2; exit 1; }

md5=$(md5sum "$source_dir/LICENSE" | cut -d' ' -f1)
sha256=$(sha256sum "$source_dir/LICENSE" | cut -d' ' -f1)
grep -q "^LIC_FILES_CHKSUM = \"file://LICENSE;md5=$md5\"$" "$recipe" ||
  fail "the recipe's LIC_FILES_CHKSUM is not LICENSE's md5 $md5"
grep -q "^sha256  $sha256  LICENSE$" "$hash_file" ||
  fail "liblightsensor.hash does not give LICENSE's sha256 $sha256"
echo "license-sums: ok"
