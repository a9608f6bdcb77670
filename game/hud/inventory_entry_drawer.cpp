/*
 * Draws one inventory bar entry and times its tooltip. The placement getters end in a fatal error
 * until SetSlot has been called, while Draw returns early as long as there is no slot item.
 * Hovering works through two sequencers: m_hoverDelay exists only between entering and leaving the
 * entry, and m_tooltipFade is restarted for showing and for hiding alike. Whether the delay exists
 * therefore decides if the fade's progress raises or lowers the opacity. Update steps both
 * sequencers and Draw reads them.
 */
#include "game/hud/inventory_entry_drawer.h"

#include "game/inventory/icon_table.h"
#include "game/inventory/inventory_entry.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/script/sprite.h"
#include "core/text/text_graphic.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kCounterSet = "auxilary_pr_inventorycounter";
// Where an entry outside the visible slots is said to be: below the bar.
const TVec2 kOutOfViewPivot(800.0f, 700.0f);
const TColor kTooltipColour(0.69f, 0.49f, 0.05f, 1.0f);
const TColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const TColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const TColor kShaded(0.2f, 0.2f, 0.2f, 1.0f);
constexpr int kCentred = 1 | 4;
constexpr int kCentredNoWrap = 1 | 16;

void SetIconColour(Image& icon, const TColor& colour)
{
    if (const std::shared_ptr<TSprite>& sprite = icon.GetSprite())
        sprite->GetParams().colour = colour;
}

// Each call builds a new handler, so the one given to Unsubscribe is not the object that was
// subscribed; what the two share is the drawer and the method they carry.
GeneralSubscriber* CounterHandler(InventoryEntryDrawer* drawer)
{
    return new SimpleHandler<InventoryEntryDrawer>(drawer, &InventoryEntryDrawer::UpdateCounter);
}

GeneralSubscriber* DelayHandler(InventoryEntryDrawer* drawer)
{
    return new ParametricHandler<InventoryEntryDrawer, std::shared_ptr<Sequencer>>(
        drawer, &InventoryEntryDrawer::OnHoverDelayEnded);
}

} // namespace

float ItemOpacity(const VisualItem* item)
{
    if (item == nullptr)
        return 0.0f;
    if (const Image* image = item->GetImage())
        return image->GetSprite() ? image->GetSprite()->GetParams().alpha : 0.0f;
    if (const ZdTextGraphic* text = item->GetTextGraphic())
        return text->GetColor().a;
    return 0.0f;
}

InventoryEntryDrawer::InventoryEntryDrawer(const std::shared_ptr<InventoryEntry>& entry) : m_entry(entry)
{
    // The plate's image is borrowed from the auxiliary set. It stays null when the manager, the
    // set or its first item is missing, and Draw then leaves the plate out.
    if (VisualItemManager* auxiliary = GetAuxiliaryManager())
        if (VisualItemSet* set = auxiliary->GetSet(kCounterSet, true))
            if (VisualItem* item = set->GetSlotCount() > 0 ? set->GetItem(0) : nullptr)
                m_counterBackground = item->GetImage();

    m_tooltip = std::make_unique<ZdTextGraphic>(m_entry->GetTooltipText(), 200, 20, 0, str(), 10, kBlack);
    m_tooltip->SetColor(kTooltipColour);
    m_tooltip->SetStyle(ZdTextGraphic::kEngraved);
    m_tooltip->SetFont(GetFontFamily("inventory_tooltip"));
    m_tooltip->SetFontSize(GetFontSize("inventory_tooltip"));
    m_tooltip->SetFlags(kCentredNoWrap);

    m_tooltipFade = CreateBasicSequencer(kTooltipFadeMs, true, true);
    UpdateCounter();
    Subscribe(CounterHandler(this), m_entry->ChangedEvent);
}

InventoryEntryDrawer::~InventoryEntryDrawer()
{
    // The entry is shared and can outlive the drawer, while the handler holds a plain pointer to
    // the drawer; left subscribed, the next change would call a destroyed object.
    Unsubscribe(CounterHandler(this), m_entry->ChangedEvent);
    DropHoverDelay();
}

void InventoryEntryDrawer::SetSlot(VisualItem* slotItem)
{
    // Kept apart from the pointer, so that a null slot item means out of view after layout, and
    // not yet placed before it, which the getters refuse.
    m_placed = true;
    m_slotItem = slotItem;
}

void InventoryEntryDrawer::RequirePlacement(const char* accessor) const
{
    if (!m_placed)
        FatalError(Format("Can not perform %s on inventory item %s, because no known position type is set",
                          str(accessor), m_entry->GetName()));
}

TVec2 InventoryEntryDrawer::GetPivot() const
{
    RequirePlacement("GetPivot");
    return m_slotItem != nullptr ? m_slotItem->GetCenter() : kOutOfViewPivot;
}

// An opacity in spite of the name: 0 is invisible. Out of view the result is 0, since ItemOpacity
// accepts null.
float InventoryEntryDrawer::GetTransparency() const
{
    RequirePlacement("GetTransparency");
    return ItemOpacity(m_slotItem);
}

TVec2 InventoryEntryDrawer::GetScale() const
{
    RequirePlacement("GetScale");
    return m_slotItem != nullptr ? m_slotItem->GetScale() : TVec2(1.0f, 1.0f);
}

float InventoryEntryDrawer::GetRotation() const
{
    RequirePlacement("GetRotation");
    return m_slotItem != nullptr ? m_slotItem->GetRotation() : 0.0f;
}

void InventoryEntryDrawer::SetHovered(bool hovered)
{
    if (hovered) {
        // Repeated calls while the pointer stays leave the delay alone; a new one each time would
        // keep starting the wait over.
        if (m_hoverDelay)
            return;
        m_hoverDelay = CreateBasicSequencer(kHoverDelayMs, true, false);
        m_tooltipFade->Pause();
        Subscribe(DelayHandler(this), m_hoverDelay->Finished);
        return;
    }
    if (!m_hoverDelay)
        return;
    // The delay goes first, because without it TooltipAlpha reads the restarted fade as falling
    // from full to nothing.
    DropHoverDelay();
    m_tooltipFade->Restart();
}

void InventoryEntryDrawer::DropHoverDelay()
{
    if (!m_hoverDelay)
        return;
    Unsubscribe(DelayHandler(this), m_hoverDelay->Finished);
    m_hoverDelay.reset();
}

void InventoryEntryDrawer::OnHoverDelayEnded(std::shared_ptr<Sequencer>)
{
    // The finished delay is kept: its presence marks the pointer as still there, and its end lets
    // TooltipAlpha show the rising fade.
    m_tooltipFade->Restart();
}

void InventoryEntryDrawer::Update()
{
    m_tooltipFade->Update();
    // The delay's end handler may not drop it, but hold it for the step.
    if (const std::shared_ptr<Sequencer> delay = m_hoverDelay)
        delay->Update();
}

// With transparency 0.8 and the fade at 0.25, the tooltip gets 0.6 on the way out and 0.2 on the
// way in. The alpha may be written even when the answer is false, so callers must test the answer
// first.
bool InventoryEntryDrawer::TooltipAlpha(float transparency, float& alpha) const
{
    const float progress = float(m_tooltipFade->GetProgress());
    const bool fading = m_tooltipFade->IsRunning();
    if (!m_hoverDelay) {
        alpha = transparency * (1.0f - progress);
        return fading;
    }
    if (!m_hoverDelay->IsAtEnd())
        return false;
    if (fading) {
        alpha = transparency * progress;
        return true;
    }
    alpha = transparency;
    return m_tooltipFade->IsAtEnd();
}

float InventoryEntryDrawer::GetTooltipAlpha(float transparency) const
{
    float alpha = 0.0f;
    return TooltipAlpha(transparency, alpha) ? alpha : 0.0f;
}

void InventoryEntryDrawer::Draw()
{
    if (m_entry->GetDisplayState() == InventoryEntry::kHidden || m_slotItem == nullptr)
        return;
    const TVec2 pivot = GetPivot();
    const float rotation = GetRotation();
    const float transparency = GetTransparency();
    const TVec2 scale = GetScale();

    if (Image* icon = m_entry->GetStandardIcon()) {
        if (m_entry->GetDisplayState() == InventoryEntry::kShaded)
            SetIconColour(*icon, kShaded);
        icon->DrawAt(scale, pivot, transparency, rotation, 0);
        // Put back after the draw, as the tint is set only in the shaded state; the icon would
        // otherwise stay dark once shown normally.
        SetIconColour(*icon, kWhite);
    }

    if (m_entry->GetRequiredCount() > 1) {
        // The count sits in the slot's lower right corner, clear of the
        // middle of the icon, which shows what the pieces make.
        const TVec2 background =
            m_counterBackground != nullptr ? m_counterBackground->GetSize() : TVec2(0.0f, 0.0f);
        // The badge is the plate's centre, half a plate in from the right and bottom edges: a slot
        // ending at 340 both ways with a 40 x 24 plate at scale 1 gives (320, 328). Empty bounds
        // fall back to the pivot.
        const TRect slot = m_slotItem->GetBounds();
        const TVec2 badge = slot.IsEmpty() ? pivot
                                           : TVec2(float(slot.right) - background.x * scale.x / 2.0f,
                                                   float(slot.bottom) - background.y * scale.y / 2.0f);
        if (m_counterBackground != nullptr)
            m_counterBackground->DrawAtScaled(badge, scale.x, transparency);
        if (m_counter)
            m_counter->Draw(TVec2(badge.x - background.x / 2.0f - 2.0f, badge.y - background.y / 2.0f),
                            int(background.y), scale.x, transparency, nullptr);
    }

    float tooltipAlpha = 0.0f;
    // 100 is half of the 200 the tooltip is made with, which centres it on the pivot; change both
    // together.
    if (TooltipAlpha(transparency, tooltipAlpha))
        m_tooltip->Draw(TVec2(pivot.x - 100.0f, pivot.y + 45.0f), 20, scale.x, tooltipAlpha, nullptr);
}

void InventoryEntryDrawer::UpdateCounter()
{
    // A text left from a higher count is not cleared, but Draw makes the same test and does not
    // show it.
    if (m_entry->GetRequiredCount() <= 1)
        return;
    const str text = Format("%d/%d", int(m_entry->GetCollectedCount()), int(m_entry->GetRequiredCount()));
    if (m_counter) {
        m_counter->SetText(text);
        return;
    }
    m_counter = std::make_unique<ZdTextGraphic>(text, 30, 29, 0, str(), 10, kBlack);
    m_counter->SetColor(kWhite);
    m_counter->SetFont(GetFontFamily("inventory_counter"));
    m_counter->SetFontSize(GetFontSize("inventory_counter"));
    m_counter->SetFlags(kCentred);
}

} // namespace zandor_interactive
