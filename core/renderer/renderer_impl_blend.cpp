// Blend modes, the stage-0 texture combiner and the adapters on which the
// accumulate mode must fall back to plain additive blending.

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/renderer_impl.h"

namespace QL50 {

using namespace host::gpu;

// Turns blend mode numbers into device blend factors and sets up how stage 0 mixes texture and
// colour to suit them. CommitState runs the two steps in that order, and both read the applied
// record, so the write flags and then the mode must be stored there first. States go through the
// caches, so setting one again with the same value costs no device call. An unknown mode is logged
// and still answers true, which keeps the log from repeating at each commit; only a missing device
// answers false.
bool TRendererImpl::ApplyBlendMode(int mode)
{
    if (!Device())
        return false;
    // Colour and alpha writes are made with blend factors: a channel that
    // must not change takes the destination whole.
    bool colorWrite = m_applied.colorWrite == 1;
    bool alphaWrite = m_applied.alphaWrite == 1;
    // One and zero take the source alpha whole; zero and one keep the destination's. They count
    // only while separate alpha blending is on.
    auto alphaFactors = [this, alphaWrite] {
        SetRenderStateCached(kRsSrcBlendAlpha, alphaWrite ? kBlendOne : kBlendZero);
        SetRenderStateCached(kRsDestBlendAlpha, alphaWrite ? kBlendZero : kBlendOne);
    };

    alphaFactors();
    if (!colorWrite) {
        SetRenderStateCached(kRsSeparateAlphaBlendEnable, 1);
        alphaFactors();
        SetRenderStateCached(kRsSrcBlend, kBlendZero);
        SetRenderStateCached(kRsDestBlend, kBlendOne);
        SetRenderStateCached(kRsAlphaBlendEnable, 1);
    }

    auto blend = [this](uint32_t source, uint32_t dest) {
        SetRenderStateCached(kRsSeparateAlphaBlendEnable, 0);
        SetRenderStateCached(kRsSrcBlend, source);
        SetRenderStateCached(kRsDestBlend, dest);
        SetRenderStateCached(kRsAlphaBlendEnable, 1);
    };
    switch (mode) {
    case 0: // normal
        // With source 0.8, alpha 0.25 and destination 0.4 this gives 0.2 + 0.3 = 0.5; mode 2 keeps
        // the destination whole and gives 0.6.
        blend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        break;
    case 1: // opaque
        SetRenderStateCached(kRsSeparateAlphaBlendEnable, 0);
        SetRenderStateCached(kRsAlphaBlendEnable, 0);
        break;
    case 2: // additive by alpha
        blend(kBlendSrcAlpha, kBlendOne);
        break;
    case 3: // subtractive
        // The destination is scaled by one minus the source colour: source 0.8 over 0.4 leaves
        // 0.08. Mode 4 scales by the source itself and leaves 0.32.
        blend(kBlendZero, kBlendInvSrcColor);
        break;
    case 4: // multiplicative
        blend(kBlendZero, kBlendSrcColor);
        break;
    case 5: // copy
        // Blending stays on although colour is replaced whole, because the separate alpha factors
        // still decide whether the destination alpha survives.
        SetRenderStateCached(kRsSeparateAlphaBlendEnable, 1);
        SetRenderStateCached(kRsAlphaBlendEnable, 1);
        alphaFactors();
        SetRenderStateCached(kRsSrcBlend, kBlendOne);
        SetRenderStateCached(kRsDestBlend, kBlendZero);
        break;
    case 6: // accumulate
        if (IsMirage3Adapter() || IsRadeon9600XTAdapter()) {
            blend(kBlendOne, kBlendOne);
            break;
        }
        SetRenderStateCached(kRsSeparateAlphaBlendEnable, 1);
        SetRenderStateCached(kRsSrcBlendAlpha, alphaWrite ? kBlendOne : kBlendZero);
        // Destination alpha is kept and the source's added, so 0.3 drawn over 0.5 gives 0.8 while
        // colour blends as in mode 0.
        SetRenderStateCached(kRsDestBlendAlpha, kBlendOne);
        SetRenderStateCached(kRsAlphaBlendEnable, 1);
        SetRenderStateCached(kRsSrcBlend, colorWrite ? kBlendSrcAlpha : kBlendZero);
        SetRenderStateCached(kRsDestBlend, colorWrite ? kBlendInvSrcAlpha : kBlendOne);
        break;
    default:
        LogLine(Format("Unknown blendMode %x", mode));
        break;
    }
    return true;
}

void TRendererImpl::ApplyTextureCombiner()
{
    // All bits set means white with alpha 1, which the opaque and subtractive branch below selects
    // as its alpha.
    SetRenderStateCached(kRsTextureFactor, 0xFFFFFFFFu);
    SetTextureStageStateCached(0, kTssColorArg1, kArgTexture);
    SetTextureStageStateCached(0, kTssColorArg2, kArgCurrent);
    SetTextureStageStateCached(0, kTssColorOp, kOpModulate);
    int mode = m_applied.blendMode;
    if (mode == 1 || mode == 3) {
        // Opaque and subtractive draws are whole: alpha 1 everywhere.
        SetTextureStageStateCached(0, kTssAlphaArg1, kArgTFactor);
        SetTextureStageStateCached(0, kTssAlphaOp, kOpSelectArg1);
    } else if (mode == 5) {
        // A copy takes the texture's alpha unmodulated, so it arrives in the target as stored.
        SetTextureStageStateCached(0, kTssAlphaArg1, kArgTexture);
        SetTextureStageStateCached(0, kTssAlphaOp, kOpSelectArg1);
    } else {
        SetTextureStageStateCached(0, kTssAlphaArg1, kArgTexture);
        SetTextureStageStateCached(0, kTssAlphaOp, kOpModulate);
    }
}

// The cache counts backwards: 0 is a match and 1 is none, so a found name stores 0 and answers
// true. Once either is stored, the device is not asked again.
bool TRendererImpl::IsAdapter(int32_t& cache, const char* name)
{
    if (cache != 2)
        return cache == 0;
    host::gpu::Device* device = Device();
    str description = device ? str(device->GetAdapterDescription().c_str()) : str();
    // Without adapter information nothing is kept: the next change asks again.
    if (description.IsEmpty())
        return false;
    bool found = description.Find(name) >= 0;
    cache = found ? 0 : 1;
    return found;
}

bool TRendererImpl::IsMirage3Adapter()
{
    return IsAdapter(m_notMirage3, "Mirage 3");
}

bool TRendererImpl::IsRadeon9600XTAdapter()
{
    return IsAdapter(m_notRadeon9600XT, "Radeon 9600 XT");
}

} // namespace QL50
