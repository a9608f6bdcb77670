#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class ItemButton;

// The pause menu: options, rules, resume and back to the main menu. Options
// and rules open their dialogues over it; resume, a release outside the
// menu's window rectangle, the main-menu button, Escape in the pause window
// and the game's exit hide it, and once hidden it fires its close event, on
// which its container closes the pause window.
class PauseSurface : public ButtonSurfaceTemplate<VisualItemSurface>
{
public:
    static constexpr int kKind = SurfaceKind::kPause;
    // The set that only gives the menu's window rectangle.
    static constexpr const char* kDimensionsSet = "paused_window_rg_pausewindowdimensions";

    explicit PauseSurface(const QL50::str& root);
    ~PauseSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    // A menu activated while the game quits starts hiding at once.
    void Activate() override;
    // Buttons stay dead while a dialogue lies over the menu.
    void Deactivate() override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    // Hidden for good: fires the close event.
    void OnVisibleStatusChanged(ElementVisibility::Visibility status) override;
    bool ItemAnimationFlag() const override { return false; }

    void OnOptionsClicked(const std::shared_ptr<ItemButton>& button);
    void OnRulesClicked(const std::shared_ptr<ItemButton>& button);
    void OnResumeClicked(const std::shared_ptr<ItemButton>& button);
    void OnMenuClicked(const std::shared_ptr<ItemButton>& button);
    void ReturnToMainMenu();
    // Locks the buttons and starts hiding.
    void OnExitGame();

    const QL50::TRect& GetWindowRect() const { return m_windowRect; }

private:
    QL50::TRect m_windowRect{0, 0, 0, 0};
    bool m_subscribed = false;
};

// Registers "pause_surface" with the surface factory.
void RegisterPauseSurfaceType();

} // namespace zandor_interactive
