/*
 * Works out an animated value from a list of keys on a sequencer's timeline and sets off the
 * actions of the keys it enters. The constructors boil the key records down to small segments and
 * keep the full records only when at least one of them does something. Update turns the
 * sequencer's progress into a time, finds the key for it, enters that key if it is new and
 * interpolates towards the next. The cursor caches the current segment and the next key's time and
 * value, which spares most updates the search. Seeking only moves the sequencer, so the value
 * follows at the next Update.
 */
#include "game/animation/keyed_animation.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Sounds, particle effects and the use lists count only when withSideEffects is set. A key with
// nothing but a name or the finish flag counts in neither case.
bool AnyNonEmpty(const std::vector<KeyRecord>& keys, bool withSideEffects)
{
    for (const KeyRecord& key : keys) {
        if (!key.resumeList.empty() || !key.pauseList.empty() || !key.playList.empty() ||
            !key.seekList.empty() || !key.runList.empty())
            return true;
        if (withSideEffects &&
            (key.sound.IsNotEmpty() || key.particleEffect || !key.useList.empty() || !key.unuseList.empty()))
            return true;
    }
    return false;
}

// Wider than AnyNonEmpty: a name or the finish flag is enough here. SeekToKey looks names up in
// the kept records, so a key with only a name must cause them to be kept.
bool DoesSomethingWhenEntered(const KeyRecord& key)
{
    return key.sound.IsNotEmpty() || key.particleEffect || !key.resumeList.empty() ||
           !key.pauseList.empty() || !key.playList.empty() || !key.useList.empty() ||
           !key.unuseList.empty() || !key.seekList.empty() || !key.runList.empty() || key.name.IsNotEmpty() ||
           key.finish;
}

// For keys at 0, 500 and 300 the steps are 500 and a wrapped -200, which add up to 300.
uint32_t LastKeyTime(const KeyRecord* records, size_t count)
{
    // The builders add up the steps between the keys; in unsigned arithmetic
    // that sum is the last key's time whatever order the keys are in.
    return count == 0 ? 0 : records[count - 1].time;
}

} // namespace

// The place in the list gives the kind, counted from 1, so "position" gives 3. The list and the
// enum have to stay in the same order.
AnimationKind AnimationKindFromName(const str& typeName)
{
    static const char* const kNames[] = {"animation", "animation_extended", "position", "rotation",
                                         "scale",     "transparency",       "tint",     "texture"};
    for (int i = 0; i < 8; ++i)
        if (typeName == kNames[i])
            return static_cast<AnimationKind>(i + 1);
    FatalError(Format("Unknown animation %s", typeName));
}

KeyedAnimation::KeyedAnimation(const KeyRecord* records, size_t count, std::shared_ptr<Sequencer> sequencer)
    : KeyedAnimation(records, count, 0.0f, str(), TVec2(), std::move(sequencer))
{
}

KeyedAnimation::KeyedAnimation(const KeyRecord* records, size_t count, float extraFactor, const str& name,
                               const TVec2& pivot, std::shared_ptr<Sequencer> sequencer)
    : m_sequencer(std::move(sequencer)), m_extraFactor(extraFactor), m_name(name), m_pivot(pivot)
{
    m_cursor.duration = LastKeyTime(records, count);
    SetKeys(records, count);
    // Not silent, so the key at the sequencer's present time is entered, actions included, before
    // the constructor returns.
    Update(false);
}

KeyedAnimation::KeyedAnimation(const KeyRecord* records, size_t count, uint32_t duration, const str& name,
                               EffectList* effects, bool used, std::shared_ptr<Sequencer> sequencer)
    : m_sequencer(std::move(sequencer)), m_effects(effects), m_name(name)
{
    // Must be set before the Update below, which returns at once for an unused animation and so
    // enters no key.
    m_cursor.used = used;
    m_cursor.duration = duration;
    SetKeys(records, count);
    Update(false);
}

void KeyedAnimation::SetKeys(const KeyRecord* records, size_t count)
{
    // Everything that drives an animation goes through its timeline; one
    // made without gets a stopped one of its own rather than none.
    if (!m_sequencer)
        m_sequencer = CreateDefaultBasicSequencer();
    std::vector<Segment> segments = MakeSegments(records, count);
    Cursor& cursor = m_cursor;
    // Keys of equal time still count as in order. When this is false, every Update searches for
    // its key.
    cursor.inOrder = std::is_sorted(segments.begin(), segments.end(),
                                    [](const Segment& a, const Segment& b) { return a.time < b.time; });
    cursor.keyCount = uint32_t(segments.size());
    // Short lists live inside the object and longer ones in the vector. For a short list the
    // cursor points into this very object, so the pointer holds only while the object stays where
    // it is.
    if (segments.size() <= kInlineKeys) {
        std::copy(segments.begin(), segments.end(), m_inlineSegments);
        cursor.segments = m_inlineSegments;
    } else {
        m_moreSegments = std::move(segments);
        cursor.segments = m_moreSegments.data();
    }
    // One key with something to do keeps them all, so m_keys is either empty or has the same
    // indexes as the segments, which Update relies on.
    if (std::any_of(records, records + count, DoesSomethingWhenEntered))
        m_keys.assign(records, records + count);
    cursor.entersKeys = !m_keys.empty();
}

KeyedAnimation::~KeyedAnimation() = default;

// Stores the direction at length 1: (3, 0, 4) with distance 5 becomes (0.6, 0, 0.8). A distance of
// 0 gives a zero vector instead of a division by zero.
std::vector<KeyedAnimation::Segment> KeyedAnimation::MakeSegments(const KeyRecord* records, size_t count)
{
    std::vector<Segment> segments;
    segments.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const KeyRecord& key = records[i];
        const auto unit = [&key](float direction) {
            return key.distance == 0.0f ? 0.0f : direction / key.distance;
        };
        segments.push_back(Segment{key.time, key.value,
                                   TVec3(unit(key.direction.x), unit(key.direction.y), unit(key.direction.z)),
                                   key.initialVelocity, key.acceleration});
    }
    return segments;
}

// The index must be below keyCount. For the last key toTime and toValue keep their old contents,
// so fromIsLast has to be checked before they are used.
void KeyedAnimation::SetCurrentKey(size_t index)
{
    Cursor& c = m_cursor;
    c.currentKey = int(index);
    c.from = c.segments[index];
    c.fromIsLast = index + 1 == c.keyCount;
    if (!c.fromIsLast) {
        c.toTime = c.segments[index + 1].time;
        c.toValue = c.segments[index + 1].value;
    }
}

// A silent update still makes the key current. Its actions are then skipped for this visit,
// because a later update within the same key does not enter it again.
void KeyedAnimation::Update(bool silent)
{
    Cursor& c = m_cursor;
    if (!c.used)
        return;
    m_sequencer->Update();
    if (c.keyCount == 0) {
        c.value = TVec3();
        return;
    }
    const uint32_t time = static_cast<uint32_t>(m_sequencer->GetProgress() * double(c.duration));
    // Most frames stay within the key last entered: with keys in time order
    // that key is still the one when the next key lies ahead.
    const bool stays =
        c.inOrder && c.currentKey >= 0 && c.from.time <= time && (c.fromIsLast || c.toTime > time);
    if (!stays) {
        const Segment* segments = c.segments;
        // Ahead of the first key the value is held at that key's, no key is entered and the
        // current key stays as it was.
        if (time < segments[0].time) {
            c.value = segments[0].value;
            return;
        }
        // From the end: among keys of equal time the last one counts, and
        // keys given out of order still find one.
        size_t index = c.keyCount - 1;
        // Cannot run past index 0, since the check above has made sure the first key is not later
        // than the time. For keys at 0, 500 and 500, a time of 500 stops at index 2.
        while (segments[index].time > time)
            --index;
        // A jump over several keys enters only the one it lands on; the actions of those in
        // between do not run.
        if (int(index) != c.currentKey) {
            if (!silent && c.entersKeys)
                EnterKey(m_keys[index]);
            SetCurrentKey(index);
        }
    }
    const Segment& from = c.from;
    if (c.fromIsLast) {
        c.value = from.value;
        return;
    }
    // With keys at 200 and 600, a time of 300 gives f = 0.25, and a linear segment from 10 to 30
    // then yields 15.
    const uint32_t span = c.toTime - from.time;
    const float f = span == 0 ? 0.0f : float(time - from.time) / float(span);
    if (from.acceleration == 0.0f) {
        c.value = from.value + (c.toValue - from.value) * f;
        return;
    }
    // Eased: the distance covered along the segment's direction.
    const float along = (from.acceleration * f * 0.5f + from.initialVelocity) * f;
    // At f = 1 the distance covered is initialVelocity + acceleration / 2, the whole segment, so
    // the value meets the next key's. With velocity 0, acceleration 20 and distance 10, f = 0.5
    // has covered 2.5.
    c.value = TVec3(from.value.x + along * from.unit.x, from.value.y + along * from.unit.y,
                    from.value.z + along * from.unit.z);
}

void KeyedAnimation::EnterKey(const KeyRecord& key)
{
    if (key.sound.IsNotEmpty())
        PlaySoundFromDatabase(key.sound, 1.0f, false, 0, 0);
    if (m_effects != nullptr && key.particleEffect)
        m_effects->AddEffect(key.particleEffect);
    // Without a manager the lists are skipped, but the sound, the event and the finish flag still
    // take effect. The order matters for a name in two lists: resuming comes after pausing, unuse
    // after use, and seeks come last.
    if (AnimationManager* manager = GetAnimationManager()) {
        for (const str& name : key.pauseList)
            manager->PauseAnimation(name);
        for (const str& name : key.resumeList)
            manager->ResumeAnimation(name);
        for (const str& name : key.playList)
            manager->RestartAnimation(name);
        for (const str& name : key.useList)
            manager->SetAnimationUsed(name, true);
        for (const str& name : key.unuseList)
            manager->SetAnimationUsed(name, false);
        for (const str& text : key.runList)
            manager->RunScriptAction(text);
        for (const SeekAction& seek : key.seekList) {
            if (seek.byKey)
                manager->SeekAnimationToKey(seek.animationName, seek.keyName);
            else
                manager->SeekAnimation(seek.animationName, seek.progress);
        }
    }
    if (key.name.IsNotEmpty())
        FireParametric<const KeyedAnimationEventArg&>(KeyEvent, KeyedAnimationEventArg{m_name, key.name});
    // Set after the event has fired, so a KeyEvent listener does not yet see the finish this key
    // brings.
    if (key.finish)
        m_finished = true;
}

// The first key of that name wins; one at 500 of 2000 ms seeks to 0.25. When no records were kept,
// the search finds nothing and ends in the warning.
void KeyedAnimation::SeekToKey(const str& keyName)
{
    for (const KeyRecord& key : m_keys) {
        if (key.name != keyName)
            continue;
        // An animation of no length has only its start to seek to.
        const uint32_t duration = m_cursor.duration;
        m_sequencer->Seek(duration == 0 ? 0.0f : float(key.time) / float(duration));
        return;
    }
    LogWarning("ANIMATION", Format("Can not find key named as %s", keyName));
}

std::vector<KeyRecord> KeyedAnimation::GetKeys() const
{
    if (!m_keys.empty())
        return m_keys;
    // Rebuilt from the segments when no key does anything. Only time, value, initial velocity and
    // acceleration are filled in; direction and distance stay at their defaults.
    const Cursor& cursor = m_cursor;
    std::vector<KeyRecord> keys(cursor.keyCount);
    for (size_t i = 0; i < cursor.keyCount; ++i) {
        keys[i].time = cursor.segments[i].time;
        keys[i].value = cursor.segments[i].value;
        keys[i].initialVelocity = cursor.segments[i].initialVelocity;
        keys[i].acceleration = cursor.segments[i].acceleration;
    }
    return keys;
}

bool KeyedAnimation::HasActions() const
{
    return AnyNonEmpty(m_keys, false);
}

bool KeyedAnimation::HasSideEffectKeys() const
{
    return AnyNonEmpty(m_keys, true);
}

} // namespace zandor_interactive
