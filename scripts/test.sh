#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test twice, once in the
# normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh test package
status=0
for preset in default sanitize; do
    echo "== build ($preset)"
    scripts/build.sh "$preset"
    echo "== tests ($preset)"
    ctest --preset "$preset" -j "$(nproc)" || status=1
done
exit $status
