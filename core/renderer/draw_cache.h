#pragma once

#include "core/renderer/vertex_array.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TRenderDevice;
class TTexture;

// Collects the vertices of consecutive draws that share device state into
// one buffer and submits them as one triangle list. 2D quads (fans of four)
// join indexed batches as their four corners and six indices. The renderer decides
// when a batch must end (every change of device state flushes first); the
// cache itself ends one only when the vertex kind changes, when indexed and
// plain batches alternate, or when a buffer would overflow.
//
// Vertices are copied when they are queued, and their texture coordinates
// are remapped then into the atlas page of the device's current texture, so
// sprites cut from one page share a batch.
class TDrawCache
{
public:
    // Largest number of vertices one batch addresses with 16-bit indices.
    static constexpr unsigned kMaxBatchVertices = 65535;
    static constexpr unsigned kMaxBufferBytes = 2 * 1024 * 1024;

    explicit TDrawCache(TRenderDevice* device);
    ~TDrawCache();

    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Sizes the buffers from the device's draw limit. Until then nothing
    // that reaches the cache is drawn.
    void Initialise();
    void Flush();
    void SetVertexKind(int kind);
    void Add(int primitive, TVertexArray& vertices);
    void AddIndexed(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount);

    bool IsPending() const { return m_pending; }
    unsigned GetMaxVertices() const { return m_maxVertices; }
    unsigned GetVertexCapacity() const { return m_vertexCapacity; }

private:
    // Appends to the current triangle-list batch, which must have room.
    void AppendVertices(const void* data, unsigned count);
    void RemapTextureCoordinates(uint8_t* first, unsigned count);
    // Draws at once, through the start of the buffer, so that the copy can
    // be remapped.
    void DrawNow(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount);
    // Arrays the buffer cannot hold.
    void DrawOversized(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount);
    void RecordTextureUse();

    TRenderDevice* m_device;
    std::unique_ptr<uint8_t[]> m_vertexBuffer;
    unsigned m_vertexCapacity = 0;
    unsigned m_stride = 0;
    unsigned m_maxVertices = 0;
    unsigned m_writeOffset = 0;
    bool m_pending = false;
    unsigned m_vertexCount = 0;
    std::unique_ptr<uint16_t[]> m_indexBuffer;
    unsigned m_indexCapacity = 0;
    unsigned m_indexCount = 0;
    bool m_indexed = false;
    // The current texture's coordinate transform, read once a batch: a
    // texture's changes only when it is loaded anew.
    std::shared_ptr<TTexture> m_uvTexture;
    bool m_uvRemap = false;
    float m_uvTransform[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Its kind is the batch's; 4 matches no kind, so the first vertices
    // always set the stride.
    TVertexArray m_batch;
};

} // namespace QL50
