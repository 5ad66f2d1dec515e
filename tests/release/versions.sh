#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Holds every copy of the version to the one in CMakeLists.txt's project():
# the top entry of debian/changelog and of NEWS.md, the recipes' file names
# (their PV), the Buildroot .mk files, the manual pages' headers, the Python
# package where there is one and, given a build tree, what the build makes
# of it: `--version` of both programs, the installed pkg-config file and
# the CMake package's version file. Prints each copy; fails naming every
# one that differs.
# Usage: versions.sh SOURCE_DIR [BUILD_DIR LIGHTSENSOR LIGHTSENSOR_SIM [EMULATOR...]]
#   LIGHTSENSOR runs under EMULATOR (a cross build's); the simulator is a
#   program of the build machine.
set -eu
source_dir=$1
cd "$source_dir"

version=$(sed -n 's/^project(lightsensor VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "versions: no project(lightsensor VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "project(VERSION): $version"
failures=0

# copy NAME VALUE: one copy of the version, as read.
copy() {
  if [ "$2" = "$version" ]; then
    echo "$1: $2"
  else
    echo "versions: $1 says '$2', project(VERSION) $version" >&2
    failures=$((failures + 1))
  fi
}

copy "debian/changelog (top entry)" "$(sed -n '1s/^liblightsensor (\([^)]*\)).*/\1/p' debian/changelog)"
copy "NEWS.md (top entry)" "$(sed -n 's/^## \([^ ]*\).*/\1/p' NEWS.md | head -n 1)"

# Each recipe is named after the version it builds; each Buildroot package
# states it in its .mk file.
recipe_dir=image-builders/meta-lightsensor/recipes-devices/liblightsensor
for name in liblightsensor python3-lightsensor; do
  recipes=$(find "$recipe_dir" -name "${name}_*.bb")
  [ -n "$recipes" ] || [ "$name" != liblightsensor ] || { echo "versions: no $name recipe" >&2; exit 1; }
  [ -n "$recipes" ] || continue
  [ "$(echo "$recipes" | grep -c .)" -eq 1 ] ||
    { echo "versions: not exactly one $name recipe: $recipes" >&2; exit 1; }
  recipe_pv=${recipes##*/"${name}"_}
  copy "the $name recipe's PV ($recipes)" "${recipe_pv%.bb}"
done

for mk in image-builders/buildroot/package/*/*.mk; do
  variable=$(sed -n 's/^\([A-Z0-9_]*\)_VERSION = .*/\1_VERSION/p' "$mk")
  copy "$variable (${mk##*/})" "$(sed -n "s/^${variable} = //p" "$mk")"
done

for page in docs/man/*.[0-9]; do
  copy "$page (.TH)" "$(sed -n 's/^\.TH .* "liblightsensor \([^"]*\)".*/\1/p' "$page")"
done

# The Python package, once there is one: its metadata and its module.
if [ -f python/pyproject.toml ]; then
  copy "python/pyproject.toml ([project] version)" "$(awk '
    /^\[/ { in_project = ($0 == "[project]") }
    in_project && /^version *= *"/ { value = $0; sub(/^version *= *"/, "", value); sub(/".*/, "", value); print value }
  ' python/pyproject.toml)"
fi
if [ -f python/lightsensor/__init__.py ]; then
  copy "python/lightsensor/__init__.py (__version__)" \
    "$(sed -n 's/^__version__ = "\([^"]*\)".*/\1/p' python/lightsensor/__init__.py)"
fi

if [ $# -ge 4 ]; then
  build_dir=$2 cli=$3 sim=$4
  shift 4
  copy "lightsensor --version" "$("$@" "$cli" --version | sed -n 's/^lightsensor //p')"
  copy "lightsensor-sim --version" "$("$sim" --version | sed -n 's/^lightsensor-sim //p')"

  # The development files as installed.
  stage=$(mktemp -d "${TMPDIR:-/tmp}/versions.XXXXXX")
  trap 'rm -rf "$stage"' EXIT
  DESTDIR=$stage cmake --install "$build_dir" --component liblightsensor-dev >/dev/null
  pc=$(find "$stage" -name lightsensor.pc)
  copy "lightsensor.pc (installed)" "$(PKG_CONFIG_LIBDIR=${pc%/*} pkg-config --modversion lightsensor)"
  version_file=$(find "$stage" -name lightsensorConfigVersion.cmake)
  # shellcheck disable=SC2016 # CMake's ${PACKAGE_VERSION}, literally
  printf 'include("%s")\nmessage("${PACKAGE_VERSION}")\n' "$version_file" >"$stage/print-version.cmake"
  copy "lightsensorConfigVersion.cmake (installed)" "$(cmake -P "$stage/print-version.cmake" 2>&1)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "versions: every copy is $version"
