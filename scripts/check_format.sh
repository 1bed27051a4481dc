#!/usr/bin/env bash
# Checks that every C++ source the repository tracks is in the house style (.clang-format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git checkout; nothing to check"
    exit 0
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
