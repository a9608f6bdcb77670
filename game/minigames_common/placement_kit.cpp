/*
 * Gives the placement puzzles their shared helpers: click timing and distance, small arithmetic,
 * clones of template sets, a fixed rotation, sounds with a fallback and hooks on a layer's render
 * event. What has to last between calls sits in the detector and counter objects that callers
 * keep. HookRenderLayer and UnhookRenderLayer form a pair and find the same item through
 * FirstItemOf.
 */
#include "game/minigames_common/placement_kit.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/sequencer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kSharedWrongSound = "bp_jigsawmap_wrong";
constexpr float kWrongVolume = 0.5f;
constexpr uint32_t kConstantRotationMs = 1000;

} // namespace

void DoubleClickDetector::Press(uint32_t now)
{
    switch (m_state) {
    case 0:
        m_state = 1;
        m_firstPress = now;
        break;
    case 1:
        // With a window of 300, presses at 1000 and 1200 reach state 2. After presses at 1000 and
        // 1400 the later one counts as a new first press, which one at 1600 would complete. The
        // unsigned difference stays right when the clock wraps.
        if (now - m_firstPress < m_window) {
            m_secondPress = now;
            m_state = 2;
        } else {
            m_firstPress = now;
        }
        break;
    default:
        m_secondPress = now;
        break;
    }
}

bool DoubleClickDetector::TakeRelease(uint32_t now)
{
    if (m_state != 2)
        return false;
    // For a press at 1000 and a release at 995 the unsigned difference is 4294967291 and fails,
    // while the signed one is -5 and passes.
    const bool quick = m_release == Difference::Signed ? int32_t(now - m_secondPress) < int32_t(m_window)
                                                       : now - m_secondPress < m_window;
    if (!quick)
        return false;
    m_state = 0;
    return true;
}

bool IsWithinClickRadius(const TPoint& press, const TPoint& release)
{
    const double dx = double(release.x) - double(press.x);
    const double dy = double(release.y) - double(press.y);
    return std::sqrt(dx * dx + dy * dy) <= kClickRadius;
}

int RandomBelow(MersenneTwister& random, int32_t span)
{
    // A span of 6 and a fraction of 0.5 give 3. A span of 0 gives 0, so a caller choosing from a
    // list must rule out an empty one first.
    return int(std::floor(double(span) * random.NextDouble53()));
}

float ClampTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

uint32_t CurrentClockMs()
{
    ClockManager* clocks = GetClockManager();
    std::shared_ptr<TClock> clock = clocks != nullptr ? clocks->GetCurrentClock() : nullptr;
    return clock ? clock->GetTime() : 0u;
}

VisualItem* FirstItemOf(const VisualItemSet* set)
{
    // Slots can be empty, so null ones are passed over; a null set ends the loop before it starts.
    for (uint32_t slot = 0; set != nullptr && slot < set->GetSlotCount(); ++slot)
        if (VisualItem* item = set->GetItem(slot))
            return item;
    return nullptr;
}

TVec2 TurnQuarters(const TVec2& v, int quarterTurns)
{
    // Brings negative turns into 0 to 3, as % keeps the sign: -1 gives -1 + 4 = 3. One turn takes
    // (1, 0) to (0, -1), which is up on the screen.
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        return TVec2(v.y, -v.x);
    case 2:
        return TVec2(-v.x, -v.y);
    case 3:
        return TVec2(-v.y, v.x);
    default:
        return v;
    }
}

str CloneNameCounter::Next()
{
    return Format("%u", m_next++);
}

VisualItemSet* CloneTemplate(VisualItemManager& items, const str& name, CloneNameCounter& counter)
{
    // Looked up before the counter is drawn on, so a missing template uses up no number.
    if (items.GetSet(name, true) == nullptr)
        return nullptr;
    return items.CloneSet(name, counter.Next(), true);
}

void DeleteClonedSet(VisualItemManager& items, VisualItemSet* set)
{
    items.DeleteSet(set);
}

void ShowConstantRotation(VisualItemSet& set, float degrees, const TVec2& pivot)
{
    // Removed first, so a call for 90 degrees after one for 45 leaves only the 90.
    set.RemoveAnimations(kAnimationRotation);
    std::shared_ptr<Sequencer> timeline = CreateBasicSequencer(kConstantRotationMs, true, true);
    std::shared_ptr<KeyedAnimation> turn = CreateOneSecondKeyAnimation(degrees, pivot, timeline);
    turn->Update(true);
    set.AddAnimation(kAnimationRotation, turn);
    set.Update();
}

void PlayFailedDropSound(const str& surfaceName)
{
    const str own = surfaceName + "_wrong";
    ExtendedSoundManager* sounds = GetExtendedSoundManager();
    const bool hasOwn = sounds != nullptr && sounds->HasSound(own);
    PlaySoundFromDatabase(hasOwn ? own : str(kSharedWrongSound), kWrongVolume, false, 0, 0);
}

void PlaySurfaceSound(const str& surfaceName, const str& suffix, const str& fallback, float volume)
{
    const str own = surfaceName + suffix;
    ExtendedSoundManager* sounds = GetExtendedSoundManager();
    // Without a sound manager the surface's own sound counts as absent and the fallback is chosen.
    const bool hasOwn = sounds != nullptr && sounds->HasSound(own);
    PlaySoundFromDatabase(hasOwn ? own : fallback, volume, false, 0, 0);
}

// The handler must come from new, and the caller gives it up here: when the layer has no item to
// subscribe to, it is deleted at once.
VisualItemSet* HookRenderLayer(VisualItemManager& items, const str& text, SimpleSubscriber* handler)
{
    VisualItemSet* layer = items.GetSetContaining(text, false);
    if (VisualItem* first = FirstItemOf(layer))
        Subscribe(handler, first->RenderEvent);
    else
        delete handler;
    layer->SetEnabled(false);
    return layer;
}

// A handler that finds no item is deleted here too, so it must also come from new. The layer stays
// disabled.
void UnhookRenderLayer(VisualItemSet* layer, SimpleSubscriber* handler)
{
    VisualItem* first = FirstItemOf(layer);
    if (first != nullptr)
        Unsubscribe(handler, first->RenderEvent);
    else
        delete handler;
}

} // namespace zandor_interactive
