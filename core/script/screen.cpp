/*
 * Draws the bottom layer of a frame: an optional fill of the viewport first, then the window
 * manager's screen texture over it. Without a window manager only the fill can happen.
 */
#include "core/script/screen.h"

#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"
#include "core/script/window_manager.h"

namespace QL50 {

TClassId TScreen::GetClassId()
{
    // The function's own address serves as the class id, so no number has to be assigned.
    return reinterpret_cast<TClassId>(&TScreen::GetClassId);
}

TScreen::TScreen()
{
    SetName("_screen_");
    AddConstructionFlags(kOpaque | kTagged);
}

const char* TScreen::GetClassName() const
{
    return "TScreen";
}

bool TScreen::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TModalWindow::IsKindOf(id);
}

bool TScreen::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TScreen::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr) {
        return;
    }
    TWindowManager* manager = GetWindowManager();
    // Never-clear wins over always-clear; with both off, the fill happens only while this screen
    // is the top modal window.
    if (!m_neverClear && (m_alwaysClear || (manager != nullptr && manager->GetTopModal() == this))) {
        // Fills take viewport coordinates.
        const TRect viewport = renderer->GetViewport();
        const TRect whole(0, 0, viewport.Width(), viewport.Height());
        renderer->FillRect(&whole, &m_clearColour);
    }
    std::shared_ptr<TTexture> texture = manager != nullptr ? manager->GetScreenTexture() : nullptr;
    if (texture) {
        const bool in2d = renderer->Begin2d();
        DrawTexture(*texture, TDrawParams(TVec2(0.0f, 0.0f), 1.0f, 1.0f, TDrawParams::kUseOrigin));
        // End2d is called only when Begin2d returned true.
        if (in2d) {
            renderer->End2d();
        }
    }
}

} // namespace QL50
