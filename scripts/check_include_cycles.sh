#!/usr/bin/env bash
# Checks that the files of planning/ build on one another in layers, with no circle: none among
# the includes of its headers, and none among its units, where unit X (X.h with X.cpp) depends on
# every other planning header that X.h or X.cpp includes. Two units that each call the other
# cannot be read, tested or split one at a time; a circle of headers does not compile at all
# once each needs the other's types.
#
#   check_include_cycles.sh [FOLDER]   FOLDER (default planning) from the top of the tree; its
#                                      headers are included as "NAME/file.h", NAME its own name
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
folder="${1:-planning}"
name="$(basename "$folder")"
if [ ! -d "$folder" ]; then
    echo "check_include_cycles: $folder is not a folder"
    exit 2
fi

# "FILE INCLUDED" for every include of a header of the folder, both named without the folder.
includes() {
    local file
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$name/\([^\"]*\)\".*|\1|p" "$file" |
            while read -r included; do
                echo "$(basename "$file") $included"
            done
    done
}

# Prints the circle tsort finds in the pairs on standard input, if any, and fails then.
circle() {
    local what="$1" loop
    if loop=$(tsort 2>&1 >/dev/null); then
        return 0
    fi
    echo "check_include_cycles: $what in $folder/ form a circle:"
    echo "$loop" | sed -n 's/^tsort: \([^-][^:]*\)$/    \1/p'
    return 1
}

all=$(includes)
status=0
# Headers alone.
echo "$all" | awk '$1 ~ /\.h$/ && $1 != $2 { print $1, $2 }' | circle "headers" || status=1
# Units: X.cpp's include of X.h is no dependency.
echo "$all" | awk '{ sub(/\.(h|cpp)$/, "", $1); sub(/\.h$/, "", $2); if ($1 != $2) print $1, $2 }' |
    circle "units (a header with its source)" || status=1
if [ "$status" -eq 0 ]; then
    echo "check_include_cycles: $folder/ has no include circle"
fi
exit $status
