#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/vec.h"

#include <cstdint>

namespace QL50 {

// The device's primitive types.
enum TPrimitive : int
{
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

// The four vertex layouts a draw can carry. Colours are packed TColor32
// words (alpha in the top byte), so in memory they read blue, green, red,
// alpha.
enum TVertexKind : int
{
    kMeshVertex = 0,   // TVertex: lit 3D meshes
    kLitVertex = 1,    // TLitVertex: 3D meshes with vertex colours
    k2dVertex = 2,     // T2dVertex: all 2D drawing; only these form 2D quads
    kScreenVertex = 3, // TScreenVertex: pre-transformed positions
};

struct TVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float u = 0.0f, v = 0.0f;
};

struct TLitVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;
};

// Same bytes as TLitVertex; the kind tells the draw cache it is 2D.
using T2dVertex = TLitVertex;

struct TScreenVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;
};

static_assert(sizeof(TVertex) == 32, "kind 0 vertices are 32 bytes");
static_assert(sizeof(TLitVertex) == 24, "kind 1 and 2 vertices are 24 bytes");
static_assert(sizeof(TScreenVertex) == 28, "kind 3 vertices are 28 bytes");

// Bytes per vertex of a kind; any other kind is sized as kind 0.
int GetVertexStride(int kind);
// Byte offset of the texture coordinates within a vertex of a kind.
int GetVertexUVOffset(int kind);

// A view of vertices owned by somebody else: their kind, address and count.
// Not copyable: a draw call hands it on by reference.
class TVertexArray
{
public:
    static TVertexArray FromVertices(void* data, int count) { return TVertexArray(kMeshVertex, data, count); }
    static TVertexArray FromLitVertices(void* data, int count)
    {
        return TVertexArray(kLitVertex, data, count);
    }
    static TVertexArray From2dVertices(void* data, int count) { return TVertexArray(k2dVertex, data, count); }
    static TVertexArray FromScreenVertices(void* data, int count)
    {
        return TVertexArray(kScreenVertex, data, count);
    }

    TVertexArray(int kind, void* data, int count) : m_kind(kind), m_data(data), m_count(count) {}
    // The source's kind and count over other data.
    TVertexArray(const TVertexArray& source, void* data)
        : m_kind(source.m_kind), m_data(data), m_count(source.m_count)
    {
    }

    TVertexArray(const TVertexArray&) = delete;
    TVertexArray& operator=(const TVertexArray&) = delete;

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    int GetStride() const { return GetVertexStride(m_kind); }

private:
    int m_kind;
    void* m_data;
    int m_count;
};

// The four vertices of a sprite quad. Corners are taken through the
// transform (written back into corners) and moved by offset; uv holds
// {left u, top v, right u, bottom v}, laid on corners 0..3 clockwise from
// the top left. Colour channels are scaled by 255, rounded and cut to their
// low 8 bits; alpha is truncated and clamped to 0..255. A null transform
// leaves the corners as they are; a null colour is white.
void BuildQuadVertices(TVec2 offset, T2dVertex out[4], TVec2 corners[4], const float uv[4],
                       const TMat3* transform, float alpha, const TColor* colour);
void BuildQuadVerticesUntransformed(T2dVertex out[4], const TVec2 corners[4], const float uv[4], float alpha,
                                    const TColor* colour);

} // namespace QL50
