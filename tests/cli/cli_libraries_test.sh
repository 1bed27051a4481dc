#!/bin/sh
# korvane-cli starts without what only some of its commands need: its library closure holds no
# Qt, no PROJ and no libzip, and neither does a run of a planning command; places and batch run
# in a helper with Qt Core and without Qt Gui, PROJ and libzip; only the map's commands load
# those. What a run loads is what the dynamic loader reports under LD_DEBUG=files, helpers
# included (the loader's report follows the process through exec).
# Usage: cli_libraries_test.sh KORVANE_CLI DEMO_FOLDER
set -eu
cli=$(realpath "$1")
demo=$2
status=0
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-libraries-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "cli_libraries_test: $*" >&2
    status=1
}

closure=$(ldd "$cli")
for library in libQt6 libproj libzip; do
    if echo "$closure" | grep -q "$library"; then
        fail "korvane-cli's library closure holds $library: $(echo "$closure" | grep "$library")"
    fi
done

# The objects a run of korvane-cli loads, one name a line.
loaded() {
    (cd "$demo" && LD_DEBUG=files "$cli" "$@" <"$work/input" 2>&1 >/dev/null) |
        sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u
}
# run ALLOWED FORBIDDEN ARGS...: the run loads every library named ALLOWED (space separated,
# may be empty) and none of FORBIDDEN.
expect() {
    wanted=$1
    forbidden=$2
    shift 2
    libraries=$(loaded "$@")
    # A run that loaded nothing did not run at all.
    echo "$libraries" | grep -q '^libc\.so' || fail "korvane-cli $*: did not run"
    for library in $wanted; do
        echo "$libraries" | grep -q "$library" || fail "korvane-cli $*: loads no $library"
    done
    for library in $forbidden; do
        if echo "$libraries" | grep -q "$library"; then
            fail "korvane-cli $*: loads $(echo "$libraries" | grep "$library" | tr '\n' ' ')"
        fi
    done
}

cp "$demo/Bus.tx2" "$work/Bus.tx2"
"$cli" --routes "$demo/Bus.tx2" export >"$work/routes.txt"
printf 'trip 386 628 955 796\nplaces рынок\n' >"$work/input"

for args in "table" "settings" "capture 0 386 628 boarding" "trip 386 628 955 796" \
    "zone 1323 512" "routes" "change 200 300 2000 1500" "explain 24 386 628 955 796" \
    "check" "export" "import $work/routes.txt $work/Bus.tx2" "--help" "--literal trip 1 2 3 4"; do
    # shellcheck disable=SC2086 # the words of args are the arguments
    expect "" "libQt6 libproj libzip" $args
done
expect "libQt6Core" "libQt6Gui libproj libzip" places рынок
expect "libQt6Core" "libQt6Gui libproj libzip" batch
# The map's commands do load Qt Gui: the report shows what it is asked to show.
expect "libQt6Gui libproj libzip" "" map ff1.dat
expect "libQt6Gui" "" check --map ff1.dat
exit $status
