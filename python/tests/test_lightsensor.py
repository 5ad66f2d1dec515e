# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
"""The Python binding against the library it loads.

Simulated: the contract through lightsensor-sim, which serves the sensor,
its driver directory and the status LED where the library looks for them.
The simulator runs these tests as its command, started with its defaults (a
bound device reading a steady 400, the LED at 0) and with
LIGHTSENSOR_TEST_SIMULATOR=1 in the environment; each test binds, unbinds
and lights the LED itself and puts them back. Without that variable, on a
real device say, those tests are skipped (under CI=true they fail): they
write to the driver's bind and unbind files.

Loading: what the binding says when it cannot load the library; no sensor
needed.

The library is the one LIGHTSENSOR_LIBRARY names, or else liblightsensor.so
by name (an installed package's).
"""

from __future__ import annotations

import contextlib
import os
import signal
import tempfile
import threading
import unittest
import warnings
from typing import Any, Callable, Dict, List, Optional, Tuple, Type, Union
from unittest import mock

import lightsensor

DRIVER = "/sys/bus/i2c/drivers/isl29033"
DEVICE = "1-0044"
LED = "/sys/devices/platform/leds/leds/status:green/brightness"
SIMULATED_VALUE = 400  # the simulator's default steady count
FULL_SCALE = 65535
LED_LIT = 255


def _write(path: str, text: str) -> None:
    with open(path, "w", encoding="ascii") as sysfs:
        sysfs.write(text)


def bind(bound: bool) -> None:
    """Links the device to its driver, or unlinks it, as the kernel does."""
    if os.path.islink(f"{DRIVER}/{DEVICE}") != bound:
        _write(f"{DRIVER}/{'bind' if bound else 'unbind'}", DEVICE)


def light(brightness: int) -> None:
    _write(LED, str(brightness))


class Simulated(unittest.TestCase):
    """The contract, through the simulated sensor."""

    def setUp(self) -> None:
        if os.environ.get("LIGHTSENSOR_TEST_SIMULATOR") != "1":
            if os.environ.get("CI") == "true":
                self.fail("under CI these tests must run inside lightsensor-sim")
            self.skipTest("not inside lightsensor-sim (LIGHTSENSOR_TEST_SIMULATOR=1)")
        self.addCleanup(self.restore)
        self.restore()

    @staticmethod
    def restore() -> None:
        lightsensor.close()
        light(0)
        bind(True)

    def test_each_call_gives_what_the_library_returns(self) -> None:
        # (bound, LED, call, expected): a value, or the exception raised.
        cases: List[Tuple[bool, int, Callable[[], Optional[int]],
                          Union[int, None, Type[lightsensor.LightSensorError]]]] = [
            (True, 0, lightsensor.read, SIMULATED_VALUE),
            (False, 0, lightsensor.read, lightsensor.LightSensorError),
            (True, LED_LIT, lambda: lightsensor.validate(FULL_SCALE), None),
            (True, 0, lambda: lightsensor.validate(FULL_SCALE), FULL_SCALE),
            (True, LED_LIT, lambda: lightsensor.validate(FULL_SCALE - 1), FULL_SCALE - 1),
            (True, LED_LIT, lambda: lightsensor.validate(-1), -1),
            (True, LED_LIT, lambda: lightsensor.validate(0), 0),
        ]
        for index, (bound, brightness, call, expected) in enumerate(cases):
            with self.subTest(case=index, bound=bound, led=brightness, expected=expected):
                self.restore()
                bind(bound)
                light(brightness)
                if expected is lightsensor.LightSensorError:
                    with self.assertRaises(lightsensor.LightSensorError) as raised:
                        call()
                    self.assertIn("logged the cause to the system log", str(raised.exception))
                    self.assertIn("`lightsensor doctor`", str(raised.exception))
                    self.assertIsNone(raised.exception.errno)
                else:
                    self.assertEqual(call(), expected)

    def test_close_tells_whether_a_descriptor_was_open(self) -> None:
        self.assertFalse(lightsensor.close())
        self.assertFalse(lightsensor.close())
        # (bound, how the sensor is opened): an unbound driver's directory
        # is opened in the sensor's place, and closed like it.
        for bound, opener in [(True, lightsensor.open), (True, lightsensor.read),
                              (False, lightsensor.open)]:
            with self.subTest(bound=bound, opener=opener.__name__):
                bind(bound)
                try:
                    opener()
                except lightsensor.LightSensorError:
                    pass
                self.assertTrue(lightsensor.close())
                self.assertFalse(lightsensor.close())

    def test_opened_closes_on_leaving(self) -> None:
        with lightsensor.opened():
            self.assertEqual(lightsensor.read(), SIMULATED_VALUE)
        self.assertFalse(lightsensor.close())
        with self.assertRaises(ZeroDivisionError):
            with lightsensor.opened():
                raise ZeroDivisionError
        self.assertFalse(lightsensor.close())

    def test_readings_pick_the_sensor_up_again(self) -> None:
        # (what happens between the first and the later readings, whether
        # the first reading had the sensor).
        for change, first_read in [("bound after the start", False),
                                   ("unbound and bound again", True)]:
            with self.subTest(change=change):
                bind(first_read)
                stream = lightsensor.readings(interval=0.01)
                first = next(stream)
                if first_read:
                    self.assertEqual(first, SIMULATED_VALUE)
                    bind(False)
                    self.assertIsInstance(next(stream), lightsensor.LightSensorError)
                else:
                    self.assertIsInstance(first, lightsensor.LightSensorError)
                bind(True)
                self.assertEqual([next(stream) for _ in range(3)], [SIMULATED_VALUE] * 3)
                stream.close()

    def test_readings_stop_after_count(self) -> None:
        self.assertEqual(list(lightsensor.readings(interval=0, count=2)), [SIMULATED_VALUE] * 2)
        self.assertEqual(list(lightsensor.readings(count=0)), [])

    def test_calls_from_threads_never_overlap(self) -> None:
        # Each of the library's functions, wrapped so that it counts the
        # calls inside any of them at once and lingers inside long enough
        # for another thread to come in if nothing held it back.
        library = lightsensor._loaded()  # pylint: disable=protected-access
        inside = 0
        most = 0
        count_lock = threading.Lock()

        def counted(function: Callable[..., Any]) -> Callable[..., Any]:
            def call(*args: Any) -> Any:
                nonlocal inside, most
                with count_lock:
                    inside += 1
                    most = max(most, inside)
                threading.Event().wait(0.001)
                try:
                    return function(*args)
                finally:
                    with count_lock:
                        inside -= 1
            return call

        calls: Dict[str, Callable[[], object]] = {
            "read": lightsensor.read, "open": lightsensor.open, "close": lightsensor.close,
            "validate": lambda: lightsensor.validate(FULL_SCALE),
        }
        results: List[Tuple[str, object]] = []

        def worker() -> None:
            for _ in range(20):
                for name, call in calls.items():
                    results.append((name, call()))

        names = ["init", "teardown", "validate", "get_data_raw"]
        with contextlib.ExitStack() as patches:
            for name in names:
                patches.enter_context(
                    mock.patch.object(library, name, counted(getattr(library, name))))
            threads = [threading.Thread(target=worker) for _ in range(6)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        self.assertEqual(most, 1, "calls of the library overlapped")
        self.assertEqual(len(results), 6 * 20 * len(calls))
        for name, result in results:
            if name in ("read", "validate"):
                self.assertIn(result, (SIMULATED_VALUE, FULL_SCALE), name)

    def test_a_signal_handler_may_call_the_library(self) -> None:
        # The signal comes while this thread holds the lock for a reading;
        # its handler runs before that reading's C call, and calls in turn.
        library = lightsensor._loaded()  # pylint: disable=protected-access
        real = library.get_data_raw
        judged: List[Optional[int]] = []

        def signalled() -> int:
            os.kill(os.getpid(), signal.SIGUSR1)
            return int(real())

        previous = signal.signal(signal.SIGUSR1,
                                 lambda *_: judged.append(lightsensor.validate(FULL_SCALE)))
        self.addCleanup(signal.signal, signal.SIGUSR1, previous)
        with mock.patch.object(library, "get_data_raw", signalled):
            self.assertEqual(lightsensor.read(), SIMULATED_VALUE)
        self.assertEqual(judged, [FULL_SCALE])

    def test_a_forked_child_opens_the_sensor_anew(self) -> None:
        self.assertEqual(lightsensor.read(), SIMULATED_VALUE)
        child = os.fork()
        if child == 0:
            # The child's copy of the descriptor was closed at the fork; its
            # own reading opens the sensor again.
            ok = not lightsensor.close() and lightsensor.read() == SIMULATED_VALUE
            os._exit(0 if ok else 1)
        _, status = os.waitpid(child, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertTrue(lightsensor.close(), "the parent's descriptor was closed too")

    def test_a_fork_waits_for_a_call_in_another_thread(self) -> None:
        # A reading in another thread, made slow, is under way when this
        # thread forks: the child must find it finished, not half done.
        library = lightsensor._loaded()  # pylint: disable=protected-access
        started = threading.Event()
        finished = threading.Event()
        real = library.get_data_raw

        def slow() -> int:
            started.set()
            threading.Event().wait(0.3)
            raw = int(real())
            finished.set()
            return raw

        with mock.patch.object(library, "get_data_raw", slow):
            reader = threading.Thread(target=lightsensor.read)
            reader.start()
            started.wait()
            # Python 3.12 on warns of fork() beside threads; this child
            # only exits.
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                child = os.fork()
            if child == 0:
                os._exit(0 if finished.is_set() else 1)
            reader.join()
        _, status = os.waitpid(child, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, "the fork came inside a call")


class Loading(unittest.TestCase):
    """What the binding says when it cannot load a library."""

    def test_a_library_that_cannot_be_loaded_is_named(self) -> None:
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        missing = os.path.join(scratch.name, "absent", "liblightsensor.so")
        empty = os.path.join(scratch.name, "liblightsensor.so")
        open(empty, "wb").close()
        import _ctypes  # a shared object that loads, without the four functions
        other = _ctypes.__file__
        searched = ["by the dynamic loader's search", "LD_LIBRARY_PATH", "/etc/ld.so.cache",
                    "default directories"]
        # (LIGHTSENSOR_LIBRARY, the file name loaded without it, what the
        # message says besides the loader's text).
        cases: List[Tuple[Optional[str], str, List[str]]] = [
            (None, "liblightsensor-absent.so",
             ["cannot load liblightsensor-absent.so, looked for", *searched]),
            (missing, lightsensor.LIBRARY_NAME,
             [f"cannot load {missing} (named by LIGHTSENSOR_LIBRARY), looked for at that path"]),
            (empty, lightsensor.LIBRARY_NAME,
             [f"cannot load {empty} (named by LIGHTSENSOR_LIBRARY)"]),
            (other, lightsensor.LIBRARY_NAME,
             [f"{other} (named by LIGHTSENSOR_LIBRARY) is no liblightsensor",
              "light_sensor_init"]),
        ]
        for variable, name, says in cases:
            with self.subTest(variable=variable, name=name):
                environment = {"LIGHTSENSOR_LIBRARY": variable} if variable else {}
                with mock.patch.dict(os.environ, environment), \
                        mock.patch.object(lightsensor, "LIBRARY_NAME", name):
                    if not variable:
                        os.environ.pop("LIGHTSENSOR_LIBRARY", None)
                    with self.assertRaises(lightsensor.LoadError) as raised:
                        lightsensor._load()  # pylint: disable=protected-access
                message = str(raised.exception)
                for text in says:
                    self.assertIn(text, message)
                self.assertIsNotNone(raised.exception.__cause__)
                self.assertIn(str(raised.exception.__cause__), message,
                              "the loader's own text is not in the message")


class Arguments(unittest.TestCase):
    """Values that ctypes would cut to 32 bits never reach the library."""

    def test_validate_takes_only_a_32_bit_integer(self) -> None:
        for sample, error in [(2**31, OverflowError), (-(2**31) - 1, OverflowError),
                              (2**32 + FULL_SCALE, OverflowError), ("65535", TypeError),
                              (65535.0, TypeError)]:
            with self.subTest(sample=sample):
                with self.assertRaises(error):
                    lightsensor.validate(sample)  # type: ignore[arg-type]

    def test_readings_refuse_a_negative_interval_or_count(self) -> None:
        for interval, count in [(-1.0, None), (1.0, -1)]:
            with self.subTest(interval=interval, count=count):
                with self.assertRaises(ValueError):
                    lightsensor.readings(interval, count)


if __name__ == "__main__":
    unittest.main()
