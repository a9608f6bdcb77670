#pragma once

#include "game/animation/zd_effect.h"

#include "core/platform/color.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

// A fade to a colour over the whole clipping area: the colour's opacity grows
// from 0 to 1 along the timeline. It never draws fully opaque: the update
// that reaches the end also ends it, and the owner learns of the end through
// the timeline's Finished event.
class BlackOut : public ZdEffect
{
public:
    static constexpr int kKind = 2;

    // The blend mode is one of the 2D modes, numbered as the picture blend
    // names ("normal", "opaque", "add", "sub", "multiply"); with "sub" the
    // colour is ignored and the opacity is taken off every channel. A
    // duration of 0 counts as 1 ms: the effect ends at its first update.
    BlackOut(uint32_t durationMs, const QL50::str& soundName, int blendMode, const QL50::TColor& colour);

    bool Update() override;
    // The opacity is 0 from the moment the effect is added.
    void Start() override;
    void DrawContent() override;

    float GetOpacity() const { return m_opacity; }

private:
    QL50::TColor m_colour;
    int m_blendMode;
    float m_opacity = 0.0f;
};

std::shared_ptr<BlackOut> CreateBlackOut(uint32_t durationMs, const QL50::str& soundName, int blendMode,
                                         const QL50::TColor& colour);

// A white flash over the whole clipping area, added to what lies beneath and
// fading from full to nothing along the timeline. A duration of 0 counts as
// 1 ms.
class FlashEffect : public ZdEffect
{
public:
    static constexpr int kKind = 8;

    FlashEffect(uint32_t durationMs, const QL50::str& soundName);

    void DrawContent() override;
};

// Fills the renderer's clipping area with the colour under the blend mode,
// untextured, and puts the default 2D effect's state back afterwards so that
// what is drawn next keeps its own look.
void FillClipArea(const QL50::TColor& colour, int blendMode);

} // namespace zandor_interactive
