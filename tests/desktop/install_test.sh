#!/bin/sh
# Installs the build into a fresh prefix and checks what a desktop and a user find there: every
# file in its place, the desktop entry and the AppStream metadata valid, both man pages
# rendering with every option and command, and both programs working from the prefix.
# Usage: install_test.sh BUILD_FOLDER VERSION
# Exit code 77 (a skip) when a checking tool is missing.
set -eu
build=$1
version=$2
id=org.korvane.Korvane

fail() {
    echo "install_test: $*" >&2
    exit 1
}
for tool in desktop-file-validate appstreamcli man; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "install_test: $tool is not installed (desktop-file-utils, appstream, man-db)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

helpers="libexec/korvane/korvane-cli-places libexec/korvane/korvane-cli-map"
for file in bin/korvane bin/korvane-cli $helpers share/korvane/demo/ff1.dat share/korvane/demo/Bus.tx2 \
    share/korvane/demo/places.csv share/korvane/demo/city.ini \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/man/man1/korvane.1.gz share/man/man1/korvane-cli.1.gz; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/korvane bin/korvane-cli $helpers; do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
done
for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
    [ -s "$icon" ] || fail "no $size-pixel icon"
    if command -v file >/dev/null 2>&1; then
        file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon: $(file -b "$icon")"
    fi
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata is not valid"

# Each page rendered on lines long enough that no word is hyphenated, with groff's warnings.
render() {
    MANWIDTH=400 man --warnings -l "$prefix/share/man/man1/$1.1.gz" >"$work/$1.txt" 2>"$work/$1.err" ||
        fail "man -l $1.1.gz failed: $(cat "$work/$1.err")"
    [ ! -s "$work/$1.err" ] || fail "man -l $1.1.gz: $(cat "$work/$1.err")"
}
expect_words() {
    page=$1
    shift
    for word in "$@"; do
        grep -qF -- "$word" "$work/$page.txt" || fail "the $page page does not say: $word"
    done
}
render korvane
expect_words korvane "korvane [--lang CODE] [FOLDER]" --help --version --lang ff1.dat Bus.tx2 korvane.ini \
    .local/share/korvane/city /usr/share/korvane/demo "EXIT STATUS" EXAMPLES "Korvane $version"
for code in 0 1 2 3; do
    grep -qE "^ +$code( |\$)" "$work/korvane.txt" || fail "the korvane page does not give exit code $code"
done
render korvane-cli
"$prefix/bin/korvane-cli" --help >"$work/help.txt"
# Every option and command the installed program's --help names, on its page.
options=$(sed -n '/^Options/,/^$/p' "$work/help.txt" | awk '/^  -/ {
    names = substr($0, 3); cut = index(names, "  "); if (cut > 0) names = substr(names, 1, cut - 1)
    n = split(names, parts, ", "); for (i = 1; i <= n; ++i) { split(parts[i], word, " "); print word[1] } }')
commands=$(sed -n '/^Commands:/,/^[^ ]/p' "$work/help.txt" | sed -n 's/^  \([a-z][a-z]*\).*/\1/p')
[ -n "$options" ] && [ -n "$commands" ] || fail "korvane-cli --help lists no options or commands"
for option in $options; do
    grep -qE -- "^ +(-[^ ]* ?[A-Z]*, )*$option( |,|\$)" "$work/korvane-cli.txt" ||
        fail "the korvane-cli page lacks $option"
done
for command in $commands; do
    grep -qE "^ +$command( |\$)" "$work/korvane-cli.txt" || fail "the korvane-cli page lacks $command"
done
expect_words korvane-cli "EXIT STATUS" "Exit codes: 0" FILES EXAMPLES "Korvane $version"

# The installed programs, from the prefix, away from the build.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$work/empty" "$HOME"
[ "$("$prefix/bin/korvane" --version)" = "korvane $version" ] || fail "korvane --version"
[ "$("$prefix/bin/korvane-cli" --version)" = "korvane-cli $version" ] || fail "korvane-cli --version"
(cd "$prefix/share/korvane/demo" && "$prefix/bin/korvane-cli" trip 386 628 955 796) >"$work/trip.json" ||
    fail "korvane-cli trip on the installed demo city failed"
(cd "$build/demo" && "$build/cli/korvane-cli" trip 386 628 955 796) >"$work/expected.json"
cmp -s "$work/trip.json" "$work/expected.json" ||
    fail "the installed demo city answers differently from the built one"
# The commands that the installed korvane-cli leaves to its installed helpers.
for command in "map ff1.dat" "check --map ff1.dat" "places рынок"; do
    # shellcheck disable=SC2086 # the words of command are the arguments
    (cd "$prefix/share/korvane/demo" && "$prefix/bin/korvane-cli" $command) >"$work/helper.json" ||
        fail "korvane-cli $command on the installed demo city failed"
    # shellcheck disable=SC2086
    (cd "$build/demo" && "$build/cli/korvane-cli" $command) >"$work/expected.json"
    cmp -s "$work/helper.json" "$work/expected.json" ||
        fail "korvane-cli $command answers differently installed and built"
done
# Started outside any city, the installed program opens the installed demo city: without a
# display it then stops at the display (3), not at a missing map (2).
status=0
(cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/korvane") \
    2>"$work/start.err" || status=$?
[ "$status" -eq 3 ] || fail "korvane outside a city ended with $status: $(cat "$work/start.err")"
echo "install_test: everything in place under the prefix"
