/*
 * Covers the renderer's whole clipping area with one colour, either as a fade towards that colour
 * or as a white flash that dies away. Both effects take their opacity from the progress of their
 * timeline, rising in the one and falling in the other, and both paint through FillClipArea.
 * BlackOut draws the opacity stored by its last Update, while FlashEffect reads the timeline at
 * each draw.
 */
#include "game/effects/black_out.h"

#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"

#include "core/renderer/basic_effect.h"
#include "core/renderer/effect.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

// A timeline of no length would leave nothing to read the opacity from; the
// shortest one ends at the first update all the same.
uint32_t AtLeastOneMs(uint32_t durationMs)
{
    return std::max<uint32_t>(durationMs, 1u);
}

// Without a timeline the progress is 0: a black-out is then transparent and a flash at its
// fullest.
float ProgressOf(const std::shared_ptr<Sequencer>& timeline)
{
    return timeline ? float(timeline->GetProgress()) : 0.0f;
}

} // namespace

void FillClipArea(const TColor& colour, int blendMode)
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    const std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    const int savedBlend = effect->GetBlendMode();
    const int savedU = effect->GetTextureAddressU();
    const int savedV = effect->GetTextureAddressV();
    effect->SetTextureAddress(TBasicEffect::kAddressWrap, TBasicEffect::kAddressWrap);
    effect->SetBlendMode(blendMode);
    DrawColoredRect(renderer->GetClipRect(), colour);
    effect->SetBlendMode(savedBlend);
    effect->SetTextureAddress(savedU, savedV);
}

BlackOut::BlackOut(uint32_t durationMs, const str& soundName, int blendMode, const TColor& colour)
    : ZdEffect(AtLeastOneMs(durationMs), false, soundName, kKind), m_colour(colour), m_blendMode(blendMode)
{
}

bool BlackOut::Update()
{
    const bool running = ZdEffect::Update();
    m_opacity = ProgressOf(GetSequencer());
    return running;
}

void BlackOut::Start()
{
    // Sets the opacity from the timeline before the base class starts the effect. The qualified
    // name calls this class's Update even if a derived class overrides it.
    BlackOut::Update();
    ZdEffect::Start();
}

void BlackOut::DrawContent()
{
    // Under subtractive blending the colour is the amount taken away, so the opacity fills every
    // channel: half-way, each loses 0.5. The other modes keep the given red, green and blue and
    // replace the given alpha.
    const TColor colour = m_blendMode == TEffect::kBlendSubtractive
                              ? TColor(m_opacity, m_opacity, m_opacity, m_opacity)
                              : TColor(m_colour.r, m_colour.g, m_colour.b, m_opacity);
    FillClipArea(colour, m_blendMode);
}

std::shared_ptr<BlackOut> CreateBlackOut(uint32_t durationMs, const str& soundName, int blendMode,
                                         const TColor& colour)
{
    return std::make_shared<BlackOut>(durationMs, soundName, blendMode, colour);
}

FlashEffect::FlashEffect(uint32_t durationMs, const str& soundName)
    : ZdEffect(AtLeastOneMs(durationMs), false, soundName, kKind)
{
}

void FlashEffect::DrawContent()
{
    FillClipArea(TColor(1.0f, 1.0f, 1.0f, 1.0f - ProgressOf(GetSequencer())), TEffect::kBlendAdditiveAlpha);
}

} // namespace zandor_interactive
