/*
 * Loads one picture pair once and draws it enlarged and clipped. LoadConfig fills the shared
 * m_overlay, which DrawContent later only reads, so a null overlay simply draws nothing.
 * OnMouseDown ignores the point and marks the press handled.
 */
#include "game/surfaces/image_overlay_surface.h"

#include "game/surfaces/clip_rect_scope.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/renderer/texture.h"

namespace zandor_interactive {

using namespace QL50;

ImageOverlaySurface::ImageOverlaySurface(const str& root) : BasicSurface(root)
{
}

ImageOverlaySurface::~ImageOverlaySurface()
{
    m_overlay.reset();
}

bool ImageOverlaySurface::IsOfKind(int kind) const
{
    return kind == kKind || BasicSurface::IsOfKind(kind);
}

void ImageOverlaySurface::LoadConfig()
{
    // The root is joined to the file name with nothing between, so it must end in its own
    // separator, as "user:ovl/" does.
    const str colour = Format("%soverlays_pr_zoominoverlay.jpg", GetRoot());
    const str mask = Format("%soverlays_pr_zoominoverlay_alpha.png", GetRoot());
    m_overlay = TTexture::GetWithMask(colour, mask);
    if (!m_overlay) {
        LogWarning("SURFACE",
                   Format("Surface %s has no overlay picture %s with %s", GetName(), colour, mask));
        return;
    }
    if (m_overlay->GetLoadState() == TAsset::kNotLoaded)
        m_overlay->LoadNow();
    // The state is read again here, so a failure from LoadNow and one from an earlier load are
    // both logged.
    if (m_overlay->GetLoadState() == TAsset::kFailed)
        LogWarning("SURFACE",
                   Format("The overlay picture %s of surface %s failed to load", colour, GetName()));
}

void ImageOverlaySurface::DrawContent()
{
    const ClipRectScope clip(TRect(0, kPlayTop, kScreenWidth, kPlayBottom));
    if (m_overlay)
        m_overlay->DrawSprite(kCentreX, kCentreY, 1.0f, kScale, 0.0f, 0);
}

void ImageOverlaySurface::OnMouseDown(const TPoint&, bool& handled)
{
    handled = true;
}

} // namespace zandor_interactive
