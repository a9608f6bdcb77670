// The places where the libraries above the core install what the core uses of
// them, and the stand-ins used until they do.
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/inventory_containers.h"
#include "game/core/journal_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

class NoInventoryContainers : public InventoryContainers
{
public:
    // An empty list for every character, so code that walks the entries needs no separate case for
    // missing inventories.
    std::vector<InventoryEntryView> GetEntries(int) const override { return {}; }
    void Clear() override {}
};

// The default of g_inventoryCreator. CreateInventoryContainers also calls it directly, for an
// installed creator that returns null.
struct MakeNoInventoryContainers
{
    std::unique_ptr<InventoryContainers> operator()() const
    {
        return std::make_unique<NoInventoryContainers>();
    }
};

ServiceSlot<GameWindowInterface> g_gameWindow;
ServiceSlot<SceneLogicInterface> g_sceneLogic;
ServiceSlot<JournalInterface> g_journal;
ServiceSlot<SurfaceCatalogue> g_catalogue;
ServiceSlot<InventoryContainersCreator, MakeNoInventoryContainers> g_inventoryCreator;

} // namespace

GameWindowInterface& GetGameWindowInterface()
{
    return g_gameWindow.Get();
}

void SetGameWindowInterface(GameWindowInterface* window)
{
    g_gameWindow.Install(window);
}

SceneLogicInterface& GetSceneLogicInterface()
{
    return g_sceneLogic.Get();
}

void SetSceneLogicInterface(SceneLogicInterface* logic)
{
    g_sceneLogic.Install(logic);
}

SurfaceCatalogue& GetSurfaceCatalogue()
{
    return g_catalogue.Get();
}

void SetSurfaceCatalogue(SurfaceCatalogue* catalogue)
{
    g_catalogue.Install(catalogue);
}

// The base class method is what runs while the slot holds its default. It logs, unlike the class's
// other defaults, which do nothing silently.
void JournalInterface::ReloadJournal()
{
    LogWarning("GENERAL", "There is no journal surface; the journal is not reloaded");
}

JournalInterface& GetJournalInterface()
{
    return g_journal.Get();
}

void SetJournalInterface(JournalInterface* journal)
{
    g_journal.Install(journal);
}

// The slot takes the creator itself by value, not a pointer to it as the other installers do, so
// the caller has no object to keep alive.
void SetInventoryContainersCreator(InventoryContainersCreator creator)
{
    g_inventoryCreator.Install(std::move(creator));
}

std::unique_ptr<InventoryContainers> CreateInventoryContainers()
{
    // Get() yields the creator and the second pair of brackets runs it. A creator may return null;
    // the empty containers then take its place, so the caller always receives an object it owns.
    if (std::unique_ptr<InventoryContainers> made = g_inventoryCreator.Get()())
        return made;
    return MakeNoInventoryContainers()();
}

} // namespace zandor_interactive
