#!/bin/sh
# Installs what is needed, builds the game and runs it on the sample content.
# Only the program is built, with what it runs beside it (assets/, the movie
# host and its player in ruffle/, the sample screensaver), not the tests and
# benchmarks: tools/build.sh builds everything.
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVMR4_SANITIZE=OFF >/dev/null
cmake --build build/release --target VMR4 -j "$(nproc)"
exec build/release/bin/VMR4 "$@"
