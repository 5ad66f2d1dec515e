#!/bin/sh
# Builds the library for this machine and takes one reading with it.
set -eu
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake --preset host >/dev/null
cmake --build --preset host >/dev/null
exec build/host/tools/lightsensor-read
