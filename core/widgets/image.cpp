/*
 * Shows a texture as a window that takes its size from the image. Init turns the style into
 * texture options, draw flags and a scale, fetches the texture and hands it to SetImage, which
 * stores it, sizes the window and asks for a redraw. Draw later uses the same scale, flags and
 * rotation, so window and picture agree. Setters that change the look invalidate the window
 * manager, if there is one.
 */
#include "core/widgets/image.h"

#include "core/platform/platform.h"
#include "core/renderer/draw_parameters.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"

#include <cmath>
#include <string>

namespace QL50 {

namespace {

void InvalidateWindows()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

int ScaledSize(int size, float scale)
{
    // Rounds to the nearest pixel for sizes that are not negative: 15 at scale 0.5 gives 7.5, plus
    // 0.5 is 8.
    return static_cast<int>(static_cast<float>(size) * scale + 0.5f);
}

} // namespace

TWindow* TImage::Create()
{
    return new TImage(true);
}

TClassId TImage::GetClassId()
{
    return reinterpret_cast<TClassId>(&TImage::Create);
}

TImage::TImage(bool tagged)
{
    if (tagged) {
        AddConstructionFlags(kTagged);
    }
    // An image counts as opaque until Init learns otherwise, from the "alpha" option or from an
    // unmasked texture that has alpha.
    SetFlags(GetFlags() | kOpaque);
}

TImage::~TImage() = default;

const char* TImage::GetClassName() const
{
    return "TImage";
}

bool TImage::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TImage::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TImage::Init(const TWindowStyle& style)
{
    str image = style.GetString("image", str(""));
    const str mask = style.GetString("mask", str(""));
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    if (style.GetBool("hflip", false)) {
        m_drawFlags |= TDrawParams::kMirrorInPlace | TDrawParams::kMirrorX;
    }
    if (style.GetBool("vflip", false)) {
        m_drawFlags |= TDrawParams::kMirrorInPlace | TDrawParams::kMirrorY;
    }
    if (style.GetBool("rotate", false)) {
        // Set directly, not through SetRotated, because there is no texture to size by yet;
        // SetImage below takes it into account.
        m_rotated = true;
    }
    if (alpha) {
        image += str("?alpha,");
        SetFlags(GetFlags() & ~kOpaque);
    }
    if (mipmap) {
        // The options follow a single question mark, which the alpha branch has already added if
        // it ran. "a.png" becomes "a.png?mipmap," or, with both, "a.png?alpha,mipmap,".
        if (!alpha) {
            image += str("?");
        }
        image += str("mipmap,");
    }

    std::shared_ptr<TTexture> texture;
    if (!image.IsEmpty()) {
        if (!mask.IsEmpty()) {
            texture = GetTextureWithMask(image, mask);
        } else {
            texture = TTexture::Get(image);
            if (texture && texture->HasAlpha()) {
                SetFlags(GetFlags() & ~kOpaque);
            }
        }
    }

    // An explicit scale other than 1 wins over autoscale. Without a platform the screen size stays
    // 0 and the scale is left alone.
    if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
        int screenWidth = 0;
        int screenHeight = 0;
        if (TPlatform* platform = TPlatform::Instance()) {
            bool fullScreen = false;
            bool keepAspect = false;
            int multisample = 0;
            platform->GetDisplaySettings(&screenWidth, &screenHeight, &fullScreen, &keepAspect, &multisample);
        }
        const int width = texture->GetWidth();
        const int height = texture->GetHeight();
        const float sx = width != 0 ? static_cast<float>(screenWidth) / static_cast<float>(width) : 1.0f;
        const float sy = height != 0 ? static_cast<float>(screenHeight) / static_cast<float>(height) : 1.0f;
        // One uniform scale: an image shorter than the screen grows to its
        // height, anything else fits its width.
        if (screenWidth > 0 && screenHeight > 0) {
            // On an 800 by 600 screen a 400 by 300 image has sy = 2 and doubles. A 1600 by 1200
            // one has sy = 0.5, so sx is used, also 0.5. A 1600 by 300 image doubles too and runs
            // past the sides.
            scale = sy > 1.0f ? sy : sx;
        }
    }

    SetImage(texture, scale);
    TWindow::Init(style);
}

void TImage::SizeToTexture()
{
    // Without a texture the window keeps the size it has.
    if (!m_texture) {
        return;
    }
    const int width = ScaledSize(m_texture->GetWidth(), m_scale);
    const int height = ScaledSize(m_texture->GetHeight(), m_scale);
    if (m_rotated) {
        // A quarter turn exchanges the sides: a 40 by 20 image needs a window of 20 by 40.
        SetSize(height, width);
    } else {
        SetSize(width, height);
    }
}

void TImage::SetImage(std::shared_ptr<TTexture> texture, float scale)
{
    m_texture = std::move(texture);
    // Texture and scale must both be stored before the sizing, which reads them.
    m_scale = scale;
    SizeToTexture();
    InvalidateWindows();
}

void TImage::SetRotated(bool rotated)
{
    if (rotated == m_rotated) {
        return;
    }
    m_rotated = rotated;
    SizeToTexture();
    InvalidateWindows();
}

void TImage::SetDrawFlags(uint32_t flags)
{
    m_drawFlags = flags;
    InvalidateWindows();
}

void TImage::Draw()
{
    if (!m_texture) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // End2d is called only if this Begin2d succeeded, so a failed begin is never paired with an
    // end.
    const bool began = renderer != nullptr && renderer->Begin2d();
    TDrawParams params(TVec2(0.0f, 0.0f), m_alpha, m_scale, 0);
    // The flags are added to those the parameters already hold. The origin flag is set for
    // unrotated images as well.
    params.flags |= m_drawFlags | TDrawParams::kUseOrigin;
    if (m_rotated) {
        // Turned about its bottom-left corner, the image fills the window of
        // exchanged size.
        params.origin = TVec2(0.0f, static_cast<float>(m_texture->GetHeight()));
        params.transform.Rotate(static_cast<float>(M_PI / 2.0));
    }
    DrawTexture(*m_texture, params);
    if (began) {
        renderer->End2d();
    }
}

std::shared_ptr<TTexture> GetTextureWithMask(const str& image, const str& mask)
{
    // The texture layer reads the mask from the image's options.
    const std::string name = image.c_str();
    std::string withMask = name;
    // Joins the mask to options that may already be there: "a.png" gives "a.png?mask=m.png,", and
    // both "a.png?alpha" and "a.png?alpha," give "a.png?alpha,mask=m.png,".
    if (name.find('?') == std::string::npos) {
        withMask += "?";
    } else if (!withMask.empty() && withMask.back() != ',' && withMask.back() != '?') {
        withMask += ",";
    }
    withMask += "mask=";
    withMask += mask.c_str();
    withMask += ",";
    return TTexture::Get(str(withMask.c_str()));
}

TImage* AsImage(TWindow* window)
{
    // Null and windows of another kind both give null, so callers can test the result alone.
    return window != nullptr && window->IsKindOf(TImage::GetClassId()) ? static_cast<TImage*>(window)
                                                                       : nullptr;
}

} // namespace QL50
