#include "game/surfaces/text_picture_cache.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/platform.h"
#include "core/renderer/basic_effect.h"
#include "core/renderer/draw_parameters.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The two drawings of a picture side by side; texts larger than this are
// drawn directly.
constexpr int64_t kMostScratchPixels = int64_t(4) << 20;

std::shared_ptr<TTexture> MakePictureTexture(int width, int height)
{
    return TTexture::Create(width, height, true, 5);
}

TextPictureCache::PictureFactory g_factory = &MakePictureTexture;
bool g_refusalLogged = false;

void LogRefusal()
{
    if (g_refusalLogged)
        return;
    g_refusalLogged = true;
    LogWarning("TEXT", "No texture for a picture of a text: texts are drawn glyph by glyph");
}

// The pixels of a locked texture, let go of when it goes.
class Pixels
{
public:
    Pixels(TTexture& texture, int mode) : m_texture(texture)
    {
        void* bits = nullptr;
        m_locked = texture.Lock(&bits, &m_pitch, mode);
        m_bits = static_cast<uint32_t*>(bits);
    }
    ~Pixels()
    {
        if (m_locked)
            m_texture.Unlock();
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    bool IsLocked() const { return m_locked && m_bits != nullptr; }
    uint32_t* Row(int y) const { return m_bits + size_t(y) * size_t(m_pitch); }

private:
    TTexture& m_texture;
    uint32_t* m_bits = nullptr;
    int m_pitch = 0;
    bool m_locked = false;
};

int Channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xFFu);
}

// The straight colour with alpha of a pixel that the layers turned from
// opaque black into overBlack and from opaque white into overWhite: the
// first is the layers' colour times their coverage, the difference between
// the two is what the layers leave of the background.
uint32_t Unblend(uint32_t overBlack, uint32_t overWhite)
{
    int through = 0;
    int premultiplied[3];
    int most = 0;
    for (int i = 0; i < 3; ++i) {
        premultiplied[i] = Channel(overBlack, 16 - 8 * i);
        through += Channel(overWhite, 16 - 8 * i) - premultiplied[i];
        most = std::max(most, premultiplied[i]);
    }
    int alpha = std::clamp(255 - (through + 1) / 3, 0, 255);
    // Rounding must not make the colour brighter than its coverage allows.
    alpha = std::max(alpha, most);
    if (alpha == 0)
        return 0;
    uint32_t out = uint32_t(alpha) << 24;
    for (int i = 0; i < 3; ++i) {
        const int straight = std::min(255, (premultiplied[i] * 255 + alpha / 2) / alpha);
        out |= uint32_t(straight) << (16 - 8 * i);
    }
    return out;
}

} // namespace

bool TextPictureCache::Key::operator==(const Key& other) const
{
    return revision == other.revision && heightLimit == other.heightLimit && scale == other.scale &&
           alpha == other.alpha && phase.x == other.phase.x && phase.y == other.phase.y;
}

TextPictureCache::TextPictureCache() = default;

TextPictureCache::~TextPictureCache() = default;

void TextPictureCache::SetPictureFactory(PictureFactory factory)
{
    g_factory = factory ? factory : &MakePictureTexture;
    g_refusalLogged = false;
}

void TextPictureCache::Draw(ZdTextGraphic& text, const TVec2& position, int heightLimit, float scale,
                            float alpha)
{
    // Only a renderer that exists already: drawing a text never makes one.
    TRenderer* renderer = GetRendererState() != nullptr ? TRenderer::GetInstance() : nullptr;
    Placement placement;
    if (renderer == nullptr || !Place(text, *renderer, position, scale, placement)) {
        m_hasLast = false;
        text.DrawLayers(position, heightLimit, scale, alpha, nullptr);
        return;
    }
    Key key;
    key.revision = text.GetDrawingRevision();
    key.heightLimit = heightLimit;
    key.scale = scale;
    key.alpha = alpha;
    key.phase = placement.phase;

    if (m_state == State::kPicture && key == m_key) {
        DrawPicture(*renderer, placement);
    } else if (m_state == State::kDirect && key == m_key) {
        text.DrawLayers(position, heightLimit, scale, alpha, nullptr);
        // Drawing the layers sets the colours of the layers in turn.
        m_key.revision = text.GetDrawingRevision();
    } else if (m_hasLast && key == m_last) {
        m_picture.reset();
        const bool built = Build(text, key, placement);
        m_key = key;
        m_key.revision = text.GetDrawingRevision();
        m_state = built ? State::kPicture : State::kDirect;
        if (built)
            DrawPicture(*renderer, placement);
        else
            text.DrawLayers(position, heightLimit, scale, alpha, nullptr);
    } else {
        text.DrawLayers(position, heightLimit, scale, alpha, nullptr);
    }
    m_last = key;
    m_last.revision = text.GetDrawingRevision();
    m_hasLast = true;
}

bool TextPictureCache::Place(ZdTextGraphic& text, TRenderer& renderer, const TVec2& position, float scale,
                             Placement& out)
{
    // Pictures are drawn through the 2D transforms, glyphs straight to the
    // target's pixels: the two meet only where 2D drawing is one to one.
    const TRendererState& state = renderer.GetState();
    if (!renderer.IsIn2d() || !state.projectionIs2d || !state.viewIs2d || !state.worldIs2d || !(scale > 0.0f))
        return false;
    const std::shared_ptr<T2dEffect> effect = renderer.GetDefault2dEffect();
    if (!effect || effect->GetBlendMode() != TEffect::kBlendNormal)
        return false;
    if (text.GetSine() != 0.0f || text.GetCosine() != 1.0f || text.GetScroll() != 0.0f ||
        text.GetCopyPixels() || text.GetMergeAlpha())
        return false;
    TPlatform* platform = TPlatform::Instance();
    float factor = 1.0f;
    if (platform != nullptr && platform->GetData()->GetViewportScale(&factor))
        return false;

    // Where the text's own drawing puts the position on the target.
    const TRect viewport = renderer.GetViewport();
    TVec2 device = position;
    device += TVec2(float(viewport.left), float(viewport.top));
    TPoint offset;
    if (renderer.IsDrawingToScreen() && platform != nullptr)
        offset = platform->GetDrawOffset();
    device += TVec2(float(offset.x), float(offset.y));

    TRect bounds;
    text.GetTextBounds(bounds, scale);
    float reach = 0.0f;
    float leftmost = float(bounds.left);
    for (const std::shared_ptr<TTextLine>& line : text.GetLines()) {
        leftmost = std::min(leftmost, float(line->x) + line->xOffset * scale);
        reach = std::max(reach, float(line->height) * scale + 4.0f * line->widestOutline);
        for (const TTextRun& run : line->runs)
            reach = std::max(reach, float(run.size) * scale + 4.0f * run.outlineSize);
    }
    const float styleReach = text.GetStyleReach();
    out.area = TRect(int(std::floor(leftmost)), bounds.top, std::max(bounds.right, bounds.left),
                     std::max(bounds.bottom, bounds.top));
    // Lines left of or above the target's first pixel are placed differently
    // (their pixels are cut toward zero), which only the text itself knows.
    if (device.x + float(out.area.left) - styleReach < 0.0f ||
        device.y + float(out.area.top) - styleReach < 0.0f)
        return false;
    out.pixel = TPoint(int(std::floor(device.x)), int(std::floor(device.y)));
    out.phase = TVec2(device.x - float(out.pixel.x), device.y - float(out.pixel.y));
    out.margin = int(std::ceil(reach + styleReach)) + 2;
    out.toDrawing = TPoint(-viewport.left - offset.x, -viewport.top - offset.y);
    return true;
}

bool TextPictureCache::Build(ZdTextGraphic& text, const Key& key, const Placement& placement)
{
    const TRect& area = placement.area;
    // A margin that proves too small is doubled once; then the text draws
    // itself.
    for (int margin = placement.margin, attempt = 0; attempt < 2; margin *= 2, ++attempt) {
        const int width = area.Width() + 2 * margin + 1;
        const int height = area.Height() + 2 * margin + 1;
        if (int64_t(2 * width) * height > kMostScratchPixels)
            return false;
        // Both drawings in one texture that lives in memory only.
        std::shared_ptr<TTexture> scratch =
            CreateEmptySurfaceTexture(2 * width, height, true, 3, true, false);
        if (!scratch)
            return false;
        {
            Pixels pixels(*scratch, 2);
            if (!pixels.IsLocked())
                return false;
            for (int y = 0; y < height; ++y) {
                std::fill(pixels.Row(y), pixels.Row(y) + width, kOpaqueBlack);
                std::fill(pixels.Row(y) + width, pixels.Row(y) + 2 * width, kOpaqueWhite);
            }
        }
        const TVec2 at(float(margin - area.left) + placement.phase.x,
                       float(margin - area.top) + placement.phase.y);
        text.DrawLayers(at, key.heightLimit, key.scale, key.alpha, scratch);
        text.DrawLayers(TVec2(at.x + float(width), at.y), key.heightLimit, key.scale, key.alpha, scratch);

        Pixels pixels(*scratch, 1);
        if (!pixels.IsLocked())
            return false;
        auto drawn = [&](int x, int y) {
            return (pixels.Row(y)[x] & 0xFFFFFFu) != 0 || (pixels.Row(y)[x + width] & 0xFFFFFFu) != 0xFFFFFFu;
        };
        TRect ink(width, height, -1, -1);
        bool overflows = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!drawn(x, y))
                    continue;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
                overflows = overflows || x == 0 || y == 0 || x == width - 1 || y == height - 1;
            }
        }
        if (overflows)
            continue;
        if (ink.right < 0) {
            // Nothing to see: nothing to draw.
            m_picture.reset();
            return true;
        }
        std::shared_ptr<TTexture> picture = g_factory(ink.Width(), ink.Height());
        bool written = false;
        if (picture) {
            Pixels out(*picture, 2);
            written = out.IsLocked();
            for (int y = 0; written && y < ink.Height(); ++y) {
                const uint32_t* row = pixels.Row(ink.top + y) + ink.left;
                uint32_t* to = out.Row(y);
                for (int x = 0; x < ink.Width(); ++x)
                    to[x] = Unblend(row[x], row[x + width]);
            }
        }
        if (!written) {
            LogRefusal();
            return false;
        }
        m_picture = std::move(picture);
        m_offset = TPoint(ink.left - (margin - area.left), ink.top - (margin - area.top));
        return true;
    }
    return false;
}

void TextPictureCache::DrawPicture(TRenderer& renderer, const Placement& placement) const
{
    if (!m_picture)
        return;
    TDrawParams params;
    params.flags = TDrawParams::kUseOrigin;
    params.SetTranslation(TVec2(float(placement.pixel.x + m_offset.x + placement.toDrawing.x),
                                float(placement.pixel.y + m_offset.y + placement.toDrawing.y)));
    // Texels sit on pixels; a linear filter could only mix in neighbours.
    const std::shared_ptr<T2dEffect> effect = renderer.GetDefault2dEffect();
    const int filter = effect->GetTextureFilter();
    effect->SetTextureFilter(TBasicEffect::kFilterPoint);
    m_picture->Draw(params);
    effect->SetTextureFilter(filter);
}

} // namespace zandor_interactive
