#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>
#include <vector>

// The characters' inventory containers as the session holds them. The
// inventory library provides them through a creator; without it there are
// none, and every container reads empty.
namespace zandor_interactive {

struct InventoryEntryView
{
    QL50::str name;
    // The entry itself, for whoever draws it.
    const void* entry = nullptr;
};

class InventoryContainers
{
public:
    virtual ~InventoryContainers() = default;
    // The entries of the character's container, in container order.
    virtual std::vector<InventoryEntryView> GetEntries(int character) const = 0;
    // Removes every entry of every container, telling each container's
    // subscribers.
    virtual void Clear() = 0;
};

using InventoryContainersCreator = std::function<std::unique_ptr<InventoryContainers>()>;
void SetInventoryContainersCreator(InventoryContainersCreator creator);
// The registered creator's containers, or empty ones.
std::unique_ptr<InventoryContainers> CreateInventoryContainers();

} // namespace zandor_interactive
