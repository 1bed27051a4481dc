#!/bin/sh
# Builds the Debian package from the build folder, checks it with lintian, installs it with
# apt-get as a user would, runs both programs from the PATH on the installed demo city, and
# removes the package again. Root only: installing a package changes the whole machine.
# Usage: package_test.sh BUILD_FOLDER VERSION
# Exit code 77 (a skip) when not root, when a tool is missing, or when a korvane package is
# installed already (the test would replace it).
set -eu
build=$1
version=$2

skip() {
    echo "package_test: skipped: $*"
    exit 77
}
fail() {
    echo "package_test: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in cpack dpkg-shlibdeps lintian apt-get dpkg-query; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (dpkg-dev, lintian)"
done
if dpkg-query -W -f='${db:Status-Status}' korvane 2>/dev/null | grep -q installed; then
    skip "a korvane package is installed already"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package-XXXXXX")
installed=false
finish() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 korvane \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap finish EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/korvane_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no korvane_${version}_*.deb: $(cat "$work/cpack.log")"
for file in usr/bin/korvane usr/bin/korvane-cli usr/libexec/korvane/korvane-cli-places \
    usr/libexec/korvane/korvane-cli-map; do
    dpkg-deb -c "$deb" | grep -qE " \./$file\$" || fail "the package lacks /$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6printsupport6 libc6; do
    echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done

# lintian refuses to run as root unless told that it may.
lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian found errors: $(cat "$work/lintian.log")"
cat "$work/lintian.log"

installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" \
    >"$work/apt.log" 2>&1 || fail "apt-get install failed: $(cat "$work/apt.log")"

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
[ "$(command -v korvane)" = /usr/bin/korvane ] || fail "korvane is not /usr/bin/korvane on the PATH"
[ "$(korvane --version)" = "korvane $version" ] || fail "korvane --version: $(korvane --version)"
[ "$(korvane-cli --version)" = "korvane-cli $version" ] || fail "korvane-cli --version"
(cd /usr/share/korvane/demo && korvane-cli trip 386 628 955 796) >"$work/trip.json" ||
    fail "korvane-cli trip on the installed demo city failed"
(cd "$build/demo" && "$build/cli/korvane-cli" trip 386 628 955 796) >"$work/expected.json"
cmp -s "$work/trip.json" "$work/expected.json" ||
    fail "the installed demo city answers differently from the built one"
# The commands that korvane-cli leaves to its helpers in /usr/libexec/korvane.
for command in "map ff1.dat" "places рынок"; do
    # shellcheck disable=SC2086 # the words of command are the arguments
    (cd /usr/share/korvane/demo && korvane-cli $command) >"$work/helper.json" ||
        fail "korvane-cli $command on the installed demo city failed"
    # shellcheck disable=SC2086
    (cd "$build/demo" && "$build/cli/korvane-cli" $command) >"$work/expected.json"
    cmp -s "$work/helper.json" "$work/expected.json" ||
        fail "korvane-cli $command answers differently installed and built"
done
status=0
(cd "$HOME" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM korvane) 2>"$work/start.err" ||
    status=$?
[ "$status" -eq 3 ] || fail "korvane outside a city ended with $status: $(cat "$work/start.err")"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 korvane \
    >"$work/purge.log" 2>&1 || fail "apt-get purge failed: $(cat "$work/purge.log")"
installed=false
[ ! -e /usr/bin/korvane ] && [ ! -e /usr/share/korvane ] && [ ! -e /usr/libexec/korvane ] ||
    fail "the package left files behind"
echo "package_test: $(basename "$deb") built, checked, installed, run and removed"
