// The places where the libraries above the core install what the core uses of
// them, and the stand-ins used until they do.
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/inventory_containers.h"
#include "game/core/journal_interface.h"
#include "game/core/scene_logic_interface.h"

namespace zandor_interactive {

namespace {

std::unique_ptr<GameWindowInterface>& GameWindowSlot()
{
    static std::unique_ptr<GameWindowInterface> slot = std::make_unique<GameWindowInterface>();
    return slot;
}

std::unique_ptr<SceneLogicInterface>& SceneLogicSlot()
{
    static std::unique_ptr<SceneLogicInterface> slot = std::make_unique<SceneLogicInterface>();
    return slot;
}

std::unique_ptr<JournalInterface>& JournalSlot()
{
    static std::unique_ptr<JournalInterface> slot = std::make_unique<JournalInterface>();
    return slot;
}

std::unique_ptr<SurfaceCatalogue>& CatalogueSlot()
{
    static std::unique_ptr<SurfaceCatalogue> slot = std::make_unique<SurfaceCatalogue>();
    return slot;
}

InventoryContainersCreator g_inventoryCreator = nullptr;

class NoInventoryContainers : public InventoryContainers
{
public:
    std::vector<InventoryEntryView> GetEntries(int) const override { return {}; }
    void Clear() override {}
};

} // namespace

GameWindowInterface& GetGameWindowInterface()
{
    return *GameWindowSlot();
}

void SetGameWindowInterface(std::unique_ptr<GameWindowInterface> window)
{
    GameWindowSlot() = window ? std::move(window) : std::make_unique<GameWindowInterface>();
}

SceneLogicInterface& GetSceneLogicInterface()
{
    return *SceneLogicSlot();
}

void SetSceneLogicInterface(std::unique_ptr<SceneLogicInterface> logic)
{
    SceneLogicSlot() = logic ? std::move(logic) : std::make_unique<SceneLogicInterface>();
}

SurfaceCatalogue& GetSurfaceCatalogue()
{
    return *CatalogueSlot();
}

void SetSurfaceCatalogue(std::unique_ptr<SurfaceCatalogue> catalogue)
{
    CatalogueSlot() = catalogue ? std::move(catalogue) : std::make_unique<SurfaceCatalogue>();
}

void JournalInterface::ReloadJournal()
{
    LogWarning("GENERAL", "There is no journal surface; the journal is not reloaded");
}

JournalInterface& GetJournalInterface()
{
    return *JournalSlot();
}

void SetJournalInterface(std::unique_ptr<JournalInterface> journal)
{
    JournalSlot() = journal ? std::move(journal) : std::make_unique<JournalInterface>();
}

void SetInventoryContainersCreator(InventoryContainersCreator creator)
{
    g_inventoryCreator = creator;
}

std::unique_ptr<InventoryContainers> CreateInventoryContainers()
{
    if (g_inventoryCreator != nullptr)
        if (std::unique_ptr<InventoryContainers> made = g_inventoryCreator())
            return made;
    return std::make_unique<NoInventoryContainers>();
}

} // namespace zandor_interactive
