#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/zoomin_surface.h"

#include "core/platform/vec.h"

#include <map>
#include <optional>

namespace zandor_interactive {

class VisualItemSet;

// The tweezers' close-up: loose items come in pairs, "…a" and its "…b"; the
// player picks an item ("_pr_item") with the tweezers and drops it into the
// upper or lower slot of a drawer ("_rg_drawer"), or takes one out again; a
// drop on a full slot swaps. When every drawer holds one item and its own
// partner the close-up closes. Items in the tweezers or a slot are disabled
// and drawn by the surface when the render layer ("pr_renderlayer") draws.
//
// The close-up also closes by its frame's Close, unsolved; so what a solved
// close-up does is its own Lua text, "LuaCallbackOnSolved" in the "config"
// table of the "basic_surface" script, run just before the solved close
// (the close callback runs on either close).
class SimilaritySurface : public SurfaceOfKind<SurfaceKind::kSimilarity, ZoominSurface>
{
public:
    struct DrawerSlots
    {
        VisualItemSet* upper = nullptr;
        VisualItemSet* lower = nullptr;
    };

    explicit SimilaritySurface(const QL50::str& root);
    ~SimilaritySurface() override;

    void LoadConfig() override;
    void Activate() override;
    void Deactivate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    // The press point chooses the slot of a drawer press.
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;

    // The largest scale, up to 1, at which the picture fits the size.
    static float FitScale(const VisualItemSet& item, const QL50::TVec2& largest);

    VisualItemSet* GetHeld() const { return m_held; }
    const std::map<VisualItemSet*, DrawerSlots>& GetDrawerSlots() const { return m_drawerSlots; }
    const std::map<VisualItemSet*, VisualItemSet*>& GetPartners() const { return m_partners; }
    const QL50::str& GetSolvedCallback() const { return m_solvedCallback; }

private:
    void OnPressed(VisualItemSet* set);
    void OnAreaEnter(VisualItemSet* set);
    void OnAreaLeave(VisualItemSet* set);
    void DrawSlots();
    void TakeInTweezers(VisualItemSet* set, const QL50::TVec2& at);
    void CheckCompletion();

    QL50::str m_solvedCallback;
    QL50::str m_itemTag = "_pr_item";
    QL50::str m_drawerTag = "_rg_drawer";
    QL50::TVec2 m_cursorPos;
    QL50::TVec2 m_grabOffset;
    std::map<VisualItemSet*, VisualItemSet*> m_partners;
    std::map<VisualItemSet*, DrawerSlots> m_drawerSlots;
    VisualItemSet* m_held = nullptr;
    VisualItemSet* m_area = nullptr;
    // The point of the press under way; none outside a press.
    std::optional<QL50::TPoint> m_pressPoint;
    // The press under way picked an item: it serves no drawer.
    bool m_pickedThisPress = false;
};

} // namespace zandor_interactive
