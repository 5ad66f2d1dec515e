#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The Python binding installed by pip into a virtual environment, offline,
# as a developer on the device does: "python3 -m venv --system-site-packages"
# (setuptools comes from the distribution) and "pip install
# --no-build-isolation --no-index" of a copy of python/. The installed
# module must load the library by its name through the loader's search (the
# built one, by LD_LIBRARY_PATH, standing for the system's), read a
# simulated sensor, and carry its types to a caller's mypy.
#
#   pip-venv.sh SOURCE_DIR LIBRARY_DIR PYTHON MYPY
#
# Environment: SIM (lightsensor-sim), CI. Exits 77 (skipped) when the
# simulator cannot run here, except under CI=true.
set -eu
set -f

# shellcheck source=tests/cases-common.sh
. "$(dirname "$0")/../cases-common.sh"

source_dir=$1 library_dir=$2 python=$3 mypy=$4

require_simulator
# A copy: pip builds in the directory it is given.
cp -r "$source_dir/python" "$work/source"
rm -rf "$work/source/build" "$work/source/lightsensor.egg-info"
# No index and no proxy: whatever pip would fetch fails the install.
clean="env -i PATH=/usr/bin:/bin HOME=$work PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1"
$clean "$python" -m venv --system-site-packages "$work/venv" || fail "python3 -m venv failed"
$clean "$work/venv/bin/pip" install --no-build-isolation --no-index "$work/source" \
  >"$work/out" 2>"$work/err" || fail "pip install failed"

# shellcheck disable=SC2016 # Python, not the shell
sim -- env -i LD_LIBRARY_PATH="$library_dir" "$work/venv/bin/python" -c '
import lightsensor, sys
print(lightsensor.__file__.startswith(sys.prefix + "/"), lightsensor.read())'
expect_status 0 "the venv's python3 reading"
expect_out "True 400"

# A caller that takes a reading for a text: mypy knows the type only from
# the installed package's py.typed.
printf 'import lightsensor\ntext: str = lightsensor.read()\n' >"$work/caller.py"
status=0
"$mypy" --python-executable "$work/venv/bin/python" --no-incremental --cache-dir=/dev/null \
  "$work/caller.py" >"$work/out" 2>"$work/err" || status=$?
expect_status 1 "mypy on a caller"
grep -q 'Incompatible types in assignment (expression has type "int", variable has type "str")' \
  "$work/out" || fail "mypy does not take the installed package's types"
echo "PASS: pip_venv"
