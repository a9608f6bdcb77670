#pragma once

#include "game/surfaces/snapshot_transition.h"

#include "core/platform/vec.h"

// The transitions that place their snapshot by a formula of the progress
// alone. The snapshot is the size of the screen, so drawn at the screen's
// centre it lies exactly over the screen.
namespace zandor_interactive {

// The centre of the logical screen.
constexpr float kScreenCentreX = 512.0f;
constexpr float kScreenCentreY = 384.0f;

class FadeInTransition : public SnapshotTransition
{
public:
    FadeInTransition() : SnapshotTransition(800) {}
    int GetType() const override { return 1; }
    SnapshotPlacement GetPlacement(float p) const override;
};

class FadeOutTransition : public SnapshotTransition
{
public:
    FadeOutTransition() : SnapshotTransition(800) {}
    int GetType() const override { return 5; }
    SnapshotPlacement GetPlacement(float p) const override;
};

// Zooms towards or away from the point a switch came from, kept within the
// surface's area. Without a focus point they stay centred.
class ZoomTransition : public SnapshotTransition
{
public:
    ZoomTransition() : SnapshotTransition(1500) {}
    void SetFocusRect(const QL50::TRect& rect) override;
    const QL50::TVec2& GetFocusOffset() const { return m_offset; }

protected:
    bool ClipsToArea() const override { return true; }

    QL50::TVec2 m_offset;
};

class ZoomInTransition : public ZoomTransition
{
public:
    int GetType() const override { return 6; }
    SnapshotPlacement GetPlacement(float p) const override;
};

class ZoomOutTransition : public ZoomTransition
{
public:
    int GetType() const override { return 2; }
    SnapshotPlacement GetPlacement(float p) const override;
};

class PulseInTransition : public SnapshotTransition
{
public:
    PulseInTransition() : SnapshotTransition(800) {}
    int GetType() const override { return 11; }
    SnapshotPlacement GetPlacement(float p) const override;
};

class PulseOutTransition : public SnapshotTransition
{
public:
    PulseOutTransition() : SnapshotTransition(800) {}
    int GetType() const override { return 12; }
    SnapshotPlacement GetPlacement(float p) const override;
};

// Flies between a point low on the left and the centre, growing and fading.
class ApproachTransition : public SnapshotTransition
{
public:
    ApproachTransition() : SnapshotTransition(800) {}

protected:
    // The position at t, 0 at the far point and 1 at the centre.
    QL50::TVec2 PositionAt(float t) const;

    QL50::TVec2 m_from = QL50::TVec2(100.0f, 600.0f);
    QL50::TVec2 m_to = QL50::TVec2(kScreenCentreX, kScreenCentreY);
};

class ApproachInTransition : public ApproachTransition
{
public:
    int GetType() const override { return 13; }
    SnapshotPlacement GetPlacement(float p) const override;
};

class ApproachOutTransition : public ApproachTransition
{
public:
    int GetType() const override { return 14; }
    SnapshotPlacement GetPlacement(float p) const override;
};

// The four straight slides, told apart by their type alone.
class SlideTransition : public SnapshotTransition
{
public:
    SlideTransition() : SnapshotTransition(500) {}
    // Fatal for a type that is not one of the four.
    SnapshotPlacement GetPlacement(float p) const override;
};

class SlideLeftInTransition : public SlideTransition
{
public:
    int GetType() const override { return 3; }
};

class SlideRightOutTransition : public SlideTransition
{
public:
    int GetType() const override { return 4; }
};

class SlideBottomTopInTransition : public SlideTransition
{
public:
    int GetType() const override { return 9; }
};

class SlideTopBottomOutTransition : public SlideTransition
{
public:
    int GetType() const override { return 10; }
};

} // namespace zandor_interactive
