#pragma once

#include "core/platform/color.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/vertex_array.h"

#include <functional>
#include <vector>

namespace QL50 {

// The outline (ink) pass of a lit mesh: drawn by itself, not batched, as
// screen-space quads along the mesh's silhouette edges.
class TInkingEffect : public T3dEffect
{
public:
    // Builds the outline quads of a mesh, as 2D triangle-list vertices in
    // viewport pixels under the renderer's current transforms.
    using TOutlineBuilder =
        std::function<void(float width, const TColor& colour, TRenderer& renderer, TVertexArray& vertices,
                           const uint16_t* indices, unsigned indexCount, std::vector<T2dVertex>& out)>;

    TInkingEffect();

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    // Forces the material and ambient colour to the ink, applies the 3D
    // part, then flat shading without culling; answers false.
    bool Apply(TRenderDevice& device, TRenderer& renderer) override;
    // Draws the outline under identity world and view transforms and a
    // projection over the viewport, then puts the three transforms back.
    void Draw(TRenderer& renderer, int primitive, TVertexArray& vertices, const uint16_t* indices,
              unsigned indexCount) override;
    void ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message) override;

    void SetInkColor(const TColor& colour) { Assign(m_inkColor, colour); }
    const TColor& GetInkColor() const { return m_inkColor; }
    void SetInkWidth(float width) { Assign(m_inkWidth, width); }
    float GetInkWidth() const { return m_inkWidth; }

    // Replaces the silhouette (TSilhouette) as the maker of the outline;
    // an empty builder puts the silhouette back.
    static void SetOutlineBuilder(TOutlineBuilder builder);

protected:
    TInkingEffect(const TInkingEffect&) = default;

    void WriteParts(QlProtoBuf::Effect& message) const override;

private:
    TColor m_inkColor = TColor(0.0f, 0.0f, 0.0f, 1.0f);
    float m_inkWidth = 3.0f;
};

} // namespace QL50
