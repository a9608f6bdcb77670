#pragma once

#include "core/platform/color.h"
#include "core/platform/mutex.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/renderer/light.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class T2dEffect;
class TDrawCache;
class TEffect;
class TTexture;

// Everything the renderer front end keeps between calls. Other engine code
// reaches the renderer mutex through GetRendererState.
struct TRendererState
{
    static constexpr int kStatFrames = 60;

    TRendererState();
    ~TRendererState();

    TRendererState(const TRendererState&) = delete;
    TRendererState& operator=(const TRendererState&) = delete;

    // Frame statistics: rings over the last 60 frames.
    uint32_t thrashRing[kStatFrames] = {};
    uint32_t ringIndex = 0;
    float framesPerSecond = 0.0f;
    float averageThrash = 0.0f;
    uint32_t maximumThrash = 0;
    uint32_t frameTime = 0;
    uint32_t timeRing[kStatFrames] = {};

    bool overlayVisible = false;
    // The overlay's last text, and how many times it was shown.
    str overlayText;
    unsigned overlayDraws = 0;

    // The texture callers last bound, and the one whose pixels are sampled
    // (a region's atlas page).
    std::shared_ptr<TTexture> boundTexture;
    std::shared_ptr<TTexture> deviceTexture;
    // Whether the bound texture is the one callers named (not a frame of
    // it) and was found not slow.
    bool boundAsked = false;
    std::shared_ptr<TTexture> captureTexture;

    std::vector<TRect> clipStack;
    std::vector<TRect> viewportStack;

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;

    bool in2d = false;
    bool in3d = false;
    bool inFrame = false;
    bool inTarget = false;
    bool viewIs2d = false;
    bool worldIs2d = false;
    bool projectionIs2d = false;
    bool deviceIn2d = false;

    // Nothing changes the scene's ambient colour: "none given" stays.
    TColor ambient = TColor(0.0f, 0.0f, 0.0f, -1.0f);
    // The enabled lights of the scene, after a 3D effect's own.
    std::vector<TLight> sceneLights;

    std::unique_ptr<TDrawCache> drawCache;
    // Held for the whole of an open frame or render-target block.
    TMutex mutex;

    std::shared_ptr<TEffect> currentEffect;
    std::shared_ptr<T2dEffect> default2dEffect;
};

// The state block of the renderer, or null while there is none.
TRendererState* GetRendererState();

} // namespace QL50
