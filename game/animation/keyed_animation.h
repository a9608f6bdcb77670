#pragma once

#include "game/animation/key_record.h"
#include "game/core/events.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class EffectList;
class Sequencer;

// What the key event tells its subscribers.
struct KeyedAnimationEventArg
{
    QL50::str animationName;
    QL50::str keyName;
};

// The kinds under which surfaces file their animations.
enum AnimationKind
{
    kAnimationFrames = 1,         // "animation"
    kAnimationFramesExtended = 2, // "animation_extended"
    kAnimationPosition = 3,       // "position"
    kAnimationRotation = 4,       // "rotation"
    kAnimationScale = 5,          // "scale"
    kAnimationTransparency = 6,   // "transparency"
    kAnimationTint = 7,           // "tint"
    kAnimationTexture = 8,        // "texture"
};

// The kind of a type name, compared case-sensitively; any other name is fatal.
AnimationKind AnimationKindFromName(const QL50::str& typeName);

// Turns the time of a sequencer into a value of three floats by stepping
// through keys sorted by time, interpolating straight or eased between two
// keys, and makes things happen when its time passes into a new key: a sound,
// a particle effect, actions on other animations through the animation
// manager, Lua text, and the key event for named keys.
//
// Held through shared pointers; the animation manager files the named ones.
class KeyedAnimation
{
    // What the per-frame step reads of a key, kept apart from the records'
    // sounds, names and action lists so that thousands of animations step
    // through a few cache lines each.
    struct Segment
    {
        uint32_t time;
        QL50::TVec3 value;
        // The direction divided by the distance, component by component; 0
        // for a segment of no length, which has no direction.
        QL50::TVec3 unit;
        float initialVelocity;
        float acceleration;
    };

    // What the per-frame step reads and writes, side by side.
    struct Cursor
    {
        bool used = true;
        // Whether the key times never fall; the record builders take any order.
        bool inOrder = true;
        // Some key does something when it is entered.
        bool entersKeys = false;
        int currentKey = -1;
        uint32_t duration = 0;
        uint32_t keyCount = 0;
        const Segment* segments = nullptr;
        // The key last entered and the time and value of the next, copied out
        // of the key table: a frame within the key reads nothing else.
        Segment from = {};
        uint32_t toTime = 0;
        bool fromIsLast = true;
        QL50::TVec3 toValue;
        QL50::TVec3 value;
    };

    Cursor m_cursor;
    std::shared_ptr<Sequencer> m_sequencer;
    // The keys' segments: up to kInlineKeys of them live in the object
    // itself; longer animations keep theirs apart.
    static constexpr size_t kInlineKeys = 5;
    Segment m_inlineSegments[kInlineKeys] = {};
    std::vector<Segment> m_moreSegments;

public:
    // Copies the keys, sets the duration to the last key's time and enters
    // the key at the sequencer's time with all that it does.
    KeyedAnimation(const KeyRecord* records, size_t count, std::shared_ptr<Sequencer> sequencer);
    // The same with a name, a pivot and an extra factor, for the builders.
    KeyedAnimation(const KeyRecord* records, size_t count, float extraFactor, const QL50::str& name,
                   const QL50::TVec2& pivot, std::shared_ptr<Sequencer> sequencer);
    // The same for the table loaders, whose duration may outlast the last
    // key and whose name, effect list and used flag already count at the
    // first update.
    KeyedAnimation(const KeyRecord* records, size_t count, uint32_t duration, const QL50::str& name,
                   EffectList* effects, bool used, std::shared_ptr<Sequencer> sequencer);
    virtual ~KeyedAnimation();
    KeyedAnimation(const KeyedAnimation&) = delete;
    KeyedAnimation& operator=(const KeyedAnimation&) = delete;

    // The per-frame step: advances the sequencer and computes the value. A
    // silent update enters keys without their sounds, effects, actions and
    // events. An animation that is not used does nothing at all.
    void Update(bool silent);

    // Moves the sequencer to the first key of the name; the value follows at
    // the next update. An unknown name is a warning and changes nothing.
    void SeekToKey(const QL50::str& keyName);
    // Any key that pauses, resumes, restarts or seeks animations or runs Lua.
    bool HasActions() const;
    // Any key that does more than move the value: a sound, a particle effect
    // or any action list, switching animations on or off included.
    bool HasSideEffectKeys() const;

    QL50::str GetName() const { return m_name; }
    void SetName(const QL50::str& name) { m_name = name; }
    std::shared_ptr<Sequencer> GetSequencer() const { return m_sequencer; }
    // The same without taking a share, for the per-frame paths.
    Sequencer* GetSequencerPointer() const { return m_sequencer.get(); }
    const QL50::TVec3& GetValue() const { return m_cursor.value; }
    uint32_t GetDuration() const { return m_cursor.duration; }
    float GetExtraFactor() const { return m_extraFactor; }
    float GetFrameRate() const { return m_frameRate; }
    void SetFrameRate(float framesPerSecond) { m_frameRate = framesPerSecond; }
    const QL50::TVec2& GetPivot() const { return m_pivot; }
    void SetPivot(const QL50::TVec2& pivot) { m_pivot = pivot; }
    bool IsUsed() const { return m_cursor.used; }
    void SetUsed(bool used) { m_cursor.used = used; }
    bool IsFinished() const { return m_finished; }
    void SetFinished(bool finished) { m_finished = finished; }
    bool GetKeepState() const { return m_keepState; }
    void SetKeepState(bool keep) { m_keepState = keep; }
    EffectList* GetEffectList() const { return m_effects; }
    void SetEffectList(EffectList* effects) { m_effects = effects; }
    // The index of the key last entered; -1 before the first.
    int GetCurrentKey() const { return m_cursor.currentKey; }
    size_t GetKeyCount() const { return m_cursor.keyCount; }
    // The keys as the animation keeps them. Only an animation with a key that
    // does something when entered (a sound, an effect, an action, a name, the
    // finish flag) keeps whole records; the keys of the others carry their
    // time, value, initial velocity and acceleration alone.
    std::vector<KeyRecord> GetKeys() const;

    // Fired with a KeyedAnimationEventArg const& when a named key is entered.
    Event KeyEvent;

private:
    static std::vector<Segment> MakeSegments(const KeyRecord* records, size_t count);
    // Takes the keys in; the constructors then run the first update.
    void SetKeys(const KeyRecord* records, size_t count);
    void EnterKey(const KeyRecord& key);
    // Makes the key the current one and copies its span into the cursor.
    void SetCurrentKey(size_t index);

    // The whole records, kept only when some key does something when it is
    // entered: most animations just move, and thousands of them stay compact.
    std::vector<KeyRecord> m_keys;
    float m_extraFactor = 0.0f;
    float m_frameRate = 0.0f;
    EffectList* m_effects = nullptr;
    QL50::str m_name;
    bool m_keepState = false;
    bool m_finished = false;
    QL50::TVec2 m_pivot;
};

} // namespace zandor_interactive
