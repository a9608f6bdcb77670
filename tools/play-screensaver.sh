#!/bin/sh
# Installs what is needed, builds the screensaver program, its movie player
# and the sample screensaver bin/sample-saver.scr, and runs that.
#   tools/play-screensaver.sh             plays it full screen (--run)
#   tools/play-screensaver.sh --settings  or any other of its modes (--help)
set -eu
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVMR4_SANITIZE=OFF >/dev/null
cmake --build build/release --target sample_saver movie-host -j "$(nproc)"
if [ $# -eq 0 ]; then
    set -- --run
fi
exec build/release/bin/sample-saver.scr "$@"
