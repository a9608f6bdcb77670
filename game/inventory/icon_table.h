#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zandor_interactive {

class Image;
class VisualItemManager;

// How the two pictures of one inventory item are made.
struct IconDefinition
{
    QL50::str name;
    int32_t standardKind = 0;
    int32_t largeKind = 0;
};

// Which picture each inventory item shows, read once from "icons/icons.lua".
// Most icons are image files; the composite kinds draw the item's own icon
// into a frame put together from sets of the persistent "auxilary" items.
class IconTable
{
public:
    enum Kind : int32_t
    {
        kImage = 0,      // icons/images/icons_pr_<name>.png
        kLargeImage = 1, // icons/images/icons_pr_<name>large.png
        kBag = 2,
        kPolaroid = 3,
    };

    // Reads the table into the singleton; a script that does not run or
    // leaves no table, and a definition without a name, are fatal.
    static void Create();
    static void Destroy();
    // Null outside the session: entries then have no icons.
    static IconTable* GetInstance();

    // The stored definition, or {name, 0, 0} for an unlisted item.
    IconDefinition GetDefinition(const QL50::str& name) const;
    std::unique_ptr<Image> CreateStandardIcon(const QL50::str& name) const;
    std::unique_ptr<Image> CreateLargeIcon(const QL50::str& name) const;
    // A kind outside 0 to 3 is fatal.
    static std::unique_ptr<Image> CreateIcon(const QL50::str& name, int32_t kind);

    size_t GetCount() const { return m_definitions.size(); }

private:
    IconTable() = default;
    void Load();
    static std::unique_ptr<Image> BuildCompositeIcon(const QL50::str& name, const QL50::str& frameWord);

    std::map<QL50::str, IconDefinition> m_definitions;
};

// The persistent item manager "auxilary" (the inventory's frames and counter
// background) with its pictures loaded; null when the persistent assets are
// not loaded or lack it.
VisualItemManager* GetAuxiliaryManager();

} // namespace zandor_interactive
