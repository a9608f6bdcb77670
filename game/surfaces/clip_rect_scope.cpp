/*
 * Keeps a clip on the renderer for a scope's lifetime, cut to the screen first and popped only if
 * it was pushed, and narrows an effect pointer to the 2D kind.
 */
#include "game/surfaces/clip_rect_scope.h"

#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

ClipRectScope::ClipRectScope(TRect rect)
{
    const int left = std::max(0, int(rect.left));
    const int top = std::max(0, int(rect.top));
    if (left >= kScreenWidth || top >= kScreenHeight)
        return;
    const int right = std::min(kScreenWidth, int(rect.right));
    const int bottom = std::min(kScreenHeight, int(rect.bottom));
    // A span from -50 to 200 is cut to 0 to 200; one ending at -10 becomes 0 to -10 and pushes
    // nothing.
    if (left >= right || top >= bottom)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    renderer->PushClipRect(TRect(left, top, right, bottom));
    m_active = true;
}

ClipRectScope::~ClipRectScope()
{
    if (!m_active)
        return;
    if (TRenderer* renderer = TRenderer::GetInstance())
        renderer->PopClipRect();
    m_active = false;
}

std::shared_ptr<T2dEffect> AsT2dEffect(const std::shared_ptr<TEffect>& effect)
{
    if (!effect || !effect->IsKindOf(T2dEffect::GetClassId()))
        return nullptr;
    // The kind check above makes the unchecked cast valid.
    return std::static_pointer_cast<T2dEffect>(effect);
}

} // namespace zandor_interactive
