#pragma once

#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include <memory>

namespace zandor_interactive {

class HudInterface;

// The surface the player plays on: scenes, close-ups and puzzles. It lives in
// the game window beside the HUD, which it shows while it activates, puts
// back to its base state once active and tells to forget its hint target
// when it leaves. The scene's logical area of the surface's name (if any)
// runs its "lua_callback_on_enter" on every entry and its
// "lua_callback_on_first_render" after the first drawing of each entry. A
// press inside the rectangle never reaches the surfaces below; in a
// hidden-object scene a press that nothing took answers with a sound. Its
// motions keep their states from one life of the surface to the next.
class GameplaySurface : public VisualItemSurface
{
public:
    static constexpr int kKind = SurfaceKind::kGameplay;

    explicit GameplaySurface(const QL50::str& root);
    ~GameplaySurface() override;

    bool IsOfKind(int kind) const override;
    void OnStart() override;
    // Also runs the area's entry callback.
    void ResetStart() override;
    // Ends with the HUD's base state. Fatal "Can not locate surface by type"
    // without a HUD, as for OnActivating.
    void Activate() override;
    // Shows the HUD. Fatal "Can not locate surface by type" when the game
    // window has none, or there is no game window.
    void OnActivating() override;
    // Ends with the HUD forgetting its hint target; fatal without a HUD.
    void Deactivate() override;
    // The items first; then a press inside the rectangle is handled, with
    // the empty-click sound in a hidden-object scene when nothing took it.
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    // Item animations keep their state with the game.
    bool ItemAnimationFlag() const override { return true; }

    // The surface's clock ran out; puzzles start again.
    virtual void OnTimeUp() {}
    virtual bool IsHiddenObjectScene() const { return false; }

protected:
    // The game window's HUD, which a playing surface cannot be active
    // without: fatal "Can not locate surface by type" when it is missing.
    static std::shared_ptr<HudInterface> RequireHud();

private:
    void PlayEmptyClickSound();
};

} // namespace zandor_interactive
