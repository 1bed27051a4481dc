#!/usr/bin/env bash
# Configures and builds one preset ("default" or "sanitize") with its tests and benchmarks. In
# CI warnings are errors.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset="${1:-default}"
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi
cmake --preset "$preset" -DKORVANE_WERROR="$werror" -DKORVANE_TESTS=ON -DKORVANE_BENCHMARKS=ON \
    >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
