#pragma once

#include "game/surfaces/dynamic_texture_info.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The textures that a surface's item tables declare. They are all created and
// queued for loading in the background as soon as a table is read; pictures
// find them by name, and the surface draws nothing until every one of them
// has arrived.
class SurfaceTextureList : public TextureLookup
{
public:
    SurfaceTextureList() = default;
    SurfaceTextureList(const SurfaceTextureList&) = delete;
    SurfaceTextureList& operator=(const SurfaceTextureList&) = delete;

    // Appends one entry per element of a "Textures" array and queues its
    // load. The file read is the images path followed by the entry's name.
    // Bad entries are fatal.
    void Load(QL50::TLuaTable& textures, const QL50::str& imagesPath);
    // Appends an entry made elsewhere; nothing is loaded.
    void Add(std::shared_ptr<DynamicTextureInfo> entry);

    // The first entry of that name, ignoring case; fatal when none is.
    std::shared_ptr<DynamicTextureInfo> Find(const QL50::str& name) const;
    // The same, or null: pictures raise their own fatal error.
    std::shared_ptr<DynamicTextureInfo> FindTexture(const QL50::str& name) const override;

    // Loads on this thread every texture whose load has not started.
    void LoadAllNow();
    // Whether every texture has arrived. Once true it stays true, so
    // textures added afterwards are not waited for. A failed load is fatal.
    bool IsLoaded();

    const std::vector<std::shared_ptr<DynamicTextureInfo>>& GetEntries() const { return m_entries; }

private:
    std::vector<std::shared_ptr<DynamicTextureInfo>> m_entries;
    bool m_allLoaded = false;
};

} // namespace zandor_interactive
