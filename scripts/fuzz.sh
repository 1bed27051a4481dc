#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for SECONDS seconds (default
# 60), one after the other. Each target's corpus grows in build-fuzz/corpus/TARGET from the seeds
# of fuzz/seeds, those the build writes from the tests' fixtures, and the third-party test files
# beside the project where they exist. An input that crashes a target is kept in
# build-fuzz/crashes/TARGET/; the exit code is then 1. A summary line per target follows the runs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-60}"
case "$seconds" in
    '' | *[!0-9]*)
        echo "usage: scripts/fuzz.sh [SECONDS]" >&2
        exit 2
        ;;
esac

scripts/setup.sh
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi
cmake --preset fuzz -DKORVANE_WERROR="$werror" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=build-fuzz
shared=../shared/testdata
# The largest input each target is given: planning on long routes is slow, so the route
# database stays small enough for many runs a second; the maps get room for the test suites'.
declare -A maxLen=([route_table]=2048 [map_image]=65536 [settings_file]=4096 [route_text]=8192
    [cli_batch]=4096 [gtfs_feed]=8192)
targets=(route_table map_image settings_file route_text cli_batch gtfs_feed)

# Third-party seeds, where they are: small bitmaps of the BMP suite, real cities' route files.
sharedSeeds="$build/shared-seeds"
rm -rf "$sharedSeeds"
mkdir -p "$sharedSeeds/map_image" "$sharedSeeds/route_table"
if [ -d "$shared/bmpsuite" ]; then
    find "$shared/bmpsuite" -type f -name '*.bmp' -size -64k -exec cp {} "$sharedSeeds/map_image/" \;
fi
for city in "$shared"/realcity/*/; do
    if [ -f "$city/Bus.tx2" ]; then
        cp "$city/Bus.tx2" "$sharedSeeds/route_table/$(basename "$city").tx2"
    fi
done

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
status=0
summary=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    crashes="$build/crashes/$target"
    log="$build/logs/$target.log"
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    seedDirs=()
    for dir in "fuzz/seeds/$target" "$build/fuzz/seeds/$target" "$sharedSeeds/$target"; do
        if [ -d "$dir" ]; then
            seedDirs+=("$dir")
        fi
    done
    before=$(find "$crashes" -type f | sort)
    echo "== fuzz $target for ${seconds} s"
    ok=1
    "$build/fuzz/${target}_fuzz" "$corpus" "${seedDirs[@]}" \
        -max_total_time="$seconds" -max_len="${maxLen[$target]}" -timeout=25 \
        -rss_limit_mb=4096 -dict="fuzz/dictionaries/$target.dict" \
        -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1 || ok=0
    new=$(comm -13 <(printf '%s\n' "$before") <(find "$crashes" -type f | sort) | sed '/^$/d')
    found=$(printf '%s' "$new" | grep -c . || true)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | tail -n 1 || true)
    summary+=("$(printf '%-14s runs %-9s seconds %-5s %-40s new crashes %s' "$target" \
        "${runs:-?}" "${time:-?}" "${coverage:-cov: ?}" "$found")")
    if [ "$ok" -eq 0 ] || [ "$found" -gt 0 ]; then
        status=1
        echo "fuzz: $target failed; the end of $log:" >&2
        tail -n 40 "$log" >&2
        if [ -n "$new" ]; then
            echo "fuzz: the inputs kept:" >&2
            printf '%s\n' "$new" >&2
        fi
    fi
done
echo "== fuzz summary (logs in $build/logs, crashes kept in $build/crashes)"
printf '%s\n' "${summary[@]}"
exit $status
