/*
 * Reserves the single block, cuts it into records for the free stack and hands them out from that
 * stack's back, so the order in which pointers are pushed here decides which record a new particle
 * gets.
 */
#include "core/text/particle_collection.h"

#include "core/platform/format.h"
#include "core/platform/log.h"

#include <cstdint>
#include <new>

namespace QL50 {

bool TParticleCollection::Reserve(int count, int width)
{
    Clear();
    if (count < 0 || width < 0) {
        LogLine(Format("Particle records refused: %d records of %d floats", count, width));
        return false;
    }
    // Both factors are widened first, since a product of two ints could overflow before the size
    // check sees it.
    const uint64_t floats = uint64_t(count) * uint64_t(width);
    if (floats * sizeof(float) > UINT32_MAX) {
        LogLine(
            Format("Particle records refused: %d records of %d floats need more than 4 GB", count, width));
        return false;
    }
    m_storage.reset(new (std::nothrow) float[floats]);
    if (m_storage == nullptr) {
        LogLine(Format("Particle records refused: out of memory for %d records of %d floats", count, width));
        return false;
    }
    // Neither stack can hold more than count pointers, so births and deaths need no further
    // allocation.
    m_free.reserve(size_t(count));
    m_live.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        m_free.push_back(m_storage.get() + size_t(i) * size_t(width));
    }
    m_capacity = count;
    m_width = width;
    return true;
}

void TParticleCollection::Clear()
{
    m_storage.reset();
    m_capacity = 0;
    m_width = 0;
    m_live.clear();
    m_free.clear();
}

float* TParticleCollection::TakeFree()
{
    if (m_free.empty()) {
        return nullptr;
    }
    float* record = m_free.back();
    m_free.pop_back();
    return record;
}

} // namespace QL50
