#!/bin/sh
# Installs what is needed, builds the sanitised test build and runs every test.
# Each step says how long it took, so that a slow CI run shows where the
# time went.
set -eu
cd "$(dirname "$0")/.."
step() {
    name=$1
    shift
    start=$(date +%s)
    "$@"
    echo "test.sh: $name took $(($(date +%s) - start)) s"
}
step "set-up" tools/setup-debian.sh
# The game's libraries keep their order before anything is built.
step "layer check" tools/check_layers.sh
# Every C++ source keeps the tree's format.
step "format check" tools/check_format.sh
# The usual combinations of the build's options configure.
step "configure check" tools/check_configure.sh
step "build" tools/build.sh test
cd build/test
# Each test program runs its cases in a shuffled order (the seed is in its
# output, for GTEST_RANDOM_SEED), so that a case that leans on another's
# leftovers shows.
GTEST_SHUFFLE=1
export GTEST_SHUFFLE
# Two slots more than cores: the tests on a real X display (one at a
# time, see tests/CMakeLists.txt) mostly wait on their servers and players,
# and a slot they hold would otherwise leave a core idle.
step "tests" ctest --output-on-failure -j "$(($(nproc) + 2))"
