#include "game/jewel_board/jewel_board_installer.h"

#include "game/jewel_board/jb_surface.h"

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
}

} // namespace zandor_interactive
