#!/usr/bin/env bash
# The package command: installs what building and packaging need, builds the program, korvane-cli,
# the demo city and the man pages, and makes the Debian package build/package/korvane_*.deb,
# which `apt-get install ./build/package/korvane_*.deb` installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh package
cmake --preset default -DKORVANE_TESTS=OFF -DKORVANE_BENCHMARKS=OFF >/dev/null
cmake --build --preset default -j "$(nproc)"
(cd build && cpack -G DEB -B package)
ls build/package/korvane_*.deb
