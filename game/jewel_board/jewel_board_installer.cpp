/*
 * Connects the jewel board to the rest of the game: two surface types, the board's Lua functions,
 * the HUD's view of the board and the maker of the upgrades window. The HUD passes general
 * surfaces to the face object, which casts them to the board type before it works on them. All
 * registration happens in a single install step, and repeated calls return at once.
 */
#include "game/jewel_board/jewel_board_installer.h"

#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/upgrades_content.h"
#include "game/hud/hud_board_face.h"
#include "game/hud/hud_surface.h"

#include "game/animation/animation_manager.h"
#include "game/core/game_window_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

#include "game/surfaces/surface_factory.h"

#include "game/core/lua_functions.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The board as the HUD sees it.
class BoardFace : public HudBoardFace
{
public:
    // The cast also accepts classes derived from the board, and a null surface gives false.
    bool IsBoard(const std::shared_ptr<BasicSurface>& surface) const override
    {
        return std::dynamic_pointer_cast<JBSurface>(surface) != nullptr;
    }
    // The surface is ignored: the time goes to the board powers through a static call, whatever
    // surface the HUD passes.
    void AddTime(const std::shared_ptr<BasicSurface>&, unsigned ms) override { BoardPowers::AddTime(ms); }
    void AdvanceBonusShape(const std::shared_ptr<BasicSurface>& surface) override
    {
        if (auto board = std::dynamic_pointer_cast<JBSurface>(surface))
            board->GetModel().AdvanceBonusShape();
    }
    // Asked on every board; the board keeps the tip to its own scene.
    void ShowRiverTip(const std::shared_ptr<BasicSurface>& surface) override
    {
        if (auto board = std::dynamic_pointer_cast<JBSurface>(surface))
            board->Tips().ShowUndergroundRiverTip();
    }
    void HideBonusOverlays(const std::shared_ptr<BasicSurface>& surface) override
    {
        auto board = std::dynamic_pointer_cast<JBSurface>(surface);
        if (!board || board->GetItemManager() == nullptr)
            return;
        // The set names are built from the board's own name: a board named jb_x looks for
        // jb_x_ef_bonus1 to jb_x_ef_bonus3. A set that is not found is skipped.
        for (int n = 1; n <= 3; ++n)
            if (VisualItemSet* set =
                    board->GetItemManager()->GetSet(Format("%s_ef_bonus%d", board->GetName(), n), true))
                set->SetEnabled(false);
    }
    // A surface that is not a jewel board still reaches the dialog call, as a null board.
    void ShowExitPrompt(const std::shared_ptr<BasicSurface>& surface, std::function<void()> confirm) override
    {
        ShowJewelExitDialog(std::dynamic_pointer_cast<JBSurface>(surface), std::move(confirm));
    }
};

// Lives as long as the program, so the pointer given to the HUD stays valid after the installer
// returns.
BoardFace g_face;

} // namespace

HudBoardFace& GetJewelBoardHudFace()
{
    return g_face;
}

void InstallGameJewelBoard()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSurfaceType("jewelboard_surface",
                        [](const str& root) { return std::make_shared<JBSurface>(root); });
    RegisterSurfaceType("premium_jewelboard_surface",
                        [](const str& root) { return std::make_shared<PremiumJewelboardSurface>(root); });
    AddInstalledLuaGlobals(&PublishBoardLuaFunctions, &WithdrawBoardLuaFunctions);
    SetHudBoardFace(&g_face);
    // The window's content and its refresh function are made as a pair. The refresh casts without
    // a check, so it must be given the UpgradesContent made beside it.
    SetUpgradesWindowMaker([] {
        return UpgradesWindow{MakeDialogueContent<UpgradesContent>(), [](DialogueSurfaceContent& content) {
                                  auto& upgrades = static_cast<UpgradesContent&>(content);
                                  upgrades.UpdatePurchaseButtons();
                                  upgrades.RefreshTexts();
                              }};
    });
}

} // namespace zandor_interactive
