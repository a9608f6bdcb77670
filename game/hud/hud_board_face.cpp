/*
 * Keeps the installed board face in one service slot, which the getter and setter use.
 */
#include "game/hud/hud_board_face.h"

#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

ServiceSlot<HudBoardFace> g_slot;

} // namespace

HudBoardFace& GetHudBoardFace()
{
    return g_slot.Get();
}

void SetHudBoardFace(HudBoardFace* face)
{
    g_slot.Install(face);
}

} // namespace zandor_interactive
