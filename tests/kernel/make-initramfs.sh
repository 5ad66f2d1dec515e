#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Packs the initramfs of the kernel tests: the given ARM files at their
# places, the shared libraries they need (NEEDED, recursively, and the
# program interpreter) from the target's library directory, and empty
# mount points. Owned by root, in a stable order, gzip-compressed.
#
#   make-initramfs.sh OUTPUT READELF TARGET_LIB_DIR DEST=SOURCE...
set -eu

output=$1
readelf=$2
target_lib=$3
shift 3

staging=$output.d
rm -rf "$staging"
mkdir -p "$staging/bin" "$staging/lib" "$staging/dev" "$staging/proc" "$staging/sys"
for pair in "$@"; do
  dest=$staging/${pair%%=*}
  mkdir -p "$(dirname "$dest")"
  cp "${pair#*=}" "$dest"
done

needed() {
  "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

interpreter() {
  "$readelf" -l "$1" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p'
}

# Copies $2 from the target's libraries to $1 in the image, once.
stage_library() {
  [ ! -e "$staging$1" ] || return 0
  [ -e "$target_lib/$2" ] || { echo "make-initramfs: $2 is not in $target_lib" >&2; exit 1; }
  cp -L "$target_lib/$2" "$staging$1"
  added=yes
}

added=yes
while [ "$added" = yes ]; do
  added=no
  for file in "$staging/init" "$staging"/bin/* "$staging"/lib/*.so*; do
    [ -f "$file" ] || continue
    for library in $(needed "$file"); do
      stage_library "/lib/$library" "$library"
    done
    loader=$(interpreter "$file")
    if [ -n "$loader" ]; then
      stage_library "$loader" "$(basename "$loader")"
    fi
  done
done

(cd "$staging" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -n -1 >"$output"
