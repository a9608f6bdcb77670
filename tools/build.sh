#!/bin/sh
# Configures and builds one flavour of the project.
#   tools/build.sh release   optimised build of the programs
#   tools/build.sh test      sanitised build (-O1 -g, address and undefined-behaviour checks) for the tests;
#                            a compiler warning fails it, so that the tree stays free of them
set -eu
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
    release) dir=build/release; args="-DCMAKE_BUILD_TYPE=Release -DVMR4_SANITIZE=OFF" ;;
    test)    dir=build/test;    args="-DCMAKE_BUILD_TYPE=Debug -DVMR4_SANITIZE=ON -DVMR4_BENCHMARKS=OFF -DVMR4_TEST_EACH_CASE=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON" ;;
    *) echo "usage: $0 release|test" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
cmake -S . -B "$dir" -G Ninja $args >/dev/null
cmake --build "$dir" -j "$(nproc)"
