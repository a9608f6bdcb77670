/*
 * Loads the pick layer on top of the common surface load: the base class fills the item manager,
 * then the bounds of one region set become the rectangle of the tooltip text, and the region sets
 * are switched off. Kind checks and deactivation fall through to the base class.
 */
#include "game/surfaces/ho_pick_surface.h"

#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

namespace zandor_interactive {

using namespace QL50;

HoPickSurface::HoPickSurface(const str& root) : VisualItemSurface(root)
{
}

HoPickSurface::~HoPickSurface() = default;

bool HoPickSurface::IsOfKind(int kind) const
{
    return kind == kKind || VisualItemSurface::IsOfKind(kind);
}

void HoPickSurface::LoadConfig()
{
    VisualItemSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    VisualItemSetList regions;
    items.FindSetsWithPrefix(regions, "ho_pick_rg");
    VisualItemSet* tooltip = items.GetSet("txtTooltip", false);
    const TRect area = items.GetSet("ho_pick_rg_itemtooltip", false)->GetBounds();
    // A set without a first slot has no text to place.
    if (VisualItem* text = tooltip->GetItem(0)) {
        text->SetTextRect(area);
        // The graphic has a size of its own, so it is set along with the rectangle.
        if (ZdTextGraphic* graphic = text->GetTextGraphic())
            graphic->SetSize(area.Width(), area.Height());
    }
    SetSetListEnabled(regions, false);
}

void HoPickSurface::Deactivate()
{
    VisualItemSurface::Deactivate();
}

} // namespace zandor_interactive
