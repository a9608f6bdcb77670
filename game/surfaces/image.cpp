/*
 * Draws a textured picture and tells whether a point hits it. The constructors give each image a
 * sprite whose transform holds the base scale and the centre; later moves change position or
 * offset and are written back into that transform. Drawing or testing at another place alters the
 * sprite's parameters for the length of one call and restores them, so calls on one image must not
 * overlap. Pixel tests work out the drawn opacity from a copy of the texture's alpha where they
 * can, and otherwise ask the engine.
 */
#include "game/surfaces/image.h"

#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/texture_alpha.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/renderer/vertex_array.h"
#include "core/script/lua_table.h"
#include "core/script/sprite.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The index in the list is the mode, so "add" gives 2 and the order must match what the renderer
// expects. An unknown name is fatal, and nothing is returned for it.
int BlendModeFromName(const str& name)
{
    static const char* const kNames[] = {"normal", "opaque", "add", "sub", "multiply"};
    for (int mode = 0; mode < int(std::size(kNames)); ++mode)
        if (name == kNames[mode])
            return mode;
    FatalError(Format("Incorrect sprite blend mode '%s'", name));
}

// The draw parameters of a parent that changes nothing.
const TDrawParams& Neutral()
{
    static const TDrawParams neutral;
    return neutral;
}

// Only the last row is written, so scale and rotation in the other rows survive a move.
void SetTranslation(TMat3& transform, const TVec2& at)
{
    transform.row[2] = TVec3(at.x, at.y, 1.0f);
}

// Both values are shared by all images: the switch for alpha copies, and the number of pixel tests
// that went to the engine instead.
bool g_alphaCopiesEnabled = true;
int g_readBacks = 0;

// The texture whose pixels a draw of the texture samples: an atlas region's
// page, with the draw's flags and source rectangle mapped onto it.
std::shared_ptr<TTexture> DrawnStorage(const std::shared_ptr<TTexture>& texture, TDrawParams& params)
{
    if (texture->IsKindOf(TProxyTexture::GetClassId())) {
        const auto& region = static_cast<const TProxyTexture&>(*texture);
        region.MapDraw(&params.flags, &params.source);
        // The page may itself be a region of another texture, so the mapping is repeated until a
        // texture with its own storage is reached.
        return DrawnStorage(region.GetPage(), params);
    }
    return texture;
}

// Whether a pixel centre at the quad parameter value (inside from 0 to 1,
// changing across the screen by the gradient) is drawn. Centres right on an
// edge belong to it as the rasteriser decides: on its left and top edges,
// not on its right and bottom ones.
bool Covers(float value, const TVec2& gradient)
{
    constexpr float kOnEdge = 1e-4f;
    // Takes the direction pointing out of the quad at this edge. Its horizontal part decides
    // unless it is negligible, and then the vertical part does, with y growing downwards.
    const auto ownsEdge = [](const TVec2& outward) {
        const float length = std::fabs(outward.x) + std::fabs(outward.y);
        return std::fabs(outward.x) > kOnEdge * length ? outward.x < 0.0f : outward.y < 0.0f;
    };
    // At 0 the outside lies against the gradient, at 1 along it. For an upright quad 10 pixels
    // wide the gradient is (0.1, 0): a centre at 0 looks out to the left and is drawn, one at 1
    // looks out to the right and is not.
    if (std::fabs(value) <= kOnEdge)
        return ownsEdge(TVec2(-gradient.x, -gradient.y));
    if (std::fabs(value - 1.0f) <= kOnEdge)
        return ownsEdge(gradient);
    return value > 0.0f && value < 1.0f;
}

// The vertex opacity of a draw, as drawing packs it into a byte.
int OpacityByte(float alpha)
{
    const float scaled = std::trunc(alpha * 255.0f);
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0. An alpha
    // of 0.5 gives 127.5, cut to 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : int(scaled);
}

} // namespace

// Turns a number from content into an int within limits. The limits are checked on the double,
// because casting a value outside the int range is undefined. Fractions are cut towards zero, so
// 2.9 gives 2 and -2.9 gives -2; infinities end at a limit and NaN gives the default.
int ContentInt(double value, int defaultValue, int lowest, int highest)
{
    if (std::isnan(value))
        return defaultValue;
    const double whole = std::trunc(value);
    if (whole <= double(lowest))
        return lowest;
    if (whole >= double(highest))
        return highest;
    return int(whole);
}

Image::Image(TLuaTable& table, const TextureLookup& textures)
{
    constexpr int kLowest = -1000000;
    constexpr int kHighest = 1000000;
    // The range is one wider than a byte on purpose: 0 lets every pixel count as hit, while 256 is
    // above any alpha and turns pixel hits off.
    m_alphaThreshold = ContentInt(table.GetNumber("alpha_treshold", 32.0), 32, 0, 256);
    m_name = table.GetString("image", str());
    if (m_name.IsEmpty())
        FatalError("Name of image file must be specified");
    table.GetString("alpha", str());
    const TVec2 topLeft(float(ContentInt(table.GetNumber("x", 0.0), 0, kLowest, kHighest)),
                        float(ContentInt(table.GetNumber("y", 0.0), 0, kLowest, kHighest)));
    const TVec2 scale(float(table.GetNumber("scale_x", 1.0)), float(table.GetNumber("scale_y", 1.0)));

    TRect source;
    std::unique_ptr<TLuaTable> sourceTable = table.GetTable("source_rectangle");
    if (sourceTable) {
        const double x = sourceTable->GetNumber("x", 0.0);
        const double y = sourceTable->GetNumber("y", 0.0);
        const double width = sourceTable->GetNumber("width", 0.0);
        const double height = sourceTable->GetNumber("height", 0.0);
        // Right and bottom are cut from the sum, not from the width. With x = 10.6 and width = 5.6
        // the edges are 10 and 16, so the rectangle is 6 wide.
        source =
            TRect(ContentInt(x, 0, kLowest, kHighest), ContentInt(y, 0, kLowest, kHighest),
                  ContentInt(x + width, 0, kLowest, kHighest), ContentInt(y + height, 0, kLowest, kHighest));
    }
    const str blend = table.GetString("blend", "normal");

    std::shared_ptr<DynamicTextureInfo> entry = textures.FindTexture(m_name);
    if (!entry)
        FatalError(Format("Can not locate testure named %s", m_name));
    // Without a source table the whole texture entry is used.
    SetUpSprite(*entry, topLeft, sourceTable ? &source : nullptr, scale);
    // The blend mode has to follow SetUpSprite, which resets the draw parameters to their
    // defaults.
    m_sprite->GetParams().blendMode = BlendModeFromName(blend);
}

Image::Image(const str& imageName, const str& alphaName)
{
    std::shared_ptr<TTexture> texture =
        alphaName.IsEmpty() ? TTexture::Get(imageName) : TTexture::GetWithMask(imageName, alphaName);
    // A texture in load state 0 is loaded now, before its size is read for the source rectangle.
    // If there is no texture the picture is 0 x 0.
    if (texture && texture->GetLoadState() == 0)
        texture->LoadNow();
    const int width = texture ? texture->GetWidth() : 0;
    const int height = texture ? texture->GetHeight() : 0;
    const DynamicTextureInfo entry(imageName, alphaName, width, height, texture);
    SetUpSprite(entry, TVec2(0.0f, 0.0f), nullptr, TVec2(1.0f, 1.0f));
}

Image::Image(std::shared_ptr<TTexture> texture)
{
    // The size must be read before the pointer is moved into the sprite below.
    if (texture)
        m_sourceRect = TRect(0, 0, texture->GetWidth(), texture->GetHeight());
    m_sprite = TSprite::Create(0, std::move(texture));
}

// The copy starts from where the other image is now: its current centre and position become the
// initial ones here. The copy gets a sprite of its own with the same order, texture and
// parameters; children of the other sprite are not taken over.
Image::Image(const Image& other)
    : m_alphaThreshold(other.m_alphaThreshold), m_setUpCentre(other.m_setUpCentre),
      m_initialCentre(other.m_setUpCentre), m_sourceRect(other.m_sourceRect), m_mask(other.m_mask),
      m_displayScale(other.m_displayScale), m_baseScale(other.m_baseScale), m_position(other.m_position),
      m_initialPosition(other.m_position)
{
    if (other.m_sprite) {
        m_sprite = TSprite::Create(other.m_sprite->GetOrder(), other.m_sprite->GetTexture());
        m_sprite->GetParams() = other.m_sprite->GetParams();
        // The copied transform still includes the other image's offset, which is not copied, so
        // the translation is written anew.
        SyncTranslation();
    }
}

Image::~Image() = default;

std::unique_ptr<Image> Image::Clone(const Image* source)
{
    return source != nullptr ? std::make_unique<Image>(*source) : nullptr;
}

// Builds the sprite from a top left corner, while everything else in the class works with the
// centre. A 100 x 50 source at (10, 20) with scale 2 gets its centre at (10 + 100, 20 + 50) =
// (110, 70). A null source means the whole entry.
void Image::SetUpSprite(const DynamicTextureInfo& entry, const TVec2& topLeft, const TRect* source,
                        const TVec2& scale)
{
    m_sprite = TSprite::Create(0, entry.texture);
    m_sourceRect = source != nullptr ? *source : TRect(0, 0, entry.width, entry.height);
    const float w = float(m_sourceRect.Width());
    const float h = float(m_sourceRect.Height());
    const TVec2 centre(topLeft.x + w * scale.x * 0.5f, topLeft.y + h * scale.y * 0.5f);
    m_setUpCentre = m_initialCentre = centre;
    TDrawParams& params = m_sprite->GetParams();
    params = TDrawParams();
    SetTranslation(params.transform, centre);
    params.source = m_sourceRect;
    params.flags |= TDrawParams::kUseSourceRect;
    params.transform.Scale(scale.x, scale.y);
    m_position = m_initialPosition = centre;
    // The transform already contains this scale; it is kept here as well because GetSize works
    // from the fields and not from the transform.
    m_baseScale = scale;
    m_displayScale = TVec2(1.0f, 1.0f);
}

// The sprite is drawn at position plus offset. Whatever changes one of the two must end with this
// call, or drawing and pixel tests keep using the old place.
void Image::SyncTranslation()
{
    if (m_sprite)
        SetTranslation(m_sprite->GetParams().transform,
                       TVec2(m_position.x + m_offset.x, m_position.y + m_offset.y));
}

void Image::SetPosition(const TVec2& position)
{
    m_position = position;
    SyncTranslation();
}

// The new offset replaces the old one and leaves the position alone, so setting it to zero brings
// the image back.
void Image::SetOffset(const TVec2& offset)
{
    m_offset = offset;
    SyncTranslation();
}

// Negative scales are allowed and must not give a negative size: a source 100 wide with base scale
// -0.5 and display scale 1 measures 50.
TVec2 Image::GetSize() const
{
    return TVec2(std::fabs(float(m_sourceRect.Width()) * m_baseScale.x * m_displayScale.x),
                 std::fabs(float(m_sourceRect.Height()) * m_baseScale.y * m_displayScale.y));
}

void Image::Draw()
{
    if (!m_sprite || m_sprite->GetParams().alpha <= 0.0f)
        return;
    if (m_mask != nullptr)
        DrawMasked();
    else
        m_sprite->DrawTree(Neutral(), TSprite::kAllLevels);
}

void Image::DrawRotated(float radians)
{
    if (!m_sprite || m_sprite->GetParams().alpha <= 0.0f)
        return;
    DrawAt(TVec2(1.0f, 1.0f), TVec2(m_position.x + m_offset.x, m_position.y + m_offset.y), 1.0f, radians, 0);
}

// Draws the image elsewhere without moving it: the changes go straight into the sprite's
// parameters and are undone after the draw. The position replaces position and offset together,
// and the factor multiplies the image's own alpha, so 0.5 on an image at 0.5 draws at 0.25.
void Image::DrawAt(const TVec2& scale, const TVec2& position, float alphaFactor, float radians, int flags)
{
    if (!m_sprite || m_sprite->GetParams().alpha <= 0.0f)
        return;
    TDrawParams& params = m_sprite->GetParams();
    const TMat3 savedTransform = params.transform;
    const uint32_t savedFlags = params.flags;
    const float savedAlpha = params.alpha;
    SetTranslation(params.transform, position);
    params.flags |= uint32_t(flags);
    // The transform holds the base scale already: only the given scale is
    // added, so a picture drawn at scale 2 is twice its displayed size.
    if (scale.x != 1.0f || scale.y != 1.0f)
        params.transform.Scale(scale.x, scale.y);
    if (radians != 0.0f)
        params.transform.Rotate(radians);
    params.alpha *= alphaFactor;
    m_sprite->DrawTree(Neutral(), TSprite::kAllLevels);
    params.alpha = savedAlpha;
    params.transform = savedTransform;
    params.flags = savedFlags;
}

void Image::DrawAtScaled(const TVec2& position, float scale, float alphaFactor)
{
    DrawAt(TVec2(scale, scale), position, alphaFactor, 0.0f, 0);
}

void Image::DrawAtPoint(const TPoint& point)
{
    DrawAt(TVec2(1.0f, 1.0f), TVec2(float(point.x), float(point.y)), 1.0f, 0.0f, 0);
}

void Image::DrawTiled(const TRect& rect, float alphaFactor)
{
    const TRect clamped(
        std::clamp(int(rect.left), 0, kScreenWidth), std::clamp(int(rect.top), 0, kScreenHeight),
        std::clamp(int(rect.right), 0, kScreenWidth), std::clamp(int(rect.bottom), 0, kScreenHeight));
    // A rectangle off the screen clamps to nothing; its tiles would otherwise
    // land unclipped along the screen's edge.
    if (clamped.IsEmpty())
        return;
    const TVec2 size = GetSize();
    const int tileWidth = int(size.x);
    const int tileHeight = int(size.y);
    // A picture smaller than one pixel would make the divisions below divide by zero.
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    const ClipRectScope clip(clamped);
    // One tile more than fits covers the remainder. A width of 250 with tiles of 100 gives 3
    // columns centred 50, 150 and 250 from the left, and the clip cuts the last one; at a width of
    // 200 the third falls outside the clip.
    const int columns = rect.Width() / tileWidth + 1;
    const int rows = rect.Height() / tileHeight + 1;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            DrawAt(TVec2(1.0f, 1.0f),
                   TVec2(float(clamped.left + i * tileWidth + tileWidth / 2),
                         float(clamped.top + j * tileHeight + tileHeight / 2)),
                   alphaFactor, 0.0f, 0);
}

// Goes from cheap to costly: first the upright box around the centre, then the flag and threshold
// that settle the answer alone, and only then the pixel. The box includes its edges, so an image
// 100 wide centred at x = 200 accepts 150 to 250.
bool Image::HitTest(const TPoint& point, int flags) const
{
    if (!m_sprite)
        return false;
    const TVec2 half(GetSize().x * 0.5f, GetSize().y * 0.5f);
    const float dx = float(point.x) - (m_position.x + m_offset.x);
    const float dy = float(point.y) - (m_position.y + m_offset.y);
    if (std::fabs(dx) > half.x || std::fabs(dy) > half.y)
        return false;
    if ((flags & kBoundsOnly) != 0)
        return true;
    if (m_alphaThreshold > 255)
        return false;
    if (m_alphaThreshold == 0)
        return true;
    // The test passes at or above the value given, so the default threshold of 32 accepts a drawn
    // alpha of 31 and up.
    return PixelTest(point, m_alphaThreshold - 1, 0);
}

// Tests the picture as DrawAt would place it, with the position taken as the full centre. The
// rotation is given in whole turns, so 0.25 is a quarter turn. Although the method is const, it
// changes the sprite's transform and must restore it before returning.
bool Image::HitTestAt(const TVec2& scale, const TVec2& position, const TPoint& point, int flags,
                      float turns) const
{
    if (!m_sprite)
        return false;
    if ((flags & kBoundsOnly) != 0)
        FatalError("There are some troubles with hit test using only bounding box test. Investigate.");
    if (m_alphaThreshold > 255)
        return false;
    TDrawParams& params = m_sprite->GetParams();
    const TMat3 saved = params.transform;
    SetTranslation(params.transform, position);
    if (scale.x != 1.0f || scale.y != 1.0f)
        params.transform.Scale(scale.x, scale.y);
    if (turns != 0.0f)
        params.transform.Rotate(turns * kTwoPi);
    // A threshold of 0 arrives as -1, which makes PixelTest accept a point within the bounds
    // whatever its alpha.
    const bool hit = PixelTest(point, m_alphaThreshold - 1, TSprite::kAllLevels);
    params.transform = saved;
    return hit;
}

void Image::SetAlphaCopiesEnabled(bool enabled)
{
    g_alphaCopiesEnabled = enabled;
}

int Image::GetReadBackCount()
{
    return g_readBacks;
}

// Keeps the last copy and takes a new one when the sprite's texture is a different one. The
// texture is remembered by a weak pointer, so the cache does not keep it alive, and an expired one
// never equals the current texture. A failed copy is remembered too and not tried again for the
// same texture. Needs a sprite.
const TextureAlpha* Image::AlphaCopy() const
{
    const std::shared_ptr<TTexture>& texture = m_sprite->GetTexture();
    if (!texture)
        return nullptr;
    if (!m_alphaCopyTaken || m_alphaCopyOf.lock() != texture) {
        // Only the storage is wanted here; the mapping of the source rectangle goes into
        // parameters that are thrown away.
        TDrawParams unused;
        m_alphaCopy = TextureAlpha::Of(DrawnStorage(texture, unused));
        m_alphaCopyOf = texture;
        m_alphaCopyTaken = true;
    }
    return m_alphaCopy.get();
}

// Answers whether the pixel at the point would be drawn with at least the given alpha. It computes
// this from the alpha copy for a sprite without children and falls back to the engine's own test
// when there is no copy. Callers make sure that the sprite exists.
bool Image::PixelTest(const TPoint& point, int minAlpha, int depth) const
{
    // Children would be drawn into the tested pixel as well: only the engine
    // knows their pictures.
    const TextureAlpha* copy =
        g_alphaCopiesEnabled && m_sprite->GetChildren().IsEmpty() ? AlphaCopy() : nullptr;
    if (copy == nullptr) {
        ++g_readBacks;
        return m_sprite->HitTest(point, Neutral(), minAlpha, depth);
    }
    if (!m_sprite->IsVisible())
        return false;
    TRect bounds;
    if (!m_sprite->GetBounds(bounds, Neutral(), 0).Contains(point))
        return false;
    if (minAlpha < 0)
        return true;

    // The quad as drawing lays it, and where the centre of the point's pixel
    // falls on it.
    TDrawParams params = m_sprite->GetParams().Concatenate(Neutral());
    // This maps the source rectangle of the local parameters onto the page, so it has to come
    // before ComputeQuad uses them. The sprite's own parameters stay as they are.
    const std::shared_ptr<TTexture> storage = DrawnStorage(m_sprite->GetTexture(), params);
    TVec2 corners[4];
    TVec2 uv[2] = {TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f)};
    storage->ComputeQuad(params, corners, uv);
    // The point is written as s times across plus t times down, solved with determinants. For a
    // quad of 100 x 50 at the origin, det is 5000; pixel (24, 9) has its centre at (24.5, 9.5),
    // which gives s = 0.245 and t = 0.19.
    const TVec2 across = corners[1] - corners[0];
    const TVec2 down = corners[3] - corners[0];
    const float det = across.x * down.y - across.y * down.x;
    // A quad squeezed to a line or a point, as with a scale of 0, covers no pixel and cannot be
    // solved.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const TVec2 d(float(point.x) + 0.5f - corners[0].x, float(point.y) + 0.5f - corners[0].y);
    const float s = (d.x * down.y - d.y * down.x) / det;
    const float t = (across.x * d.y - across.y * d.x) / det;
    // The vectors passed are the changes of s and t for one pixel to the right and one down;
    // Covers needs them to tell which edge a centre lies on.
    if (!Covers(s, TVec2(down.y / det, -down.x / det)) || !Covers(t, TVec2(-across.y / det, across.x / det)))
        return false;
    const float u = uv[0].x + s * (uv[1].x - uv[0].x);
    const float v = uv[0].y + t * (uv[1].y - uv[0].y);
    const float texel = copy->Sample(u * float(copy->GetWidth()), v * float(copy->GetHeight()));
    // Texture alpha and sprite opacity are multiplied as bytes: a texel of 128 at alpha 0.5, which
    // packs to 127, gives 63.75 and rounds to 64.
    const int drawn = int(std::lround(texel * float(OpacityByte(params.alpha)) / 255.0f));
    return drawn >= minAlpha;
}

// Works from the size fields alone, so rotation and child sprites do not count; GetScreenRectAt
// asks the sprite and includes both.
TRect Image::GetScreenRect() const
{
    const TVec2 size = GetSize();
    const float cx = m_position.x + m_offset.x;
    const float cy = m_position.y + m_offset.y;
    return TRect(int(cx - size.x / 2), int(cy - size.y / 2), int(cx + size.x / 2), int(cy + size.y / 2));
}

TRect Image::GetScreenRectAt(const TVec2& position, float scale) const
{
    if (!m_sprite)
        return TRect(0, 0, 0, 0);
    TDrawParams& params = m_sprite->GetParams();
    const TMat3 saved = params.transform;
    SetTranslation(params.transform, position);
    if (scale != 1.0f)
        params.transform.Scale(scale, scale);
    TRect bounds;
    m_sprite->GetBounds(bounds, Neutral(), TSprite::kAllLevels);
    params.transform = saved;
    return bounds;
}

// The current and the set-up centre move together, while the initial ones stay behind as the place
// the image started from.
void Image::Move(const TVec2& delta)
{
    m_setUpCentre = TVec2(m_setUpCentre.x + delta.x, m_setUpCentre.y + delta.y);
    m_position = TVec2(m_position.x + delta.x, m_position.y + delta.y);
    SyncTranslation();
}

// The shift is measured from the stored rectangle, not from the last shift: calling it twice with
// (5, 0) leaves the source 5 to the right, not 10.
void Image::ShiftSourceRect(const TPoint& offset)
{
    if (m_sprite)
        m_sprite->GetParams().source = TRect(m_sourceRect.left + offset.x, m_sourceRect.top + offset.y,
                                             m_sourceRect.right + offset.x, m_sourceRect.bottom + offset.y);
}

void Image::SetTextureOffset(const TVec2& offset)
{
    // Rounding down keeps a scroll even across zero: -0.5 becomes -1, where a plain cast would
    // make 0 of everything between -1 and 1.
    ShiftSourceRect(TPoint(int(std::floor(offset.x)), int(std::floor(offset.y))));
}

// Takes over placement, scales and draw parameters, but keeps the texture and source rectangle
// this image shows. Its own offset stays as well, which is why the translation is written again at
// the end.
void Image::CopyAppearance(const Image& other)
{
    m_alphaThreshold = other.m_alphaThreshold;
    m_position = m_initialPosition = other.m_position;
    m_setUpCentre = m_initialCentre = other.m_setUpCentre;
    m_displayScale = other.m_displayScale;
    m_baseScale = other.m_baseScale;
    if (m_sprite && other.m_sprite) {
        const TRect ownSource = m_sprite->GetParams().source;
        m_sprite->GetParams() = other.m_sprite->GetParams();
        m_sprite->GetParams().source = ownSource;
    }
    SyncTranslation();
}

std::shared_ptr<TTexture> Image::GetTexture() const
{
    return m_sprite ? m_sprite->GetTexture() : nullptr;
}

// Draws in two passes through the depth buffer: the mask writes only depth, then the picture
// writes only colour and is tested against that depth. Without a renderer or a 2D effect nothing
// is drawn.
void Image::DrawMasked()
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    std::shared_ptr<T2dEffect> effect = AsT2dEffect(renderer->GetEffect());
    if (!effect)
        return;

    auto drawQuad = [&](const Image& image, float depth) {
        const std::shared_ptr<TTexture> texture = image.GetTexture();
        const TVec2 size = image.GetSize();
        const float cx = image.m_position.x + image.m_offset.x;
        const float cy = image.m_position.y + image.m_offset.y;
        const float hx = size.x * 0.5f;
        const float hy = size.y * 0.5f;
        // Source pixels are divided by the texture size to get coordinates, so 64 of 256 becomes
        // 0.25. The lower limit of 1 keeps a missing texture from dividing by zero.
        const float texWidth = float(std::max(1, texture ? texture->GetWidth() : 1));
        const float texHeight = float(std::max(1, texture ? texture->GetHeight() : 1));
        const TRect& s = image.m_sourceRect;
        const float u0 = float(s.left) / texWidth, v0 = float(s.top) / texHeight;
        const float u1 = float(s.right) / texWidth, v1 = float(s.bottom) / texHeight;
        const float corners[4][4] = {{cx - hx, cy - hy, u0, v0},
                                     {cx + hx, cy - hy, u1, v0},
                                     {cx + hx, cy + hy, u1, v1},
                                     {cx - hx, cy + hy, u0, v1}};
        T2dVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].x = corners[i][0];
            quad[i].y = corners[i][1];
            quad[i].z = depth;
            quad[i].color = 0xFFFFFFFFu;
            quad[i].u = corners[i][2];
            quad[i].v = corners[i][3];
        }
        effect->SetTexture(texture);
        // Wrapping lets a source rectangle that is larger than the texture repeat it.
        effect->SetTextureAddress(TBasicEffect::kAddressWrap, TBasicEffect::kAddressWrap);
        TVertexArray array = TVertexArray::From2dVertices(quad, 4);
        renderer->DrawVertices(kTriangleFan, array);
    };

    // The effect is shared by all 2D drawing: what it had comes back after.
    const std::shared_ptr<TTexture> savedTexture = effect->GetTexture();
    const int savedU = effect->GetTextureAddressU();
    const int savedV = effect->GetTextureAddressV();

    // The buffer starts at the far value 1.0, the mask puts 0.1 where it is drawn, and the picture
    // comes at 0.5 between the two, so the depth test can tell masked places from the rest.
    // Clearing first removes depths left by earlier masked images.
    renderer->ClearZBuffer(1.0f);
    effect->SetColorWrite(false);
    effect->SetDepthWrite(true);
    drawQuad(*m_mask, 0.1f);
    effect->SetDepthWrite(false);
    effect->SetColorWrite(true);
    effect->SetDepthTest(true);
    drawQuad(*this, 0.5f);
    effect->SetDepthTest(false);

    effect->SetTexture(savedTexture);
    effect->SetTextureAddress(savedU, savedV);
}

} // namespace zandor_interactive
