#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
"""Fails unless the checkout is REUSE-compliant and debian/copyright says of
every file what the file says of itself.

    check_copyright.py REUSE SOURCE_DIR

`reuse lint` must pass. Then, for every file REUSE reports (`reuse spdx`),
the stanza of debian/copyright that covers it (the last whose Files match,
as Debian reads the format) must name exactly the file's licence and each
of its copyright lines.
"""
import subprocess
import sys

from debian.copyright import Copyright

COPYRIGHT_TAG = "SPDX-FileCopyrightText:"


def reuse(command, source_dir, *args):
    """Runs a reuse command on the checkout; returns its output."""
    return subprocess.run([command, "--root", source_dir, *args], check=False,
                          capture_output=True, text=True)


def files_of(spdx):
    """{path: (licences, copyright lines)} from a tag-value SPDX document."""
    files = {}
    path = None
    for line in spdx.splitlines():
        tag, _, value = line.partition(": ")
        if tag == "FileName":
            path = value.removeprefix("./")
            files[path] = (set(), set())
        elif path is None:
            continue
        elif tag == "LicenseInfoInFile":
            files[path][0].add(value)
        elif tag == "FileCopyrightText":
            for text in value.removeprefix("<text>").removesuffix("</text>").splitlines():
                files[path][1].add(text.removeprefix(COPYRIGHT_TAG).strip())
    return files


def mismatches(files, copyright_file):
    """Each file whose stanza in debian/copyright says otherwise than it."""
    with open(copyright_file, encoding="utf-8") as text:
        copyright = Copyright(text)
    for path, (licences, holders) in sorted(files.items()):
        stanza = copyright.find_files_paragraph(path)
        if stanza is None:
            yield f"{path}: no stanza of debian/copyright covers it"
            continue
        stated = stanza.license.synopsis
        if licences != {stated}:
            yield (f"{path}: {' and '.join(sorted(licences)) or 'no licence'}"
                   f", but its stanza ({' '.join(stanza.files)}) says {stated}")
        missing = holders - {line.strip() for line in stanza.copyright.splitlines()}
        if missing:
            yield (f"{path}: copyright '{'; '.join(sorted(missing))}' is not in its stanza"
                   f" ({' '.join(stanza.files)})")


def main():
    command, source_dir = sys.argv[1:]
    lint = reuse(command, source_dir, "lint")
    if lint.returncode != 0:
        print(lint.stdout + lint.stderr, end="")
        print("check_copyright: the checkout is not REUSE-compliant (above)", file=sys.stderr)
        return 1
    spdx = reuse(command, source_dir, "spdx")
    if spdx.returncode != 0:
        print(spdx.stderr, end="", file=sys.stderr)
        print("check_copyright: reuse spdx failed", file=sys.stderr)
        return 1
    files = files_of(spdx.stdout)
    if not files:
        print("check_copyright: reuse reports no files", file=sys.stderr)
        return 1
    found = list(mismatches(files, f"{source_dir}/debian/copyright"))
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print("check_copyright: debian/copyright disagrees with the files (above)", file=sys.stderr)
        return 1
    print(f"check_copyright: {len(files)} files, each as debian/copyright says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
