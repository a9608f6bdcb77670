#pragma once

#include "game/surfaces/dialogs_interface.h"

namespace zandor_interactive {

// What the surfaces reach of the windows and the cursor, answered by this
// library; its installer puts it in place.
class GameDialogs : public DialogsInterface
{
public:
    void SetSecondaryCursor(const QL50::str& name) override;
    void RemoveCursorFromOverlays() override;
    // The game window's, while one is open.
    std::shared_ptr<HudInterface> GetHud(bool allowMissing) override;
    std::shared_ptr<BasicSurface> GetMainSurface() override;
    std::shared_ptr<InventoryEntry> GetHeldItem() override;
    void FinishGuideEntries(int type) override;
    void OnBalloonClosed(std::shared_ptr<Balloon> balloon) override;
    bool ShowExitQuestion(std::function<void()> confirm) override;
};

} // namespace zandor_interactive
