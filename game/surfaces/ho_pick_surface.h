#pragma once

#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

namespace zandor_interactive {

// The pick layer of a hidden-object scene: a visual-item surface whose
// tooltip text ("txtTooltip") is laid out over the tooltip region
// ("ho_pick_rg_itemtooltip"), and whose "ho_pick_rg" region sets only mark
// places, so they stay disabled.
class HoPickSurface : public VisualItemSurface
{
public:
    static constexpr int kKind = SurfaceKind::kHoPick;

    explicit HoPickSurface(const QL50::str& root);
    ~HoPickSurface() override;

    bool IsOfKind(int kind) const override;
    // A table without either set is fatal.
    void LoadConfig() override;
    // Deactivates as every visual-item surface does: input off, clock and
    // ambient sounds paused.
    void Deactivate() override;
};

} // namespace zandor_interactive
