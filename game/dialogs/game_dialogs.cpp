#include "game/dialogs/game_dialogs.h"

#include "game/controls/cursor.h"
#include "game/dialogs/game_window.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/surfaces/hud_interface.h"

namespace zandor_interactive {

void GameDialogs::SetSecondaryCursor(const QL50::str& name)
{
    Cursor::SetSecondaryCursor(name, false);
}

void GameDialogs::RemoveCursorFromOverlays()
{
    Cursor::RemoveFromOverlays();
}

std::shared_ptr<HudInterface> GameDialogs::GetHud(bool allowMissing)
{
    GameWindow* window = GameWindow::GetInstance();
    if (window == nullptr)
        return nullptr;
    return AsHud(window->GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kHud, allowMissing));
}

std::shared_ptr<BasicSurface> GameDialogs::GetMainSurface()
{
    return zandor_interactive::GetMainSurface();
}

std::shared_ptr<InventoryEntry> GameDialogs::GetHeldItem()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? window->GetHeldItem() : nullptr;
}

void GameDialogs::FinishGuideEntries(int type)
{
    GameWindow* window = GameWindow::GetInstance();
    if (window != nullptr && window->GetGuideManager() != nullptr)
        window->GetGuideManager()->FinishEntries(type);
}

} // namespace zandor_interactive
