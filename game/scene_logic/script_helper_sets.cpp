// The scene functions that show, move, scale, clip and test the visual-item
// sets of the game's surfaces, and ask where the mouse is.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/path_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// FreezeSetMovement removes animations by this number, and HoldOffset and CreateUniqueMovementTo
// add theirs under it. All three must keep using the same one, or a freeze would leave an older
// movement running.
constexpr int kPositionAnimation = 3;
// These bounds are inclusive in IsPointOnItem: x = 1024 still passes and 1025 is refused.
constexpr unsigned kScreenWidth = 1024;
constexpr unsigned kScreenHeight = 768;
// The answer of GetSetCenter when it finds no set, picture or text, half of 1024 by 768.
const TVec2 kScreenCentre(512.0f, 384.0f);
// The hit test of "IsPointOnItem" waives the enabled and selectable tests.
constexpr uint8_t kGeometryOnly = 2 | 4;

// The shared last step of the three lookups. A null surface is allowed, since the cast of a null
// pointer gives null and ends in the first warning, so callers need not test what they found. The
// category is only the log channel. Each failure logs one warning and returns null.
VisualItemSet* FindSetOf(const BasicSurface* surface, const str& name, const char* category)
{
    auto* visual = dynamic_cast<const VisualItemSurface*>(surface);
    if (visual == nullptr) {
        LogWarning(category, "Could not get surface");
        return nullptr;
    }
    VisualItemManager* manager = visual->GetItemManager();
    if (manager == nullptr) {
        LogWarning(category, "Could not get manager");
        return nullptr;
    }
    VisualItemSet* set = manager->GetSet(name, true);
    if (set == nullptr)
        LogWarning(category, Format("Set with name %s not found", name));
    return set;
}

// Where a picture shows: its place plus its display offset.
TVec2 ImageAnchor(const Image& image)
{
    return TVec2(image.GetPosition().x + image.GetOffset().x, image.GetPosition().y + image.GetOffset().y);
}

// A one-shot timeline of a millisecond, running: a path through one point
// holds the set's offset there.
void HoldOffset(VisualItemSet& set, const TVec2& offset)
{
    const TVec3 point(offset.x, offset.y, 0.0f);
    set.AddAnimation(kPositionAnimation,
                     CreatePathAnimation(1, {point, point}, CreateBasicSequencer(1, true, false)));
}

} // namespace

// Type 0 and an empty name are refused before the container is asked. A missing container or
// surface goes on as null and is reported by FindSetOf. The result owns nothing: the local
// shared_ptr to the surface is released on return, so use the set at once rather than storing it.
VisualItemSet* ScriptHelper::FindSet(unsigned surfaceType, const str& name) const
{
    if (surfaceType == 0 || name.IsEmpty()) {
        LogWarning("LO", "Wrong name or surface");
        return nullptr;
    }
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> surface =
        container != nullptr ? container->GetSurfaceByType(int32_t(surfaceType), true) : nullptr;
    return FindSetOf(surface.get(), name, "LO");
}

// Looks only at the container's top surface, so the same name can give another set, or none, once
// a different surface is on top. Warnings go to the "SCRIPT" channel, while the other two lookups
// use "LO".
VisualItemSet* ScriptHelper::FindTopSurfaceSet(const str& name) const
{
    if (name.IsEmpty()) {
        LogWarning("SCRIPT", "Empty name!");
        return nullptr;
    }
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    if (!top) {
        LogWarning("SCRIPT", "Could not get activated surface");
        return nullptr;
    }
    // FindSetOf makes the same cast again. Testing it here gives this case its own message and
    // returns before a second warning is logged.
    if (dynamic_cast<VisualItemSurface*>(top.get()) == nullptr) {
        LogWarning("SCRIPT", "Could the surface is not visual item surface");
        return nullptr;
    }
    return FindSetOf(top.get(), name, "SCRIPT");
}

VisualItemSet* ScriptHelper::FindSetOnSurface(const str& name, const str& surface) const
{
    if (name.IsEmpty() || surface.IsEmpty()) {
        LogWarning("LO", "Wrong name or surface");
        return nullptr;
    }
    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> found =
        container != nullptr ? container->FindSurface(surface) : nullptr;
    return FindSetOf(found.get(), name, "LO");
}

// Tries the current item's picture first, then the first slot that holds text, then the middle of
// the screen. For a picture the answer is its anchor, position plus offset, and no size enters
// into it here. A missing set also gives the middle of the screen, so callers can't tell that case
// from a set that really stands there.
TVec2 ScriptHelper::GetSetCenter(unsigned surfaceType, const str& name) const
{
    const VisualItemSet* set = FindSet(surfaceType, name);
    if (set == nullptr)
        return kScreenCentre;
    const VisualItem* current = set->GetCurrentItem();
    if (current != nullptr && current->GetImage() != nullptr)
        return ImageAnchor(*current->GetImage());
    // Slots may be empty, hence the null test. Items without text are passed over, even when they
    // have a picture.
    for (uint32_t slot = 0; slot < set->GetSlotCount(); ++slot) {
        const VisualItem* item = set->GetItem(slot);
        if (item == nullptr || item->GetText().IsEmpty())
            continue;
        const TPoint centre = item->GetTextCenter();
        return TVec2(float(centre.x), float(centre.y));
    }
    LogWarning("LO", "No center found, returning center of the screen");
    return kScreenCentre;
}

// Stops the set of the top surface where it is and returns it, or null when there is nothing to
// move. A result that isn't null promises that slot 0 holds an item with a picture or text, and
// CreateUniqueMovementTo builds on that without testing again.
VisualItemSet* ScriptHelper::FreezeSetMovement(const str& name)
{
    VisualItemSet* set = FindTopSurfaceSet(name);
    if (set == nullptr)
        return nullptr;
    const VisualItem* first = set->GetItem(0);
    if (first == nullptr || (first->GetImage() == nullptr && first->GetText().IsEmpty()))
        return nullptr;
    // The offset has to be read before the removal, while the running animations still count
    // towards it. Holding it afterwards keeps the set from jumping back to where it started.
    const TVec2 offset = set->GetAnimatedOffset();
    set->RemoveAnimations(kPositionAnimation);
    HoldOffset(*set, offset);
    return set;
}

void ScriptHelper::SetVSEnabled(str set, unsigned surfaceType, unsigned enabled)
{
    if (VisualItemSet* found = FindSet(surfaceType, set))
        found->SetEnabled(enabled != 0);
}

unsigned ScriptHelper::GetVSState(str set, unsigned surfaceType)
{
    // A set that can't be found reads as 0, the same as a disabled one.
    const VisualItemSet* found = FindSet(surfaceType, set);
    return found != nullptr && found->IsEnabled() ? 1 : 0;
}

void ScriptHelper::SetVisualItemSetEnabled(str set, str surface, unsigned enabled)
{
    if (VisualItemSet* found = FindSetOnSurface(set, surface))
        found->SetEnabled(enabled != 0);
}

bool ScriptHelper::IsVisualItemSetEnabled(str set, str surface)
{
    const VisualItemSet* found = FindSetOnSurface(set, surface);
    return found != nullptr && found->IsEnabled();
}

void ScriptHelper::DelaySetVisualItemSetEnabled(str set, str surface, unsigned enabled, unsigned delay)
{
    // The call is kept as Lua text, for example SetVisualItemSetEnabled('door','hall',1). The set
    // and surface are therefore looked up when the text runs, not now, and need not exist yet.
    QueueDelayedLuaCall(Format("SetVisualItemSetEnabled('%s','%s',%u)", set, surface, enabled), delay, str(),
                        kDelayedCallPriority, str());
}

void ScriptHelper::DelayedEnableIfNotEnabled(str set, str surface, unsigned enabled, unsigned delay)
{
    // A set that is enabled now takes the new value at once, so passing 0 disables it without
    // delay. A disabled set waits for the delay, and so does one that isn't found, because a
    // failed lookup reads as not enabled.
    if (IsVisualItemSetEnabled(set, surface))
        SetVisualItemSetEnabled(set, surface, enabled);
    else
        DelaySetVisualItemSetEnabled(set, surface, enabled, delay);
}

void ScriptHelper::ShiftVS(str set, unsigned surfaceType, int dx, int dy)
{
    // The shift isn't added to an earlier one here: dx and dy go to SetOffset as they are.
    if (VisualItemSet* found = FindSet(surfaceType, set))
        found->SetOffset(TVec2(float(dx), float(dy)));
}

void ScriptHelper::ChangeXYPosition(str set, int x, int y, unsigned surfaceType)
{
    if (VisualItemSet* found = FindSet(surfaceType, set))
        found->SetPosition(TVec2(float(x), float(y)));
}

void ScriptHelper::SetVSScale(str set, unsigned surfaceType, float sx, float sy)
{
    if (VisualItemSet* found = FindSet(surfaceType, set))
        found->SetScale(TVec2(sx, sy));
}

void ScriptHelper::SetClippingRectangle(str set, unsigned surfaceType, unsigned left, unsigned top,
                                        unsigned right, unsigned bottom)
{
    // Only reversed edges are refused, so a rectangle of no width or height passes. The test comes
    // before the lookup, and a wrong rectangle changes nothing.
    if (right < left || bottom < top) {
        LogWarning("LO", "Wrong rectangle!");
        return;
    }
    VisualItemSet* found = FindSet(surfaceType, set);
    if (found == nullptr)
        return;
    // Edges beyond the screen are clamped by the items; the conversion keeps
    // such values far out rather than wrapping them negative.
    const auto edge = [](unsigned value) { return int32_t(std::min<unsigned>(value, 0x7fffffffu)); };
    // A right edge of 4294967295, which is what -1 from Lua becomes, turns into 2147483647.
    // Capping can't reverse edges that passed the test above.
    const TRect rect(edge(left), edge(top), edge(right), edge(bottom));
    // Every filled slot gets the rectangle, not just the current item, so the clipping holds when
    // the set shows another one.
    for (uint32_t slot = 0; slot < found->GetSlotCount(); ++slot)
        if (VisualItem* item = found->GetItem(slot)) {
            item->EnableClipping(true);
            item->SetClippingRectangle(rect);
        }
}

bool ScriptHelper::IsPointOnItem(str set, unsigned surfaceType, unsigned x, unsigned y)
{
    // The coordinates are unsigned, so a negative one from Lua arrives as a huge number and is
    // refused here too. What passes fits an int for the conversion below.
    if (x > kScreenWidth || y > kScreenHeight) {
        LogWarning("LO", "Wrong point!");
        return false;
    }
    const VisualItemSet* found = FindSet(surfaceType, set);
    return found != nullptr && found->HitTest(TPoint(int(x), int(y)), kGeometryOnly);
}

bool ScriptHelper::IsItemOverItem(str set, str other)
{
    // Both sets must be on the top surface and have a picture in their current item; otherwise the
    // answer is false.
    const VisualItemSet* a = FindTopSurfaceSet(set);
    const VisualItemSet* b = FindTopSurfaceSet(other);
    if (a == nullptr || b == nullptr)
        return false;
    const VisualItem* first = a->GetCurrentItem();
    const VisualItem* second = b->GetCurrentItem();
    if (first == nullptr || second == nullptr || first->GetImage() == nullptr ||
        second->GetImage() == nullptr)
        return false;
    const Image& imageA = *first->GetImage();
    const Image& imageB = *second->GetImage();
    const TRect ra = imageA.GetScreenRectAt(ImageAnchor(imageA), 1.0f);
    const TRect rb = imageB.GetScreenRectAt(ImageAnchor(imageB), 1.0f);
    // Touching edges count as overlap: spans 0 to 10 and 10 to 20 meet, since 0 <= 20 and 10 <=
    // 10.
    return ra.left <= rb.right && ra.top <= rb.bottom && rb.left <= ra.right && rb.top <= ra.bottom;
}

unsigned ScriptHelper::GetCenterX(str set, unsigned surfaceType)
{
    // Going through int64_t gives a negative centre a defined result: -5.7 is cut to -5 and wraps
    // to 4294967291. Converting a negative float straight to unsigned would be undefined.
    return unsigned(int64_t(std::trunc(GetSetCenter(surfaceType, set).x)));
}

unsigned ScriptHelper::GetCenterY(str set, unsigned surfaceType)
{
    return unsigned(int64_t(std::trunc(GetSetCenter(surfaceType, set).y)));
}

bool ScriptHelper::OnActiveSurface(str set)
{
    // A "no" also leaves a warning in the log, because the lookup reports its failures.
    return FindTopSurfaceSet(set) != nullptr;
}

void ScriptHelper::SyncVS(str set, str target, unsigned surfaceType)
{
    VisualItemSet* a = FindSet(surfaceType, set);
    VisualItemSet* b = FindSet(surfaceType, target);
    if (a == nullptr || b == nullptr)
        return;
    const TVec2 from = ImageAnchor(*a->GetCurrentImage());
    const TVec2 to = ImageAnchor(*b->GetCurrentImage());
    // The target is the set that gets the animation; the first one stays. With the first at (300,
    // 200) and the target at (100, 150), the held offset is (200, 50).
    HoldOffset(*b, TVec2(from.x - to.x, from.y - to.y));
}

void ScriptHelper::CreateUniqueMovementTo(str set, unsigned x, unsigned y, unsigned duration)
{
    // Freezing first clears the earlier position animations, so a new call replaces a movement
    // under way instead of adding to it.
    VisualItemSet* frozen = FreezeSetMovement(set);
    if (frozen == nullptr)
        return;
    const VisualItem* first = frozen->GetItem(0);
    TVec2 anchor;
    if (first->GetImage() != nullptr) {
        anchor = ImageAnchor(*first->GetImage());
    } else {
        const TPoint centre = first->GetTextCenter();
        anchor = TVec2(float(centre.x), float(centre.y));
    }
    // The first key stays as KeyRecord builds it. The second holds the distance to go, not the
    // destination: from an anchor at (100, 200) to the point (300, 250) it is (200, 50), reached
    // at the full duration.
    KeyRecord keys[2];
    keys[1].time = duration;
    keys[1].value = TVec3(float(x) - anchor.x, float(y) - anchor.y, 0.0f);
    frozen->AddAnimation(kPositionAnimation,
                         CreateKeyedAnimation(keys, 2, str(), CreateBasicSequencer(duration, true, false)));
}

bool ScriptHelper::IsMouseHeld()
{
    return mouseHeld;
}

unsigned ScriptHelper::GetMousePositionX()
{
    // A cursor left of the origin reads as 0; without the clamp -3 would become 4294967293.
    return unsigned(std::max(0, GetCursorPoint().x));
}

unsigned ScriptHelper::GetMousePositionY()
{
    return unsigned(std::max(0, GetCursorPoint().y));
}

unsigned ScriptHelper::GetMouseHoldingTime()
{
    // A start later than the clock's time gives 0 instead of a wrapped, huge difference. The
    // method doesn't look at mouseHeld, so whether the button is down is a question for
    // IsMouseHeld.
    const uint32_t now = GetCurrentGameClock()->GetTime();
    return now >= mouseHoldStart ? now - mouseHoldStart : 0;
}

void ScriptHelper::SetVSTintColor(str set, unsigned surfaceType, float r, float g, float b, float a)
{
    if (VisualItemSet* found = FindSet(surfaceType, set))
        found->SetTint(TColor(r, g, b, a));
}

void ScriptHelper::SetVSText(str set, unsigned surfaceType, str text)
{
    VisualItemSet* found = FindSet(surfaceType, set);
    // Only slot 0 takes the text; a missing set or an empty slot is passed over.
    VisualItem* first = found != nullptr ? found->GetItem(0) : nullptr;
    if (first != nullptr)
        first->SetText(text);
}

} // namespace zandor_interactive
