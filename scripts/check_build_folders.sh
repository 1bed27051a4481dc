#!/usr/bin/env bash
# Checks that the run command leaves the build by hand its tests: in a copy of the sources, with
# build/ configured without tests as an older run command left it, a test is added, scripts/run.sh
# is run without a display (so it builds and stops before opening a window), and then the
# "Building by hand" commands of docs/development.md must build that new test and run it. Takes a
# full build; run it by hand. JOBS (default: nproc) bounds the builds' parallel jobs.
#
#   scripts/check_build_folders.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${JOBS:-$(nproc)}"

# The commands run below are those docs/development.md gives; a page that says otherwise needs
# this script changed.
for line in 'cmake --preset default ' 'cmake --build --preset default -j' 'ctest --preset default'; do
    if ! sed -n '/^## Building by hand/,/^## /p' docs/development.md | grep -qF "    $line"; then
        echo "check_build_folders: docs/development.md's building by hand no longer says: $line" >&2
        exit 1
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/korvane-build-folders.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The sources as they are now, committed or not, without any build folder.
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    if [ -e "$file" ]; then
        printf '%s\0' "$file"
    fi
done | tar --null -T - -cf - | tar -xf - -C "$work"
cd "$work"

echo "== build/ as an earlier run command left it: configured without tests"
cmake --preset default -DKORVANE_TESTS=OFF -DKORVANE_BENCHMARKS=OFF >/dev/null

echo "== a test no build has seen yet"
marker="Stamp$(date +%s)$$"
printf '\nTEST(FreshBuild, %s) {}\n' "$marker" >>tests/settings/profile_file_test.cpp

echo "== scripts/run.sh without a display"
status=0
OMP_NUM_THREADS="$jobs" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    XDG_CONFIG_HOME="$work/config" scripts/run.sh >"$work/run.log" 2>&1 || status=$?
# 3: the program was built and started, found the demo city and stopped for want of a display.
if [ "$status" -ne 3 ] || ! grep -q 'korvane: no display' "$work/run.log"; then
    echo "check_build_folders: scripts/run.sh ended with $status, not at the missing display:" >&2
    tail -n 30 "$work/run.log" >&2
    exit 1
fi

echo "== the building by hand of docs/development.md"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" >"$work/build.log" 2>&1 || {
    tail -n 30 "$work/build.log" >&2
    exit 1
}
if ! ctest --preset default --no-tests=error -R "^FreshBuild\.$marker\$"; then
    echo "check_build_folders: the build by hand did not build and run the new test" >&2
    exit 1
fi
echo "check_build_folders: the build by hand built and ran the test added after scripts/run.sh"
