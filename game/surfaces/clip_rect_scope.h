#pragma once

#include "core/platform/rect.h"

#include <memory>

namespace QL50 {
class T2dEffect;
class TEffect;
} // namespace QL50

namespace zandor_interactive {

// The logical screen every drawing helper clamps to.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Clips drawing to a rectangle for as long as the scope lives. The rectangle
// is clamped to the screen only, never intersected with the clip in force: a
// scope inside another replaces the outer clip until it ends (frames rely on
// it). An empty or off-screen rectangle leaves the clip as it was.
class ClipRectScope
{
public:
    explicit ClipRectScope(QL50::TRect rect);
    ~ClipRectScope();
    ClipRectScope(const ClipRectScope&) = delete;
    ClipRectScope& operator=(const ClipRectScope&) = delete;

    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};

// The effect as a 2D effect (sharing its reference), or null for another kind.
std::shared_ptr<QL50::T2dEffect> AsT2dEffect(const std::shared_ptr<QL50::TEffect>& effect);

} // namespace zandor_interactive
