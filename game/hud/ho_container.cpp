/*
 * Lays out and draws the hidden-object list over the picture of its region. AddEntry makes a line
 * sized to one cell, gives it its text and first look, and stores it in the next free slot; the
 * slot number alone decides where it is drawn. Entries pass changes of text and look back to the
 * container, which owns them. Positions are worked out from the region at each draw, so the lines
 * follow it when it moves.
 */
#include "game/hud/ho_container.h"

#include "game/hud/inventory_entry_drawer.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/script_utilities.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The one entry that places the HUD's tooltip dot next to itself.
constexpr const char* kTooltipDotEntry = "ho_farmers_outbuilding_night_noteinthelockboxhud";
// Centred both ways, never wrapped.
constexpr int kEntryFlags = 1 | 4 | 16;

// Indexed by an entry's status, so the row count must agree with the range check in
// SetEntryVisualization.
const TColor kVisualizations[] = {
    {0.69f, 0.49f, 0.05f, 1.0f},
    {0.9f, 0.7f, 0.25f, 0.2f},
    {0.545f, 0.592f, 0.698f, 1.0f},
};

} // namespace

// Starts with no text; AddEntry fills it in. The owner is held by reference, which works because
// the container owns its entries and so outlives them.
HoContainer::Entry::Entry(HoContainer& owner, const str& name, int width, int height)
    : ZdTextGraphic(str(), width, height, 0, str(), 10, TColor(0.0f, 0.0f, 0.0f, 1.0f)), m_owner(owner),
      m_name(name)
{
    SetFont(zandor_interactive::GetFontFamily("collect_entry"));
    SetFontSize(zandor_interactive::GetFontSize("collect_entry"));
    SetFlags(kEntryFlags);
}

void HoContainer::Entry::SetStatus(int status)
{
    m_owner.SetEntryVisualization(this, status);
}

void HoContainer::Entry::UpdateText()
{
    m_owner.UpdateEntryText(this);
}

HoContainer::HoContainer(VisualItemSet* region, TooltipDotLookup tooltipDot)
    : m_region(region), m_tooltipDot(std::move(tooltipDot))
{
    // Checked once here because GetArea and Draw use the first item without testing it.
    VisualItem* first = m_region != nullptr && m_region->GetSlotCount() > 0 ? m_region->GetItem(0) : nullptr;
    if (first == nullptr || first->GetImage() == nullptr)
        FatalError(Format("The list's region %s has no item with a picture",
                          m_region != nullptr ? m_region->GetName() : str("(none)")));
}

HoContainer::~HoContainer() = default;

TRect HoContainer::GetArea() const
{
    return m_region->GetItem(0)->GetImage()->GetScreenRect();
}

TPoint HoContainer::GetCellSize() const
{
    const TRect area = GetArea();
    // Whole-number division: an area of 403 by 91 gives cells of 100 by 30.
    const unsigned width = unsigned(area.right - area.left) / kColumns;
    const unsigned height = unsigned(area.bottom - area.top) / kRows;
    return TPoint(int(width), int(height));
}

TVec2 HoContainer::GetEntryPoint(unsigned slot) const
{
    const TRect area = GetArea();
    const TPoint cell = GetCellSize();
    // Slot 6 is row 1, column 2; with the area at (100, 600) and cells of 100 by 30 it starts at
    // (300, 630).
    const int row = int(slot / kColumns);
    const int column = int(slot % kColumns);
    return TVec2(float(area.left + column * cell.x), float(area.top + row * cell.y));
}

HoContainer::Entry* HoContainer::AddEntry(const str& name)
{
    // Tested before anything is made, since the array has no room past the last slot.
    if (m_count >= kMaxEntries)
        FatalError(
            Format("HoContainer overflowed maximum limit of items %d by item %s", int(kMaxEntries), name));
    const TPoint cell = GetCellSize();
    auto entry = std::make_unique<Entry>(*this, name, cell.x, cell.y);
    UpdateEntryText(entry.get());
    SetEntryVisualization(entry.get(), 0);
    m_entries[m_count++] = std::move(entry);
    return m_entries[m_count - 1].get();
}

HoContainer::Entry* HoContainer::FindEntry(const str& name)
{
    // Names may repeat, as AddEntry does not look for duplicates; the earliest entry wins.
    for (unsigned i = 0; i < m_count; ++i)
        if (m_entries[i]->m_name.Compare(name, str::kIgnoreCase) == 0)
            return m_entries[i].get();
    return nullptr;
}

void HoContainer::UpdateEntryText(Entry* entry)
{
    const str localised = GetLocalizedText(entry->m_name);
    // Counts of 0 and 1 show the bare name; 2 gives "name: 2x". SetCount does not come here, so a
    // new count shows only after an update.
    entry->m_displayText =
        entry->m_count >= 2 ? Format("%s: %dx", localised, int(entry->m_count)) : localised;
    entry->SetText(Format("<b>%s</b>", entry->m_displayText));
}

void HoContainer::SetEntryVisualization(Entry* entry, int type)
{
    // Guards the index into the colour table. Status and colour are set together here so that they
    // agree.
    if (type < 0 || type > 2)
        FatalError("Unknown visualization type");
    entry->m_visualization = type;
    entry->ZdTextGraphic::SetColor(kVisualizations[type]);
}

void HoContainer::Draw()
{
    const TPoint cell = GetCellSize();
    // Taken from the region's item, so the lines fade along with it.
    const float opacity = ItemOpacity(m_region->GetItem(0));
    for (unsigned slot = 0; slot < m_count; ++slot) {
        const TVec2 point = GetEntryPoint(slot);
        Entry& entry = *m_entries[slot];
        entry.Draw(point, cell.y, 1.0f, opacity, nullptr);
        // The flag is set only once the lookup has found the dot, so a HUD without one is asked
        // again at each draw, and a dot once placed is not moved again.
        if (!m_tooltipDotPlaced && entry.m_name == str(kTooltipDotEntry) && m_tooltipDot) {
            if (VisualItemSet* dot = m_tooltipDot()) {
                dot->SetPosition(TVec2(point.x + float(cell.x) - 10.0f, point.y - 22.0f - float(cell.y)));
                m_tooltipDotPlaced = true;
            }
        }
    }
}

} // namespace zandor_interactive
