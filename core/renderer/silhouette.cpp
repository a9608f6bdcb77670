#include "core/renderer/silhouette.h"

#include "core/platform/log.h"
#include "core/platform/rect.h"
#include "core/renderer/renderer.h"

#include <cmath>
#include <vector>

namespace QL50 {
namespace {

// The scratch areas every silhouette shares. They only grow, so a scene of
// inked meshes settles on arrays large enough for its biggest mesh.
struct TSilhouetteScratch
{
    std::vector<float> values;
    // Its size is the capacity in vertices; the filled part is the count
    // the last build stored.
    std::vector<T2dVertex> output;
};

TSilhouetteScratch& Scratch()
{
    static TSilhouetteScratch scratch;
    return scratch;
}

// Half as much again as needed, so that slowly growing meshes do not grow
// the arrays on every build.
size_t GrownSize(size_t needed)
{
    return needed * 3 / 2;
}

} // namespace

TSilhouette::TSilhouette(float width, const TColor& colour, TRenderer& renderer)
    : m_width(width), m_colour(colour), m_renderer(renderer)
{
    m_transform = renderer.GetWorldMatrix() * renderer.GetViewMatrix() * renderer.GetProjectionMatrix();
}

unsigned TSilhouette::GetOutputCapacity()
{
    return unsigned(Scratch().output.size());
}

void TSilhouette::ReleaseScratch()
{
    TSilhouetteScratch& scratch = Scratch();
    std::vector<float>().swap(scratch.values);
    std::vector<T2dVertex>().swap(scratch.output);
}

const T2dVertex* TSilhouette::Build(const TVertex* vertices, unsigned vertexCount, const uint16_t* indices,
                                    unsigned indexCount, unsigned* outCount)
{
    TSilhouetteScratch& scratch = Scratch();
    if (vertexCount == 0 || !vertices)
        return nullptr;

    // Whole triangles only: the mesh's own draw leaves out a partial one too.
    unsigned triangles = (indices ? indexCount : vertexCount) / 3;
    if (indices) {
        if (indexCount % 3 != 0)
            LogLine(StrPrintf("Silhouette: %u indices do not make whole triangles; the last %u are left out",
                              indexCount, indexCount % 3));
        // Checked before anything is read through them.
        for (unsigned i = 0; i < triangles * 3; ++i) {
            if (indices[i] >= vertexCount) {
                LogLine(StrPrintf("Silhouette: index %u at %u lies past the mesh's %u vertices; no outline",
                                  unsigned(indices[i]), i, vertexCount));
                if (outCount)
                    *outCount = 0;
                return nullptr;
            }
        }
    }

    if (scratch.values.size() < vertexCount)
        scratch.values.resize(GrownSize(vertexCount));
    if (scratch.output.empty())
        scratch.output.resize(kInitialCapacity);

    // The eye in model space.
    TMat4 worldView = m_renderer.GetWorldMatrix() * m_renderer.GetViewMatrix();
    TVec3 eye = TVec3(0.0f, 0.0f, 0.0f) * worldView.Inverse();
    float* values = scratch.values.data();
    for (unsigned i = 0; i < vertexCount; ++i) {
        const TVertex& v = vertices[i];
        TVec3 toVertex = TVec3(v.x, v.y, v.z) - eye;
        // A vertex at the eye gives NaN, which crosses nothing.
        values[i] = Dot(toVertex, TVec3(v.nx, v.ny, v.nz)) / toVertex.Length();
    }

    TRect viewport = m_renderer.GetViewport();
    float viewportWidth = float(viewport.Width());
    float viewportHeight = float(viewport.Height());
    static const int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    unsigned count = 0;
    for (unsigned t = 0; t < triangles; ++t) {
        unsigned corner[3];
        for (int c = 0; c < 3; ++c)
            corner[c] = indices ? indices[t * 3 + unsigned(c)] : t * 3 + unsigned(c);
        TVec3 points[2];
        int found = 0;
        for (const int* edge : kEdges) {
            unsigned a = corner[edge[0]];
            unsigned b = corner[edge[1]];
            float va = values[a];
            float vb = values[b];
            bool crosses = (va >= 0.0f && vb < 0.0f) || (va < 0.0f && vb >= 0.0f);
            if (!crosses)
                continue;
            // Where the value, linear along the edge, is zero.
            float sum = std::fabs(va) + std::fabs(vb);
            TVec3 pa(vertices[a].x, vertices[a].y, vertices[a].z);
            TVec3 pb(vertices[b].x, vertices[b].y, vertices[b].z);
            TVec3 point = pb * (std::fabs(va) / sum) + pa * (std::fabs(vb) / sum);
            if (found < 2)
                points[found] = point;
            ++found;
        }
        if (found != 2)
            continue;
        AddSegment(points[0], points[1], count, viewportWidth, viewportHeight);
        count += 6;
    }
    if (outCount)
        *outCount = count;
    return scratch.output.data();
}

void TSilhouette::AddSegment(const TVec3& p0, const TVec3& p1, unsigned at, float viewportWidth,
                             float viewportHeight)
{
    std::vector<T2dVertex>& output = Scratch().output;
    size_t needed = size_t(at) + 6;
    if (needed >= output.size())
        output.resize(GrownSize(needed));

    TVec3 ends[2];
    const TVec3* points[2] = {&p0, &p1};
    for (int i = 0; i < 2; ++i) {
        TVec4 projected = TVec4(*points[i], 1.0f) * m_transform;
        projected = projected * (1.0f / projected.w);
        ends[i] = TVec3((projected.x + 1.0f) * 0.5f * viewportWidth,
                        (1.0f - projected.y) * 0.5f * viewportHeight, projected.z);
    }
    const TVec3& a = ends[0];
    const TVec3& b = ends[1];
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // Both ends on one pixel spot: a quad of no area rather than NaN.
    float scale = length > 0.0f ? m_width * 0.5f / length : 0.0f;
    TVec3 offset(-dy * scale, dx * scale, 0.0f);

    const TVec3 corners[6] = {a - offset, a + offset, b + offset, b + offset, b - offset, a - offset};
    T2dVertex* out = &output[at];
    for (int i = 0; i < 6; ++i) {
        out[i].x = corners[i].x;
        out[i].y = corners[i].y;
        out[i].z = corners[i].z;
        out[i].color = m_colour.argb;
        out[i].u = 0.0f;
        out[i].v = 0.0f;
    }
}

} // namespace QL50
