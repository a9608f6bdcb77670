/*
 * Runs a sorting game in which pictures are picked up with tweezers and laid in the halves of
 * drawers until each drawer holds a matching pair. LoadConfig pairs the items by name, registers
 * what can be pressed and subscribes the handlers. Each press then reaches OnPressed, which moves
 * sets between the desk, the tweezers and the slots, and a press on a slot ends in
 * CheckCompletion. Held and stored sets are disabled, so DrawSlots paints their pictures itself.
 */
#include "game/minigames_difference/similarity_surface.h"

#include "game/surfaces/activity_stack.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/controls/cursor.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRenderLayer = "pr_renderlayer";
const char* const kArea = "e1similarity_minigame_rg_area";
const char* const kTweezer = "tweezer";
const char* const kTweezerDrag = "tweezer_drag";
const char* const kDefaultCursor = "default";
// A drawn picture keeps this many pixels off its slot's edges.
constexpr int kSlotMargin = 5;

// Works on lowered copies, byte by byte. The unsigned char parameter keeps tolower defined for
// bytes above 127.
bool ContainsIgnoringCase(const str& text, const str& word)
{
    std::string a = text.c_str();
    std::string b = word.c_str();
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return a.find(b) != std::string::npos;
}

// Looks at the set's first item only. A null set gives null, so an empty slot or empty tweezers
// can be passed straight in.
Image* PictureOf(const VisualItemSet* set)
{
    const VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    return item != nullptr ? item->GetImage() : nullptr;
}

// The tweezers, or the arrow where the content has no tweezers: a pointer
// the cursor does not know would leave none drawn over the desk.
void ShowTweezers(const char* name)
{
    if (!Cursor::SetCursorClass(name))
        Cursor::SetCursorClass(kDefaultCursor);
}

// Without a picture the rectangle is empty, and a press on such a drawer fails the edge test in
// OnPressed.
TRect RectOf(const VisualItemSet* set)
{
    const Image* picture = PictureOf(set);
    return picture != nullptr ? picture->GetScreenRect() : TRect(0, 0, 0, 0);
}

} // namespace

SimilaritySurface::SimilaritySurface(const str& root) : SurfaceOfKind(root)
{
    SetInputEverywhere(true);
}

SimilaritySurface::~SimilaritySurface() = default;

void SimilaritySurface::LoadConfig()
{
    ZoominSurface::LoadConfig();
    // Emptied first, so a missing script or config table leaves no earlier callback behind.
    m_solvedCallback = str();
    if (std::unique_ptr<TLuaTable> surface = LoadConfigScript(*this, "basic_surface"))
        if (std::unique_ptr<TLuaTable> config = surface->GetTable("config"))
            m_solvedCallback = config->GetString("LuaCallbackOnSolved", str());
    VisualItemManager* items = GetItemManager();
    ActivityStack* activity = GetActivityStack();

    VisualItemSetList gameItems;
    items->FindSetsContaining(gameItems, m_itemTag);
    for (VisualItemSet* item : gameItems) {
        const std::string name = item->GetName().c_str();
        // Pairing starts from the 'a' half only: "cat_a" asks for "cat_b", while "cat_b" itself is
        // passed over here. Any tagged set whose name ends in 'a' therefore needs a partner.
        if (name.empty() || std::tolower(static_cast<unsigned char>(name.back())) != 'a')
            continue;
        const str partnerName = Format("%s%s", str(name.substr(0, name.size() - 1).c_str()), str("b"));
        VisualItemSet* partner = items->GetSet(partnerName, true);
        if (partner == nullptr)
            FatalError(
                Format("Can not locate game item called '%s', this item is required due to existence of '%s'",
                       partnerName, item->GetName()));
        // The map leads one way, from the 'a' set to the 'b' set, so CheckCompletion has to try
        // both slots as the key.
        m_partners[item] = partner;
        activity->PushActivity(ActivityRecord{0, ActivityStack::kClick, 1}, item);
        activity->PushActivity(ActivityRecord{0, ActivityStack::kClick, 1}, partner);
    }

    VisualItemSetList drawers;
    items->FindSetsContaining(drawers, m_drawerTag);
    for (VisualItemSet* drawer : drawers) {
        m_drawerSlots[drawer] = DrawerSlots();
        drawer->SetEnabled(false);
        activity->PushActivity(ActivityRecord{ActivityStack::kHitWhenCovered, ActivityStack::kClick, 1},
                               drawer);
    }

    VisualItemSet* layer = items->GetSetContaining(kRenderLayer, false);
    // Held and stored pictures are painted when this item renders; without the item, DrawSlots is
    // not subscribed.
    if (VisualItem* item = layer->GetItem(0))
        Subscribe(new SimpleHandler<SimilaritySurface>(this, &SimilaritySurface::DrawSlots),
                  item->RenderEvent);

    m_area = items->GetSet(kArea, false);
    m_area->SetEnabled(false);
    activity->PushActivity(ActivityRecord{ActivityStack::kHitWhenCovered, ActivityStack::kHover, 1}, m_area);

    using Handler = ParametricHandler<SimilaritySurface, VisualItemSet*>;
    Subscribe(new Handler(this, &SimilaritySurface::OnPressed), activity->PressEvent);
    Subscribe(new Handler(this, &SimilaritySurface::OnAreaEnter), activity->EnterEvent);
    Subscribe(new Handler(this, &SimilaritySurface::OnAreaLeave), activity->LeaveEvent);
}

void SimilaritySurface::Activate()
{
    ZoominSurface::Activate();
    ShowTweezers(kTweezer);
}

void SimilaritySurface::Deactivate()
{
    ZoominSurface::Deactivate();
    // The cursor class is not part of this surface, so the tweezers would stay on after leaving if
    // it were not put back.
    Cursor::SetCursorClass(kDefaultCursor);
}

void SimilaritySurface::OnMouseMove(const TPoint& point, bool& handled)
{
    ZoominSurface::OnMouseMove(point, handled);
    m_cursorPos = TVec2(float(point.x), float(point.y));
}

void SimilaritySurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // The press handlers hear only the set: the point they need is kept for
    // the press, since the pointer may not have moved to it (a close-up
    // opening under a still pointer).
    m_pressPoint = point;
    // One press may reach OnPressed for several sets. Clearing the flag before the base passes the
    // press on lets a pick-up block the drawers for this press but not for the next.
    m_pickedThisPress = false;
    ZoominSurface::OnMouseDown(point, handled);
    m_pressPoint.reset();
}

// Takes hold of the set, or empties the tweezers on null. The offset keeps the picture from
// jumping to the pointer: with the cursor at (100, 80) and the picture at (110, 95) it is (10,
// 15), and a move to (200, 80) draws the picture at (210, 95). m_cursorPos must be current before
// the call.
void SimilaritySurface::TakeInTweezers(VisualItemSet* set, const TVec2& at)
{
    m_held = set;
    if (set != nullptr)
        set->SetEnabled(false);
    m_grabOffset = at - m_cursorPos;
}

void SimilaritySurface::OnPressed(VisualItemSet* set)
{
    if (set == nullptr)
        return;
    const str name = set->GetName();
    if (m_held == nullptr && ContainsIgnoringCase(name, m_itemTag)) {
        ShowTweezers(kTweezerDrag);
        const Image* picture = PictureOf(set);
        const TVec2 at = picture != nullptr ? picture->GetPosition() + picture->GetOffset() : m_cursorPos;
        // Brought up to the press point first, because TakeInTweezers measures the grab offset
        // from it.
        if (m_pressPoint)
            m_cursorPos = TVec2(float(m_pressPoint->x), float(m_pressPoint->y));
        TakeInTweezers(set, at);
        m_pickedThisPress = true;
    }
    // Without the flag, the press that lifts an item lying over a drawer would go on to drop it
    // into that drawer.
    if (m_pickedThisPress || !ContainsIgnoringCase(name, m_drawerTag))
        return;
    const auto drawer = m_drawerSlots.find(set);
    if (drawer == m_drawerSlots.end())
        return;
    const TRect rect = RectOf(set);
    // Whole-number halves: a drawer from 100 to 201 has a half of 50, so the upper slot covers
    // rows 100 to 149 with its centre at 125, the lower covers 150 to 199 with its centre at 175,
    // and row 200 belongs to neither.
    const int half = (rect.bottom - rect.top) / 2;
    const TPoint at = m_pressPoint ? *m_pressPoint : TPoint(int(m_cursorPos.x), int(m_cursorPos.y));
    if (at.x < rect.left || at.x >= rect.right)
        return;
    VisualItemSet** slot = nullptr;
    int centreY = 0;
    if (at.y >= rect.top && at.y < rect.top + half) {
        slot = &drawer->second.upper;
        centreY = rect.top + half / 2;
    } else if (at.y >= rect.top + half && at.y < rect.top + 2 * half) {
        slot = &drawer->second.lower;
        centreY = rect.top + half + half / 2;
    } else {
        // The odd bottom row of the region, or off it: no slot.
        return;
    }
    const TVec2 centre(float(rect.left + (rect.right - rect.left) / 2), float(centreY));
    // The held set and the slot's occupant change places. Either may be null, so the same lines
    // put down, take out and exchange. The set put down was disabled when it was picked up and
    // stays so.
    VisualItemSet* previous = m_held;
    m_held = nullptr;
    // With cursor and picture both at the slot's centre the grab offset becomes zero, so a picture
    // taken out hangs centred on the pointer from the next move on.
    m_cursorPos = centre;
    VisualItemSet* occupant = *slot;
    TakeInTweezers(occupant, centre);
    ShowTweezers(occupant != nullptr ? kTweezerDrag : kTweezer);
    *slot = previous;
    CheckCompletion();
}

void SimilaritySurface::OnAreaEnter(VisualItemSet* set)
{
    // The enter event belongs to the whole activity stack, so other sets are filtered out.
    if (set == m_area)
        ShowTweezers(m_held != nullptr ? kTweezerDrag : kTweezer);
}

void SimilaritySurface::OnAreaLeave(VisualItemSet* set)
{
    if (set == m_area)
        Cursor::SetCursorClass(kDefaultCursor);
}

// Leaves at the first drawer that is not full or not a matching pair, so getting past the loop
// means all of them match.
void SimilaritySurface::CheckCompletion()
{
    for (const auto& [drawer, slots] : m_drawerSlots) {
        if (slots.upper == nullptr || slots.lower == nullptr)
            return;
        const auto upper = m_partners.find(slots.upper);
        if (upper != m_partners.end()) {
            if (upper->second != slots.lower)
                return;
            continue;
        }
        // The upper set is not an 'a', so the pair can only match with the 'a' set below.
        const auto lower = m_partners.find(slots.lower);
        if (lower == m_partners.end() || lower->second != slots.upper)
            return;
    }
    // No drawer: never done.
    if (m_drawerSlots.empty())
        return;
    if (m_solvedCallback.IsNotEmpty())
        RunGameLuaText(m_solvedCallback);
    Close(nullptr);
}

float SimilaritySurface::FitScale(const VisualItemSet& item, const TVec2& largest)
{
    const Image* picture = PictureOf(&item);
    if (picture == nullptr)
        return 1.0f;
    const TRect rect = picture->GetScreenRect();
    const float w = float(std::abs(rect.right - rect.left));
    const float h = float(std::abs(rect.bottom - rect.top));
    float scale = 1.0f;
    if (w > 0.0f)
        scale = std::min(scale, largest.x / w);
    if (h > 0.0f)
        scale = std::min(scale, largest.y / h);
    return scale;
}

void SimilaritySurface::DrawSlots()
{
    for (const auto& [drawer, slots] : m_drawerSlots) {
        const TRect rect = RectOf(drawer);
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        // A drawer 100 wide and 120 high allows 95 by 55 for each picture, with centres 30 and 90
        // below its top.
        const TVec2 largest(float(w - kSlotMargin), float(h / 2 - kSlotMargin));
        const float x = float(rect.left + w / 2);
        const std::pair<VisualItemSet*, float> contents[] = {{slots.upper, float(rect.top + h / 4)},
                                                             {slots.lower, float(rect.top + 3 * (h / 4))}};
        for (const auto& [item, y] : contents) {
            // An empty slot yields no picture, which also keeps the null item from being
            // dereferenced for FitScale.
            Image* picture = PictureOf(item);
            if (picture == nullptr)
                continue;
            const float s = FitScale(*item, largest);
            picture->DrawAt(TVec2(s, s), TVec2(x, y), 1.0f, 0.0f, 0);
        }
    }
    // Drawn last, so it lies over the stored pictures, and at full size even if it was shrunk in a
    // slot.
    if (Image* held = PictureOf(m_held))
        held->DrawAt(TVec2(1.0f, 1.0f), m_cursorPos + m_grabOffset, 1.0f, 0.0f, 0);
}

} // namespace zandor_interactive
