#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/visual_item.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class ItemButton;
class VisualItemSet;

// One picture laid over an entry's label: the first item of an item set of
// the surface, placed from the label's centre and scaled.
struct SceneListOverlay
{
    QL50::str assetName;
    QL50::TVec2 position;
    float scale = 1.0f;
};

// The developers' list of every surface of "scripts/surfaces.lua": one
// button per definition, in eight columns by the prefix of its name ("ag_",
// "ho_", "mg_", "rg_", "jb_", "hub_", "cs_", "ui_"). Each column starts where
// its template set ("buttontemplate<category>") is placed and runs downward,
// 2 pixels between entries. A label is composed once into a texture of its
// own (template, the overlays the description gives its scene, the name in
// black) and again after the engine re-created its textures. Choosing an
// entry jumps the game flow to an episode holding that scene, then enters it;
// the arrow keys scroll the whole list by 30 pixels.
//
// The description's "config" table gives "OverlayAssets" (sets that only
// serve as overlays), "Modifications" ({SceneName, Overlays = {{AssetName,
// PositionX, PositionY, Scale}}}) and "VisitMap" ({Scene, Visit}).
class SceneListSurface : public ButtonSurfaceTemplate<GameplaySurface>
{
public:
    static constexpr int kUpKey = -128;
    static constexpr int kDownKey = -127;
    static constexpr int kLeftKey = -126;
    static constexpr int kRightKey = -125;
    static constexpr float kScrollStep = 30.0f;
    static constexpr float kEntryGap = 2.0f;

    // An entry's picture: its name and the template its label is made on.
    class SceneListItem : public VisualItem
    {
    public:
        explicit SceneListItem(const QL50::str& name) : VisualItem(name) {}
        ~SceneListItem() override = default;

        QL50::str entryName;
        VisualItemSet* templateSet = nullptr;
    };

    using OverlayList = std::vector<SceneListOverlay>;

    explicit SceneListSurface(const QL50::str& root);
    ~SceneListSurface() override;

    void LoadConfig() override;
    // White under the list.
    void DrawContent() override;
    // Hides the game window's HUD.
    void OnActivating() override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;

    void OnEntryClicked(const std::shared_ptr<ItemButton>& button);
    void OnTexturesRestored();

    void ReadOverlayConfig();
    void BuildColumn(const QL50::str& category, const std::vector<QL50::str>& names);
    std::shared_ptr<QL50::TTexture> RenderEntryLabel(const QL50::str& name, VisualItemSet* templateSet);
    // The scene's overlays; null when it has none and create is not set.
    OverlayList* GetModification(const QL50::str& scene, bool create);

    const std::map<QL50::str, int32_t>& GetVisitMap() const { return m_visits; }
    const std::list<SceneListItem*>& GetItems() const { return m_items; }

private:
    std::map<QL50::str, std::unique_ptr<OverlayList>> m_modifications;
    std::map<QL50::str, int32_t> m_visits;
    std::list<SceneListItem*> m_items;
    bool m_subscribed = false;
};

// Registers "scene_list_surface" with the surface factory.
void RegisterSceneListSurfaceType();

} // namespace zandor_interactive
