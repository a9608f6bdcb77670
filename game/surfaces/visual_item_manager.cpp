/*
 * Keeps a surface's items in one list in drawing order and groups the named ones into sets, then
 * searches, hit-tests, updates and draws them. Named items are reached by both routes, so adding
 * or deleting a set has to keep the list and the map in step. A set announces each added animation
 * to OnAnimationStarted, which puts it on the running list that Update thins out and steps.
 * Drawing walks the list forwards and hit-testing walks it backwards, so the item painted last is
 * asked first. Lookups that may not fail end in FatalError.
 */
#include "game/surfaces/visual_item_manager.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/text/lua_particle_system.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

VisualItemManager::VisualItemManager() : m_clock(GetCurrentGameClock())
{
    // Takes a first reading so that the first Update measures from construction and not from zero.
    // Without a clock, particles are updated with an elapsed time of 0.
    m_lastReading = m_clock ? m_clock->GetTime() : 0;
}

VisualItemManager::~VisualItemManager()
{
    DeleteAll();
}

void VisualItemManager::DeleteAll()
{
    // Items are deleted through the draw list and not through the sets, because unnamed items
    // belong to no set.
    for (VisualItem* item : m_drawList)
        delete item;
    m_drawList.clear();
    for (auto& entry : m_sets)
        delete entry.second;
    m_sets.clear();
}

// AddItem calls this for a set it has just made and AddSet for the one it is given, so animations
// added later reach the running list.
void VisualItemManager::ListenTo(VisualItemSet& set)
{
    // Once per set: a set added again would otherwise report each animation
    // twice.
    Unsubscribe(new ParametricHandler<VisualItemManager, std::shared_ptr<KeyedAnimation>>(
                    this, &VisualItemManager::OnAnimationStarted),
                set.AnimationAdded);
    Subscribe(new ParametricHandler<VisualItemManager, std::shared_ptr<KeyedAnimation>>(
                  this, &VisualItemManager::OnAnimationStarted),
              set.AnimationAdded);
}

void VisualItemManager::AddItem(VisualItem* item)
{
    if (item == nullptr)
        return;
    m_drawList.push_back(item);
    // An unnamed item is drawn and hit-tested like the others but cannot be found through a set.
    if (item->GetName().IsEmpty())
        return;
    VisualItemSet* set = GetSet(item->GetName(), true);
    if (set == nullptr) {
        set = new VisualItemSet(item->GetName());
        m_sets[item->GetName()] = set;
        ListenTo(*set);
    }
    set->AddItem(item);
}

VisualItemSet* VisualItemManager::AddSet(VisualItemSet* set, VisualItemSet* other)
{
    if (set == nullptr)
        return nullptr;
    auto position = m_drawList.end();
    if (other != nullptr) {
        // Finds the lowest item bearing the other set's name, so the new items end up beneath that
        // whole set. A set with no item in the draw list gives no place to insert and is fatal.
        position = std::find_if(m_drawList.begin(), m_drawList.end(),
                                [&](const VisualItem* item) { return item->GetName() == other->GetName(); });
        if (position == m_drawList.end())
            FatalError(Format("Could not find the set %s", other->GetName()));
    }
    // Each item is inserted before the same fixed position, so slot order becomes drawing order
    // with slot 0 lowest. List iterators stay valid across inserts. Empty slots are skipped.
    for (uint32_t slot = 0; slot < set->GetSlotCount(); ++slot)
        if (VisualItem* item = set->GetItem(slot))
            m_drawList.insert(position, item);
    m_sets[set->GetName()] = set;
    ListenTo(*set);
    return set;
}

void VisualItemManager::AddSets(const SetMap& sets, bool add)
{
    if (!add)
        return;
    // Goes in the map's name order, each set landing on top of the one before.
    for (const auto& entry : sets)
        AddSet(entry.second, nullptr);
}

VisualItemSet* VisualItemManager::GetSet(const str& name, bool allowMissing) const
{
    const auto it = m_sets.find(name);
    if (it != m_sets.end())
        return it->second;
    if (!allowMissing)
        FatalError(Format("Set with name '%s' not found", name));
    return nullptr;
}

void VisualItemManager::FindSetsContaining(VisualItemSetList& out, const str& text) const
{
    // Matches are appended and the list is not cleared first, so a caller wanting only these
    // results passes an empty one.
    const int length = text.Length();
    for (const auto& entry : m_sets) {
        str name = entry.first;
        if (name.Length() >= length && name.Find(text, str::kNone, 0) >= 0)
            out.push_back(entry.second);
    }
}

void VisualItemManager::FindSetsWithPrefix(VisualItemSetList& out, const str& prefix) const
{
    const int length = prefix.Length();
    for (const auto& entry : m_sets) {
        str name = entry.first;
        // The length test before this keeps names shorter than the prefix from being cut and
        // compared.
        if (name.Length() >= length && name.Substr(0, length).Compare(prefix, str::kIgnoreCase) == 0)
            out.push_back(entry.second);
    }
}

VisualItemSet* VisualItemManager::GetSetContaining(const str& text, bool allowMissing) const
{
    VisualItemSetList found;
    FindSetsContaining(found, text);
    // An exact name gets no preference: with sets "door" and "door_left", asking for "door" finds
    // two and counts as ambiguous.
    if (found.size() == 1)
        return found.front();
    if (allowMissing)
        return nullptr;
    if (found.empty())
        FatalError(Format("Can not find set which contains name %s", text));
    // No return follows, so this relies on FatalError not coming back; GetDrawIndex ends the same
    // way.
    FatalError(Format("Multiple occurences of substring %s found. Please give better identifier", text));
}

VisualItemSet* VisualItemManager::FindSetOfItem(const VisualItem* item) const
{
    // Asks the sets one by one in name order; an unnamed item belongs to none and gives null.
    for (const auto& entry : m_sets)
        if (entry.second->ContainsItem(item))
            return entry.second;
    return nullptr;
}

VisualItemSet* VisualItemManager::GetSetAt(const TPoint& point, uint8_t flags) const
{
    // The cast is needed because the hit test briefly moves items that are drawn twice, then puts
    // them back. The result is also null when the item hit belongs to no set.
    VisualItem* item = const_cast<VisualItemManager*>(this)->GetItemAt(point, flags);
    return item != nullptr ? FindSetOfItem(item) : nullptr;
}

VisualItemSet* VisualItemManager::CloneSet(const str& name, const str& suffix, bool besideSource)
{
    VisualItemSet* source = GetSet(name, true);
    if (source == nullptr)
        return nullptr;
    const str copyName = name + suffix;
    // AddSet maps a set without looking whether its name is taken, so the check has to come first.
    if (GetSet(copyName, true) != nullptr)
        FatalError(Format("Trying to add allredy existing item by cloning %s %s", name, suffix));
    auto* copy = new VisualItemSet(*source);
    // Must happen before AddSet, which maps the set under the name it has then; otherwise the copy
    // would take over the source's entry.
    copy->Rename(copyName);
    return AddSet(copy, besideSource ? source : nullptr);
}

void VisualItemManager::RemoveSet(VisualItemSet* set)
{
    if (set == nullptr)
        return;
    // Searches by pointer, so a different set held under the same name stays mapped.
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        if (it->second == set) {
            m_sets.erase(it);
            break;
        }
    }
    // Asks the set which items are its own, so the set must still hold them at this point. Its
    // running animations are not touched here.
    m_drawList.remove_if([set](const VisualItem* item) { return set->ContainsItem(item); });
    Unsubscribe(new ParametricHandler<VisualItemManager, std::shared_ptr<KeyedAnimation>>(
                    this, &VisualItemManager::OnAnimationStarted),
                set->AnimationAdded);
}

void VisualItemManager::DeleteSet(VisualItemSet* set)
{
    if (set == nullptr)
        return;
    // Has to come before DeleteItems: RemoveSet needs the set's items to clear the draw list,
    // which would otherwise keep pointers to deleted items. The stopped animations leave the
    // running list at the next Update.
    RemoveSet(set);
    set->DeleteItems();
    set->StopAllAnimations();
    delete set;
}

void VisualItemManager::DisableRegionSets()
{
    VisualItemSetList regions;
    FindSetsContaining(regions, "_rg_");
    SetSetListEnabled(regions, false);
}

void VisualItemManager::FadeAllSets(bool fadeIn, uint32_t steps)
{
    for (const auto& entry : m_sets) {
        if (fadeIn)
            entry.second->FadeIn(steps);
        else
            entry.second->FadeOut(steps);
    }
}

void VisualItemManager::AdjustTextPosition(const str& textSet, const str& regionSet)
{
    AdjustTextPositionWithOffset(textSet, regionSet, TVec2(0.0f, 0.0f));
}

void VisualItemManager::AdjustTextPositionWithOffset(const str& textSet, const str& regionSet,
                                                     const TVec2& offset)
{
    // Missing sets are allowed in the lookup only so that the message below can say which of the
    // two was not found.
    VisualItemSet* text = GetSet(textSet, true);
    if (text == nullptr)
        FatalError(Format("Can not locate textual asset with name '%s' in adjust text position", textSet));
    VisualItemSet* region = GetSet(regionSet, true);
    if (region == nullptr)
        FatalError(Format("Can not locae region asset with name '%s' in adjust text position", regionSet));
    VisualItem* regionItem = region->GetItem(0);
    if (regionItem == nullptr || regionItem->GetImage() == nullptr)
        FatalError(Format("Region set '%s' has no picture to lay a text out in", regionSet));
    VisualItem* textItem = text->GetItem(0);
    if (textItem == nullptr || textItem->GetTextGraphic() == nullptr)
        FatalError(Format("Text set '%s' has no text to lay out", textSet));

    TRect r = regionItem->GetImage()->GetScreenRect();
    // The offset is cut to whole pixels towards zero: (2.7, -1.5) moves a rectangle by (2, -1).
    const int dx = int(offset.x);
    const int dy = int(offset.y);
    // All four edges move together, so the text keeps the size of the picture.
    r = TRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    textItem->SetTextRect(r);
    textItem->GetTextGraphic()->SetSize(r.Width(), r.Height());
}

// Tells whether an item hides what lies beneath the point. An item drawn twice covers the point if
// either of its two places does, so it is moved to each in turn.
bool VisualItemManager::CoversForSearch(VisualItem& item, const TPoint& point)
{
    if (!item.IsEnabled())
        return false;
    if (!item.IsDoubleDrawn() || item.GetImage() == nullptr)
        return item.Covers(point);
    const TVec2 saved = item.GetOffset();
    item.SetOffset(item.GetFirstDrawOffset());
    bool covers = item.Covers(point);
    if (!covers) {
        item.SetOffset(item.GetSecondDrawOffset());
        covers = item.Covers(point);
    }
    // Reached on a hit as well as on a miss, so the search leaves the item where it was.
    item.SetOffset(saved);
    return covers;
}

VisualItem* VisualItemManager::GetItemAt(const TPoint& point, uint8_t flags)
{
    for (auto it = m_drawList.rbegin(); it != m_drawList.rend(); ++it) {
        VisualItem* item = *it;
        // The order of the tests matters: an item can be hit even if it lets hits pass through,
        // while one that is not hit but covers the point ends the search with null.
        if (item->HitTest(point, flags))
            return item;
        if (item->IsHitPassThrough())
            continue;
        if (CoversForSearch(*item, point))
            return nullptr;
    }
    return nullptr;
}

// Leaves the item undeleted and still in its set; an item that is not listed is ignored.
void VisualItemManager::RemoveItem(VisualItem* item)
{
    const auto it = std::find(m_drawList.begin(), m_drawList.end(), item);
    if (it != m_drawList.end())
        m_drawList.erase(it);
}

void VisualItemManager::ReorderItem(VisualItem* item, VisualItem* other, bool onTop)
{
    // Taken out first so that it is not listed twice. Naming the item itself as the other one is
    // therefore fatal, as it can no longer be found.
    RemoveItem(item);
    if (other == nullptr) {
        if (onTop)
            m_drawList.push_back(item);
        else
            m_drawList.push_front(item);
        return;
    }
    const auto it = std::find(m_drawList.begin(), m_drawList.end(), other);
    if (it == m_drawList.end())
        FatalError("Did not find the after item!");
    m_drawList.insert(it, item);
}

uint32_t VisualItemManager::GetDrawIndex(const VisualItem* item) const
{
    // Counts from the bottom, so 0 is the item drawn first.
    uint32_t index = 0;
    for (const VisualItem* held : m_drawList) {
        if (held == item)
            return index;
        ++index;
    }
    FatalError("Did not find the after item!");
}

void VisualItemManager::MoveItems(const TVec2& delta)
{
    for (VisualItem* item : m_drawList)
        item->Move(delta);
}

void VisualItemManager::ResetPositions()
{
    for (VisualItem* item : m_drawList)
        item->ResetPosition();
}

TRect VisualItemManager::GetImageBounds() const
{
    bool any = false;
    TRect bounds(0, 0, 0, 0);
    for (const VisualItem* item : m_drawList) {
        if (item->GetImage() == nullptr)
            continue;
        const TRect r = item->GetImage()->GetScreenRect();
        // The first picture replaces the starting rectangle, so (0, 0, 0, 0) takes no part in the
        // union.
        bounds = any ? TRect::Union(bounds, r) : r;
        any = true;
    }
    return bounds;
}

TRect VisualItemManager::GetBounds() const
{
    bool any = false;
    TRect bounds(0, 0, 0, 0);
    const auto add = [&](const TRect& r) {
        bounds = any ? TRect::Union(bounds, r) : r;
        any = true;
    };
    for (const VisualItem* item : m_drawList) {
        if (item->GetImage() != nullptr)
            add(item->GetImage()->GetScreenRect());
        if (item->GetTextGraphic() != nullptr)
            add(item->GetTextRect());
    }
    return bounds;
}

bool VisualItemManager::Update()
{
    bool changed = false;
    for (const auto& entry : m_sets)
        changed = entry.second->Update() || changed;

    uint32_t elapsed = 0;
    if (m_clock) {
        elapsed = GetElapsedSince(*m_clock, m_lastReading);
        // The reading advances every frame, whether or not particles are shown, so a system hidden
        // for a while goes on without a jump.
        m_lastReading = m_clock->GetTime();
    }
    // Dropping comes before stepping, so an animation finished since the last frame gets no
    // further step. Steps are not reported as a change here; they show when the sets update next
    // frame.
    DropFinishedAnimations();
    StepAnimations();

    for (VisualItem* item : m_drawList) {
        TLuaParticleSystem* particles = item->GetParticleSystem();
        // Particles that are disabled, hidden or done are neither advanced nor counted as a
        // change.
        if (particles == nullptr || !item->IsEnabled() || !item->IsVisible() || particles->IsDone())
            continue;
        particles->Update(elapsed);
        changed = true;
    }
    return changed;
}

void VisualItemManager::Draw()
{
    if (!m_textures.IsLoaded())
        return;
    for (VisualItem* item : m_drawList) {
        if (!item->IsDoubleDrawn()) {
            item->Draw(1, true, 0);
            continue;
        }
        // The offset is set before each of the two draws, as Draw itself takes no position.
        item->SetOffset(item->GetFirstDrawOffset());
        item->Draw(1, true, 0);
        item->SetOffset(item->GetSecondDrawOffset());
        item->Draw(1, true, 0);
    }
}

void VisualItemManager::OnAnimationStarted(std::shared_ptr<KeyedAnimation> animation)
{
    if (!animation)
        return;
    // Compares pointers, so one animation shared by several sets is listed and stepped once, while
    // two separate ones with equal keys both run.
    if (std::find(m_running.begin(), m_running.end(), animation) == m_running.end())
        m_running.push_back(std::move(animation));
}

} // namespace zandor_interactive
