# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
"""What the Python binding costs a reading, next to a C host.

Runs inside lightsensor-sim, on its simulated sensor: ROUNDS times, the
reading loop of a Python program (lightsensor.read(), the sensor held open
between readings) and lightsensor-read-loop, a C host taking the same
readings as lightsensor-read takes its one, alternately, READINGS readings
each. Prints the fastest round of each in nanoseconds per reading, their
ratio, and the binding's own cost per reading (the difference).

    lightsensor-sim -- env LIGHTSENSOR_LIBRARY=build/host/liblightsensor.so \\
        PYTHONPATH=python python3 tools/bench/python_bench.py \\
        build/host/tools/bench/lightsensor-read-loop
"""

from __future__ import annotations

import subprocess
import sys
import time

import lightsensor

READINGS = 20000
ROUNDS = 7


def python_round(readings: int) -> float:
    """Nanoseconds per reading of a Python reading loop."""
    start = time.perf_counter_ns()
    for _ in range(readings):
        lightsensor.read()
    elapsed = time.perf_counter_ns() - start
    lightsensor.close()
    return elapsed / readings


def c_round(program: str, readings: int) -> float:
    """Nanoseconds per reading of the C host, as it measures them itself."""
    done = subprocess.run([program, str(readings)], check=True, capture_output=True, text=True)
    return float(done.stdout)


def main(arguments: list[str]) -> int:
    if len(arguments) != 1:
        print("usage: python_bench.py LIGHTSENSOR-READ-LOOP", file=sys.stderr)
        return 2
    program = arguments[0]
    python_round(READINGS // 10)  # loads the library, warms the caches
    python_ns: list[float] = []
    c_ns: list[float] = []
    for _ in range(ROUNDS):
        c_ns.append(c_round(program, READINGS))
        python_ns.append(python_round(READINGS))
    best_c, best_python = min(c_ns), min(python_ns)
    print(f"C host (lightsensor-read's call): {best_c:10.0f} ns per reading")
    print(f"Python (lightsensor.read()):      {best_python:10.0f} ns per reading")
    print(f"Python / C:                       {best_python / best_c:10.2f}x")
    print(f"The binding's own cost:           {best_python - best_c:10.0f} ns per reading")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
