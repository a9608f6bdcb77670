#pragma once

#include "game/core/events.h"
#include "game/hud/guide_entries.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/surfaces/surface_types.h"

#include "core/platform/str.h"

#include <array>
#include <cstdint>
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
    // The current clock's time; during the per-frame pass, one reading for
    // the whole pass.
    uint32_t GetCurrentTime() const;
    // The time of the own clock of the surface in the slot; false when the
    // slot is empty. Read once per slot during the per-frame pass.
    bool GetSlotTime(int32_t slot, uint32_t& time) const;

    // The list of the surface, null before it was loaded.
    const GuideEntryList* FindEntries(const QL50::str& surfaceName) const;
    const GuideEntryList* GetCurrentEntries() const
    {
        return m_currentEntries ? &m_currentEntries->entries : nullptr;
    }

private:
    // The readings of the per-frame pass: time stands still while 600
    // timers are compared. Forgotten whenever an entry acts, since its
    // script may switch the surfaces.
    struct PassTimes
    {
        static constexpr int kSlots = 16;
        bool active = false;
        bool haveNow = false;
        uint32_t now = 0;
        std::array<uint8_t, kSlots> slotRead{}; // 0 not read, 1 empty slot, 2 read
        std::array<uint32_t, kSlots> slotTime{};

        void Forget()
        {
            haveNow = false;
            slotRead.fill(0);
        }
    };
    class PassScope;
    // A surface's entries in script order and, for each trigger kind, the
    // positions of the entries that hold a trigger of it.
    struct GuideList
    {
        static constexpr int kKinds = 14;
        GuideEntryList entries;
        std::array<std::vector<uint32_t>, kKinds> byKind;
        // No group with a duration trigger is satisfied before the current
        // clock passes this time (its deadlines never move).
        uint32_t durationsDue = 0;
        // The same for the relative-time triggers, which only a pass with
        // a triggered name arms: worked out again after such a pass.
        uint32_t relativesDue = UINT32_MAX;
        bool relativesChanged = false;
    };

    void CheckEntries(int kind, GuideList* list);
    void Unsubscribe();

    QL50::str m_triggeredName;
    std::map<QL50::str, std::unique_ptr<GuideList>> m_entriesBySurface;
    GuideList* m_currentEntries = nullptr;
    GuideList* m_hudEntries = nullptr;
    SurfaceContainer* m_container;
    LogicalItem* m_stateParameter = nullptr;
    LogicalItem* m_misplacedItem = nullptr;
    LogicalItem* m_misplacementTarget = nullptr;
    LogicalItem* m_placementParameter = nullptr;
    QL50::str m_clickedName;
    // The session whose exit event the manager hears, null without one.
    Session* m_session = nullptr;
    mutable PassTimes m_passTimes;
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
