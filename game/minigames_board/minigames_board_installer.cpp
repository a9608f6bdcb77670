/*
 * Connects the board mini-games to the rest of the game. `InstallGameMinigamesBoard` registers a
 * maker for each surface type under the name that content uses, hands out the object through which
 * other code reaches the scrolling puzzle, and adds the Lua functions of the pipe and unblock-me
 * surfaces. Each maker builds a new surface from the root it is given, so registering creates no
 * surface.
 */
#include "game/minigames_board/minigames_board_installer.h"

#include "game/minigames_board/atomix_surface.h"
#include "game/minigames_board/code_surface.h"
#include "game/minigames_board/minigame_cube_surface.h"
#include "game/minigames_board/pipe_surface.h"
#include "game/minigames_board/rotational_set_surface.h"
#include "game/minigames_board/scrolling_puzzle_surface.h"
#include "game/minigames_board/token_surface.h"
#include "game/minigames_board/unblock_me_surface.h"

#include "game/core/lua_functions.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"
#include "game/surfaces/surface_factory.h"

namespace zandor_interactive {

namespace {

// Gives null for an empty pointer and for a surface of another kind, so the callers below turn
// such calls into nothing. The kind is compared first, and the cast is made only when it matches.
ScrollingPuzzleSurface* AsPuzzle(const std::shared_ptr<BasicSurface>& surface)
{
    return surface && surface->IsOfKind(ScrollingPuzzleSurface::kKind)
               ? dynamic_cast<ScrollingPuzzleSurface*>(surface.get())
               : nullptr;
}

// Holds no state: three of its calls act on the surface passed in, and `RequestStart` goes to a
// static function because it names no surface.
class ScrollingPuzzles : public ScrollingPuzzleInterface
{
public:
    void RequestStart() override { ScrollingPuzzleSurface::RequestStart(); }
    void Leave(const std::shared_ptr<BasicSurface>& surface) override
    {
        if (ScrollingPuzzleSurface* puzzle = AsPuzzle(surface))
            puzzle->Leave();
    }
    void ShowGoParticle(const std::shared_ptr<BasicSurface>& surface) override
    {
        if (ScrollingPuzzleSurface* puzzle = AsPuzzle(surface))
            puzzle->ShowGoParticle();
    }
    bool IsHeld(const std::shared_ptr<BasicSurface>& surface) const override
    {
        // A surface that is not a scrolling puzzle counts as not held, the same answer as for a
        // puzzle that is not running.
        const ScrollingPuzzleSurface* puzzle = AsPuzzle(surface);
        return puzzle != nullptr && puzzle->IsRunning();
    }
};

// The sliding atoms, the token placing and the rotating rings.
void InstallSlidingAndRingPuzzles()
{
    RegisterSurfaceType("atomix_surface",
                        [](const QL50::str& root) { return std::make_shared<AtomixSurface>(root); });
    RegisterSurfaceType("token_surface",
                        [](const QL50::str& root) { return std::make_shared<TokenSurface>(root); });
    RegisterSurfaceType("rotational_set_surface",
                        [](const QL50::str& root) { return std::make_shared<RotationalSetSurface>(root); });
}

} // namespace

void InstallGameMinigamesBoard()
{
    // Makes a repeated call harmless. The flag is set before the registrations, so a call made
    // while they run also returns at once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Static because its address is handed over on the next line and used long after this function
    // has returned.
    static ScrollingPuzzles puzzles;
    SetScrollingPuzzleInterface(&puzzles);
    RegisterSurfaceType("code_surface",
                        [](const QL50::str& root) { return std::make_shared<CodeSurface>(root); });
    RegisterSurfaceType("minigame_cube_surface",
                        [](const QL50::str& root) { return std::make_shared<MinigameCubeSurface>(root); });
    RegisterSurfaceType("scrolling_puzzle_surface",
                        [](const QL50::str& root) { return std::make_shared<ScrollingPuzzleSurface>(root); });
    InstallSlidingAndRingPuzzles();

    RegisterSurfaceType("pipe_surface",
                        [](const QL50::str& root) { return std::make_shared<PipeSurface>(root); });
    // The two functions go in as a pair, so whatever is published for the scripts has its
    // counterpart for taking it back.
    AddInstalledLuaGlobals(&PipeSurface::PublishLuaFunctions, &PipeSurface::WithdrawLuaFunctions);
    RegisterSurfaceType("unblock_me_surface",
                        [](const QL50::str& root) { return std::make_shared<UnblockMeSurface>(root); });
    AddInstalledLuaGlobals(&UnblockMeSurface::PublishLuaFunctions, &UnblockMeSurface::WithdrawLuaFunctions);
}

} // namespace zandor_interactive
