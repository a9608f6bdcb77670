#pragma once

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_kinds.h"

#include <memory>

namespace QL50 {
class TTexture;
} // namespace QL50

namespace zandor_interactive {

// The lightest surface: one picture, the zoom-in overlay, drawn over the
// play area below the top band, and a wall that takes every press offered
// to it. It has no items, sounds or activity stack, and no description
// script of its own: its picture is a colour JPEG and an alpha PNG named
// after its root.
class ImageOverlaySurface : public BasicSurface
{
public:
    static constexpr int kKind = SurfaceKind::kImageOverlay;
    // The play area the overlay is cut to, and the point it is centred on.
    static constexpr int kPlayTop = 52;
    static constexpr int kPlayBottom = 666;
    static constexpr float kCentreX = 512.0f;
    static constexpr float kCentreY = 359.0f;
    // The overlay picture is stored small and drawn at this scale.
    static constexpr float kScale = 8.1f;

    explicit ImageOverlaySurface(const QL50::str& root);
    ~ImageOverlaySurface() override;

    bool IsOfKind(int kind) const override;
    // Takes the picture pair (loading it at once when it is not loaded yet);
    // a missing picture is logged and leaves the surface drawing nothing.
    void LoadConfig() override;
    void DrawContent() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;

    const std::shared_ptr<QL50::TTexture>& GetOverlay() const { return m_overlay; }

private:
    std::shared_ptr<QL50::TTexture> m_overlay;
};

} // namespace zandor_interactive
