#!/bin/sh
# Renders the title screen, the study and the options over the study of the
# sample content, offscreen, into docs/title.png, docs/study.png and
# docs/options.png (the README shows them). Builds the
# picture taker in the test build (build/test, or $SCREENSHOTS_BUILD_DIR)
# and runs it; not a test.
set -eu
cd "$(dirname "$0")/.."
dir=${SCREENSHOTS_BUILD_DIR:-build/test}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$dir" --target vmr4_screenshots >/dev/null
mkdir -p docs
VMR4_SCREENSHOTS="$PWD/docs" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "$dir"/tools/screenshots/vmr4_screenshots
ls -l docs/title.png docs/study.png docs/options.png
