#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace QL50 {

// The particles of one particle system: one block of floats cut into records
// of a fixed width, one record per particle, and two stacks of record
// pointers, the free records and the live ones. Particles are born and die by
// moving pointers between the two; no record is allocated on its own.
//
// Orders that the scripts can see:
// - a new reservation hands out its records from the highest index down, and
//   a released record is the next one handed out;
// - the live particles are visited newest first, so the animation of a
//   frame reaches them in that order (a cycle node gives out its values in
//   it) and the renderer draws older particles over newer ones.
class TParticleCollection
{
public:
    TParticleCollection() = default;

    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // Replaces the block with count records of width floats, every one free;
    // live particles are discarded. A block that cannot be had (negative
    // count, more than 4 GB, or out of memory) is logged and leaves nothing
    // reserved. Answers whether the records were reserved.
    bool Reserve(int count, int width);
    // Frees the block and forgets every particle.
    void Clear();

    int GetCount() const { return static_cast<int>(m_live.size()); }
    int GetCapacity() const { return m_capacity; }
    // Floats per record.
    int GetWidth() const { return m_width; }

    // The next free record, taken off the free stack; null when none is
    // left. The caller fills it and hands it to AddLive.
    float* TakeFree();
    // The record becomes the newest live particle.
    void AddLive(float* record) { m_live.push_back(record); }

    // Visits the live records newest first, up to Chunk at a time:
    // visit(records, count, keep) sets keep[i] false for each record to
    // release, which is then the next one handed out.
    template <unsigned Chunk, class Visit> void Sweep(Visit visit);

    // The live records, the oldest first: readers that want the newest first
    // walk it backwards.
    const std::vector<float*>& GetLive() const { return m_live; }

private:
    std::unique_ptr<float[]> m_storage;
    int m_capacity = 0;
    int m_width = 0;
    std::vector<float*> m_live;
    std::vector<float*> m_free;
};

template <unsigned Chunk, class Visit> void TParticleCollection::Sweep(Visit visit)
{
    // Survivors move up toward the newest end, keeping their order; no
    // write reaches a record not yet visited.
    float* records[Chunk];
    bool keep[Chunk];
    std::size_t write = m_live.size();
    std::size_t read = m_live.size();
    while (read > 0) {
        const unsigned count = static_cast<unsigned>(std::min<std::size_t>(Chunk, read));
        for (unsigned i = 0; i < count; ++i) {
            records[i] = m_live[read - 1 - i];
        }
        // The next chunk's records arrive while this one is worked on.
        for (std::size_t i = read - count; i-- > read - count - std::min<std::size_t>(Chunk, read - count);) {
            __builtin_prefetch(m_live[i]);
            __builtin_prefetch(m_live[i] + m_width - 1);
        }
        visit(records, count, keep);
        for (unsigned i = 0; i < count; ++i) {
            if (keep[i]) {
                m_live[--write] = records[i];
            } else {
                m_free.push_back(records[i]);
            }
        }
        read -= count;
    }
    m_live.erase(m_live.begin(), m_live.begin() + static_cast<std::ptrdiff_t>(write));
}

} // namespace QL50
