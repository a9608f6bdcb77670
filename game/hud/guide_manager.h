#pragma once

#include "game/core/events.h"
#include "game/hud/guide_entries.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/surfaces/surface_types.h"

#include "core/platform/str.h"

#include <map>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class BasicSurface;
class Session;
class LogicalItem;
class SurfaceContainer;

using GuideEntryList = std::vector<std::unique_ptr<BaseGuideEntry>>;

// The guides of one game window: loads each surface's "tooltips.lua" on the
// surface's first activation, keeps the entries and turns the window's events
// into trigger checks that show and finish them.
//
// A loaded list is never changed and lives (at a fixed address) as long as
// the manager, so a walk over it survives an entry's finish callback that
// activates another surface and loads that surface's list.
class GuideManager : public GuideManagerInterface
{
public:
    static constexpr const char* kHudSurface = "hud";

    explicit GuideManager(SurfaceContainer& container);
    ~GuideManager() override;
    GuideManager(const GuideManager&) = delete;
    GuideManager& operator=(const GuideManager&) = delete;

    Event BalloonShown;   // shared_ptr<Balloon>: a balloon entry showed it
    Event BalloonClosing; // shared_ptr<Balloon>: a balloon entry hides it

    // The window's step.
    void Update() override { CheckTimeTriggers(); }
    void LoadGuides(const QL50::str& surfaceName) override;
    void SetTriggerParameter(const QL50::str& name) override { m_triggeredName = name; }
    void FireTrigger(int kind) override;
    void FinishEntries(int type) override;
    void OnBalloonClosed(std::shared_ptr<Balloon> balloon) override;

    void OnMisplaced(LogicalItem* placement, LogicalItem* item) override;
    void OnLogicalItem(LogicalItem* item) override;
    void OnPlacementClicked(LogicalItem* item) override;
    void OnClickableClicked(QL50::str name) override;

    // Kinds 1, 6 and 7, on the game clock whoever calls.
    void CheckTimeTriggers();
    // Fires the name triggers of the name, then the relative-time ones.
    void TriggerName(const QL50::str& name);

    void OnSurfaceActivated(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceVisibility(std::shared_ptr<BasicSurface> surface, ElementVisibility::Visibility visibility);
    void OnExit();

    // What the triggers' tests read.
    SurfaceContainer& GetContainer() const { return *m_container; }
    const QL50::str& GetTriggeredName() const { return m_triggeredName; }
    const QL50::str& GetClickedName() const { return m_clickedName; }
    const LogicalItem* GetStateParameter() const { return m_stateParameter; }
    const LogicalItem* GetMisplacedItem() const { return m_misplacedItem; }
    const LogicalItem* GetMisplacementTarget() const { return m_misplacementTarget; }
    const LogicalItem* GetPlacementParameter() const { return m_placementParameter; }

    // The list of the surface, null before it was loaded.
    const GuideEntryList* FindEntries(const QL50::str& surfaceName) const;
    const GuideEntryList* GetCurrentEntries() const { return m_currentEntries; }

private:
    void CheckEntries(int kind, GuideEntryList* list);
    void Unsubscribe();

    QL50::str m_triggeredName;
    std::map<QL50::str, std::unique_ptr<GuideEntryList>> m_entriesBySurface;
    GuideEntryList* m_currentEntries = nullptr;
    GuideEntryList* m_hudEntries = nullptr;
    SurfaceContainer* m_container;
    LogicalItem* m_stateParameter = nullptr;
    LogicalItem* m_misplacedItem = nullptr;
    LogicalItem* m_misplacementTarget = nullptr;
    LogicalItem* m_placementParameter = nullptr;
    QL50::str m_clickedName;
    // The session whose exit event the manager hears, null without one.
    Session* m_session = nullptr;
};

// Makes entries from their tables; one for the run, made by the session.
class GuideFactory
{
public:
    // Fatal for an unknown "Publisher".
    std::unique_ptr<BaseGuideEntry> Create(QL50::TLuaTable& entry) const;
};

// The session's factory, or null outside a session.
GuideFactory* GetGuideFactory();
void CreateGuideFactory();
void DestroyGuideFactory();

// Registers the session's factory, the game window's manager maker and the
// balloon surface type.
void InstallGuides();

} // namespace zandor_interactive
