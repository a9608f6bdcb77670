#!/bin/sh
# Makes the sample content's pictures and sounds under content/ (images/,
# anims/spinner.png, particles/spark.png and star2.png and the particle
# scripts beside spark.lua, sounds/, music/,
# dev/showcase/images/, dev/overlay/images/, gui/controls/,
# gui/cursor/images/, gui/border*/images/, gui/dialogue/images/,
# icons/images/, gui/auxilary/images/, gui/journal_images/images/,
# dialog/kinds/*/images/, scenes/*/images/, ui/menu/images/,
# ui/journal/images/, ui/epilogue/images/, minigames/*/images/, icons/jewels/,
# models/textures/, movies/epilogue.swf, public/wallpapers/,
# ui/strategy_guide/pages/) with the
# drawing program built in build/content (or $CONTENT_BUILD_DIR). The fonts
# come from
# tools/make_sample_fonts.sh. The model files models/walker.k3d and walker.dae come from
# make_sample_models, built in the same folder; everything else under
# content/ is written by hand.
set -eu
cd "$(dirname "$0")/.."
dir=${CONTENT_BUILD_DIR:-build/content}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVMR4_TESTS=OFF -DVMR4_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --target make_sample_content make_sample_models >/dev/null
"$dir"/tools/make_sample_content/make_sample_content content tools/sample_art
"$dir"/tools/make_sample_models/make_sample_models content
