#pragma once

#include "game/core/events.h"
#include "game/core/surface_lua_name.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

class VisualItem;
class VisualItemManager;
class VisualItemSet;

// The double click of the placement puzzles, timed by each puzzle from the
// current clock: a first press, a second press within the window, then a
// release of the held piece within the window of that second press. A third
// press keeps the state and renews the time, so a slow second release leaves
// the next quick click to count.
class DoubleClickDetector
{
public:
    enum class Difference
    {
        Unsigned,
        // Times read as a signed difference: a release stamped before the
        // press still counts.
        Signed,
    };

    explicit DoubleClickDetector(uint32_t windowMs, Difference release = Difference::Unsigned)
        : m_window(windowMs), m_release(release)
    {
    }

    void Press(uint32_t now);
    // True for the release of a double click; the state then starts over.
    bool TakeRelease(uint32_t now);
    void Reset() { m_state = 0, m_firstPress = 0, m_secondPress = 0; }

    int GetState() const { return m_state; }
    uint32_t GetFirstPressTime() const { return m_firstPress; }
    uint32_t GetSecondPressTime() const { return m_secondPress; }

private:
    uint32_t m_window;
    Difference m_release;
    int m_state = 0;
    uint32_t m_firstPress = 0;
    uint32_t m_secondPress = 0;
};

// Whether a release lies close enough to its press to turn a piece.
constexpr float kClickRadius = 4.0f;
bool IsWithinClickRadius(const QL50::TPoint& press, const QL50::TPoint& release);

// A random integer from 0 to span - 1 from one 53-bit fraction of the
// generator.
int RandomBelow(QL50::MersenneTwister& random, int32_t span);
float ClampTo(float v, float lo, float hi);
// The time of the game's current clock in milliseconds; 0 without one.
uint32_t CurrentClockMs();
// The set's first item, the one that stands for the set in hit tests and
// draws; null for an empty set.
VisualItem* FirstItemOf(const VisualItemSet* set);

// Turns a vector by quarter turns counter-clockwise on a screen whose y grows
// downwards.
QL50::TVec2 TurnQuarters(const QL50::TVec2& v, int quarterTurns);

// The next name for a clone of a template: the template's name followed by a
// counter that only goes up while its owner lives, so clone names never
// repeat across restarts.
class CloneNameCounter
{
public:
    QL50::str Next();
    uint32_t Peek() const { return m_next; }

private:
    uint32_t m_next = 0;
};

// Clones the named template beside it in the draw order under the name of the
// counter's next suffix; null when the template is missing.
VisualItemSet* CloneTemplate(VisualItemManager& items, const QL50::str& name, CloneNameCounter& counter);
// Takes the set out of the manager and deletes it with its items.
void DeleteClonedSet(VisualItemManager& items, VisualItemSet* set);

// Shows a set turned by a fixed angle (degrees) about the pivot, given from
// the set's own centre: the rotation kind holds exactly this one animation,
// on a paused one-second timeline whose both keys hold the angle, applied at
// once without key effects.
void ShowConstantRotation(VisualItemSet& set, float degrees, const QL50::TVec2& pivot);

// The sound of a drop that places nothing: the surface's own
// "<name>_wrong" when the sound database has it, else the shared one, at half
// volume.
void PlayFailedDropSound(const QL50::str& surfaceName);
// "<name><suffix>" when the sound database has it, else the fallback, at the
// volume (full unless given).
void PlaySurfaceSound(const QL50::str& surfaceName, const QL50::str& suffix, const QL50::str& fallback,
                      float volume = 1.0f);

// Marks the draw-order place of code-drawn pieces: the one set whose name
// contains the text (fatal when none or several) is disabled, and the handler
// subscribed to its first item's render event, which still fires for the
// disabled item. Returns the set.
VisualItemSet* HookRenderLayer(VisualItemManager& items, const QL50::str& text, SimpleSubscriber* handler);
// Takes the handler off the layer's first item again; nothing without a set.
void UnhookRenderLayer(VisualItemSet* layer, SimpleSubscriber* handler);

} // namespace zandor_interactive
