/*
 * Builds a particle program from compiled statements and runs it. Append plays each statement
 * through on copies of the widths and constants that earlier statements left on the stack, and
 * records a frame of arguments and result for every node. The copies replace the members only once
 * the whole statement has fitted. RunBatch then walks nodes and frames in step, while Run needs no
 * frames and hands the stream to RunParticleStream.
 */
#include "core/text/particle_program.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/text/particle_functions.h"

namespace QL50 {

bool TParticleProgram::Append(const ParticleStream& statement)
{
    // Replays the statement on the values the program leaves on the stack:
    // every node must find the values it takes, and the stack must hold them.
    std::vector<uint8_t> shape = m_shape;
    std::vector<const float*> constants = m_constants;
    std::vector<uint16_t> offsets;
    // Offsets follow from the widths: 2, 1 and 4 give 0, 2 and 3, with 7 floats in use.
    unsigned floats = 0;
    for (uint8_t width : shape) {
        offsets.push_back(static_cast<uint16_t>(floats));
        floats += width;
    }
    std::vector<ParticleBatchFrame> frames;
    std::vector<uint8_t> frameWidths;
    std::vector<uint16_t> frameOffsets;
    std::vector<const float*> frameConstants;
    unsigned maxFloats = m_maxFloats;
    bool batchable = m_batchable;
    for (const ParticleStreamEntry& entry : statement) {
        if (shape.size() < entry.argCount) {
            LogLine(Format("Particle statement refused: %s is missing some of its %d values",
                           entry.node->GetClassName(), static_cast<int>(entry.argCount)));
            return false;
        }
        const size_t first = shape.size() - entry.argCount;
        ParticleBatchFrame frame;
        frame.argCount = entry.argCount;
        frame.resultWidth = entry.width;
        // A result replaces the node's arguments, so it starts at the first of them; a node
        // without arguments puts it on top.
        frame.resultOffset = static_cast<uint16_t>(entry.argCount > 0 ? offsets[first] : floats);
        batchable = batchable && entry.node->HasFixedWidth(entry.argCount, shape.data() + first);
        frameWidths.insert(frameWidths.end(), shape.begin() + static_cast<std::ptrdiff_t>(first),
                           shape.end());
        frameOffsets.insert(frameOffsets.end(), offsets.begin() + static_cast<std::ptrdiff_t>(first),
                            offsets.end());
        frameConstants.insert(frameConstants.end(), constants.begin() + static_cast<std::ptrdiff_t>(first),
                              constants.end());
        frames.push_back(frame);

        floats = frame.resultOffset;
        shape.resize(first);
        offsets.resize(first);
        constants.resize(first);
        if (entry.width > 0) {
            // The address leads into the node, which stays valid because the stream stored below
            // shares ownership of it.
            auto* number = dynamic_cast<const FPush<float>*>(entry.node.get());
            shape.push_back(entry.width);
            offsets.push_back(static_cast<uint16_t>(floats));
            constants.push_back(number != nullptr ? &number->GetValue() : nullptr);
            floats += entry.width;
        }
        if (shape.size() > kParticleStackSlots || floats > kParticleStackFloats) {
            LogLine(Format("Particle statement refused: it needs more than %d values or %d floats at once",
                           static_cast<int>(kParticleStackSlots), static_cast<int>(kParticleStackFloats)));
            return false;
        }
        maxFloats = std::max(maxFloats, floats);
    }

    // No member has been changed up to here, so a refused statement leaves the program as it was.
    m_stream.insert(m_stream.end(), statement.begin(), statement.end());
    m_frames.insert(m_frames.end(), frames.begin(), frames.end());
    m_frameWidths.insert(m_frameWidths.end(), frameWidths.begin(), frameWidths.end());
    m_frameOffsets.insert(m_frameOffsets.end(), frameOffsets.begin(), frameOffsets.end());
    m_frameConstants.insert(m_frameConstants.end(), frameConstants.begin(), frameConstants.end());
    m_shape.swap(shape);
    m_constants.swap(constants);
    m_maxFloats = maxFloats;
    m_batchable = batchable;
    // The inserts may have moved the arrays, which would leave the pointers of older frames
    // dangling.
    LinkFrames();
    return true;
}

void TParticleProgram::LinkFrames()
{
    size_t next = 0;
    for (ParticleBatchFrame& frame : m_frames) {
        frame.widths = m_frameWidths.data() + next;
        frame.offsets = m_frameOffsets.data() + next;
        frame.constants = m_frameConstants.data() + next;
        // Frames use consecutive stretches, one entry per argument, in the order Append stored
        // them.
        next += frame.argCount;
    }
}

void TParticleProgram::RunBatch(ParticleBatch& batch) const
{
    for (size_t i = 0; i < m_stream.size(); ++i) {
        m_stream[i].node->EvaluateBatch(batch, m_frames[i]);
    }
}

void TParticleProgram::Run(ParticleRecordView& particle, ParticleEvalContext& context) const
{
    RunParticleStream(m_stream, particle, context);
}

} // namespace QL50
