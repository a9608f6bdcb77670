/*
 * Gathers vertices in a memory buffer, with 16-bit indices where they are used, so that many small
 * draws reach the device as a few large ones. Add and AddIndexed route each array: triangle lists
 * that fit are appended, other primitives are drawn at once through the start of the same buffer,
 * and arrays over the vertex limit go to DrawOversized. Flush submits what is queued and rewinds
 * the buffers. Initialise must run first, since with no vertex capacity both entry points return
 * without drawing.
 */
#include "core/renderer/draw_cache.h"

#include "core/platform/log.h"
#include "core/renderer/render_device.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_tracker.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

TDrawCache::TDrawCache(TRenderDevice* device) : m_device(device), m_batch(4, nullptr, 0)
{
}

TDrawCache::~TDrawCache() = default;

void TDrawCache::Initialise()
{
    // The 64-bit product cannot wrap before the cap applies. A limit of 100 gives 100 * 28 = 2800
    // bytes, and 74899 or more gives the full 2 MiB.
    unsigned size =
        unsigned(std::min<uint64_t>(uint64_t(m_device->GetMaxPrimitiveCount()) * 28u, kMaxBufferBytes));
    // The buffer only grows: a repeated call with the same or a smaller limit keeps it, along with
    // anything queued in it.
    if (m_vertexCapacity < size) {
        m_vertexBuffer.reset(new uint8_t[size]);
        m_vertexCapacity = size;
        m_batch.SetData(m_vertexBuffer.get());
        // Whatever was pending pointed into the old buffer.
        m_pending = false;
        m_writeOffset = 0;
        m_vertexCount = 0;
        m_indexCount = 0;
        if (m_stride)
            m_maxVertices = std::min(m_vertexCapacity / m_stride, kMaxBatchVertices);
    }
    if (!m_indexBuffer) {
        m_indexBuffer.reset(new uint16_t[kMaxBatchVertices]);
        m_indexCapacity = kMaxBatchVertices;
        m_indexCount = 0;
    }
}

void TDrawCache::SetVertexKind(int kind)
{
    if (kind == m_batch.GetKind())
        return;
    // The queued vertices must go out under their own kind and stride, so the flush comes before
    // either changes.
    Flush();
    m_batch.SetKind(kind);
    if (kind >= kMeshVertex && kind <= kScreenVertex) {
        m_stride = unsigned(GetVertexStride(kind));
        // The tighter limit wins: 2 MiB holds 65536 vertices of 32 bytes, but the index range
        // stops at 65535.
        m_maxVertices = std::min(m_vertexCapacity / m_stride, kMaxBatchVertices);
    }
}

void TDrawCache::RecordTextureUse()
{
    TTextureTracker::Instance().RecordUse(m_device->GetCurrentTexture());
}

void TDrawCache::Flush()
{
    // Dropped even when nothing is queued, so the next vertices from a real texture read its
    // transform again.
    m_uvTexture.reset();
    if (!m_pending)
        return;
    m_pending = false;
    m_batch.SetCount(int(m_vertexCount));
    RecordTextureUse();
    if (m_indexed) {
        m_device->DrawIndexedPrimitive(kTriangleList, m_batch, m_indexBuffer.get(), m_indexCount);
        m_indexCount = 0;
    } else {
        m_device->DrawPrimitive(kTriangleList, m_batch);
    }
    m_writeOffset = 0;
    m_vertexCount = 0;
}

void TDrawCache::RemapTextureCoordinates(uint8_t* first, unsigned count)
{
    const std::shared_ptr<TTexture>& texture = m_device->GetCurrentTexture();
    if (texture != m_uvTexture) {
        m_uvTexture = texture;
        bool rotated = false;
        m_uvRemap = texture && texture->GetUVTransform(m_uvTransform, &rotated);
    }
    if (!m_uvRemap)
        return;
    const float* transform = m_uvTransform;
    unsigned offset = unsigned(GetVertexUVOffset(m_batch.GetKind()));
    for (unsigned i = 0; i < count; ++i) {
        float* uv = reinterpret_cast<float*>(first + i * m_stride + offset);
        // Scale first, then offset into the page: u = 0.5 with scale 0.25 and offset 0.5 becomes
        // 0.625.
        uv[0] = uv[0] * transform[2] + transform[0];
        uv[1] = uv[1] * transform[3] + transform[1];
    }
}

void TDrawCache::AppendVertices(const void* data, unsigned count)
{
    uint8_t* destination = m_vertexBuffer.get() + m_writeOffset;
    std::memcpy(destination, data, size_t(count) * m_stride);
    RemapTextureCoordinates(destination, count);
    m_writeOffset += count * m_stride;
    m_vertexCount += count;
    m_pending = true;
}

void TDrawCache::Add(int primitive, TVertexArray& vertices)
{
    // Comes before the count test below, because it sets the m_maxVertices that the test uses.
    SetVertexKind(vertices.GetKind());
    if (m_vertexCapacity == 0 || vertices.GetCount() <= 0)
        return;
    unsigned count = unsigned(vertices.GetCount());
    if (count > m_maxVertices) {
        DrawOversized(primitive, vertices, nullptr, 0);
        return;
    }

    if (primitive == kTriangleList) {
        // Flush draws the whole buffer either with indices or without, so the two forms cannot
        // share a batch.
        if (m_indexed) {
            Flush();
            m_indexed = false;
        }
        if (m_vertexCount + count > m_maxVertices)
            Flush();
        AppendVertices(vertices.GetData(), count);
    } else if (primitive == kTriangleFan && count == 4 && vertices.GetKind() == k2dVertex) {
        // Four corners and six indices: the device shades each corner once.
        static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        AddIndexed(kTriangleList, vertices, kQuad, 6);
    } else {
        // Strips and other fans cannot be appended to a triangle list, so they end the batch and
        // are drawn alone.
        DrawNow(primitive, vertices, nullptr, 0);
    }
}

void TDrawCache::AddIndexed(int primitive, TVertexArray& vertices, const uint16_t* indices,
                            unsigned indexCount)
{
    SetVertexKind(vertices.GetKind());
    if (m_vertexCapacity == 0 || vertices.GetCount() <= 0)
        return;
    unsigned count = unsigned(vertices.GetCount());
    if (count > m_maxVertices) {
        DrawOversized(primitive, vertices, indices, indexCount);
        return;
    }

    if (primitive != kTriangleList || indexCount > m_indexCapacity) {
        DrawNow(primitive, vertices, indices, indexCount);
        return;
    }
    if (!m_indexed) {
        Flush();
        m_indexed = true;
    }
    // Flush zeroes both counts, so the destination and base below have to be read after it.
    if (m_vertexCount + count > m_maxVertices || m_indexCount + indexCount > m_indexCapacity)
        Flush();
    uint16_t* destination = m_indexBuffer.get() + m_indexCount;
    // Indices count from the array's own first vertex. For a quad queued behind four vertices, 0,
    // 1, 2 become 4, 5, 6.
    uint16_t base = uint16_t(m_vertexCount);
    for (unsigned i = 0; i < indexCount; ++i)
        destination[i] = uint16_t(indices[i] + base);
    m_indexCount += indexCount;
    AppendVertices(vertices.GetData(), count);
}

void TDrawCache::DrawNow(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount)
{
    // The copy below overwrites the start of the buffer, where queued vertices lie, so they must
    // be drawn first.
    Flush();
    unsigned count = unsigned(vertices.GetCount());
    std::memcpy(m_vertexBuffer.get(), vertices.GetData(), size_t(count) * m_stride);
    RemapTextureCoordinates(m_vertexBuffer.get(), count);
    m_uvTexture.reset();
    RecordTextureUse();
    TVertexArray copy(vertices, m_vertexBuffer.get());
    if (indices)
        m_device->DrawIndexedPrimitive(primitive, copy, indices, indexCount);
    else
        m_device->DrawPrimitive(primitive, copy);
}

void TDrawCache::DrawOversized(int primitive, TVertexArray& vertices, const uint16_t* indices,
                               unsigned indexCount)
{
    // A plain triangle list is cut into whole triangles that fit.
    unsigned chunk = m_maxVertices - m_maxVertices % 3;
    if (!indices && primitive == kTriangleList && chunk > 0) {
        const uint8_t* data = static_cast<const uint8_t*>(vertices.GetData());
        unsigned count = unsigned(vertices.GetCount());
        // With a limit of 65535, 70000 vertices become parts of 65535 and 4465. Each part fits, so
        // Add does not come back here.
        for (unsigned first = 0; first < count; first += chunk) {
            TVertexArray part(vertices.GetKind(), const_cast<uint8_t*>(data + size_t(first) * m_stride),
                              int(std::min(chunk, count - first)));
            Add(kTriangleList, part);
        }
        return;
    }

    // Anything else goes to the device from the caller's memory, which can
    // only be drawn as it stands: coordinates that need remapping into an
    // atlas page cannot be.
    std::shared_ptr<TTexture> texture = m_device->GetCurrentTexture();
    float transform[4];
    bool rotated = false;
    if (texture && texture->GetUVTransform(transform, &rotated)) {
        LogLine(
            StrPrintf("Cannot draw %d vertices of primitive type %d from an atlas region: more than the %u "
                      "one draw can take",
                      vertices.GetCount(), primitive, m_maxVertices));
        return;
    }
    // Earlier queued draws go out first, which keeps the order in which the caller drew.
    Flush();
    RecordTextureUse();
    if (indices)
        m_device->DrawIndexedPrimitive(primitive, vertices, indices, indexCount);
    else
        m_device->DrawPrimitive(primitive, vertices);
}

} // namespace QL50
