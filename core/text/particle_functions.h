#pragma once

#include "core/platform/vec.h"
#include "core/text/particle_function.h"

#include <algorithm>
#include <memory>

// The built-in nodes of particle expressions. Each one that a script word
// names has a creator, CreateInstance, which the particle system keeps in its
// table of words; the nodes for attributes, parameters and constants are made
// by the compile step with their member or constant.
//
// Values wider than 4 floats cannot be the first argument of a node that
// computes its result component by component: such statements are refused
// while compiling and such nodes fail when evaluated. A second operand that
// is narrower than the first reads as 0 in its missing components.
namespace QL50 {

using TParticleFunctionCreator = std::shared_ptr<TParticleFunction> (*)();

// The class identity, the name and the creator of one node class.
template <class Derived> class TParticleFunctionOf : public TParticleFunction
{
public:
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TParticleFunctionOf::GetClassId); }
    static std::shared_ptr<TParticleFunction> CreateInstance() { return std::make_shared<Derived>(); }

    const char* GetClassName() const override { return Derived::kClassName; }
    bool IsKindOf(TClassId id) const override
    {
        return id == GetClassId() || TParticleFunction::IsKindOf(id);
    }
    bool IsClass(TClassId id) const override { return id == GetClassId(); }
};

#define QL_PARTICLE_FUNCTION(Name)                                                                           \
    class Name : public TParticleFunctionOf<Name>                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* kClassName = #Name;                                                     \
        uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;                         \
        bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;                  \
    };

// Nodes on the paths that every frame takes, which evaluate a whole batch at
// once.
#define QL_BATCH_PARTICLE_FUNCTION(Name)                                                                     \
    class Name : public TParticleFunctionOf<Name>                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* kClassName = #Name;                                                     \
        uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;                         \
        bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;                  \
        void EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame) override;                  \
    };

// Nodes whose result is built component by component from an argument
// (widths[first]) of 1 to 4 floats.
#define QL_COMPUTED_PARTICLE_FUNCTION(Name, first)                                                           \
    class Name : public TParticleFunctionOf<Name>                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* kClassName = #Name;                                                     \
        uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;                         \
        bool AcceptsArguments(unsigned count, const uint8_t* widths) const override                          \
        {                                                                                                    \
            return count <= (first) || (widths[first] >= 1 && widths[first] <= 4);                           \
        }                                                                                                    \
        bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;                  \
        void EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame) override;                  \
    };

// Nodes that push one of their arguments: a batch needs them all of one
// width.
#define QL_CHOOSING_PARTICLE_FUNCTION(Name)                                                                  \
    class Name : public TParticleFunctionOf<Name>                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* kClassName = #Name;                                                     \
        uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;                         \
        bool HasFixedWidth(unsigned count, const uint8_t* widths) const override;                            \
        bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;                  \
    };

// (value, base, width): copies the value into the record from float base,
// no more floats than the attribute and the record hold. Pushes nothing.
QL_BATCH_PARTICLE_FUNCTION(FAssign)
// x * elapsed / 1000.
QL_COMPUTED_PARTICLE_FUNCTION(FTimeScale, 0)
// (c): a non-zero c (NaN included) ends the particle's life; pushes 1 or 0.
QL_BATCH_PARTICLE_FUNCTION(FExpire)
// The elapsed milliseconds of the step.
QL_BATCH_PARTICLE_FUNCTION(FAge)
// The 1 to 4 floats from the first argument on.
QL_BATCH_PARTICLE_FUNCTION(FVec)
QL_COMPUTED_PARTICLE_FUNCTION(FAdd, 0)
QL_COMPUTED_PARTICLE_FUNCTION(FSub, 0)
// (a, s): a times the scalar s.
QL_COMPUTED_PARTICLE_FUNCTION(FMul, 0)
QL_COMPUTED_PARTICLE_FUNCTION(FDiv, 0)
QL_COMPUTED_PARTICLE_FUNCTION(FUnm, 0)
// Scalar comparisons: 1 or 0, 0 when either side is NaN.
QL_BATCH_PARTICLE_FUNCTION(FLt)
QL_BATCH_PARTICLE_FUNCTION(FLe)
// (hue, saturation, lightness, alpha) to a colour.
QL_PARTICLE_FUNCTION(FHSL)
QL_PARTICLE_FUNCTION(FDistance)
// Logs its arguments; pushes nothing.
QL_PARTICLE_FUNCTION(FDebug)
// (colour, alpha): the colour with that alpha.
QL_BATCH_PARTICLE_FUNCTION(FAlpha)
// (value, k): component k (from 1) of a value.
QL_PARTICLE_FUNCTION(FVIndex)
// (base, k): component k (from 1) of an attribute or a parameter.
QL_BATCH_PARTICLE_FUNCTION(FIndex)
// (base, k, v): writes v as component k of an attribute; pushes v.
QL_PARTICLE_FUNCTION(FNewIndex)
// (a, b): a fresh uniform mix of a and b for every component.
QL_COMPUTED_PARTICLE_FUNCTION(FRange, 0)
// One of its arguments, chosen uniformly.
QL_CHOOSING_PARTICLE_FUNCTION(FPick)
// (i, x0, x1, ...): x_i.
QL_CHOOSING_PARTICLE_FUNCTION(FSelect)
// (t, x0, d1, x1, ...): the key values x joined by durations d, read at t.
QL_COMPUTED_PARTICLE_FUNCTION(FFade, 1)
// (r [, centre]): a uniform point on the circle of radius r.
QL_PARTICLE_FUNCTION(F2dRadius)
// (angle): the unit vector of the angle in radians.
QL_PARTICLE_FUNCTION(F2dRotation)

#undef QL_PARTICLE_FUNCTION
#undef QL_BATCH_PARTICLE_FUNCTION
#undef QL_COMPUTED_PARTICLE_FUNCTION
#undef QL_CHOOSING_PARTICLE_FUNCTION

// (a, b, n): the k-th of n values spaced evenly from a over [a, b). The
// counter k belongs to the node, not to a particle: it advances with every
// evaluation and starts again once it reaches n.
class FOpenCycle : public TParticleFunctionOf<FOpenCycle>
{
public:
    static constexpr const char* kClassName = "FOpenCycle";
    uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;
    bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;

private:
    uint32_t m_counter = 0;
};

// (a, b, n): the same over [a, b], so the last value is b.
class FClosedCycle : public TParticleFunctionOf<FClosedCycle>
{
public:
    static constexpr const char* kClassName = "FClosedCycle";
    uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;
    bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;

private:
    uint32_t m_counter = 0;
};

// An attribute or a parameter read as a value.
class FGetParticleParam : public TParticleFunction
{
public:
    explicit FGetParticleParam(ParticleMember member) : m_member(member) {}

    uint8_t GetResultSize(unsigned count, const uint8_t* widths) const override;
    bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) override;
    void EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame) override;

    ParticleMember GetMember() const { return m_member; }

private:
    ParticleMember m_member;
};

// A constant: a number, or a vector of 2, 3 or 4.
template <class T> class FPush : public TParticleFunction
{
public:
    explicit FPush(const T& value) : m_value(value) {}

    uint8_t GetResultSize(unsigned, const uint8_t*) const override { return sizeof(T) / sizeof(float); }
    bool Evaluate(ParticleRecordView&, ParticleEvalContext& context) override
    {
        return ParticleValueBuffer::PushValue(context, reinterpret_cast<const float*>(&m_value),
                                              sizeof(T) / sizeof(float));
    }
    void EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame) override
    {
        const float* value = reinterpret_cast<const float*>(&m_value);
        for (unsigned c = 0; c < sizeof(T) / sizeof(float); ++c) {
            std::fill(frame.Result(batch, c), frame.Result(batch, c) + batch.count, value[c]);
        }
    }

    const T& GetValue() const { return m_value; }

private:
    T m_value;
};

} // namespace QL50
