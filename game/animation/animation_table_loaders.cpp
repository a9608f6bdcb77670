/*
 * Builds keyed animations from two kinds of Lua tables, one listing timed keys and one listing
 * ranges of frames. Both loaders walk the entries in order, because a segment needs the key before
 * it and a range starts where the last one ended, and collect key records and a duration. The
 * animation is then constructed on the caller's sequencer and offered to the manager. Faults are
 * raised while reading, so a faulty table does not get as far as a registered animation. The code
 * after a FatalError relies on it not returning.
 */
#include "game/animation/animation_table_loaders.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/particles_effect.h"
#include "game/core/bounded_table_readers.h"
#include "game/core/fatal_error.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kMalformedEntry = "Animation table contains malformed entry";
constexpr const char* kUndefinedName = "undefined";
constexpr uint32_t kLongestDuration = 4294967295u;
constexpr double kDefaultFrameRate = 30.0;

// Every value of the list's table as text, in Lua's traversal order; the
// content writes these lists as arrays.
std::vector<str> ReadActionList(TLuaTable& key, const char* field)
{
    std::unique_ptr<TLuaTable> list = key.GetTable(field);
    std::unique_ptr<str[]> array;
    unsigned count = 0;
    ReadStringArray(array, list.get(), count);
    // With a count of 0 both pointers are equal, even when there is no array, and the result is an
    // empty list.
    return std::vector<str>(array.get(), array.get() + count);
}

// A field counts as given when it has a text form: a number or a string.
bool IsGiven(TLuaTable& table, const char* field)
{
    // An explicit 0 therefore counts as given, while a missing field, a table or an empty string
    // does not.
    return table.GetString(field, str()).IsNotEmpty();
}

// The action lists both table formats share; "action_run" only in key
// frames.
void ReadActions(TLuaTable& source, KeyRecord& key, bool withRun)
{
    key.pauseList = ReadActionList(source, "action_pause");
    key.resumeList = ReadActionList(source, "action_resume");
    key.playList = ReadActionList(source, "action_play");
    if (withRun)
        key.runList = ReadActionList(source, "action_run");
    key.useList = ReadActionList(source, "action_use");
    key.unuseList = ReadActionList(source, "action_unuse");
    std::unique_ptr<TLuaTable> seeks = source.GetTable("action_seek");
    key.seekList = ReadSeekActions(seeks.get());
}

std::shared_ptr<KeyedAnimation> Register(std::shared_ptr<KeyedAnimation> animation)
{
    // Without a manager the animation is still returned. The caller has to keep the pointer, as
    // the manager treats an animation that only its registry holds as stale.
    if (AnimationManager* manager = GetAnimationManager())
        manager->RegisterAnimation(animation);
    return animation;
}

// The easing a key asks of the segment that follows it.
struct KeyEasing
{
    KeyCurveMode mode = kCurveStraight;
    float curve = 0.0f;
};

KeyEasing ReadEasing(TLuaTable& key)
{
    KeyEasing easing;
    // The first field given wins, in this order. The curve is a percentage, so 100 becomes 1.0;
    // for the other two the mode is enough, as their numbers are kept in the key record itself.
    if (IsGiven(key, "acc_curve")) {
        easing.mode = kCurveAccelerationPercent;
        easing.curve = float(key.GetNumber("acc_curve", 0.0)) * 0.01f;
    } else if (IsGiven(key, "init_velocity")) {
        easing.mode = kCurveInitialVelocity;
    } else if (IsGiven(key, "acceleration")) {
        easing.mode = kCurveAcceleration;
    }
    return easing;
}

std::shared_ptr<ZdEffect> ReadKeyParticleEffect(TLuaTable& key)
{
    std::unique_ptr<TLuaTable> effect = key.GetTable("particle_effect");
    if (!effect)
        return nullptr;
    return CreateParticlesEffectFromTable(*effect);
}

} // namespace

std::vector<SeekAction> ReadSeekActions(TLuaTable* table)
{
    std::vector<SeekAction> seeks;
    if (table == nullptr)
        return seeks;
    const unsigned count = table->GetLength();
    seeks.reserve(count);
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table->GetTableAt(i);
        if (!entry)
            FatalError(kMalformedEntry);
        SeekAction seek;
        seek.animationName = entry->GetString("animation_name", str());
        const str keyName = entry->GetString("key", str());
        if (seek.animationName.IsEmpty())
            FatalError("Please specify animation name in seek action");
        // Only a number (or numeric text) is a progress; anything else given
        // there needs a key to fall back on.
        double progress = -1.0;
        bool progressUnreadable = false;
        // The value is looked at on the Lua stack because its type matters: text such as 'soon'
        // has to be told apart from a missing field.
        lua_State* L = entry->GetState();
        if (entry->PushField("progress")) {
            if (lua_isnumber(L, -1))
                progress = lua_tonumber(L, -1);
            // This has to be worked out before the pop, while the value is still on top of the
            // stack.
            progressUnreadable = std::isnan(progress) || !lua_isnumber(L, -1);
            lua_pop(L, 1);
        }
        if (progressUnreadable && keyName.IsEmpty())
            FatalError("Can not determine progress or key in seek - KeyAnimation");
        // A progress of 0 or more wins over a key given beside it. A missing, negative or
        // unreadable one leaves the key to decide, and without a key the entry is fatal.
        if (progress >= 0.0) {
            seek.progress = float(progress);
            seek.byKey = false;
        } else {
            if (keyName.IsEmpty())
                FatalError("Please specify seek position. Use \"progress\" or \"key\"");
            seek.keyName = keyName;
            seek.byKey = true;
        }
        seeks.push_back(std::move(seek));
    }
    return seeks;
}

std::shared_ptr<KeyedAnimation> LoadKeyedAnimation(TLuaTable& table, EffectList* effects,
                                                   std::shared_ptr<Sequencer> sequencer)
{
    const unsigned count = table.GetLength();
    // Sized at once, so the references to elements taken in the loop stay valid.
    std::vector<KeyRecord> keys(count);
    KeyEasing previousEasing;
    uint32_t duration = 0;
    for (unsigned k = 0; k < count; ++k) {
        std::unique_ptr<TLuaTable> source = table.GetTableAt(k + 1);
        if (!source)
            FatalError(kMalformedEntry);
        const double time = source->GetNumber("time", 0.0);
        if (time < 0.0)
            FatalError(Format("Animation key can not have negative time %u", float(time)));
        KeyRecord& key = keys[k];
        key.value = TVec3(float(source->GetNumber("x", 0.0)), float(source->GetNumber("y", 0.0)),
                          float(source->GetNumber("z", 0.0)));
        key.particleEffect = ReadKeyParticleEffect(*source);
        const float acceleration = float(source->GetNumber("acceleration", 0.0));
        const float initialVelocity = float(source->GetNumber("init_velocity", 0.0));
        // Only two values other than 0 clash: a velocity of 10 beside an acceleration of 0 passes.
        if (acceleration != 0.0f && initialVelocity != 0.0f)
            FatalError("Animation table contains malformed entry - both values set 'acceleration' and "
                       "'init_velocity'");
        // Fractions of a millisecond are cut off before the order is checked, so a key at 250.9
        // may be followed by one at 250.
        key.time = TableNumberToUnsigned(time);
        key.acceleration = acceleration;
        key.initialVelocity = initialVelocity;
        key.sound = source->GetString("sound", str());
        key.name = source->GetString("name", str());
        ReadActions(*source, key, true);
        if (k > 0) {
            // An easing is written on the key that opens a segment but needs the key that closes
            // it, so it is carried over from the previous round. With acc_curve = 100 on a key at
            // x = 0 and the next at x = 100, the value halfway is 25.
            ShapeKeySegment(keys[k - 1], key, previousEasing.mode, previousEasing.curve);
            if (keys[k - 1].time > key.time)
                FatalError(Format("Times of animation keys %u %u do not form increasing sequence %u > %u",
                                  k - 1, k, keys[k - 1].time, key.time));
        }
        previousEasing = ReadEasing(*source);
        // Times do not decrease, so the last key's time is the largest; a table without keys keeps
        // 0.
        duration = key.time;
    }
    // The override may only lengthen the animation: past the last key its
    // value holds.
    duration = GetBoundedTableUnsigned(table, "duration_override", duration, duration, kLongestDuration);
    const str name = table.GetString("animation_name", str(kUndefinedName));
    const bool used = table.GetBool("start_used", true);
    return Register(std::make_shared<KeyedAnimation>(keys.data(), keys.size(), duration, name, effects, used,
                                                     std::move(sequencer)));
}

std::shared_ptr<KeyedAnimation> LoadFrameAnimation(TLuaTable& table, const str& typeName, EffectList* effects,
                                                   std::shared_ptr<Sequencer> sequencer)
{
    if (typeName != "animation_extended")
        FatalError(Format("Type %s not implemented", typeName));
    const double frameRate = table.GetNumber("default_framerate", kDefaultFrameRate);
    // Written as a negated comparison so that a rate that is not a number is refused as well.
    if (!(frameRate > 0.0))
        FatalError(Format("Animation default_framerate must be above 0, not %f", float(frameRate)));
    const unsigned count = table.GetLength();
    // Each range fills two neighbouring keys, 2 * i and 2 * i + 1. The cast widens the count
    // before it is doubled, so the product is not cut to the width of unsigned where size_t is
    // wider.
    std::vector<KeyRecord> keys(2 * size_t(count));
    const str name = table.GetString("animation_name", str(kUndefinedName));
    const bool used = table.GetBool("start_used", true);
    uint32_t duration = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<TLuaTable> range = table.GetTableAt(i + 1);
        if (!range)
            FatalError(kMalformedEntry);
        // A missing start reads as -1 and so fails the check below, while a missing end falls back
        // to the start and makes a range of one frame.
        const double start = range->GetNumber("frame_start", -1.0);
        if (!(start >= 0.0))
            FatalError(Format("Animation frame_start must be presented and can not have negative value %u",
                              float(start)));
        const double end = range->GetNumber("frame_end", start);
        if (!(end >= 0.0))
            FatalError(Format("Animation frame_end can not have negative value %u", float(end)));
        // Both ends count, whichever way the range runs.
        const uint32_t frames = TableNumberToUnsigned(std::fabs(end - start) + 1.0);
        // The distance is divided by the number of frames, not of gaps: from 0 to 10 there are 11
        // frames and the step is 10 / 11.
        const float step = float(std::fabs(end - start) / double(frames));
        const double localRate = range->GetNumber("local_framerate", 0.0);
        uint32_t rangeDuration;
        // The local rate goes before a given duration: 10 frames at 10 per second take 1000 ms
        // even beside duration = 200. A rate between -1 and 1 is cut to 0 and counts as not given,
        // so with 0.5 the duration of 200 holds.
        if (std::trunc(localRate) != 0.0) {
            if (!(localRate > 0.0))
                FatalError(Format("Animation local_framerate must be above 0, not %f", float(localRate)));
            rangeDuration = TableNumberToUnsigned(double(frames) / localRate * 1000.0);
        } else {
            // From 0 to 10 at 30 frames per second gives 11 / 30 * 1000, cut to 366 ms.
            const double defaultDuration = std::trunc(double(frames) / frameRate * 1000.0);
            rangeDuration = TableNumberToUnsigned(range->GetNumber("duration", defaultDuration));
        }
        // The three numbers are the frame, the step and the lowest frame of the range. Only the
        // first differs between the two keys, so only the frame moves.
        const TVec3 firstValue(float(start), step, float(std::min(start, end)));
        KeyRecord& first = keys[2 * size_t(i)];
        first.time = duration;
        first.value = firstValue;
        first.name = range->GetString("name", str());
        first.sound = range->GetString("sound", str());
        ReadActions(*range, first, false);
        // The sum so far is the start of the next range: two ranges of 500 ms get keys at 0, 499,
        // 500 and 999.
        duration += rangeDuration;
        KeyRecord& last = keys[2 * size_t(i) + 1];
        // The last frame shows for the range's final millisecond; a range of
        // no length keeps both keys at its start, so the keys stay in order.
        last.time = rangeDuration == 0 ? first.time : duration - 1;
        last.value = TVec3(float(end), step, firstValue.z);
    }
    return Register(std::make_shared<KeyedAnimation>(keys.data(), keys.size(), duration, name, effects, used,
                                                     std::move(sequencer)));
}

} // namespace zandor_interactive
