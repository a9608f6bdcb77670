/*
 * Converts hue, saturation and lightness to red, green and blue by sampling one piecewise linear
 * curve three times, a third of a turn apart.
 */
#include "core/platform/color.h"

namespace QL50 {
namespace {

float HueChannel(float p, float q, float t)
{
    // A single wrap is enough for hues in 0..1, since the callers shift them by at most a third.
    if (t < 0.0f) {
        t += 1.0f;
    } else if (t > 1.0f) {
        t -= 1.0f;
    }
    if (t < 1.0f / 6.0f) {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 2.0f / 3.0f) {
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    }
    return p;
}

} // namespace

TColor TColor::FromHsl(float hue, float saturation, float lightness, float alpha)
{
    float q =
        lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    float p = 2.0f * lightness - q;
    return TColor(HueChannel(p, q, hue + 1.0f / 3.0f), HueChannel(p, q, hue),
                  HueChannel(p, q, hue - 1.0f / 3.0f), alpha);
}

} // namespace QL50
