/*
 * Computes where a snapshot is drawn, how opaque and how large, from the progress p, which runs
 * from 0 to 1. The formulas keep no state of the run, so the same p gives the same placement; the
 * zooms also use the offset that SetFocusRect stores beforehand. The out versions of the pulses
 * and approaches feed 1 - p into the formula of their in versions.
 */
#include "game/surfaces/transition_kinds.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The pulses' scale: it overshoots a little on the way and ends just short
// of 1, as the pictures were made for.
constexpr float kPulseFactor = 0.13333334f;
constexpr float kPulseWave = 5.0265484f;
constexpr float kPi = 3.14159265f;

// Gives 0 at q = 0 and about 0.9952 at q = 1: 0.13333 * (8.4147 - 0.9511).
float PulseScale(float q)
{
    return kPulseFactor * (10.0f * std::sin(q) + std::sin(kPulseWave * q * q * q));
}

SnapshotPlacement Centred(float alpha, float scale)
{
    return SnapshotPlacement{kScreenCentreX, kScreenCentreY, alpha, scale};
}

} // namespace

SnapshotPlacement FadeInTransition::GetPlacement(float p) const
{
    return Centred(p * p, 1.0f);
}

SnapshotPlacement FadeOutTransition::GetPlacement(float p) const
{
    return Centred(1.0f - p, 1.0f);
}

void ZoomTransition::SetFocusRect(const TRect& rect)
{
    const int cx = rect.left + (rect.right - rect.left) / 2;
    const int cy = rect.top + (rect.bottom - rect.top) / 2;
    // The focus stays far enough from the edges for the zoomed picture to
    // cover the screen.
    const int fx = std::min(std::max(cx - 128, 0), 768) + 128;
    // fx lies in 128 to 896 and fy in 180 to 641. A focus at (0, 0) gives (128, 180) and so the
    // offset (384, 204).
    const int fy = std::clamp(cy - 76, 52, 513) + 128;
    m_offset = TVec2(float(512 - fx), float(384 - fy));
}

SnapshotPlacement ZoomInTransition::GetPlacement(float p) const
{
    // The factor along is 1 at the start, 0 at p = 1/3 and -1/3 at p = 2/3, then returns to 0: the
    // picture passes the centre and comes back to it.
    const float s = 1.0f + 3.0f * (1.0f - p);
    const float along = 1.0f - p * s;
    return SnapshotPlacement{kScreenCentreX + along * m_offset.x, kScreenCentreY + along * m_offset.y, p, s};
}

SnapshotPlacement ZoomOutTransition::GetPlacement(float p) const
{
    const float s = 1.0f + 3.0f * p;
    const float along = p * s;
    return SnapshotPlacement{kScreenCentreX + along * m_offset.x, kScreenCentreY + along * m_offset.y,
                             1.0f - p, s};
}

SnapshotPlacement PulseInTransition::GetPlacement(float p) const
{
    return Centred(p * p * p, PulseScale(p));
}

SnapshotPlacement PulseOutTransition::GetPlacement(float p) const
{
    const float q = 1.0f - p;
    return Centred(q * q * q, PulseScale(q));
}

TVec2 ApproachTransition::PositionAt(float t) const
{
    // At t = 0.5 this gives x = 100 + 412 * 0.75 = 409 and y = 600 - 216 * 0.875 + 20 = 431. The
    // sine adds next to nothing at either end.
    const float u = 1.0f - t;
    return TVec2(m_from.x + (m_to.x - m_from.x) * (1.0f - u * u),
                 m_from.y + (m_to.y - m_from.y) * (1.0f - u * u * u) + 20.0f * std::sin(kPi * t));
}

SnapshotPlacement ApproachInTransition::GetPlacement(float p) const
{
    const TVec2 at = PositionAt(p);
    return SnapshotPlacement{at.x, at.y, p, p * p};
}

SnapshotPlacement ApproachOutTransition::GetPlacement(float p) const
{
    const float t = 1.0f - p;
    const TVec2 at = PositionAt(t);
    return SnapshotPlacement{at.x, at.y, t, t * t};
}

SnapshotPlacement SlideTransition::GetPlacement(float p) const
{
    // A new straight slide needs its own case here, or its first placement is fatal.
    switch (GetType()) {
    case 3:
        // The snapshot is 1024 wide, so a centre at -512 puts it just beyond the left edge and one
        // at 1536 just beyond the right.
        return SnapshotPlacement{-512.0f + 1024.0f * p, kScreenCentreY, 1.0f, 1.0f};
    case 4:
        return SnapshotPlacement{1536.0f - 1024.0f * (1.0f - p), kScreenCentreY, 1.0f, 1.0f};
    case 9:
        return SnapshotPlacement{kScreenCentreX, kScreenCentreY + 768.0f * (1.0f - p), 1.0f, 1.0f};
    case 10:
        return SnapshotPlacement{kScreenCentreX, kScreenCentreY + 768.0f * p, 1.0f, 1.0f};
    default:
        FatalError(Format("Unknown transition type"));
    }
}

} // namespace zandor_interactive
