#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The Python binding as the image builders build it, replayed: Yocto's
# python_setuptools_build_meta (a wheel by "python3 -m build --no-isolation"
# from the recipe's PEP517_SOURCE_PATH, installed by "python3 -m installer")
# and Buildroot's python-package with setuptools (the same two steps, in the
# .mk file's SUBDIR), each from a copy of the checkout as the builders take
# it (Yocto's installer compiles the bytecode, Buildroot's own installer
# script leaves that to its python3 package). Then what they would get wrong: the version of each (recipe file
# name, .mk file, pyproject.toml, __version__, the installed metadata) must
# be the project's; the recipe must take liblightsensor's source include
# (the same fetch); the installed files are the module and its metadata alone; and
# every module the binding imports is in a package the recipe's RDEPENDS
# names, by OE's python3 manifest (below).
# Usage: python-replay.sh SOURCE_DIR WORK_DIR VERSION PYTHON
set -eu
source_dir=$1 work=$2 version=$3 python=$4
layer=$source_dir/image-builders/meta-lightsensor/recipes-devices/liblightsensor
recipe=$layer/python3-lightsensor_$version.bb
library_recipe=$layer/liblightsensor_$version.bb
br_mk=$source_dir/image-builders/buildroot/package/python-lightsensor/python-lightsensor.mk

fail() { echo "python-replay: $*" >&2; exit 1; }

# The standard library modules the binding may import, each with the
# package of OE's python3 manifest that holds it.
manifest='__future__ python3-core
contextlib python3-core
ctypes python3-ctypes
os python3-core
threading python3-core
time python3-core
typing python3-core'

# A variable's one-line value in a recipe or .mk file.
assigned() {
  sed -n "s/^$2 = \"\{0,1\}\([^\"]*\)\"\{0,1\}\$/\1/p" "$1"
}

[ -f "$recipe" ] || fail "no recipe for version $version: $recipe"
[ -f "$library_recipe" ] || fail "no liblightsensor recipe for version $version"
[ "$(assigned "$br_mk" PYTHON_LIGHTSENSOR_VERSION)" = "$version" ] ||
  fail "python-lightsensor.mk gives version '$(assigned "$br_mk" PYTHON_LIGHTSENSOR_VERSION)'"
grep -qx "version = \"$version\"" "$source_dir/python/pyproject.toml" ||
  fail "python/pyproject.toml does not give version $version"
# The same source as the library's: both recipes take it from one include.
for file in "$recipe" "$library_recipe"; do
  grep -qx 'require liblightsensor-source.inc' "$file" || fail "${file##*/} does not require liblightsensor-source.inc"
done

# PEP517_SOURCE_PATH and SUBDIR, as paths in the checkout.
# shellcheck disable=SC2016 # the recipe's ${S}, literally
oe_source=$(assigned "$recipe" PEP517_SOURCE_PATH | sed 's|^${S}|.|')
br_source=./$(assigned "$br_mk" PYTHON_LIGHTSENSOR_SUBDIR)
if [ "$oe_source" != ./python ] || [ "$br_source" != ./python ]; then
  fail "the builders build '$oe_source' and '$br_source', not ./python"
fi

rm -rf "$work"
mkdir -p "$work"
for builder in yocto buildroot; do
  copy=$work/$builder/source
  mkdir -p "$copy"
  cp -r "$source_dir/python" "$source_dir/LICENSE" "$copy/"
  case $builder in
    yocto) compile=--compile-bytecode=0 ;;
    buildroot) compile=--no-compile-bytecode ;;
  esac
  stage=$work/$builder/image
  (cd "$copy/python" &&
    PYTHONDONTWRITEBYTECODE=1 "$python" -m build --no-isolation --wheel --outdir "$work/$builder/dist" . \
      >"$work/$builder/build.log" 2>&1) || { cat "$work/$builder/build.log" >&2; fail "$builder: the build failed"; }
  "$python" -m installer --destdir="$stage" --prefix=/usr "$compile" "$work/$builder/dist"/*.whl ||
    fail "$builder: the wheel does not install"
  site=$(cd "$stage" && find . -type d -name site-packages -o -type d -name dist-packages | head -n 1)
  [ -n "$site" ] || fail "$builder: nothing installed in a site directory"
  (cd "$stage/$site" && find . -type f ! -path '*/__pycache__/*' | sed 's|^\./||' | LC_ALL=C sort) \
    >"$work/$builder/files"
  printf '%s\n' lightsensor/__init__.py lightsensor/py.typed \
    "lightsensor-$version.dist-info/METADATA" "lightsensor-$version.dist-info/RECORD" \
    "lightsensor-$version.dist-info/WHEEL" "lightsensor-$version.dist-info/top_level.txt" |
    LC_ALL=C sort | diff - "$work/$builder/files" >&2 ||
    fail "$builder: installed other files than the module and its metadata (diff above)"
  grep -qx "__version__ = \"$version\"" "$stage/$site/lightsensor/__init__.py" ||
    fail "$builder: the module's __version__ is not $version"
  grep -qx "Version: $version" "$stage/$site/lightsensor-$version.dist-info/METADATA" ||
    fail "$builder: the metadata does not say Version: $version"
done

# The binding's imports, each in a package the recipe depends on.
imports=$("$python" - "$source_dir/python/lightsensor/__init__.py" <<'PY'
import ast, sys
tree = ast.parse(open(sys.argv[1], encoding="utf-8").read())
names = set()
for node in ast.walk(tree):
    if isinstance(node, ast.Import):
        names.update(alias.name.split(".")[0] for alias in node.names)
    elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
        names.add(node.module.split(".")[0])
print("\n".join(sorted(names)))
PY
)
# shellcheck disable=SC2016 # the recipe's ${PN}, literally
rdepends=$(sed -n '/^RDEPENDS:${PN} += "/,/"$/p' "$recipe")
for module in $imports; do
  package=$(echo "$manifest" | awk -v module="$module" '$1 == module { print $2 }')
  [ -n "$package" ] || fail "the binding imports $module, which this replay's manifest lacks"
  echo "$rdepends" | grep -qw -- "$package" ||
    fail "the binding imports $module, from $package, which the recipe's RDEPENDS lacks"
done
echo "$rdepends" | grep -q 'liblightsensor (>= 1.0.0)' ||
  fail "the recipe's RDEPENDS lacks liblightsensor at the version with the four functions"
echo "python-replay: ok (version $version; imports: $(echo "$imports" | tr '\n' ' '))"
