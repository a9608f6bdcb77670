/*
 * Keeps the one slot through which callers reach the scrolling puzzle; getter and installer both
 * go through it.
 */
#include "game/scene_logic/scrolling_puzzle_interface.h"

#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

ServiceSlot<ScrollingPuzzleInterface> g_slot;

} // namespace

ScrollingPuzzleInterface& GetScrollingPuzzleInterface()
{
    return g_slot.Get();
}

void SetScrollingPuzzleInterface(ScrollingPuzzleInterface* puzzle)
{
    g_slot.Install(puzzle);
}

} // namespace zandor_interactive
