#pragma once

#include "core/platform/class_id.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class TLuaParticleSystem;
class TParticleStack;
struct ParticleBatch;
struct ParticleBatchFrame;
struct ParticleEvalContext;

// The evaluation stack of one stream run: at most this many values of at
// most this many floats in all. Compiling refuses statements that would need
// more, and every push checks again.
constexpr unsigned kParticleStackSlots = 255;
constexpr unsigned kParticleStackFloats = 1020;

// A run of slots, each a value of 1 to 255 floats, laid one after the other
// in data. It serves both as the evaluation stack and as the view of one
// particle record, whose slots are the particle's attributes.
struct ParticleValueBuffer
{
    float* data = nullptr;
    uint8_t* widths = nullptr;
    // offsets[i] is slot i's first float; offsets[count] ends the last slot.
    uint32_t offsets[kParticleStackSlots + 1] = {};
    uint32_t count = 0;
    uint32_t limit = 0;
    // Floats that data can hold.
    uint32_t capacity = 0;

    // Sets slots start .. start + n - 1 to the widths (copied unless they are
    // the buffer's own array) and count to start + n.
    void SetSlotSizes(unsigned start, const uint8_t* sizes, unsigned n);

    // Stores the n floats as the slot at context.base, which becomes the new
    // top: the result of a node replaces its arguments. False, and nothing
    // stored, when n is 0 or the value does not fit the stack. The floats may
    // lie in the stack itself.
    static bool PushValue(ParticleEvalContext& context, const float* values, uint8_t n);
};

// One particle record seen as its attributes.
struct ParticleRecordView
{
    ParticleValueBuffer values;
    // Milliseconds of the animation step; 0 while new particles are set up.
    uint32_t elapsed = 0;
    // A node that ends the particle's life clears it.
    bool alive = true;

    // Floats of the record that nodes may touch.
    uint32_t GetWidth() const { return values.offsets[values.count]; }
};

// Where a node finds its arguments: argCount slots from base upwards.
struct ParticleEvalContext
{
    TLuaParticleSystem* system = nullptr;
    ParticleValueBuffer* values = nullptr;
    uint8_t base = 0;
    uint8_t top = 0;
    uint8_t argCount = 0;

    // Frames the argCount values on the top of the stack; a stack holding
    // fewer keeps the current frame.
    void SetFrame(uint8_t count);

    const float* Arg(unsigned j) const { return values->data + values->offsets[base + j]; }
    unsigned Width(unsigned j) const { return values->widths[base + j]; }
};

// An attribute of the particle records (base >= 0: its first float) or a
// parameter function of the system (base -k: the function registered k-th).
struct ParticleMember
{
    int16_t base = 0;
    uint16_t width = 0;
};
static_assert(sizeof(ParticleMember) == 4, "a member is one 32-bit value");

// A node of a compiled particle expression. A node holds no per-particle
// state: one node serves every particle of its system. Other parts of the
// program derive parameter nodes from it (the position or colour of the
// effect that owns a system) and hand them to the system.
class TParticleFunction
{
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;

    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    static TClassId GetClassId();
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;

    // The width of the result for arguments of these widths, asked once
    // while compiling (with 0 and no widths for a parameter function); 0 for
    // a node that pushes nothing. Must not evaluate anything.
    virtual uint8_t GetResultSize(unsigned count, const uint8_t* widths) const = 0;
    // Whether arguments of these widths can be evaluated at all, so that a
    // statement that never could is refused while compiling.
    virtual bool AcceptsArguments(unsigned count, const uint8_t* widths) const;
    // Whether every successful evaluation with arguments of these widths
    // pushes exactly GetResultSize floats, as particles evaluated a batch at
    // a time need.
    virtual bool HasFixedWidth(unsigned count, const uint8_t* widths) const;
    // Evaluates the node for one particle. A node that produces a value
    // pushes it exactly once (ParticleValueBuffer::PushValue) and answers
    // true; one that produces nothing answers true without pushing; one that
    // cannot evaluate answers false without pushing, which stops the stream
    // for that particle.
    virtual bool Evaluate(ParticleRecordView& particle, ParticleEvalContext& context) = 0;
    // Evaluates the node for every active particle of a batch: the same
    // work as Evaluate, lane by lane, a lane that fails becoming inactive.
    // The default evaluates each lane on its own through Evaluate; nodes on
    // the paths that every frame takes do the whole batch at once.
    virtual void EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame);

    // The script global of a parameter function; empty for other nodes.
    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }

protected:
    // Evaluates one lane of a batch through Evaluate.
    void EvaluateLane(ParticleBatch& batch, const ParticleBatchFrame& frame, unsigned lane);

private:
    str m_name;
};

// One step of a compiled stream: the node and how many values it takes.
struct ParticleStreamEntry
{
    std::shared_ptr<TParticleFunction> node;
    uint8_t argCount = 0;
    // The width the node reported when it was compiled.
    uint8_t width = 0;
};

using ParticleStream = std::vector<ParticleStreamEntry>;

// The scratch stack of a pass: set up once, reused for every particle.
class TParticleStack
{
public:
    TParticleStack();

    TParticleStack(const TParticleStack&) = delete;
    TParticleStack& operator=(const TParticleStack&) = delete;

    ParticleValueBuffer& GetBuffer() { return m_buffer; }

private:
    ParticleValueBuffer m_buffer;
    float m_data[kParticleStackFloats];
    uint8_t m_widths[kParticleStackSlots];
};

// Particles evaluated together, one node at a time over all of them: lane l
// is one particle. The values of the evaluation stack lie component by
// component: component c of the value at float offset o is the run of lanes
// at stack + (o + c) * kParticleLanes.
constexpr unsigned kParticleLanes = 64;

struct ParticleBatch
{
    TLuaParticleSystem* system = nullptr;
    // The attribute layout of the records, for nodes evaluated one lane at a
    // time, and their scratch stack.
    ParticleRecordView* view = nullptr;
    TParticleStack* scratch = nullptr;
    float* stack = nullptr;
    unsigned count = 0;
    uint32_t elapsed = 0;
    float* records[kParticleLanes] = {};
    bool alive[kParticleLanes] = {};
    // Cleared once the lane's stream has failed: later nodes leave it alone.
    bool active[kParticleLanes] = {};
    // True while no lane has failed.
    bool allActive = true;

    float* Value(unsigned offset, unsigned component) const
    {
        return stack + (size_t(offset) + component) * kParticleLanes;
    }
    void Fail(unsigned lane)
    {
        active[lane] = false;
        allActive = false;
    }
    void FailAll();
};

// Where one node of a program finds its arguments in a batch and puts its
// result: fixed when the statement is compiled, since every width is.
struct ParticleBatchFrame
{
    uint8_t argCount = 0;
    uint8_t resultWidth = 0;
    uint16_t resultOffset = 0;
    const uint8_t* widths = nullptr;
    const uint16_t* offsets = nullptr;
    // For each argument that a constant number gives, that number; else
    // null.
    const float* const* constants = nullptr;

    float* Arg(const ParticleBatch& batch, unsigned j, unsigned component) const
    {
        return batch.Value(offsets[j], component);
    }
    float* Result(const ParticleBatch& batch, unsigned component) const
    {
        return batch.Value(resultOffset, component);
    }
};

// Runs the stream for one particle, the entries in order; a node that fails
// ends the run (what earlier entries wrote into the record stays). The
// caller reads particle.alive afterwards.
void RunParticleStream(const ParticleStream& stream, ParticleRecordView& particle,
                       ParticleEvalContext& context);

// Reports the mistakes of particle scripts that nodes find while evaluating.
class TFailure
{
public:
    virtual ~TFailure() = default;
    // Logs "<file>(<line>): <message>".
    virtual void Report(const char* message, int line, const char* file);
    virtual void Report(const char* message);
};

// The process's one reporter.
TFailure& GetFailure();

} // namespace QL50
