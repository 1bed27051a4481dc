#!/usr/bin/env bash
# The interface's translations (translations/korvane_<code>.ts) against the program's sources,
# read by Qt Linguist's lupdate.
#
#   translations.sh check [LUPDATE [TREE]]
#                                      fails when a translation lacks a text of the sources
#                                      (unfinished) or holds one they no longer have (obsolete);
#                                      the files of the tree are left as they are
#   translations.sh update [LUPDATE]   brings the files of the tree up to date with the sources:
#                                      new texts come in unfinished, for a translator to fill in
#
# LUPDATE defaults to lupdate among Qt's tools, else on the PATH. The sources are those of every
# folder of the program (not the tests, benchmarks or fuzz targets, which show nothing to a
# passenger) in TREE, by default this source tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode="${1:-}"
lupdate="${2:-}"
if [ -n "${3:-}" ]; then
    cd "$3"
fi
if [ "$mode" != check ] && [ "$mode" != update ]; then
    echo "usage: scripts/translations.sh check|update [LUPDATE]" >&2
    exit 2
fi
if [ -z "$lupdate" ]; then
    # Qt's tools folder, as Qt itself tells it; Debian keeps lupdate there, off the PATH.
    bins=$(qtpaths6 --query QT_INSTALL_BINS 2>/dev/null || true)
    for candidate in "${bins:+$bins/lupdate}" lupdate-qt6 lupdate; do
        if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1; then
            lupdate="$candidate"
            break
        fi
    done
fi
if [ -z "$lupdate" ]; then
    echo "translations: no lupdate (Debian's qt6-l10n-tools)" >&2
    exit 1
fi

sources=()
for folder in */; do
    folder="${folder%/}"
    case "$folder" in
        tests | bench | fuzz | docs | translations | build*) ;;
        *) sources+=("$folder") ;;
    esac
done

shopt -s nullglob
files=(translations/korvane_*.ts)
if [ ${#files[@]} -eq 0 ]; then
    echo "translations: no translations/korvane_*.ts" >&2
    exit 1
fi

run_lupdate() {  # TS_FILE
    # No source locations: the file changes only when a text does.
    "$lupdate" -silent -locations none -extensions cpp,h -source-language ru -I . \
        "${sources[@]}" -ts "$1"
}

if [ "$mode" = update ]; then
    for file in "${files[@]}"; do
        run_lupdate "$file"
        echo "translations: $file updated"
    done
    exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for file in "${files[@]}"; do
    copy="$scratch/$(basename "$file")"
    cp "$file" "$copy"
    run_lupdate "$copy"
    # lupdate marks a text it found without a translation "unfinished", and one the sources no
    # longer have "vanished" (or "obsolete", as older versions and hand edits say).
    lacking=$(grep -c 'type="unfinished"' "$copy" || true)
    stale=$(grep -cE 'type="(vanished|obsolete)"' "$copy" || true)
    if [ "$lacking" -ne 0 ] || [ "$stale" -ne 0 ]; then
        echo "translations: $file has $lacking unfinished and $stale obsolete messages:"
        # Each such message's source text, as lupdate left it.
        awk '/<source>/ { source = $0 } /type="(unfinished|vanished|obsolete)"/ { print source }' \
            "$copy" | sed -e 's/^ *<source>/    /' -e 's/<\/source>$//'
        echo "run scripts/translations.sh update, then translate what it marks unfinished"
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "translations: ${files[*]} translate every text of the sources"
fi
exit $status
