/*
 * Does the work of the nodes in compiled particle expressions: arithmetic, comparisons, random
 * draws, fades, cycles, and reads and writes of a particle's record. A node checks its arguments,
 * then pushes a value in their place, or answers false and so ends the run for that particle. The
 * batch forms do the same over many lanes, with the result lying over the first argument's floats
 * and a failure clearing the lane's active flag. The two forms of a node must agree. Random nodes
 * share one generator and cycle nodes keep a counter, so the order of evaluation shows in their
 * values.
 */
#include "core/text/particle_functions.h"

#include "core/platform/color.h"
#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/text/lua_particle_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace QL50 {

namespace {

constexpr float kPi = 3.14159265f;

// A float used as a count or an index: truncated toward zero; NaN reads as
// 0 and values beyond int's range as its nearest end.
int ToIndex(float value)
{
    if (!(value == value)) {
        return 0;
    }
    // The constant has no float of its own and rounds to 2147483648, so this catches the first
    // float past int's range. Converting such a value would be undefined.
    if (value >= 2147483647.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool Push(ParticleEvalContext& context, const float* values, unsigned n)
{
    // A width is kept in one byte: 256 would turn into 0, which PushValue refuses.
    return ParticleValueBuffer::PushValue(context, values, static_cast<uint8_t>(n));
}

bool PushScalar(ParticleEvalContext& context, float value)
{
    return Push(context, &value, 1);
}

// Component i of argument j; 0 past the argument's own width.
float Component(const ParticleEvalContext& context, unsigned j, unsigned i)
{
    return i < context.Width(j) ? context.Arg(j)[i] : 0.0f;
}

// The width of the first argument as compiled, 0 when there is none.
uint8_t FirstWidth(unsigned count, const uint8_t* widths)
{
    return count > 0 ? widths[0] : 0;
}

// The width of a component-wise result: 1 to 4 floats.
bool IsComputable(unsigned width)
{
    return width >= 1 && width <= 4;
}

// next × 2^-32: uniform in [0, 1).
float UnitFloat(MersenneTwister& random)
{
    return static_cast<float>(random.Next() * (1.0 / 4294967296.0));
}

void ReportIndex(int k, int line)
{
    // The line comes from the caller, because __LINE__ used here would name this helper for every
    // mistake.
    GetFailure().Report(Format("Out of range parameter index [%d]", k).c_str(), line, __FILE__);
}

// fFade for one particle: arg(j, i) is component i of argument j, 0 past
// its width; the result has w floats.
template <class Arg> void Fade(unsigned n, unsigned w, Arg arg, float* result)
{
    // Argument 0 is the time, in the same unit as the durations. A time before the start counts as
    // the start and gives the first key.
    float t = arg(0, 0);
    if (t < 0.0f) {
        t = 0.0f;
    }
    // Key values at odd arguments, durations between them.
    unsigned current = 1;
    // Takes whole spans off the time until it falls inside one. With time 150 and the keys 0, 10
    // and 20 at durations of 100, the first span leaves 50 and moves on to key 10, where 10 + (20
    // - 10) * 50 / 100 gives 15. At time 250 both spans are spent and the last key, 20, is held.
    while (current + 1 < n) {
        const float duration = arg(current + 1, 0);
        const bool hasNext = current + 2 < n;
        // A duration of 0 with a key after it is stepped over, since a time that is a number is at
        // least 0 here. It acts as a jump to the next key and does not reach the division.
        if (duration <= t && hasNext) {
            t -= duration;
            current += 2;
            continue;
        }
        // A closing duration with no key after it has nothing to fade toward, so the current key
        // is held.
        if (duration <= t || !hasNext) {
            break;
        }
        for (unsigned i = 0; i < w; ++i) {
            const float x = arg(current, i);
            result[i] = x + (arg(current + 2, i) - x) * t / duration;
        }
        return;
    }
    for (unsigned i = 0; i < w; ++i) {
        result[i] = arg(current, i);
    }
}

// Component i of argument j of a batch lane; 0 past the argument's width.
float LaneComponent(const ParticleBatch& batch, const ParticleBatchFrame& frame, unsigned j, unsigned i,
                    unsigned lane)
{
    // The width is tested first, because a float past it belongs to whatever lies next on the
    // stack.
    return i < frame.widths[j] ? frame.Arg(batch, j, i)[lane] : 0.0f;
}

// Copies width floats from each lane's record at base into the batch value
// at out, and back: unrolled for the widths of scalars, vectors and colours.
template <unsigned W> void GatherFixed(const ParticleBatch& batch, unsigned base, float* out)
{
    // Turns records into runs of lanes: with 64 lanes, component 2 of lane 5 lands at out[2 * 64 +
    // 5], which is out[133]. Failed lanes are copied too, which touches only the batch's own
    // values.
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        const float* record = batch.records[lane] + base;
        for (unsigned c = 0; c < W; ++c) {
            out[c * kParticleLanes + lane] = record[c];
        }
    }
}

template <unsigned W> void ScatterFixed(const ParticleBatch& batch, unsigned base, const float* value)
{
    // Writes into the record of every lane, failed or not, so a caller must first know that no
    // lane has failed.
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        float* record = batch.records[lane] + base;
        for (unsigned c = 0; c < W; ++c) {
            record[c] = value[c * kParticleLanes + lane];
        }
    }
}

void Gather(const ParticleBatch& batch, unsigned base, unsigned width, float* out)
{
    switch (width) {
    case 1:
        return GatherFixed<1>(batch, base, out);
    case 2:
        return GatherFixed<2>(batch, base, out);
    case 3:
        return GatherFixed<3>(batch, base, out);
    case 4:
        return GatherFixed<4>(batch, base, out);
    }
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        for (unsigned c = 0; c < width; ++c) {
            out[c * kParticleLanes + lane] = batch.records[lane][base + c];
        }
    }
}

void Scatter(const ParticleBatch& batch, unsigned base, unsigned width, const float* value)
{
    switch (width) {
    case 1:
        return ScatterFixed<1>(batch, base, value);
    case 2:
        return ScatterFixed<2>(batch, base, value);
    case 3:
        return ScatterFixed<3>(batch, base, value);
    case 4:
        return ScatterFixed<4>(batch, base, value);
    }
    // A width of 0 also comes here, and then nothing is written.
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        for (unsigned c = 0; c < width; ++c) {
            batch.records[lane][base + c] = value[c * kParticleLanes + lane];
        }
    }
}

// Applies op to every component of a component-wise result over all lanes.
// Lanes that failed earlier are computed as well: nothing here has an
// effect beyond the batch's own values.
template <class Op>
void ForComponents(ParticleBatch& batch, const ParticleBatchFrame& frame, unsigned width, Op op)
{
    // With the result lying over argument 0, out and the argument are the same run of floats, so
    // op must read a lane's float before it stores that lane's result.
    for (unsigned c = 0; c < width; ++c) {
        op(frame.Result(batch, c), frame.Arg(batch, 0, c), c, batch.count);
    }
}

// The per-particle forms of the arithmetic and comparisons: one value
// component by component, a component-wise pair (a missing component of the
// second argument counts as 0), a value by a scalar, and two scalars
// compared.
template <class ComponentFn>
bool EvaluateComponents(ParticleEvalContext& context, unsigned argCount, ComponentFn component)
{
    // The count is tested before any width is read, since without arguments the slot at base is
    // not one of this node's.
    if (context.argCount != argCount) {
        return false;
    }
    const unsigned w = context.Width(0);
    // Refusing widths above 4 is what keeps the loop below within result.
    if (!IsComputable(w)) {
        return false;
    }
    float result[4];
    for (unsigned i = 0; i < w; ++i) {
        result[i] = component(i);
    }
    return Push(context, result, w);
}

template <class Op> bool EvaluateUnary(ParticleEvalContext& context, Op op)
{
    return EvaluateComponents(context, 1, [&](unsigned i) { return op(context.Arg(0)[i]); });
}

template <class Op> bool EvaluatePairwise(ParticleEvalContext& context, Op op)
{
    // The first argument sets the width of the result, so a second one that is wider loses its
    // further components.
    return EvaluateComponents(context, 2,
                              [&](unsigned i) { return op(context.Arg(0)[i], Component(context, 1, i)); });
}

template <class Op> bool EvaluateByScalar(ParticleEvalContext& context, Op op)
{
    // The order of the tests matters: Width(1) speaks of the second argument only once the count
    // is known to be 2.
    return context.argCount == 2 && context.Width(1) == 1 && EvaluateComponents(context, 2, [&](unsigned i) {
               return op(context.Arg(0)[i], context.Arg(1)[0]);
           });
}

template <class Op> bool EvaluateComparison(ParticleEvalContext& context, Op op)
{
    if (context.argCount != 2 || context.Width(0) != 1 || context.Width(1) != 1) {
        return false;
    }
    // Truth is the number 1 or 0, which FExpire can take as its condition and FSelect as its
    // index.
    return PushScalar(context, op(context.Arg(0)[0], context.Arg(1)[0]) ? 1.0f : 0.0f);
}

// The same three forms over a batch's lanes.
template <class Op> void EvaluatePairwiseBatch(ParticleBatch& batch, const ParticleBatchFrame& frame, Op op)
{
    // Counts and widths are fixed for the statement and thus the same in every lane, so a shape
    // that cannot be evaluated fails the whole batch at once.
    if (frame.argCount != 2 || !IsComputable(frame.widths[0])) {
        batch.FailAll();
        return;
    }
    ForComponents(batch, frame, frame.widths[0], [&](float* out, const float* a, unsigned c, unsigned n) {
        // The width is tested once per component rather than once per lane, which keeps the lane
        // loops free of branches.
        if (c < frame.widths[1]) {
            const float* b = frame.Arg(batch, 1, c);
            for (unsigned lane = 0; lane < n; ++lane) {
                out[lane] = op(a[lane], b[lane]);
            }
        } else {
            for (unsigned lane = 0; lane < n; ++lane) {
                out[lane] = op(a[lane], 0.0f);
            }
        }
    });
}

template <class Op> void EvaluateByScalarBatch(ParticleBatch& batch, const ParticleBatchFrame& frame, Op op)
{
    if (frame.argCount != 2 || frame.widths[1] != 1 || !IsComputable(frame.widths[0])) {
        batch.FailAll();
        return;
    }
    // The scalar lies past the first argument's floats, so writing the result over those leaves it
    // intact for the later components.
    const float* s = frame.Arg(batch, 1, 0);
    ForComponents(batch, frame, frame.widths[0], [&](float* out, const float* a, unsigned, unsigned n) {
        for (unsigned lane = 0; lane < n; ++lane) {
            out[lane] = op(a[lane], s[lane]);
        }
    });
}

template <class Op> void EvaluateComparisonBatch(ParticleBatch& batch, const ParticleBatchFrame& frame, Op op)
{
    if (frame.argCount != 2 || frame.widths[0] != 1 || frame.widths[1] != 1) {
        batch.FailAll();
        return;
    }
    // Result doubles as the first argument here, which holds only as long as results are laid out
    // over argument 0.
    float* a = frame.Result(batch, 0);
    const float* b = frame.Arg(batch, 1, 0);
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        a[lane] = op(a[lane], b[lane]) ? 1.0f : 0.0f;
    }
}

} // namespace

uint8_t FAssign::GetResultSize(unsigned, const uint8_t*) const
{
    return 0;
}

bool FAssign::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    // The arguments are the value, the index of the attribute's first float in the record, and the
    // attribute's width.
    if (context.argCount != 3) {
        return false;
    }
    const int base = ToIndex(context.Arg(1)[0]);
    const uint32_t recordWidth = particle.GetWidth();
    if (base < 0 || static_cast<uint32_t>(base) >= recordWidth) {
        return false;
    }
    // A value narrower than its attribute is legitimate; a wider one is cut
    // to the attribute, and nothing is written past the record.
    uint32_t n = context.Width(0);
    // A negative width is raised to 0 before the cast, which would otherwise make it huge. For a
    // value of 4 floats, a width of 3 and base 6 in a record of 8, min(4, 3) is 3 and min(3, 8 -
    // 6) is 2, so 2 floats are written.
    const int width = ToIndex(context.Arg(2)[0]);
    n = std::min(n, static_cast<uint32_t>(std::max(width, 0)));
    n = std::min(n, recordWidth - static_cast<uint32_t>(base));
    std::memcpy(particle.values.data + base, context.Arg(0), n * sizeof(float));
    return true;
}

uint8_t FGetParticleParam::GetResultSize(unsigned, const uint8_t*) const
{
    return static_cast<uint8_t>(m_member.width & 0xFF);
}

bool FGetParticleParam::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    if (m_member.base >= 0) {
        // The width is cut to one byte just as in GetResultSize, so the value pushed has the width
        // promised while compiling. A width of 0 passes the range check but is refused by the
        // push.
        const unsigned base = static_cast<unsigned>(m_member.base) & 0xFF;
        const unsigned width = m_member.width & 0xFF;
        if (base + width > particle.GetWidth()) {
            return false;
        }
        return Push(context, particle.values.data + base, width);
    }
    // Base -1 names parameter 0 and base -3 parameter 2. The parameter runs in this node's own
    // context, so the value it pushes becomes this node's result.
    TParticleFunction* parameter =
        context.system != nullptr ? context.system->GetParameter(-m_member.base - 1) : nullptr;
    return parameter != nullptr && parameter->Evaluate(particle, context);
}

uint8_t FTimeScale::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FTimeScale::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    // Turns a rate per second into the change for this step: 50 over 20 milliseconds gives 50 * 20
    // / 1000 = 1. While a new particle is set up, elapsed is 0 and so is the result.
    return EvaluateUnary(context,
                         [&](float a) { return a * static_cast<float>(particle.elapsed) / 1000.0f; });
}

uint8_t FExpire::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FExpire::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    if (context.argCount != 1 || context.Width(0) != 1) {
        return false;
    }
    // Any value other than 0 ends the life, negative numbers and NaN included. A 0 leaves alive as
    // it was, so it cannot revive a particle that an earlier node has ended.
    if (context.Arg(0)[0] != 0.0f) {
        particle.alive = false;
        return PushScalar(context, 1.0f);
    }
    return PushScalar(context, 0.0f);
}

uint8_t FAge::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FAge::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    // These are the milliseconds of the current step, not a sum over the particle's life.
    return context.argCount == 0 && PushScalar(context, static_cast<float>(particle.elapsed));
}

uint8_t FVec::GetResultSize(unsigned count, const uint8_t*) const
{
    return static_cast<uint8_t>(std::min(std::max(count, 1u), 4u));
}

bool FVec::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // Every argument holds at least one float, so the n floats lie within
    // the arguments.
    const unsigned n = context.argCount;
    // Scalars already lie side by side on the stack: 1, 2 and 3 in three slots become one slot of
    // width 3 in the same place. The push moves the floats onto themselves and changes only the
    // widths.
    return n >= 1 && n <= 4 && Push(context, context.Arg(0), n);
}

uint8_t FAdd::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FAdd::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // The order of the operands matters when their widths differ: {1, 2} plus {10} gives {11, 2},
    // while {10} plus {1, 2} gives {11}.
    return EvaluatePairwise(context, std::plus<float>());
}

uint8_t FSub::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FSub::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    return EvaluatePairwise(context, std::minus<float>());
}

uint8_t FMul::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FMul::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // The scalar has to come second: {1, 2, 3} times 2 gives {2, 4, 6}, while 2 times {1, 2, 3}
    // fails.
    return EvaluateByScalar(context, std::multiplies<float>());
}

uint8_t FDiv::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FDiv::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // A divisor of 0 is not refused: float division gives an infinity or NaN, and the run goes on
    // with it.
    return EvaluateByScalar(context, std::divides<float>());
}

uint8_t FUnm::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FUnm::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    return EvaluateUnary(context, std::negate<float>());
}

uint8_t FLt::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FLt::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // A NaN on either side compares as false and gives 0.
    return EvaluateComparison(context, std::less<float>());
}

uint8_t FLe::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FLe::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    return EvaluateComparison(context, std::less_equal<float>());
}

uint8_t FHSL::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FHSL::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // Unlike the arithmetic, which fails in silence, this node logs what is wrong before it stops
    // the run.
    if (context.argCount != 1) {
        GetFailure().Report(
            Format("fHsl: Wrong number of parameters. Expecting 1, found %d", int(context.argCount)).c_str(),
            __LINE__, __FILE__);
        return false;
    }
    if (context.Width(0) != 4) {
        GetFailure().Report("fHsl: Parameter not a Color() value", __LINE__, __FILE__);
        return false;
    }
    const float* c = context.Arg(0);
    const TColor colour = TColor::FromHsl(c[0], c[1], c[2], c[3]);
    // The fields are copied by name, so the order of the pushed floats does not depend on how
    // TColor lays them out.
    const float result[4] = {colour.r, colour.g, colour.b, colour.a};
    return Push(context, result, 4);
}

uint8_t FDistance::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FDistance::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 2) {
        return false;
    }
    float sum = 0.0f;
    // Only a sum is kept, so the width needs no limit of 4. {3, 4} against the single float 0
    // takes the missing component as 0 and gives sqrt(9 + 16) = 5.
    for (unsigned i = 0; i < context.Width(0); ++i) {
        const float d = context.Arg(0)[i] - Component(context, 1, i);
        sum += d * d;
    }
    return PushScalar(context, std::sqrt(sum));
}

uint8_t FOpenCycle::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FOpenCycle::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 3 || context.Width(0) != context.Width(1)) {
        return false;
    }
    // Only the first component of each end is used, and the result is a scalar whatever width the
    // two share.
    const float a = context.Arg(0)[0];
    const float b = context.Arg(1)[0];
    const float n = context.Arg(2)[0];
    // The steps stop short of b, so that the next round can start at a without repeating a value:
    // from 0 to 8 with n = 4 the results are 0, 2, 4, 6 and then 0 again. The counter belongs to
    // the node, so successive particles get successive values.
    const float value = a + (b - a) * static_cast<float>(m_counter) / n;
    if (static_cast<float>(++m_counter) >= n) {
        m_counter = 0;
    }
    return PushScalar(context, value);
}

uint8_t FClosedCycle::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FClosedCycle::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 3 || context.Width(0) != context.Width(1)) {
        return false;
    }
    const float a = context.Arg(0)[0];
    const float b = context.Arg(1)[0];
    const float n = context.Arg(2)[0];
    // Dividing by n - 1 makes the last step reach b itself: from 0 to 9 with n = 4 the results are
    // 0, 3, 6, 9 and then 0 again.
    const float value = a + (b - a) * static_cast<float>(m_counter) / (n - 1.0f);
    if (static_cast<float>(++m_counter) >= n) {
        m_counter = 0;
    }
    return PushScalar(context, value);
}

uint8_t FDebug::GetResultSize(unsigned, const uint8_t*) const
{
    return 0;
}

bool FDebug::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    // Puts each argument in brackets, so {1, 2} and 3 read as "(1.000000,2.000000) (3.000000) ".
    // Nothing is pushed, and the run goes on.
    str text;
    for (unsigned j = 0; j < context.argCount; ++j) {
        text += str("(");
        for (unsigned i = 0; i < context.Width(j); ++i) {
            if (i > 0) {
                text += str(",");
            }
            text += Format("%f", context.Arg(j)[i]);
        }
        text += str(") ");
    }
    GetFailure().Report(Format("Particle Values: %s", text).c_str());
    return true;
}

uint8_t FAlpha::GetResultSize(unsigned, const uint8_t*) const
{
    return 4;
}

bool FAlpha::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount < 2 || context.Width(0) < 3) {
        return false;
    }
    const float* c = context.Arg(0);
    // A colour of three floats gains the alpha, while one of four has its own replaced. The value
    // is put together aside because its parts may not lie side by side on the stack.
    const float result[4] = {c[0], c[1], c[2], context.Arg(1)[0]};
    return Push(context, result, 4);
}

uint8_t FVIndex::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FVIndex::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 2) {
        return false;
    }
    const int k = ToIndex(context.Arg(1)[0]);
    // k counts from 1. It is compared with 1 before the cast, which would turn a negative k into a
    // large number. A bad index fails without a message here, unlike in FIndex.
    if (k < 1 || static_cast<unsigned>(k) > context.Width(0)) {
        return false;
    }
    return PushScalar(context, context.Arg(0)[k - 1]);
}

uint8_t FIndex::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FIndex::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    if (context.argCount != 2 || context.Width(0) != 1 || context.Width(1) != 1) {
        return false;
    }
    // Both numbers are copied out first, because a parameter evaluated below writes its value over
    // these two arguments.
    const int base = ToIndex(context.Arg(0)[0]);
    const int k = ToIndex(context.Arg(1)[0]);
    if (base >= 0) {
        // The sum is made in 64 bits because ToIndex can answer either end of int's range. An
        // attribute at float 4 with k = 2 gives 4 + 2 - 1 = 5. The bound is the whole record,
        // since the node is not told the attribute's width.
        const int64_t index = int64_t(base & 0xFF) + k - 1;
        if (index < 0 || index >= int64_t(particle.GetWidth())) {
            ReportIndex(k, __LINE__);
            return false;
        }
        return PushScalar(context, particle.values.data[index]);
    }

    // Base -1 is parameter 0 and base -3 parameter 2. In 64 bits even INT_MIN can be negated, and
    // it yields INT_MAX.
    const int64_t number = -int64_t(base) - 1;
    TParticleFunction* parameter =
        context.system != nullptr && number <= INT_MAX ? context.system->GetParameter(int(number)) : nullptr;
    if (parameter == nullptr) {
        return false;
    }
    // The parameter is asked for its width before it runs, so a wrong k is reported without
    // evaluating anything.
    if (k < 1 || k > parameter->GetResultSize(0, nullptr)) {
        GetFailure().Report(
            Format("Out of range parameter index [%d] when indexing %s", k, parameter->GetName()).c_str(),
            __LINE__, __FILE__);
        return false;
    }
    // The parameter's value takes the place of the two arguments.
    context.top = context.base;
    // Stays 0 when the parameter fails, so the run goes on with 0 instead of ending.
    float value = 0.0f;
    if (parameter->Evaluate(particle, context)) {
        // The push moved base past the value, and this brings it back. Starting from base 4, the
        // parameter fills slot 4 and leaves base and top at 5; framing one value sets base to 4
        // again, and the scalar pushed at the end then replaces the parameter's value.
        context.SetFrame(1);
        // The width really pushed is checked as well, as it can be narrower than the one the
        // parameter reported.
        if (static_cast<unsigned>(k) <= context.Width(0)) {
            value = context.Arg(0)[k - 1];
        }
        context.top = context.base;
    }
    return PushScalar(context, value);
}

uint8_t FNewIndex::GetResultSize(unsigned, const uint8_t*) const
{
    return 1;
}

bool FNewIndex::Evaluate(ParticleRecordView& particle, ParticleEvalContext& context)
{
    if (context.argCount != 3 || context.Width(0) != 1 || context.Width(1) != 1 || context.Width(2) != 1) {
        return false;
    }
    const int base = ToIndex(context.Arg(0)[0]);
    // A negative base names a parameter function, which has no place in the record to write to.
    if (base < 0) {
        return false;
    }
    const int k = ToIndex(context.Arg(1)[0]);
    const int64_t index = int64_t(base & 0xFF) + k - 1;
    if (index < 0 || index >= int64_t(particle.GetWidth())) {
        ReportIndex(k, __LINE__);
        return false;
    }
    const float value = context.Arg(2)[0];
    particle.values.data[index] = value;
    // The stored value is also the result, in the place of the three arguments, so the expression
    // around it can go on using it.
    return PushScalar(context, value);
}

uint8_t FRange::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FRange::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 2) {
        return false;
    }
    const unsigned w = context.Width(0);
    MersenneTwister* random = TLuaParticleSystem::GetSharedRandom();
    // Tested before anything is drawn, so a refused evaluation leaves the shared generator's
    // sequence as it was.
    if (context.Width(1) != w || !IsComputable(w) || random == nullptr) {
        return false;
    }
    const float* a = context.Arg(0);
    const float* b = context.Arg(1);
    float result[4];
    for (unsigned i = 0; i < w; ++i) {
        // Every component has its own draw, so the result lies anywhere in the box between a and b
        // and not just on the line that joins them. From 2 to 6, a draw of 0.25 gives 3.
        result[i] = a[i] + (b[i] - a[i]) * UnitFloat(*random);
    }
    return Push(context, result, w);
}

uint8_t FPick::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return FirstWidth(count, widths);
}

bool FPick::HasFixedWidth(unsigned count, const uint8_t* widths) const
{
    // Without arguments the range is empty and widths[0] is not read, so widths may be null then.
    return std::all_of(widths, widths + count, [&](uint8_t w) { return w == widths[0]; });
}

bool FPick::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    MersenneTwister* random = TLuaParticleSystem::GetSharedRandom();
    const unsigned n = context.argCount;
    if (n == 0 || random == nullptr) {
        return false;
    }
    // A draw of 0.7 among 3 arguments gives 2.1 and picks argument 2. The min keeps the index on
    // the last argument should the product reach n.
    const unsigned j = std::min(static_cast<unsigned>(random->NextDouble53() * n), n - 1);
    // The value is copied within the stack: with widths 1 and 4, picking the second moves floats 1
    // to 4 onto 0 to 3. Source and target overlap, which the memmove in PushValue allows.
    return Push(context, context.Arg(j), context.Width(j));
}

uint8_t FSelect::GetResultSize(unsigned count, const uint8_t* widths) const
{
    // The width of the values it chooses among, when they share one.
    return count > 1 ? widths[1] : FirstWidth(count, widths);
}

bool FSelect::HasFixedWidth(unsigned count, const uint8_t* widths) const
{
    // Argument 0 is only the index, so its width does not count. With fewer than two arguments
    // Evaluate does not succeed, so the promise holds there too.
    return count < 2 || std::all_of(widths + 1, widths + count, [&](uint8_t w) { return w == widths[1]; });
}

bool FSelect::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount < 2) {
        return false;
    }
    const int i = ToIndex(context.Arg(0)[0]);
    // Index 0 means argument 1, so with three arguments 0 and 1 are valid. Truncation toward zero
    // lets -0.5 count as 0, and an index outside the range ends the run.
    if (i < 0 || i >= context.argCount - 1) {
        return false;
    }
    return Push(context, context.Arg(i + 1), context.Width(i + 1));
}

uint8_t FFade::GetResultSize(unsigned count, const uint8_t* widths) const
{
    return count > 1 ? widths[1] : 0;
}

bool FFade::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    const unsigned n = context.argCount;
    if (n < 2 || !IsComputable(context.Width(1))) {
        return false;
    }
    float result[4];
    // The first key sets the width of the result; a later key that is narrower counts as 0 in its
    // missing components.
    Fade(
        n, context.Width(1), [&](unsigned j, unsigned i) { return Component(context, j, i); }, result);
    return Push(context, result, context.Width(1));
}

void FFade::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    const unsigned n = frame.argCount;
    if (n < 2 || !IsComputable(frame.widths[1])) {
        batch.FailAll();
        return;
    }
    const unsigned w = frame.widths[1];
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        if (!batch.active[lane]) {
            continue;
        }
        // Worked out aside, because the result lies over the time and the floats after it: storing
        // component 1 at once would overwrite a key that later components still read.
        float result[4];
        Fade(
            n, w, [&](unsigned j, unsigned i) { return LaneComponent(batch, frame, j, i, lane); }, result);
        for (unsigned i = 0; i < w; ++i) {
            frame.Result(batch, i)[lane] = result[i];
        }
    }
}

uint8_t F2dRadius::GetResultSize(unsigned, const uint8_t*) const
{
    return 2;
}

bool F2dRadius::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    MersenneTwister* random = TLuaParticleSystem::GetSharedRandom();
    const unsigned n = context.argCount;
    // The count comes first, so that no width is read for an argument that was not given. A second
    // argument, if there is one, is the centre and must have two floats.
    if (n < 1 || n > 2 || context.Width(0) != 1 || (n == 2 && context.Width(1) != 2) || random == nullptr) {
        return false;
    }
    const float r = context.Arg(0)[0];
    const float cx = n == 2 ? context.Arg(1)[0] : 0.0f;
    const float cy = n == 2 ? context.Arg(1)[1] : 0.0f;
    // The single draw sets only the angle, so the point lies on the circle of radius r and not
    // inside it.
    const float theta = UnitFloat(*random) * 2.0f * kPi;
    const float result[2] = {cx + r * std::cos(theta), cy + r * std::sin(theta)};
    return Push(context, result, 2);
}

uint8_t F2dRotation::GetResultSize(unsigned, const uint8_t*) const
{
    return 2;
}

bool F2dRotation::Evaluate(ParticleRecordView&, ParticleEvalContext& context)
{
    if (context.argCount != 1 || context.Width(0) != 1) {
        return false;
    }
    const float a = context.Arg(0)[0];
    // The angle, in radians, becomes a vector of length 1: an angle of 0 gives {1, 0}.
    const float result[2] = {std::cos(a), std::sin(a)};
    return Push(context, result, 2);
}

void FAssign::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 3) {
        batch.FailAll();
        return;
    }
    const uint32_t recordWidth = batch.view->GetWidth();
    const float* bases = frame.Arg(batch, 1, 0);
    const float* widths = frame.Arg(batch, 2, 0);
    // Where an attribute goes is nearly always given by constants: then the
    // value is written the same way for every lane.
    if (frame.constants[1] != nullptr && frame.constants[2] != nullptr && batch.allActive) {
        // Scatter writes to every lane's record, hence the test of allActive: once a lane has
        // failed, later nodes must leave its record alone, and the loop further down does the work
        // instead.
        const int base = ToIndex(*frame.constants[1]);
        if (base < 0 || static_cast<uint32_t>(base) >= recordWidth) {
            batch.FailAll();
            return;
        }
        uint32_t n = std::min<uint32_t>(frame.widths[0],
                                        static_cast<uint32_t>(std::max(ToIndex(*frame.constants[2]), 0)));
        n = std::min(n, recordWidth - static_cast<uint32_t>(base));
        Scatter(batch, static_cast<unsigned>(base), n, frame.Arg(batch, 0, 0));
        return;
    }
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        if (!batch.active[lane]) {
            continue;
        }
        // Base and width may differ from lane to lane here, so a bad base fails its own lane and
        // the others go on.
        const int base = ToIndex(bases[lane]);
        if (base < 0 || static_cast<uint32_t>(base) >= recordWidth) {
            batch.Fail(lane);
            continue;
        }
        uint32_t n =
            std::min<uint32_t>(frame.widths[0], static_cast<uint32_t>(std::max(ToIndex(widths[lane]), 0)));
        n = std::min(n, recordWidth - static_cast<uint32_t>(base));
        float* record = batch.records[lane] + base;
        for (uint32_t c = 0; c < n; ++c) {
            record[c] = frame.Arg(batch, 0, c)[lane];
        }
    }
}

void FGetParticleParam::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (m_member.base < 0) {
        // A parameter is known only through its virtual Evaluate, so these lanes go one by one
        // through this node's Evaluate, which looks the parameter up.
        TParticleFunction::EvaluateBatch(batch, frame);
        return;
    }
    const unsigned base = static_cast<unsigned>(m_member.base) & 0xFF;
    const unsigned width = m_member.width & 0xFF;
    // A width of 0 has to fail here by a test of its own; in the per-particle form the push
    // refuses it.
    if (width == 0 || base + width > batch.view->GetWidth()) {
        batch.FailAll();
        return;
    }
    Gather(batch, base, width, frame.Result(batch, 0));
}

void FTimeScale::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 1 || !IsComputable(frame.widths[0])) {
        batch.FailAll();
        return;
    }
    const float elapsed = static_cast<float>(batch.elapsed);
    ForComponents(batch, frame, frame.widths[0], [&](float* out, const float* x, unsigned, unsigned n) {
        for (unsigned lane = 0; lane < n; ++lane) {
            // Multiplies before it divides, as the per-particle form does, so that both round in
            // the same way.
            out[lane] = x[lane] * elapsed / 1000.0f;
        }
    });
}

void FExpire::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 1 || frame.widths[0] != 1) {
        batch.FailAll();
        return;
    }
    float* values = frame.Result(batch, 0);
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        const bool expire = values[lane] != 0.0f;
        // Values are computed for failed lanes too, but such a lane must not end its particle's
        // life, which is an effect beyond the batch's own floats.
        if (expire && batch.active[lane]) {
            batch.alive[lane] = false;
        }
        values[lane] = expire ? 1.0f : 0.0f;
    }
}

void FAge::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 0) {
        batch.FailAll();
        return;
    }
    // All lanes share the one step, so a single number fills the run.
    std::fill(frame.Result(batch, 0), frame.Result(batch, 0) + batch.count,
              static_cast<float>(batch.elapsed));
}

void FVec::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    // The n floats from the first argument on are where the result goes.
    if (frame.argCount < 1 || frame.argCount > 4) {
        batch.FailAll();
    }
}

void FAdd::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluatePairwiseBatch(batch, frame, std::plus<float>());
}

void FSub::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluatePairwiseBatch(batch, frame, std::minus<float>());
}

void FMul::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluateByScalarBatch(batch, frame, std::multiplies<float>());
}

void FDiv::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluateByScalarBatch(batch, frame, std::divides<float>());
}

void FUnm::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 1 || !IsComputable(frame.widths[0])) {
        batch.FailAll();
        return;
    }
    ForComponents(batch, frame, frame.widths[0], [&](float* out, const float* a, unsigned, unsigned n) {
        for (unsigned lane = 0; lane < n; ++lane) {
            out[lane] = -a[lane];
        }
    });
}

void FLt::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluateComparisonBatch(batch, frame, std::less<float>());
}

void FLe::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    EvaluateComparisonBatch(batch, frame, std::less_equal<float>());
}

void FAlpha::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount < 2 || frame.widths[0] < 3) {
        batch.FailAll();
        return;
    }
    // The colour's first three floats stay where they are; with a colour of
    // three, so does the alpha.
    const float* alpha = frame.Arg(batch, 1, 0);
    float* out = frame.Result(batch, 3);
    // With a colour of four floats the alpha argument is float 4 and is copied down to float 3,
    // over the colour's own. With three floats the two runs are the same, and std::copy must not
    // be given a target that starts inside its source.
    if (out != alpha) {
        std::copy(alpha, alpha + batch.count, out);
    }
}

void FIndex::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    if (frame.argCount != 2 || frame.widths[0] != 1 || frame.widths[1] != 1) {
        batch.FailAll();
        return;
    }
    const int64_t recordWidth = batch.view->GetWidth();
    // Holds the bases on entry and the results on exit, so each lane's base is read before its
    // result is stored.
    float* bases = frame.Result(batch, 0);
    const float* ks = frame.Arg(batch, 1, 0);
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        if (!batch.active[lane]) {
            continue;
        }
        const int base = ToIndex(bases[lane]);
        if (base < 0) {
            // Only lanes that name a parameter take the slow way through Evaluate, which stores
            // the result or fails the lane; the others still read their records directly.
            EvaluateLane(batch, frame, lane);
            continue;
        }
        const int k = ToIndex(ks[lane]);
        const int64_t index = int64_t(base & 0xFF) + k - 1;
        if (index < 0 || index >= recordWidth) {
            ReportIndex(k, __LINE__);
            batch.Fail(lane);
            continue;
        }
        bases[lane] = batch.records[lane][index];
    }
}

void FRange::EvaluateBatch(ParticleBatch& batch, const ParticleBatchFrame& frame)
{
    // The count comes first: a node called without arguments has no widths.
    if (frame.argCount != 2) {
        batch.FailAll();
        return;
    }
    const unsigned w = frame.widths[0];
    MersenneTwister* random = TLuaParticleSystem::GetSharedRandom();
    if (frame.widths[1] != w || !IsComputable(w) || random == nullptr) {
        batch.FailAll();
        return;
    }
    // Goes lane by lane and then component by component, so the draws fall in the same order as
    // when this node evaluates its particles singly. Failed lanes use up no draws.
    for (unsigned lane = 0; lane < batch.count; ++lane) {
        if (!batch.active[lane]) {
            continue;
        }
        for (unsigned c = 0; c < w; ++c) {
            // Both ends are read before the result is stored, as the result replaces a. The floats
            // of b lie beyond it and stay intact for the later components.
            const float a = frame.Arg(batch, 0, c)[lane];
            const float b = frame.Arg(batch, 1, c)[lane];
            frame.Result(batch, c)[lane] = a + (b - a) * UnitFloat(*random);
        }
    }
}

} // namespace QL50
