#!/bin/sh
# Installs what is needed, builds the sanitised test build and runs every test.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
# The game's libraries keep their order before anything is built.
tools/check_layers.sh
# Every C++ source keeps the tree's format.
tools/check_format.sh
# The usual combinations of the build's options configure.
tools/check_configure.sh
tools/build.sh test
cd build/test
# Each test program runs its cases in a shuffled order (the seed is in its
# output, for GTEST_RANDOM_SEED), so that a case that leans on another's
# leftovers shows.
GTEST_SHUFFLE=1 ctest --output-on-failure -j "$(nproc)"
