#pragma once

#include "core/platform/vec.h"
#include "core/text/particle_functions.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zandor_interactive {

class KeyedAnimation;
class Sequencer;

// A value that a particles effect hands its script: the same for every
// particle of a frame, so it is set once per effect update and only pushed
// when an expression reads it.
template <class Derived, uint8_t kWidth> class ParticlesParameter : public QL50::TParticleFunctionOf<Derived>
{
public:
    uint8_t GetResultSize(unsigned, const uint8_t*) const override { return kWidth; }
    bool Evaluate(QL50::ParticleRecordView&, QL50::ParticleEvalContext& context) override
    {
        QL50::ParticleValueBuffer::PushValue(context, m_values, kWidth);
        return true;
    }
    void EvaluateBatch(QL50::ParticleBatch& batch, const QL50::ParticleBatchFrame& frame) override
    {
        for (unsigned c = 0; c < kWidth; ++c)
            std::fill(frame.Result(batch, c), frame.Result(batch, c) + batch.count, m_values[c]);
    }

protected:
    float m_values[kWidth] = {};
};

// "dPos": the source point, which may travel along a straight motion.
class ParticlesPosition : public ParticlesParameter<ParticlesPosition, 2>
{
public:
    static constexpr const char* kClassName = "ParticlesPosition";

    ParticlesPosition();
    ~ParticlesPosition() override;

    // Moves the point from start to end over the sequencer's run, starting
    // at start now.
    void SetMotion(const QL50::TVec3& start, const QL50::TVec3& end, std::shared_ptr<Sequencer> sequencer);
    // Lets the motion go; the point stays where it last was.
    void Detach();
    void SetPosition(const QL50::TVec2& position);
    // Follows the motion to the time of its sequencer, once a frame.
    void Advance();
    QL50::TVec2 GetPosition() const { return QL50::TVec2(m_values[0], m_values[1]); }
    bool HasMotion() const { return m_motion != nullptr; }

private:
    std::shared_ptr<KeyedAnimation> m_motion;
};

// "dColor": red, green, blue and alpha.
class ParticlesColor : public ParticlesParameter<ParticlesColor, 4>
{
public:
    static constexpr const char* kClassName = "ParticlesColor";

    ParticlesColor() { SetColor(1.0f, 1.0f, 1.0f, 1.0f); }
    void SetColor(float red, float green, float blue, float alpha)
    {
        m_values[0] = red;
        m_values[1] = green;
        m_values[2] = blue;
        m_values[3] = alpha;
    }
};

// "dScale": one factor.
class ParticlesScale : public ParticlesParameter<ParticlesScale, 1>
{
public:
    static constexpr const char* kClassName = "ParticlesScale";

    ParticlesScale() { m_values[0] = 1.0f; }
    void SetScale(float scale) { m_values[0] = scale; }
    float GetScale() const { return m_values[0]; }
};

} // namespace zandor_interactive
