#!/usr/bin/env bash
# Checks the layers the folders promise: files/ is the ground floor and includes nothing of ours
# above it; the core (files/, routes/, settings/, planning/) includes no Qt header; routes/ builds
# on files/ alone; display/ includes no widget or printing header outside its printing library;
# the GTFS import includes nothing of the demo city generator nor of korvane-cli and does not
# link the generator; and korvane-cli and its helper programs, built in BUILD_DIR, link neither
# Qt Widgets nor Qt PrintSupport.
#
#   check_layers.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="$1"
status=0

if grep -rnE '#include <Q' files routes settings planning; then
    echo "check_layers: the core includes Qt headers (above)"
    status=1
fi
if grep -rnE '#include "[a-z]+/' files | grep -vE '#include "files/'; then
    echo "check_layers: files/ includes headers from above the ground floor (above)"
    status=1
fi
if grep -rnE '#include "[a-z]+/' routes | grep -vE '#include "(routes|files)/'; then
    echo "check_layers: routes/ includes headers other than its own and files/ (above)"
    status=1
fi
if grep -rnE '#include "(tools|cli|shell)/' import; then
    echo "check_layers: the GTFS import includes the generators', the CLI's or the window's headers (above)"
    status=1
fi
# The widget and printing modules' headers that display/ must not include.
widgets='#include <(QtWidgets|QtPrintSupport|QWidget|QApplication|QPrinter|QPrinterInfo|QPrintDialog|QAbstract[A-Za-z]*View|QLabel|QDialog|QMainWindow|QMenu|QScrollBar)[>/]'
if grep -rnE "$widgets" display --include='*.h' --include='*.cpp' | grep -v '^display/print_map\.'; then
    echo "check_layers: display/ includes widget or printing headers (above)"
    status=1
fi

# korvane-cli and its helpers (the map's commands live in the last one), wherever the build's
# libexec folder is.
helpers=$(cd "$build" && find . -name CMakeFiles -prune -o -type f \( -name korvane-cli-places \
    -o -name korvane-cli-map \) -print)
for program in cli/korvane-cli $helpers; do
    binary="$build/$program"
    if [ ! -x "$binary" ]; then
        echo "check_layers: $binary is not built"
        exit 1
    fi
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    if echo "$needed" | grep -E 'libQt6(Widgets|PrintSupport)'; then
        echo "check_layers: $program links the libraries above"
        status=1
    fi
    # The link line as CMake wrote it: --as-needed would hide a library the build graph still
    # pulls in.
    name=$(basename "$program")
    link="$build/cli/CMakeFiles/$name.dir/link.txt"
    if [ -f "$link" ] && grep -oE 'libQt6(Widgets|PrintSupport)[^ ]*' "$link"; then
        echo "check_layers: $name's target links the libraries above"
        status=1
    fi
    # The demo city generator is no part of the shipped importer, which the map helper links.
    if grep -qs 'democity' "$link"; then
        echo "check_layers: $name links the demo city generator"
        status=1
    fi
done
if [ "$(echo "$helpers" | wc -w)" -ne 2 ]; then
    echo "check_layers: the build does not hold korvane-cli-places and korvane-cli-map once each: $helpers"
    status=1
fi
exit $status
