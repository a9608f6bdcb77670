#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/renderer/vertex_array.h"

#include <cstdint>

namespace QL50 {

class TRenderer;

// The ink line of a lit mesh as the current camera sees it, as screen-space
// quads of a given width and colour.
//
// The line is the smooth silhouette: every vertex gets the cosine between its
// normal and the direction from the eye to it, and the line runs through the
// points of the triangle edges where that value changes sign. It follows a
// curved surface between its vertices instead of stepping along whole
// triangle edges.
//
// Silhouettes are built and drawn one after the other on the main thread:
// all of them share one scratch array of per-vertex values and one output
// array, so what Build returns is valid until the next Build.
class TSilhouette
{
public:
    // Output vertices the shared output array holds when it is first made.
    static constexpr unsigned kInitialCapacity = 50;

    // Takes world x view x projection of the renderer's current transforms;
    // width is in pixels.
    TSilhouette(float width, const TColor& colour, TRenderer& renderer);
    virtual ~TSilhouette() = default;

    // Fills the shared output with the outline: two triangles (six vertices)
    // per segment, positions in pixels from the viewport's top-left corner
    // with the projected depth as z, and stores their vertex count in
    // outCount. The eye and the viewport are the renderer's current ones.
    //
    // Triangles are every three indices, or without indices every three
    // vertices; indices that do not make a whole triangle at the end are
    // left out. An index at or past the vertex count makes the mesh unusable:
    // nothing is built, outCount becomes 0 and null is returned. No vertices
    // also return null, with outCount left as it was.
    const T2dVertex* Build(const TVertex* vertices, unsigned vertexCount, const uint16_t* indices,
                           unsigned indexCount, unsigned* outCount);

    // Vertices the shared output array has room for (0 before the first
    // build).
    static unsigned GetOutputCapacity();
    // Lets go of the shared arrays; the next build makes them anew.
    static void ReleaseScratch();

private:
    // Appends the quad of the segment p0-p1 (model space) at output position
    // at.
    void AddSegment(const TVec3& p0, const TVec3& p1, unsigned at, float viewportWidth, float viewportHeight);

    float m_width;
    TMat4 m_transform;
    TColor32 m_colour;
    TRenderer& m_renderer;
};

} // namespace QL50
