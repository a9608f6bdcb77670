/*
 * Turns the live particles of a collection into textured quads and hands them to the renderer in
 * batches. Draw sizes the shared vertex pool, sets up the default 2D effect and takes one of two
 * paths, DrawPlain for ordinary textures or DrawFrames for frame-animated ones. Both walk the live
 * list from newest to oldest, let BuildQuad write each quad into the pool, and call Submit when a
 * batch is full, at the end and, for frames, before the frame changes. The pool and index list are
 * shared by all instances and freed with the last one.
 */
#include "core/text/2d_particle_renderer.h"

#include "core/platform/color.h"
#include "core/platform/settings.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/frame_animated_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/vertex_array.h"
#include "core/text/particle_collection.h"

#include <algorithm>
#include <vector>

namespace QL50 {

namespace {

// cx and cy are offsets from the quad's centre in units of its width and height; u and v are the
// texture coordinates at that corner.
struct TCorner
{
    float cx, cy, u, v;
};

const TCorner kCorners[4] = {
    {-0.5f, -0.5f, 0.0f, 0.0f},
    {0.5f, -0.5f, 1.0f, 0.0f},
    {-0.5f, 0.5f, 0.0f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f},
};

// The two triangles of a quad, as corners.
const int kTriangleCorners[6] = {0, 1, 2, 1, 3, 2};

// Shared by every 2D particle renderer.
int gInstances = 0;
std::vector<T2dVertex> gPool;
std::vector<uint16_t> gIndices;
// The layout the pool was last built for, 4 or 6, or 0 when there is no pool. Renderers of both
// layouts can share it, so a mismatch forces a rebuild even when the pool is large enough.
int gPoolVerticesPerParticle = 0;

// A float used as a number: truncated toward zero, NaN and values beyond
// int's range as 0.
int Truncate(float value)
{
    // As a float, 2147483647 rounds up to 2147483648, so the comparison must be strict to keep the
    // cast in range. NaN fails both comparisons.
    return value > -2147483648.0f && value < 2147483647.0f ? static_cast<int>(value) : 0;
}

} // namespace

T2dParticleRenderer::T2dParticleRenderer()
{
    // Read only here, so a renderer keeps its vertex layout for life even if the setting changes
    // later.
    m_brokenIndexedVertices = GetSetting(str("brokenindexedverts"), str()).ToInt() != 0;
    ++gInstances;
}

T2dParticleRenderer::~T2dParticleRenderer()
{
    if (--gInstances == 0) {
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<T2dVertex>().swap(gPool);
        std::vector<uint16_t>().swap(gIndices);
        gPoolVerticesPerParticle = 0;
    }
}

int T2dParticleRenderer::GetPoolCapacity()
{
    return static_cast<int>(gPool.size());
}

str T2dParticleRenderer::GetAttributeScript() const
{
    // The order and sizes must match the fixed indices BuildQuad and DrawFrames read: position
    // 0-1, up 2-3, scale 4, colour 5-8, frame 9.
    return str("pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
               "pFrame = Allocate(1);\n");
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    m_texture = texture;
    // A null texture leaves the last known size in place, so later quads keep their dimensions.
    if (m_texture) {
        m_textureSize =
            TVec2(static_cast<float>(m_texture->GetWidth()), static_cast<float>(m_texture->GetHeight()));
    }
}

void T2dParticleRenderer::SetOption(const str& name, const TVec4& value)
{
    if (name == str("blendmode")) {
        m_blendMode = Truncate(value.x);
    }
}

int T2dParticleRenderer::VerticesPerParticle() const
{
    return m_brokenIndexedVertices ? 6 : 4;
}

void T2dParticleRenderer::EnsureVertexCapacity(int particles)
{
    const int perParticle = VerticesPerParticle();
    if (gPoolVerticesPerParticle == perParticle && GetPoolCapacity() >= perParticle * particles) {
        return;
    }
    // Old vertices need not survive, because each batch is written afresh before it is submitted.
    // A need of 10 particles gives 80 vertices, or 120 with six per particle.
    gPool.assign(size_t(perParticle) * size_t(2 * particles), T2dVertex());
    gPoolVerticesPerParticle = perParticle;
    gIndices.clear();
    if (!m_brokenIndexedVertices) {
        // Each batch starts its vertices at the pool's start, so indices for
        // one batch serve them all.
        const int quads = std::min(2 * particles, kBatchParticles);
        gIndices.reserve(size_t(quads) * 6);
        for (int q = 0; q < quads; ++q) {
            // Quad q owns vertices 4q to 4q + 3, so quad 1 gets indices 4, 5, 6, 5, 7, 6. A full
            // batch ends with quad 16382, whose last index, 65531, still fits in 16 bits.
            const uint16_t b = static_cast<uint16_t>(4 * q);
            for (int corner : kTriangleCorners) {
                gIndices.push_back(static_cast<uint16_t>(b + corner));
            }
        }
    }
}

// Scales the texture size, then turns each corner offset by the up vector without normalising it.
// With the default up (0, -1) the formulas reduce to px + sx * cx and py + sy * cy, an upright
// quad.
void T2dParticleRenderer::BuildQuad(void* vertices, const float* record, const TVec3& centre,
                                    float opacity) const
{
    const float scale = record[4];
    const float sx = m_textureSize.x * scale;
    const float sy = m_textureSize.y * scale;
    const float px = record[0] + centre.x;
    const float py = record[1] + centre.y;
    const float ux = record[2];
    const float uy = record[3];
    TColor32 colour(TColor(record[5], record[6], record[7], record[8]));
    const float alpha = static_cast<float>(colour.GetAlpha()) * opacity;
    // Zero, negative and NaN products become 0 and large ones stop at 255, since casting a float
    // outside uint8_t's range is undefined. Full alpha at opacity 0.5 gives 127.5, stored as 127.
    colour.SetAlpha(alpha > 0.0f ? static_cast<uint8_t>(std::min(alpha, 255.0f)) : 0);

    float xs[4];
    float ys[4];
    for (int k = 0; k < 4; ++k) {
        xs[k] = px - uy * sx * kCorners[k].cx - ux * sy * kCorners[k].cy;
        ys[k] = py + ux * sx * kCorners[k].cx - uy * sy * kCorners[k].cy;
    }
    // Written field by field into the pool: a vertex put together elsewhere
    // and copied over costs more than the arithmetic.
    T2dVertex* target = static_cast<T2dVertex*>(vertices);
    const int count = m_brokenIndexedVertices ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        const int k = m_brokenIndexedVertices ? kTriangleCorners[i] : i;
        T2dVertex& out = target[i];
        out.x = xs[k];
        out.y = ys[k];
        out.z = centre.z;
        out.color = colour.argb;
        out.u = kCorners[k].u;
        out.v = kCorners[k].v;
    }
}

void T2dParticleRenderer::Draw(const TVec3& origin, float opacity, const TParticleCollection& particles)
{
    const int capacity = particles.GetCapacity();
    if (capacity == 0) {
        return;
    }
    std::shared_ptr<T2dEffect> effect = TRenderer::GetInstance()->GetDefault2dEffect();
    // Sized by capacity rather than by the live count, so particles can come and go between draws
    // without the pool growing.
    EnsureVertexCapacity(std::min(capacity, kBatchParticles));
    effect->SetTexture(m_texture);
    effect->SetBlendMode(m_blendMode);

    // Half a pixel up and left puts the quads on pixel centres.
    const TVec3 shifted(origin.x - 0.5f, origin.y - 0.5f, origin.z);
    // Holds a raw pointer into the pool, so it must be made after EnsureVertexCapacity, which may
    // reallocate. Submit sets the real count.
    TVertexArray array = TVertexArray::From2dVertices(gPool.data(), 0);
    if (auto* frames = dynamic_cast<TFrameAnimatedTexture*>(m_texture.get())) {
        DrawFrames(*frames, shifted, opacity, particles, array);
    } else {
        DrawPlain(shifted, opacity, particles, array);
    }
    // The default effect is shared, so the mode is put back to 0 for whatever draws next.
    effect->SetBlendMode(0);
}

void T2dParticleRenderer::DrawPlain(const TVec3& origin, float opacity, const TParticleCollection& particles,
                                    TVertexArray& array)
{
    const std::vector<float*>& live = particles.GetLive();
    const int perParticle = VerticesPerParticle();
    int quads = 0;
    // Newest first, so that older particles are drawn over newer ones.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        BuildQuad(&gPool[size_t(quads) * size_t(perParticle)], *it, origin, opacity);
        if (++quads == kBatchParticles) {
            Submit(array, quads);
            // The next batch overwrites the pool from its start, which is why the full one is
            // submitted first.
            quads = 0;
        }
    }
    Submit(array, quads);
}

void T2dParticleRenderer::DrawFrames(TFrameAnimatedTexture& texture, const TVec3& origin, float opacity,
                                     const TParticleCollection& particles, TVertexArray& array)
{
    const int frameCount = texture.GetFrameCount();
    if (frameCount <= 0) {
        return;
    }
    const TPoint offset0 = texture.GetFrameOffset(0);
    const TRect rect0 = texture.GetFrameRect(0);
    const float w0 = static_cast<float>(rect0.Width());
    const float h0 = static_cast<float>(rect0.Height());
    const int perParticle = VerticesPerParticle();

    // No clamped frame is ever -1, so the first particle always selects its frame; the flush
    // before that has no quads and does nothing.
    int current = -1;
    TVec2 shift;
    int quads = 0;
    const std::vector<float*>& live = particles.GetLive();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        const float* record = *it;
        // A frame the texture does not have shows its nearest frame.
        const int frame = std::min(std::max(Truncate(record[9]), 0), frameCount - 1);
        if (frame != current) {
            // The texture is bound when quads are drawn: the quads of the
            // previous frame go before the frame changes.
            Submit(array, quads);
            quads = 0;
            current = frame;
            texture.SetFrame(frame);
            const TPoint offset = texture.GetFrameOffset(frame);
            shift = TVec2(static_cast<float>(offset0.x - offset.x), static_cast<float>(offset0.y - offset.y));
            // BuildQuad takes its size from this member, so it follows the selected frame and
            // keeps the last drawn frame's size after the call.
            m_textureSize =
                TVec2(static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight()));
        }
        // Every frame's top-left corner falls where frame 0's would, moved by
        // the difference of their registration offsets.
        const float s = record[4];
        // The half-difference in size turns a shared top-left corner into a centre. For a 20 wide
        // frame against a 10 wide frame 0, shift 4 and scale 1, the centre moves 4 + 5 = 9 to the
        // right.
        const TVec3 centre(origin.x + s * shift.x + s * (m_textureSize.x - w0) / 2.0f,
                           origin.y + s * shift.y + s * (m_textureSize.y - h0) / 2.0f, 1.0f);
        BuildQuad(&gPool[size_t(quads) * size_t(perParticle)], record, centre, opacity);
        if (++quads == kBatchParticles) {
            Submit(array, quads);
            quads = 0;
        }
    }
    Submit(array, quads);
}

// An empty batch is skipped, so callers can flush without checking. The array's count is in
// vertices, while the indexed call also takes the number of indices, six per quad.
void T2dParticleRenderer::Submit(TVertexArray& array, int quads)
{
    if (quads == 0) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (m_brokenIndexedVertices) {
        array.SetCount(quads * 6);
        renderer->DrawVertices(kTriangleList, array);
    } else {
        array.SetCount(quads * 4);
        renderer->DrawIndexedVertices(kTriangleList, array, gIndices.data(),
                                      static_cast<unsigned>(quads * 6));
    }
}

} // namespace QL50
