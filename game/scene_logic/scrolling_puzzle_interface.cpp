#include "game/scene_logic/scrolling_puzzle_interface.h"

namespace zandor_interactive {

namespace {

ScrollingPuzzleInterface*& Installed()
{
    static ScrollingPuzzleInterface* installed = nullptr;
    return installed;
}

} // namespace

ScrollingPuzzleInterface& GetScrollingPuzzleInterface()
{
    static ScrollingPuzzleInterface none;
    return Installed() != nullptr ? *Installed() : none;
}

void SetScrollingPuzzleInterface(ScrollingPuzzleInterface* puzzle)
{
    Installed() = puzzle;
}

} // namespace zandor_interactive
