#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer into build/fuzz and runs
# each for a number of seconds.
#   tools/fuzz.sh [seconds] [target...]   (default 60 s, every target)
# An allocation above 512 MB is a finding: no input of a fuzz target's size
# should need one. New inputs a target finds go to build/fuzz/corpus/<target>;
# a crash leaves its input in build/fuzz/crashes/. A reproducer worth keeping
# goes, once the fault is mended, into tests/fuzz/corpus/<target>/, where the
# test build replays it.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
# Absolute, since a target may change its working folder (the path target
# builds a game folder of its own).
dir=$(pwd)/build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVMR4_FUZZ=ON \
    -DVMR4_SANITIZE=OFF -DVMR4_TESTS=OFF -DVMR4_BENCHMARKS=OFF >/dev/null
if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(sed -n 's/^ql_fuzz_target(\([a-z0-9_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
fi
for target in $targets; do
    cmake --build "$dir" --target "fuzz_$target"
done
mkdir -p "$dir/crashes"
status=0
for target in $targets; do
    corpus="$dir/corpus/$target"
    mkdir -p "$corpus"
    # libFuzzer reads folders only: seed files join the working corpus.
    folders=""
    while read -r seed; do
        if [ -d "$seed" ]; then
            folders="$folders $seed"
        elif [ -f "$seed" ]; then
            cp "$seed" "$corpus/"
        fi
    done < "$dir/tests/fuzz/fuzz_$target.seeds"
    echo "== fuzz_$target for $seconds s"
    # shellcheck disable=SC2086
    if ! (cd "$dir/tests/fuzz" && "./fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$dir/crashes/${target}-" "$corpus" $folders); then
        status=1
    fi
done
exit $status
