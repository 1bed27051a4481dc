#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts Korvane on the demo city.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh default
if [ ! -x build/shell/korvane ] || [ ! -f build/demo/ff1.dat ]; then
    echo "run: the program or the demo city is not built yet; the build above is all there is." >&2
    exit 1
fi
cd build/demo
exec ../shell/korvane
