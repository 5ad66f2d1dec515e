#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Demo: builds the host tree, then runs the lightsensor tool against a
# simulated sensor: a few seconds of watching the light fade at dusk, then
# a flickering lamp and an unbound device, with what the library logs.
# Needs root, or unprivileged user namespaces and access to /dev/fuse.
# Installs only what this needs (scripts/setup-debian.sh demo) and builds the
# tool and the simulator alone, without the tests (the demo preset, which
# asks for the simulator: a build without tests leaves it out by default).
#
#   scripts/demo.sh [SCENARIO]     (default: dusk; see lightsensor-sim --list-scenarios)
set -eu
cd "$(dirname "$0")/.."

scripts/setup-debian.sh demo
cmake --preset demo >/dev/null
cmake --build --preset demo

sim=build/demo/tools/lightsensor-sim/lightsensor-sim
tool=build/demo/tools/lightsensor/lightsensor

show() {
  printf '\n$ %s\n' "$*"
  "$@" || true
}

show "$sim" --scenario "${1:-dusk}" -- "$tool" watch --interval 500 --count 8
show "$sim" --scenario flicker -- "$tool" read
show "$sim" --scenario unplugged -- "$tool" doctor
