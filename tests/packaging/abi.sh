#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The library's exported interface, recorded with libabigail.
#   abi.sh check BASELINE TYPED_LIB SHIPPED_LIB
#   abi.sh record BASELINE TYPED_LIB
# TYPED_LIB is the library built from the same sources and flags plus debug
# info, so that the record holds the functions' parameter and return types
# and not only their names: an int32_t turned int64_t keeps every symbol but
# breaks every host on the device. SHIPPED_LIB (no debug info) is compared on
# its ELF symbols, which catches an export the typed build does not have.
set -eu
action=$1 baseline=$2 typed=$3

# Only the exported functions and the types they use; no paths, no source
# locations, no parameter names, stable type ids: a record does not depend on
# where the tree was checked out or built.
record() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-parameter-names \
    --exported-interfaces-only --type-id-style hash "$1"
}

compare() {  # compare ABI_OR_LIBRARY LABEL
  if ! report=$(abidiff "$baseline" "$1"); then
    echo "abi: $2 differs from $baseline:" >&2
    echo "$report" >&2
    echo "abi: if the change is intended, record it anew with the update-abi-baseline target" >&2
    exit 1
  fi
}

case $action in
  record)
    record "$typed" > "$baseline"
    echo "abi: recorded $baseline" ;;
  check)
    shipped=$4
    current=$(mktemp)
    trap 'rm -f "$current"' EXIT
    record "$typed" > "$current"
    compare "$current" "the interface of $typed"
    compare "$shipped" "the symbols of $shipped"
    echo "abi: ok" ;;
  *)
    echo "usage: abi.sh check|record BASELINE TYPED_LIB [SHIPPED_LIB]" >&2
    exit 2 ;;
esac
