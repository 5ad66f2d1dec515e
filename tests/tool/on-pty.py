#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
"""Runs COMMAND on a pseudo-terminal of a set width and prints every line
it drew there, with the terminal's width at the time:

    on-pty.py COLUMNS [NARROWER] -- COMMAND [ARG]...

Each line printed is "COLUMNS WIDTH TEXT": what COMMAND wrote from the
start of a line to the next carriage return or line feed, erase-line
sequences removed, and WIDTH its length in characters. With NARROWER, the
terminal is narrowed to that many columns once COMMAND has drawn its first
line and gone quiet, and COMMAND is sent SIGINT once it has gone quiet
again (or after a few seconds). Exits with COMMAND's status, 128+N when
signal N ended it.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

QUIET = 0.5  # seconds without output: COMMAND waits
PATIENCE = 5.0  # seconds to wait for a line after the resize
ERASE_LINE = b"\033[K"


def set_width(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def read_some(master, output, timeout):
    """Appends what COMMAND writes within timeout; False at its end."""
    ready, _, _ = select.select([master], [], [], timeout)
    if not ready:
        return True
    try:
        data = os.read(master, 4096)
    except OSError:  # EIO: every holder of the terminal has closed it
        return False
    output.extend(data)
    return bool(data)


def wait_quiet(master, output, since, patience):
    """Reads until COMMAND has written past offset since and then gone
    quiet, or patience runs out; False at its end."""
    give_up = time.monotonic() + patience
    while time.monotonic() < give_up:
        before = len(output)
        if not read_some(master, output, QUIET):
            return False
        if len(output) == before and len(output) > since:
            return True
    return True


def lines(output, resized_at, columns, narrower):
    start = 0
    for at, byte in enumerate(output + b"\n"):
        if byte in b"\r\n":
            text = bytes(output[start:at]).replace(ERASE_LINE, b"")
            width = narrower if narrower and start >= resized_at else columns
            shown = text.decode("utf-8", "replace")
            if shown:
                yield "%d %d %s" % (width, len(shown), shown)
            start = at + 1


def main():
    split = sys.argv.index("--")
    sizes = [int(value) for value in sys.argv[1:split]]
    columns = sizes[0]
    narrower = sizes[1] if len(sizes) > 1 else 0
    command = sys.argv[split + 1:]
    pid, master = pty.fork()
    if pid == 0:
        set_width(0, columns)
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # Python ignores it
        os.execvp(command[0], command)
    output = bytearray()
    resized_at = len(output)
    running = True
    if narrower:
        running = wait_quiet(master, output, 0, PATIENCE)
        resized_at = len(output)
        set_width(master, narrower)
        if running:
            running = wait_quiet(master, output, resized_at, PATIENCE)
        if running:
            os.kill(pid, signal.SIGINT)
    while running:
        running = read_some(master, output, None)
    _, status = os.waitpid(pid, 0)
    for line in lines(output, resized_at if narrower else len(output) + 1, columns, narrower):
        print(line)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
