#!/bin/bash
# Fails when a C++ source drifts from the checked-in format (.clang-format),
# naming each place; run `clang-format -i FILE` to mend it.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.h' '*.cpp' '*.c' | xargs -0 clang-format --dry-run --Werror
else
    find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
        xargs -0 clang-format --dry-run --Werror
fi
