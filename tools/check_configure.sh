#!/bin/sh
# Configures the build's three usual combinations of options in scratch
# folders, so that an option that only works beside another fails here
# rather than on a user's machine: the release program alone, the release
# benchmarks without the tests, and the sanitised test build.
set -eu
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The three run side by side: configuring is mostly waiting on probes.
configure() {
    name=$1
    shift
    if ! cmake -S . -B "$scratch/$name" -G Ninja "$@" >"$scratch/$name.log" 2>&1; then
        echo "The $name build does not configure:" >&2
        cat "$scratch/$name.log" >&2
        return 1
    fi
}
configure release -DCMAKE_BUILD_TYPE=Release -DVMR4_SANITIZE=OFF -DVMR4_TESTS=OFF -DVMR4_BENCHMARKS=OFF &
release=$!
configure benchmarks -DCMAKE_BUILD_TYPE=Release -DVMR4_SANITIZE=OFF -DVMR4_TESTS=OFF -DVMR4_BENCHMARKS=ON &
benchmarks=$!
configure test -DCMAKE_BUILD_TYPE=Debug -DVMR4_SANITIZE=ON -DVMR4_TESTS=ON -DVMR4_BENCHMARKS=OFF &
test=$!
status=0
for job in $release $benchmarks $test; do
    wait "$job" || status=1
done
exit $status
