# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
"""A settled raw reading from the ambient light sensor, through liblightsensor.

The library's four C functions, in Python's idiom and one to one:

    open()            light_sensor_init()
    close()           light_sensor_teardown()
    validate(sample)  validate_light_measure()
    read()            light_sensor_get_data_raw()

plus what a Python program builds on them: opened(), a context manager that
opens the sensor and closes it again, and readings(), an iterator of readings
at an interval that picks the sensor up again after a failure.

    import lightsensor

    print(lightsensor.read())          # a settled raw count, e.g. 412

    for reading in lightsensor.readings(interval=1.0):
        print(reading)                 # a count, or the LightSensorError

Loading. The library is loaded on the first call, by its file name
"liblightsensor.so", through the dynamic loader's own search: the
directories in LD_LIBRARY_PATH, those the loader's cache (/etc/ld.so.cache)
lists, then its default directories (/lib, /usr/lib and, on a multiarch
system, their <triplet> directories). It has no shared-object name, and
ctypes.util.find_library() is not used: it needs ldconfig's cache or a
compiler, which an image need not have. The environment variable
LIGHTSENSOR_LIBRARY names another file to load instead (for development and
tests). A library that cannot be loaded raises LoadError, saying which file,
where it was looked for and what the loader said.

Threads. The C library keeps one piece of state, the sensor descriptor, and
no call may overlap another. Every call of this module therefore takes one
process-wide lock, so threads may call it freely; a reading in one thread
waits for the reading in another to end.

fork(). The sensor descriptor is not close-on-exec. The lock is held across
os.fork(), so the child never sees the library half-way through a call, and
in the child the library's copy of the descriptor is closed
(light_sensor_teardown(), which only calls close(); the parent's stays open),
so the child's first reading opens the sensor anew and the two never share
one file offset. Programs started with subprocess do not inherit the
descriptor (close_fds=True, its default). os.system(), os.posix_spawn() and
subprocess with close_fds=False do: call close() before them (the next
reading opens the sensor again).
"""

from __future__ import annotations

import contextlib
import ctypes
import os
import threading
import time
from typing import Generator, Iterator, Optional, Union

__all__ = [
    "LIBRARY_NAME",
    "LIBRARY_VARIABLE",
    "LightSensorError",
    "LoadError",
    "close",
    "open",
    "opened",
    "read",
    "readings",
    "validate",
    "__version__",
]

__version__ = "1.1.0"

LIBRARY_NAME = "liblightsensor.so"
"""The file name the library is loaded by, through the dynamic loader's search."""

LIBRARY_VARIABLE = "LIGHTSENSOR_LIBRARY"
"""The environment variable that names another library file to load."""

# The C functions' failure value, and the range of their int32_t.
_FAILED = -1
_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1


class LightSensorError(OSError):
    """A reading failed: light_sensor_get_data_raw() returned -1.

    The library does not say why; it logged the cause (a sensor that could
    not be found or opened, a failed read, a full-scale sample rejected
    while the status LED is lit, light that did not settle) to the system
    log, and `lightsensor doctor` tells which. It derives from OSError
    because a failed reading is a failed access to the device, caught where
    a program catches its other I/O errors; errno, strerror and filename are
    None, as the library reports no error number.
    """


class LoadError(OSError):
    """liblightsensor.so could not be loaded, or lacks one of its functions.

    The message names the file, where it was looked for and the loader's own
    text; the exception it was raised from is its __cause__.
    """


class _Library:
    """The four C functions of one loaded library, declared as the header declares them."""

    def __init__(self, cdll: ctypes.CDLL) -> None:
        self.cdll = cdll
        self.init = cdll.light_sensor_init
        self.init.argtypes = []
        self.init.restype = None
        self.teardown = cdll.light_sensor_teardown
        self.teardown.argtypes = []
        self.teardown.restype = ctypes.c_int32
        self.validate = cdll.validate_light_measure
        self.validate.argtypes = [ctypes.c_int32]
        self.validate.restype = ctypes.c_int32
        self.get_data_raw = cdll.light_sensor_get_data_raw
        self.get_data_raw.argtypes = []
        self.get_data_raw.restype = ctypes.c_int32


def _where_searched(name: str) -> str:
    """Where the loader looked for NAME, in words."""
    if "/" in name:
        return "at that path"
    search_path = os.environ.get("LD_LIBRARY_PATH")
    shown = repr(search_path) if search_path else "unset"
    return (
        f"by the dynamic loader's search: the directories in LD_LIBRARY_PATH ({shown}), "
        "those listed in the loader's cache /etc/ld.so.cache, then its default "
        "directories (/lib, /usr/lib and their multiarch <triplet> directories)"
    )


def _load() -> _Library:
    """Loads the library LIGHTSENSOR_LIBRARY names, or else liblightsensor.so by name."""
    named = os.environ.get(LIBRARY_VARIABLE)
    name = named if named else LIBRARY_NAME
    origin = f" (named by {LIBRARY_VARIABLE})" if named else ""
    try:
        cdll = ctypes.CDLL(name)
    except OSError as error:
        raise LoadError(
            f"cannot load {name}{origin}, looked for {_where_searched(name)}: {error}; "
            f"install liblightsensor or name the file in {LIBRARY_VARIABLE}"
        ) from error
    try:
        return _Library(cdll)
    except AttributeError as error:
        raise LoadError(
            f"{name}{origin} is no liblightsensor: it lacks one of the four functions: {error}"
        ) from error


# Serialises every call of the library, and loading it, within the process.
# Reentrant: a signal handler that reads runs between two steps of the
# thread it interrupts, never inside its C call, and must not deadlock it.
_lock = threading.RLock()
_library: Optional[_Library] = None


def _loaded() -> _Library:
    """The library, loaded on first use; the caller holds _lock."""
    global _library
    if _library is None:
        _library = _load()
    return _library


def _before_fork() -> None:
    _lock.acquire()


def _after_fork_in_parent() -> None:
    _lock.release()


def _after_fork_in_child() -> None:
    # The child has only the thread that forked, and the lock that thread
    # took before the fork; a fresh lock is the child's own.
    global _lock
    _lock = threading.RLock()
    if _library is not None:
        _library.teardown()


os.register_at_fork(
    before=_before_fork,
    after_in_parent=_after_fork_in_parent,
    after_in_child=_after_fork_in_child,
)


def open() -> None:
    """Find and open the sensor, unless it is open already (light_sensor_init()).

    A reading opens the sensor itself, so this is needed only to open it
    ahead of the first reading. It reports nothing: when the sensor cannot
    be opened, the library logs why and the next reading tries again; when
    the driver directory holds no device, the directory itself is opened
    and every reading fails until close().

    Raises LoadError when the library cannot be loaded.
    """
    with _lock:
        _loaded().init()


def close() -> bool:
    """Close the sensor descriptor (light_sensor_teardown()).

    Returns True when a descriptor was open and was closed, and False when
    nothing was open or close() failed; the C function returns -1 for both,
    and the sensor is closed either way, so there is nothing to raise. The
    next reading discovers the sensor anew. Closing with nothing open is
    harmless: the library makes no system call.

    Raises LoadError when the library cannot be loaded.
    """
    with _lock:
        return bool(_loaded().teardown() != _FAILED)


def read() -> int:
    """Take a settled raw reading (light_sensor_get_data_raw()).

    Opens the sensor if it is not open, and leaves it open. Returns the
    settled count, 0 to 99999 (the sensor's own range is 0 to 65535).

    Raises LightSensorError when the library returns -1: the sensor is
    missing or unreadable, a full-scale sample was rejected, or the light
    did not settle. The library logged the cause to the system log. The
    sensor stays open after a failure, and a sensor that was missing is
    found only once it is closed: call close() before trying again, as
    readings() does. Raises LoadError when the library cannot be loaded.
    """
    with _lock:
        raw = int(_loaded().get_data_raw())
    if raw == _FAILED:
        raise LightSensorError(
            "lightsensor: no settled reading: liblightsensor logged the cause to the system "
            "log; `lightsensor doctor` tells what it was"
        )
    return raw


def validate(sample: int) -> Optional[int]:
    """Judge one sample against the status LED (validate_light_measure()).

    Returns the sample unless it is the full-scale count 65535 and the
    library rejects it: then None. The library reads the LED afresh for each
    full-scale sample and rejects it when the LED's brightness is 255, or
    when the brightness cannot be read. Any other sample, -1 included, is
    returned unchanged.

    Raises OverflowError for a sample outside int32_t (ctypes would
    otherwise cut it silently to 32 bits), TypeError for a non-integer, and
    LoadError when the library cannot be loaded.
    """
    if not isinstance(sample, int):
        raise TypeError(f"sample must be an int, not {type(sample).__name__}")
    if not _INT32_MIN <= sample <= _INT32_MAX:
        raise OverflowError(f"sample {sample} is outside the 32-bit range of the C interface")
    with _lock:
        judged = int(_loaded().validate(sample))
    if judged == _FAILED and sample != _FAILED:
        return None
    return judged


@contextlib.contextmanager
def opened() -> Iterator[None]:
    """A context manager that opens the sensor on entry and closes it on exit.

        with lightsensor.opened():
            first = lightsensor.read()
            second = lightsensor.read()

    The library has one sensor descriptor for the whole process: entering
    opens it (open()) and leaving closes it (close()) for every thread, and
    nested or concurrent uses share it, so the first exit closes it (the
    next reading opens it again). Leaving raises nothing of its own: close()
    raises nothing.
    """
    open()
    try:
        yield
    finally:
        close()


def readings(
    interval: float = 1.0, count: Optional[int] = None
) -> Generator[Union[int, LightSensorError], None, None]:
    """Readings at an interval, as `lightsensor watch` takes them.

    Yields each reading's count, or, for a failed reading, the
    LightSensorError read() raised, and goes on: a loop over it does not end
    on one failure (`raise` what it yields to stop there instead). After a
    failure it closes the sensor, so the next reading discovers it anew: a
    sensor bound, rebound or reloaded while the loop runs is picked up.

    The first reading is taken at once, the next INTERVAL seconds after the
    start of the one before (at once, if a reading took longer). COUNT
    readings are taken, or without a COUNT for as long as the loop asks.
    The sensor is left as the last reading left it. A generator: close() it
    to end it early.

    Raises ValueError for a negative interval or count, and LoadError when
    the library cannot be loaded.
    """
    if interval < 0:
        raise ValueError(f"interval must not be negative, not {interval}")
    if count is not None and count < 0:
        raise ValueError(f"count must not be negative, not {count}")
    return _readings(interval, count)


def _readings(
    interval: float, count: Optional[int]
) -> Generator[Union[int, LightSensorError], None, None]:
    taken = 0
    while count is None or taken < count:
        started = time.monotonic()
        reading: Union[int, LightSensorError]
        try:
            reading = read()
        except LightSensorError as failure:
            close()
            reading = failure
        yield reading
        taken += 1
        if count is None or taken < count:
            time.sleep(max(0.0, started + interval - time.monotonic()))
