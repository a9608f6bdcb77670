#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <list>
#include <memory>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class CheatSet;
class ItemButton;
class VisualItemSet;

// The developers' overlay: rows telling where the player stands in the game
// flow and what the game window shows, and a button per cheat, in two
// columns — the cheats of the surface on top of the game window and the
// overlay's own ("gui/debug_overlay/cheats.lua"). A click runs the cheat and
// refreshes the rows. Whoever lists the overlay decides who sees it: it
// checks no developer mode of its own.
//
// The rows and both columns are made afresh each time the overlay has
// become shown. While it is shown nothing beneath it hears the mouse that
// reaches it.
class DebugOverlaySurface : public ButtonSurfaceTemplate<VisualItemSurface>
{
public:
    static constexpr const char* kRowKeys[] = {
        "currentvisit",         "cmdline",      "debugdraw",        "pausewindow",
        "currentcharacter",     "currentact",   "flowprogress",     "currentjbcontroller",
        "currentactivesurface", "sceneisempty", "gameflowdebugtype"};
    static constexpr const char* kGlobalCheatFile = "gui/debug_overlay/cheats.lua";

    explicit DebugOverlaySurface(const QL50::str& root);
    ~DebugOverlaySurface() override;

    void LoadConfig() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnVisibleStatusChanged(ElementVisibility::Visibility status) override;

    void OnCheatButton(const std::shared_ptr<ItemButton>& button);
    void OnCloseButton(const std::shared_ptr<ItemButton>& button);

    // The text of the row's value.
    QL50::str GetRowValue(const QL50::str& key) const;
    const std::list<std::shared_ptr<ItemButton>>& GetSurfaceCheatButtons() const { return m_surfaceButtons; }
    const std::list<std::shared_ptr<ItemButton>>& GetGlobalCheatButtons() const { return m_globalButtons; }
    const CheatSet* GetGlobalCheatSet() const { return m_globalCheats.get(); }

private:
    using ButtonList = std::list<std::shared_ptr<ItemButton>>;

    void RefreshRows();
    void SetUpRow(const QL50::str& key);
    void SetRowValue(const QL50::str& key, const QL50::str& text);
    void BuildSurfaceCheatButtons();
    void BuildGlobalCheatButtons();
    void BuildCheatButtons(const QL50::str& templateName, ButtonList& buttons, const CheatSet& cheats);
    std::shared_ptr<ItemButton> CreateCheatButton(VisualItemSet& templateSet, const QL50::TVec2& centre,
                                                  const QL50::str& name);
    std::shared_ptr<QL50::TTexture> RenderButtonTexture(VisualItemSet& templateSet, const QL50::str& label);
    void RemoveCheatButtons(ButtonList& buttons);

    ButtonList m_surfaceButtons;
    ButtonList m_globalButtons;
    std::unique_ptr<CheatSet> m_globalCheats;
};

} // namespace zandor_interactive
