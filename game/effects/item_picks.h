#pragma once

#include "game/effects/private_set_effect.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class Image;
class KeyedAnimation;
class Sequencer;
class VisualItemSet;

// A found item's copy pulses where it lies, swelling and dipping, and shrinks
// to nothing in 750 ms. A set with no current item is warned of; the effect
// then ends at its first update without drawing.
class LogicalItemPick : public PrivateSetEffect
{
public:
    static constexpr int kKind = 11;
    static constexpr uint32_t kDurationMs = 750;

    LogicalItemPick(const VisualItemSet& set, const QL50::str& soundName);

    bool Update() override;
    void DrawContent() override;
    void OnEnd() override;
};

// A found item's picture leaves its place, moving first away from the screen
// centre, swings to the centre, rises 100 pixels and drops, shrinking, onto a
// target on the heads-up display. The first leg lasts the first duration,
// the second leg the second. A large picture (over 256 pixels either way)
// shrinks on its way across, a small one grows.
class SimplePick : public PrivateSetEffect
{
public:
    static constexpr int kKind = 13;

    // A copy of the set. With useImageBase the flight starts where the
    // picture shows, display offset and all; without it, at the picture's
    // own place. A first duration of 0 counts as 1 ms. A set with no current
    // item is warned of and the effect ends at its first update without
    // drawing; a current item without a picture is fatal.
    SimplePick(const VisualItemSet& set, uint32_t firstMs, uint32_t secondMs, const QL50::str& soundName,
               bool useImageBase, int targetX, int targetY);
    // A one-item set around a copy of the picture, centred on the point;
    // 1000 ms each leg.
    SimplePick(const Image& image, const QL50::TVec2& centre, const QL50::str& soundName, bool useImageBase,
               int targetX, int targetY);

    bool Update() override;
    void DrawContent() override;
    void OnEnd() override;

    bool IsSecondLegStarted() const { return m_secondLegStarted; }
    float GetScaleFactor() const { return m_k; }
    const QL50::TVec2& GetStartPoint() const { return m_start; }
    int GetTargetX() const { return m_targetX; }
    int GetTargetY() const { return m_targetY; }

private:
    void BuildFlight(bool useImageBase);
    void StartSecondLeg();
    void UseAnimations(std::shared_ptr<KeyedAnimation> position, std::shared_ptr<KeyedAnimation> scale);

    std::shared_ptr<Sequencer> m_second;
    uint32_t m_secondMs;
    bool m_secondLegStarted = false;
    QL50::TVec2 m_start;
    QL50::TVec2 m_reference;
    QL50::TVec3 m_startOffset;
    int m_targetX;
    int m_targetY;
    float m_k = 1.0f;
    std::shared_ptr<KeyedAnimation> m_position;
    std::shared_ptr<KeyedAnimation> m_scale;
};

} // namespace zandor_interactive
