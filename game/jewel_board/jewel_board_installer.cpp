#include "game/jewel_board/jewel_board_installer.h"

#include "game/jewel_board/jb_surface.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/upgrades_content.h"

#include "game/surfaces/surface_factory.h"

#include "game/core/lua_functions.h"

namespace zandor_interactive {

using namespace QL50;

void InstallGameJewelBoard()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSurfaceType("jewelboard_surface", [](const str& root) { return std::make_shared<JBSurface>(root); });
    AddInstalledLuaGlobals(&PublishBoardLuaFunctions, &WithdrawBoardLuaFunctions);
    SetUpgradesWindowMaker({[] { return MakeDialogueContent<UpgradesContent>(); },
                            [](DialogueSurfaceContent& content) {
                                auto& upgrades = static_cast<UpgradesContent&>(content);
                                upgrades.UpdatePurchaseButtons();
                                upgrades.RefreshTexts();
                            }});
}

} // namespace zandor_interactive
