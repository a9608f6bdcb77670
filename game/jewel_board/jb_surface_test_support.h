#pragma once

// What tests reach on the jewel board beyond its own interface: its seeds,
// its containers and a few values they put in place directly.
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"

#include <cstdint>
#include <functional>

namespace zandor_interactive {

class SurfaceContainer;

// The seeds of the board's random decisions (the platform's by default;
// null restores it).
void SetBoardSeedSourceForTests(std::function<uint32_t()> source);

// The containers the board's dialogs and its upgrades window open in.
void SetBoardContainersForTests(SurfaceContainer* current, SurfaceContainer* game);

// Puts a board's private state in place for a test.
class JBSurfaceTestPeer
{
public:
    // Paused as by the Ctrl key, without hiding its jewels.
    static void Pause(JBSurface& board) { board.Frame().SetPaused(true); }
    // The swap tip's dot as shown: the falls wait for it.
    static void SetSwapTipPending(JBSurface& board) { board.Tips().m_hintDotShown = true; }
    static void SetGoldTilesMade(JewelBoardModel& model, uint32_t made) { model.m_goldTilesMade = made; }
};

} // namespace zandor_interactive
