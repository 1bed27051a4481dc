#!/usr/bin/env bash
# The package command: installs what building and packaging need, builds the program, korvane-cli,
# the demo city and the man pages, and makes the Debian package build-package/package/korvane_*.deb,
# which `apt-get install ./build-package/package/korvane_*.deb` installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh package
# The preset "package" builds without the tests and benchmarks in a folder of its own
# (build-package/), so that build/ keeps the tests the build by hand (docs/development.md) runs.
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
(cd build-package && cpack -G DEB -B package)
ls build-package/package/korvane_*.deb
