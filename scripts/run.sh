#!/usr/bin/env bash
# The run command: installs what building and running need (not the test tools), builds the
# program and the demo city only, and starts Korvane on the demo city.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
# The tests and benchmarks stay out of this build; scripts/test.sh turns them back on.
cmake --preset default -DKORVANE_TESTS=OFF -DKORVANE_BENCHMARKS=OFF >/dev/null
cmake --build --preset default -j "$(nproc)" --target korvane demo_city
exec build/shell/korvane build/demo
