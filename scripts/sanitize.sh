#!/bin/sh
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/, runs the whole test suite there, then runs each libFuzzer target
# on a copy of its stored corpus. Any sanitizer report fails the run; a crashing input is
# left as build-sanitize/fuzz/<target>-crash-* to be added to the corpus once the fault
# is mended.
#   scripts/sanitize.sh [RUNS]        RUNS inputs per target from a fixed seed, so the
#                                     run is repeatable (default: 200000)
#   scripts/sanitize.sh --explore S   S seconds per target from a fresh seed, to search
set -eu
cd "$(dirname "$0")/.."
limit="-seed=1 -runs=${1:-200000}"
if [ "${1:-}" = "--explore" ]; then
    limit="-max_total_time=${2:?seconds}"
fi
build=build-sanitize
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_WERROR=ON -DQM_FUZZ=ON -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2

# Leaks are not checked: Qt and fontconfig keep caches until exit by design.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --no-tests=error --output-on-failure -j2 --timeout 900)

for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    work="$build/fuzz/$target"
    rm -rf "$work" && mkdir -p "$work/corpus"
    cp "$corpus"* "$work/corpus/"
    # The data file reader must refuse a small file that would expand into millions of
    # rows: its target is held to memory that such a file would exceed many times over.
    case $target in
        datafile) rss=1024 ;;
        *) rss=4096 ;;
    esac
    echo "fuzz_$target: $limit -rss_limit_mb=$rss"
    # shellcheck disable=SC2086
    QT_HASH_SEED=0 QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_$target" $limit -rss_limit_mb=$rss \
        -print_final_stats=1 -artifact_prefix="$work-" "$work/corpus" >"$work.log" 2>&1 ||
        { tail -40 "$work.log"; exit 1; }
    grep -E "^stat::number_of_executed_units" "$work.log" || true
done
