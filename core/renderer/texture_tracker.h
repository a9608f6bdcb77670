#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace QL50 {

class TTexture;

// Measures how many texture bytes a frame would have to move into video
// memory if the device had only "virtualvram" bytes of it: a least recently
// used simulation of the textures that draws actually sample. Changes nothing
// about drawing; it only holds weak references.
class TTextureTracker
{
public:
    static TTextureTracker& Instance();

    // Reads the capacity; a change empties the simulation.
    void BeginFrame();
    // A draw sampled this texture.
    void RecordUse(const std::shared_ptr<TTexture>& texture);
    uint32_t GetFrameThrash() const { return m_frameThrash; }
    void Reset();

    int32_t GetResidentBytes() const { return m_residentBytes; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    struct Entry
    {
        std::weak_ptr<TTexture> texture;
        uint32_t size;
    };
    using TUseList = std::list<Entry>;
    using TIndex =
        std::map<std::weak_ptr<TTexture>, TUseList::iterator, std::owner_less<std::weak_ptr<TTexture>>>;

    TUseList m_uses;
    TIndex m_index;
    int32_t m_residentBytes = 0;
    int32_t m_capacity = 0;
    uint32_t m_frameThrash = 0;
};

} // namespace QL50
