#pragma once

#include "core/platform/vec.h"
#include "core/text/particle_renderer.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TFrameAnimatedTexture;
class TVertexArray;

// Draws every live particle as a textured, tinted, turned and scaled quad
// through the renderer's default 2D effect, as indexed triangle lists.
//
// The first ten floats of each particle record are its position (2), its up
// vector (2), its scale (1), its colour (4, 0..1) and its frame (1). The quad
// is the texture's size times the scale, centred on the position; its height
// runs against the up vector and its width across it, and the up vector's
// length scales it. With a frame-animated texture each particle shows its
// frame, placed so that every frame's registration point falls where frame
// 0's would.
//
// All 2D particle renderers share one vertex pool and one index list, which
// grow to twice the largest need and last until the last renderer goes. With
// the engine setting "brokenindexedverts" (hardware without indexed drawing)
// particles are drawn as six plain vertices each.
class T2dParticleRenderer : public TParticleRenderer
{
public:
    static constexpr int kDefaultParticleSize = 10;

    T2dParticleRenderer();
    ~T2dParticleRenderer() override;

    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3& origin, float opacity, const TParticleCollection& particles) override;
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    // "blendmode" only: the mode is value.x truncated.
    void SetOption(const str& name, const TVec4& value) override;
    const float* GetDefaultParticle() const override { return m_defaultParticle; }
    int GetDefaultParticleSize() const override { return kDefaultParticleSize; }
    str GetAttributeScript() const override;

    int GetBlendMode() const { return m_blendMode; }
    TVec2 GetTextureSize() const { return m_textureSize; }
    // False until a texture was set: the quads would be drawn bare.
    bool HasTexture() const { return m_texture != nullptr; }
    // The shared pool's size in vertices.
    static int GetPoolCapacity();

private:
    // Quads are drawn in batches that 16-bit indices can address (the
    // renderer's batches stop short of index 65535).
    static constexpr int kBatchParticles = 65535 / 4;

    void EnsureVertexCapacity(int particles);
    int VerticesPerParticle() const;
    // Writes one particle's quad at the vertex pointer.
    void BuildQuad(void* vertices, const float* record, const TVec3& centre, float opacity) const;
    void DrawPlain(const TVec3& origin, float opacity, const TParticleCollection& particles,
                   TVertexArray& array);
    void DrawFrames(TFrameAnimatedTexture& texture, const TVec3& origin, float opacity,
                    const TParticleCollection& particles, TVertexArray& array);
    // Draws the quads written at the start of the pool.
    void Submit(TVertexArray& array, int quads);

    int m_blendMode = 0;
    TVec2 m_textureSize = TVec2(1.0f, 1.0f);
    float m_defaultParticle[kDefaultParticleSize] = {0.0f, 0.0f, 0.0f, -1.0f, 1.0f,
                                                     1.0f, 1.0f, 1.0f, 1.0f,  0.0f};
    std::shared_ptr<TTexture> m_texture;
    bool m_brokenIndexedVertices = false;
};

} // namespace QL50
