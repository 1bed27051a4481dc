#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt (what building and running need) that are
# not installed yet, and those of each further list named: "test" (scripts/packages-test.txt,
# what the tests add) and "package" (scripts/packages-package.txt, what making the Debian package
# adds). Runs as root, or through sudo for a normal user. Installs nothing when everything is
# there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here/packages.txt")
for name in "$@"; do
    if [ ! -f "$here/packages-$name.txt" ]; then
        echo "usage: scripts/setup.sh [test] [package]" >&2
        exit 2
    fi
    lists+=("$here/packages-$name.txt")
done

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')
missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
