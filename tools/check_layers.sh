#!/bin/sh
# Checks that the game's libraries keep their order (GAME.md, "Libraries,
# lowest first"): a library's sources include, and its CMake links, only
# libraries below it; it links each game library its sources include and
# none that they do not. Tests are held to the order only: they may include
# what their test links bring. Prints one line per fault; exits 1 on any.
set -eu
cd "$(dirname "$0")/.."

# Lowest first.
ORDER="core animation surfaces effects controls inventory scene_logic hud dialogs
jewel_board minigames_common minigames_placement minigames_board minigames_difference"

rank() {
    i=0
    for name in $ORDER; do
        if [ "$name" = "$1" ]; then
            echo "$i"
            return
        fi
        i=$((i + 1))
    done
    echo -1
}

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}

for folder in game/*/; do
    name=$(basename "$folder")
    [ -f "$folder/CMakeLists.txt" ] || continue
    own=$(rank "$name")
    if [ "$own" -lt 0 ]; then
        fault "game/$name: not in the order of the game's libraries"
        continue
    fi
    # The zi_ links of the library's ql_library call, up to its test links.
    links=$(tr '\n' ' ' <"$folder/CMakeLists.txt" |
        sed -n 's/.*ql_library( *zi_[a-z_]* LINKS \([^)]*\)).*/\1/p' | sed 's/TEST_LINKS.*//' |
        tr ' ' '\n' | sed -n 's/^zi_//p' | sort -u)
    included=""
    for file in "$folder"*.cpp "$folder"*.h; do
        [ -f "$file" ] || continue
        case "$file" in
        *_test.cpp | *test_support*) test=1 ;;
        *) test=0 ;;
        esac
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/[a-z_]*/' "$file" |
            sed 's/^\([0-9]*\):.*"game\/\([a-z_]*\)\/.*/\1 \2/' >"${TMPDIR:-/tmp}/layers.$$" || true
        while read -r line other; do
            [ "$other" = "$name" ] && continue
            theirs=$(rank "$other")
            if [ "$theirs" -lt 0 ]; then
                fault "$file:$line: includes game/$other, which is not a library"
            elif [ "$theirs" -gt "$own" ]; then
                fault "$file:$line: includes game/$other, above it in the order"
            elif [ "$test" -eq 0 ]; then
                included="$included $other"
            fi
        done <"${TMPDIR:-/tmp}/layers.$$"
    done
    rm -f "${TMPDIR:-/tmp}/layers.$$"
    included=$(echo "$included" | tr ' ' '\n' | sed '/^$/d' | sort -u)
    for link in $links; do
        theirs=$(rank "$link")
        if [ "$theirs" -lt 0 ]; then
            fault "game/$name/CMakeLists.txt: links zi_$link, which is not a library"
        elif [ "$theirs" -gt "$own" ]; then
            fault "game/$name/CMakeLists.txt: links zi_$link, above it in the order"
        elif ! echo "$included" | grep -qx "$link"; then
            fault "game/$name/CMakeLists.txt: links zi_$link, which none of its sources include"
        fi
    done
    for other in $included; do
        echo "$links" | grep -qx "$other" || fault "game/$name: includes game/$other but does not link zi_$other"
    done
done

[ "$faults" -eq 0 ]
