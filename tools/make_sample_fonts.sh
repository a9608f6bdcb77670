#!/bin/sh
# Makes the sample vector fonts under content/fonts from the system's DejaVu
# fonts (fonts-dejavu-core), with the converter built in build/fonts (or
# $FONT_BUILD_DIR), and copies the fonts' licence notice beside them.
#   default.mvec  the default font file of the engine's text
#   bold.mvec     a heavier face for buttons
#   serif.mvec    DejaVu Serif, the face of headings and the game's title
#   bazar.mvec    DejaVu Serif Bold, the jewel board's score pop-ups
set -eu
cd "$(dirname "$0")/.."
dejavu=/usr/share/fonts/truetype/dejavu
dir=${FONT_BUILD_DIR:-build/fonts}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVMR4_TESTS=OFF -DVMR4_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --target ttf_to_mvec >/dev/null
mkdir -p content/fonts
"$dir"/tools/ttf_to_mvec/ttf_to_mvec "$dejavu/DejaVuSans.ttf" content/fonts/default.mvec
"$dir"/tools/ttf_to_mvec/ttf_to_mvec "$dejavu/DejaVuSans-Bold.ttf" content/fonts/bold.mvec
"$dir"/tools/ttf_to_mvec/ttf_to_mvec "$dejavu/DejaVuSerif.ttf" content/fonts/serif.mvec
"$dir"/tools/ttf_to_mvec/ttf_to_mvec "$dejavu/DejaVuSerif-Bold.ttf" content/fonts/bazar.mvec
{
    echo "default.mvec, bold.mvec, serif.mvec and bazar.mvec are converted from the DejaVu Sans,"
    echo "DejaVu Sans Bold, DejaVu Serif and DejaVu Serif Bold fonts (renamed as their licence asks of"
    echo "modified fonts), and so is the font built into the program. The fonts' licence notice follows."
    echo
    sed -n '/^Files: \*/,/^Files: debian/p' /usr/share/doc/fonts-dejavu-core/copyright | sed '$d'
} > content/fonts/fonts-licence.txt
