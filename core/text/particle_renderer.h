#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace QL50 {

class TParticleCollection;
class TTexture;

// How a particle system draws: the renderer declares the attributes it reads
// from every particle record (a script in the particle vocabulary, run before
// the particle script, so they take the first floats of each record), gives
// their defaults for new particles, and draws the live records.
class TParticleRenderer
{
public:
    virtual ~TParticleRenderer() = default;

    // Draws the live particles at origin with the opacity (0..1); called
    // only while some particle lives, inside the renderer's 2D drawing.
    virtual void Draw(const TVec3& origin, float opacity, const TParticleCollection& particles) = 0;
    // An empty texture keeps what was known of the previous one.
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    // Options the renderer does not know are ignored.
    virtual void SetOption(const str& name, const TVec4& value) = 0;
    // Copied over the first floats of every new particle record.
    virtual const float* GetDefaultParticle() const = 0;
    virtual int GetDefaultParticleSize() const = 0;
    virtual str GetAttributeScript() const = 0;
};

} // namespace QL50
