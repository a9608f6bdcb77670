/*
 * Runs compiled particle expressions over a stack of values of differing widths. RunParticleStream
 * takes the nodes in order: SetFrame points a node at its arguments on the top of the stack, and
 * Evaluate replaces them with a result through PushValue. For batches, EvaluateLane copies one
 * lane's arguments to a scratch stack, calls the same Evaluate and copies the result back, so a
 * node without a batch form of its own works there too. Slot 0's offset must be set before the
 * first push, because each push derives the next slot's offset from its own.
 */
#include "core/text/particle_function.h"

#include "core/platform/format.h"
#include "core/platform/log.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

void ParticleValueBuffer::SetSlotSizes(unsigned start, const uint8_t* sizes, unsigned n)
{
    count = start + n;
    if (sizes != widths + start) {
        std::memcpy(widths + start, sizes, n);
    }
    for (unsigned i = 0; i < n; ++i) {
        // The offset of slot start must be right already, as each end builds on the one before:
        // sizes 3, 1 and 4 from slot 0 give the offsets 0, 3, 4, 8.
        offsets[start + i + 1] = offsets[start + i] + sizes[i];
    }
}

bool ParticleValueBuffer::PushValue(ParticleEvalContext& context, const float* values, uint8_t n)
{
    ParticleValueBuffer& stack = *context.values;
    const unsigned slot = context.base;
    if (n == 0 || slot >= stack.limit || stack.offsets[slot] + n > stack.capacity) {
        return false;
    }
    stack.widths[slot] = n;
    stack.count = slot + 1;
    stack.offsets[slot + 1] = stack.offsets[slot] + n;
    std::memmove(stack.data + stack.offsets[slot], values, n * sizeof(float));
    context.base = static_cast<uint8_t>(slot + 1);
    context.top = static_cast<uint8_t>(slot + 1);
    return true;
}

void ParticleEvalContext::SetFrame(uint8_t count)
{
    if (top >= count) {
        // With top 5 and a count of 2, the arguments are slots 3 and 4.
        base = static_cast<uint8_t>(top - count);
        argCount = count;
    }
}

TClassId TParticleFunction::GetClassId()
{
    // The function's own address serves as the id, so no list of numbers has to be kept.
    return reinterpret_cast<TClassId>(&TParticleFunction::GetClassId);
}

const char* TParticleFunction::GetClassName() const
{
    return "TParticleFunction";
}

bool TParticleFunction::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TParticleFunction::IsClass(TClassId id) const
{
    return id == GetClassId();
}

bool TParticleFunction::AcceptsArguments(unsigned, const uint8_t*) const
{
    return true;
}

bool TParticleFunction::HasFixedWidth(unsigned, const uint8_t*) const
{
    return true;
}

void TParticleFunction::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        if (batch.active[lane]) {
            EvaluateLane(batch, frame, lane);
        }
    }
}

void TParticleFunction::EvaluateLane(ParticleBatch& batch, const ParticleBatchFrame& frame, unsigned lane)
{
    ParticleValueBuffer& stack = batch.scratch->GetBuffer();
    ParticleEvalContext context;
    context.system = batch.system;
    context.values = &stack;
    stack.offsets[0] = 0;
    float value[kParticleStackSlots];
    for (unsigned j = 0; j < frame.argCount; ++j) {
        for (unsigned c = 0; c < frame.widths[j]; ++c) {
            value[c] = frame.Arg(batch, j, c)[lane];
        }
        ParticleValueBuffer::PushValue(context, value, frame.widths[j]);
    }
    context.SetFrame(frame.argCount);
    const unsigned base = context.base;

    ParticleRecordView& particle = *batch.view;
    particle.values.data = batch.records[lane];
    particle.elapsed = batch.elapsed;
    particle.alive = batch.alive[lane];
    const bool ok = Evaluate(particle, context);
    // Taken over before the result is checked: a node that ends the particle's life and then fails
    // has still ended it.
    batch.alive[lane] = particle.alive;
    // The lane's value must have the width the batch laid out for it.
    const unsigned width = ok && context.base == base + 1 ? stack.widths[base] : 0;
    // The width alone cannot tell a failed node from one that rightly pushes nothing, since both
    // give 0 here.
    if (!ok || width != frame.resultWidth) {
        batch.Fail(lane);
        return;
    }
    for (unsigned c = 0; c < width; ++c) {
        frame.Result(batch, c)[lane] = stack.data[stack.offsets[base] + c];
    }
}

void ParticleBatch::FailAll()
{
    std::fill(active, active + count, false);
    allActive = false;
}

TParticleStack::TParticleStack()
{
    std::memset(m_data, 0, sizeof(m_data));
    std::memset(m_widths, 0, sizeof(m_widths));
    m_buffer.data = m_data;
    m_buffer.widths = m_widths;
    m_buffer.count = kParticleStackSlots;
    m_buffer.limit = kParticleStackSlots;
    m_buffer.capacity = kParticleStackFloats;
}

void RunParticleStream(const ParticleStream& stream, ParticleRecordView& particle,
                       ParticleEvalContext& context)
{
    context.base = 0;
    context.top = 0;
    context.values->offsets[0] = 0;
    for (const ParticleStreamEntry& entry : stream) {
        context.SetFrame(entry.argCount);
        if (!entry.node->Evaluate(particle, context)) {
            return;
        }
        // Drops the arguments of a node that pushed nothing; after a push, top equals base
        // already.
        context.top = context.base;
    }
}

void TFailure::Report(const char* message, int line, const char* file)
{
    LogLine(Format("%s(%d): %s", file, line, message));
}

void TFailure::Report(const char* message)
{
    LogLine(str(message));
}

TFailure& GetFailure()
{
    static TFailure failure;
    return failure;
}

} // namespace QL50
