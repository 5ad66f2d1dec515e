#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Fails when a C or C++ source of the project does not follow .clang-format.
# Usage: check_format.sh CLANG_FORMAT SOURCE_DIR
set -eu
clang_format=$1
cd "$2"
find include src tests tools -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print |
  sort | xargs "$clang_format" --dry-run -Werror
