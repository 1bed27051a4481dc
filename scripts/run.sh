#!/usr/bin/env bash
# The run command: installs what building and running need (not the test tools), builds the
# program and the demo city only, and starts Korvane on the demo city.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
# The preset "run" leaves the tests and benchmarks out, in a build folder of its own
# (build-run/): were it build/, the build by hand (docs/development.md) would find it configured
# without tests there and run the test programs of an older build, or none.
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)" --target korvane demo_city
exec build-run/shell/korvane build-run/demo
