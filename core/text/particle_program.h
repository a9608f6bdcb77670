#pragma once

#include "core/text/particle_function.h"

#include <cstdint>
#include <vector>

namespace QL50 {

// A compiled stream (the initialisation or the animation stream of a particle
// system): the nodes of its statements in post order, each statement checked
// as it is appended, and laid out so that many particles can be evaluated at
// once, one node at a time over all of them.
class TParticleProgram
{
public:
    // Appends a compiled statement unless it could never run after what the
    // program holds: a node that finds fewer values than it takes, or values
    // that the evaluation stack cannot hold. Refusals are logged.
    bool Append(const ParticleStream& statement);

    const ParticleStream& GetStream() const { return m_stream; }
    bool IsEmpty() const { return m_stream.empty(); }
    // False once a node's result width depends on the values it is given
    // (a pick among values of different widths): such programs run one
    // particle at a time.
    bool IsBatchable() const { return m_batchable; }
    // The floats that one lane of a batch needs for its values.
    unsigned GetStackFloats() const { return m_maxFloats; }

    // Runs every node over the batch; lanes whose stream fails stop there.
    void RunBatch(ParticleBatch& batch) const;
    // Runs the stream for one particle.
    void Run(ParticleRecordView& particle, ParticleEvalContext& context) const;

private:
    // Points the frames at their widths and offsets once those have moved.
    void LinkFrames();

    ParticleStream m_stream;
    std::vector<ParticleBatchFrame> m_frames;
    std::vector<uint8_t> m_frameWidths;
    std::vector<uint16_t> m_frameOffsets;
    std::vector<const float*> m_frameConstants;
    // The values that the program leaves on the stack, and which of them are
    // constant numbers.
    std::vector<uint8_t> m_shape;
    std::vector<const float*> m_constants;
    unsigned m_maxFloats = 0;
    bool m_batchable = true;
};

} // namespace QL50
