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

# Each library's place in the order, looked up without a subshell.
i=0
for name in $ORDER; do
    eval "rank_$name=$i"
    i=$((i + 1))
done
# Sets $rank to the library's place, or -1 when it is not a library.
rank() {
    case "$1" in
    *[!a-z_]* | "") rank=-1 ;;
    *) eval "rank=\${rank_$1:--1}" ;;
    esac
}

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}

for folder in game/*/; do
    name=$(basename "$folder")
    [ -f "$folder/CMakeLists.txt" ] || continue
    rank "$name"
    own=$rank
    if [ "$own" -lt 0 ]; then
        fault "game/$name: not in the order of the game's libraries"
        continue
    fi
    # The zi_ links of the library's ql_library call, up to its test links.
    links=$(tr '\n' ' ' <"$folder/CMakeLists.txt" |
        sed -n 's/.*ql_library( *zi_[a-z_]* LINKS \([^)]*\)).*/\1/p' | sed 's/TEST_LINKS.*//' |
        tr ' ' '\n' | sed -n 's/^zi_//p' | sort -u)
    included=""
    set --
    for file in "$folder"*.cpp "$folder"*.h; do
        [ -f "$file" ] && set -- "$@" "$file"
    done
    # With no files grep would read its input instead.
    [ "$#" -gt 0 ] || set -- /dev/null
    # The folder's thousands of include lines are read by one grep and one
    # awk: a shell loop with a process per line took minutes on two cores.
    # It prints "F <fault>" lines and "I <library>" for each library the
    # folder's own (non-test) sources include.
    grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/[a-z_]*/' "$@" |
        awk -v order="$ORDER" -v name="$name" -v own="$own" '
            BEGIN { n = split(order, names, /[ \n]+/); for (i = 1; i <= n; ++i) ranks[names[i]] = i - 1 }
            {
                file = $0; sub(/:.*/, "", file)
                line = substr($0, length(file) + 2); sub(/:.*/, "", line)
                other = $0; sub(/.*"game\//, "", other); sub(/\/.*/, "", other)
                if (other == name) next
                test = file ~ /_test\.cpp$/ || file ~ /test_support/
                if (!(other in ranks))
                    print "F " file ":" line ": includes game/" other ", which is not a library"
                else if (ranks[other] > own)
                    print "F " file ":" line ": includes game/" other ", above it in the order"
                else if (!test && !(other in seen)) {
                    seen[other] = 1
                    print "I " other
                }
            }' >"${TMPDIR:-/tmp}/layers.$$" || true
    while read -r kind text; do
        if [ "$kind" = F ]; then
            fault "$text"
        else
            included="$included $text"
        fi
    done <"${TMPDIR:-/tmp}/layers.$$"
    rm -f "${TMPDIR:-/tmp}/layers.$$"
    included=$(echo "$included" | tr ' ' '\n' | sed '/^$/d' | sort -u)
    for link in $links; do
        rank "$link"
        theirs=$rank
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
