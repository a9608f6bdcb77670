/*
 * Keeps the guide entries of each surface and decides when they are shown and finished. Activating
 * a surface loads its tooltips script once; events and the per-frame time check then run passes
 * over the HUD's list and the current surface's list, one trigger kind at a time. An event's data
 * sits in a member only for the length of its pass, where triggers can read it through the
 * manager. Entries call back into the manager while they act, so passes can nest, and both the
 * event data and the cached clock readings are built for that.
 */
#include "game/hud/guide_manager.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/session.h"
#include "game/core/session_hooks.h"
#include "game/hud/balloon_surface.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <algorithm>
#include <cstdint>

namespace zandor_interactive {

using QL50::Format;
using QL50::str;
using QL50::TLuaTable;

namespace {

// Holds the factory as a reference to a static slot, which is null before CreateGuideFactory and
// after DestroyGuideFactory.
std::unique_ptr<GuideFactory>& Factory()
{
    static std::unique_ptr<GuideFactory> factory;
    return factory;
}

// Only the surface name is lowered, so kHudSurface itself has to be in lower case.
bool IsHud(const str& name)
{
    str lower = name;
    return lower.ToLower() == GuideManager::kHudSurface;
}

// The entries of a surface's guide script: its "tooltips" array, read
// through the content's LoadOptionalScriptTable (an empty table for a
// missing file). A Lua error is logged by the script layer and gives none.
void ReadGuideScript(const str& path, GuideEntryList& list, GuideManager& manager)
{
    GuideFactory* factory = GetGuideFactory();
    // Stands in when no factory is installed, so guides load even without the session hook.
    GuideFactory fallback;
    if (factory == nullptr)
        factory = &fallback;
    // A local script, gone when the function returns: entries must take all they need from their
    // tables during Create.
    QL50::TScript script;
    // Without its functions there is nothing to read the file with; the
    // failure is logged already.
    if (!script.RunScript("scripts/functions.lua"))
        return;
    lua_State* L = script.GetState();
    // The path goes over as a value: a quote or backslash in a folder name
    // must not change the code that runs.
    lua_getglobal(L, "LoadOptionalScriptTable");
    lua_pushstring(L, path.c_str());
    // One argument, one result; anything but 0 is a failure, after which the stack is emptied and
    // the list stays as it is.
    if (script.RunFunction(1, 1) != 0) {
        lua_settop(L, 0);
        return;
    }
    // Takes the result off the stack and gives it a name, since GetGlobalTable finds tables by
    // name.
    lua_setglobal(L, "tooltips");
    std::unique_ptr<TLuaTable> tooltips = script.GetGlobalTable("tooltips");
    if (!tooltips)
        return;
    const unsigned length = tooltips->GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<TLuaTable> entryTable = tooltips->GetTableAt(i);
        if (!entryTable)
            continue;
        std::unique_ptr<BaseGuideEntry> entry = factory->Create(*entryTable);
        // Set only after Create, so an entry's Load has to do without the manager.
        entry->SetManager(&manager);
        list.push_back(std::move(entry));
    }
}

// Stops at the first trigger that fails, so the later ones in the group are not tested at all. A
// group without triggers counts as satisfied.
bool AllSatisfied(const GuideTriggerGroup& group, const GuideManager& manager)
{
    for (const std::unique_ptr<GuideTrigger>& trigger : group)
        if (!trigger->IsSatisfied(manager))
            return false;
    return true;
}

// The earliest time after which a group holding a timer of the kind can be
// satisfied: the latest deadline of its timers of that kind, the earliest of
// those over all groups. The reader gives a timer's deadline, or false for
// one that cannot be satisfied at all yet.
template <class Timer, class Deadline>
uint32_t EarliestDue(const GuideEntryList& entries, const std::vector<uint32_t>& positions,
                     Deadline deadlineOf)
{
    // Stays at the maximum when no group can come due; the test "now <= due" in CheckEntries then
    // holds for any time and the pass is skipped.
    uint32_t due = UINT32_MAX;
    for (uint32_t position : positions) {
        BaseGuideEntry& entry = *entries[position];
        for (const GuideTriggerGroups* groups : {&entry.GetStartTriggers(), &entry.GetFinishTriggers()})
            for (const GuideTriggerGroup& group : *groups) {
                bool timed = false;
                bool possible = true;
                // All timers of a group must have run out, so the latest counts: deadlines 300 and
                // 500 make the group due at 500. Beside a second group due at 400 the result is
                // 400.
                uint32_t latest = 0;
                for (const std::unique_ptr<GuideTrigger>& trigger : group) {
                    if (trigger->GetKind() != Timer::kKind)
                        continue;
                    timed = true;
                    uint32_t deadline = 0;
                    if (deadlineOf(static_cast<const Timer&>(*trigger), deadline))
                        latest = std::max(latest, deadline);
                    else
                        possible = false;
                }
                // One unarmed timer blocks its whole group, and a group without a timer of this
                // kind sets no limit.
                if (timed && possible)
                    due = std::min(due, latest);
            }
    }
    return due;
}

// Runs after the entry has been shown or finished, and reaches every trigger of the group that
// caused it.
void FireGroup(const GuideTriggerGroup& group, GuideManager& manager)
{
    for (const std::unique_ptr<GuideTrigger>& trigger : group)
        trigger->OnFired(manager);
}

// Sets the parameter for the pass and puts it back at its end.
template <class T> class ParameterScope
{
public:
    // The old value is kept rather than cleared, because an entry's Lua code may raise another
    // event during the pass; the outer pass then gets its own value back.
    ParameterScope(T& parameter, T value) : m_parameter(parameter), m_saved(parameter)
    {
        m_parameter = value;
    }
    ~ParameterScope() { m_parameter = m_saved; }
    ParameterScope(const ParameterScope&) = delete;
    ParameterScope& operator=(const ParameterScope&) = delete;

private:
    T& m_parameter;
    T m_saved;
};

// Gives 0 when there is no clock manager or no current clock.
uint32_t ReadCurrentClock()
{
    ClockManager* clocks = GetClockManager();
    if (clocks == nullptr)
        return 0;
    const std::shared_ptr<QL50::TClock>& clock = clocks->GetCurrentClock();
    return clock ? clock->GetTime() : 0;
}

// Leaves time untouched when it returns false.
bool ReadSlotClock(const SurfaceContainer& container, int32_t slot, uint32_t& time)
{
    const std::shared_ptr<BasicSurface> surface = container.GetSurfaceByType(slot, true);
    if (!surface || !surface->GetClock())
        return false;
    time = surface->GetClock()->GetTime();
    return true;
}

} // namespace

// Holds the readings for one per-frame pass; a nested pass keeps the outer
// one's.
class GuideManager::PassScope
{
public:
    explicit PassScope(PassTimes& times) : m_times(times), m_outer(times.active)
    {
        // Only the outermost scope clears the readings and switches the cache on, and only that
        // one switches it off. Otherwise the end of a nested pass would turn off caching for the
        // rest of the outer one.
        if (!m_outer) {
            m_times.Forget();
            m_times.active = true;
        }
    }
    ~PassScope()
    {
        if (!m_outer)
            m_times.active = false;
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    PassTimes& m_times;
    bool m_outer;
};

GuideManager::GuideManager(SurfaceContainer& container) : m_container(&container)
{
    Subscribe(new ParametricHandler<GuideManager, std::shared_ptr<BasicSurface>>(
                  this, &GuideManager::OnSurfaceActivated),
              container.SurfaceActivatedEvent);
    Subscribe(
        new Parametric2Handler<GuideManager, std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(
            this, &GuideManager::OnSurfaceVisibility),
        container.SurfaceVisibilityEvent);
    // Remembered so that Unsubscribe can tell whether the session is still the same one.
    m_session = GetSession();
    if (m_session != nullptr)
        Subscribe(new SimpleHandler<GuideManager>(this, &GuideManager::OnExit), m_session->ExitEvent);
}

GuideManager::~GuideManager()
{
    Unsubscribe();
}

// Each handler must name the same object and method as in the constructor. The container has to be
// alive here.
void GuideManager::Unsubscribe()
{
    // The game window lets the manager go before its container; the session
    // may already have gone at the end of the run.
    zandor_interactive::Unsubscribe(new ParametricHandler<GuideManager, std::shared_ptr<BasicSurface>>(
                                        this, &GuideManager::OnSurfaceActivated),
                                    m_container->SurfaceActivatedEvent);
    zandor_interactive::Unsubscribe(
        new Parametric2Handler<GuideManager, std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(
            this, &GuideManager::OnSurfaceVisibility),
        m_container->SurfaceVisibilityEvent);
    // The stored pointer is only compared until the current session proves to be the same; a
    // session that has gone is never dereferenced.
    if (m_session != nullptr && GetSession() == m_session)
        zandor_interactive::Unsubscribe(new SimpleHandler<GuideManager>(this, &GuideManager::OnExit),
                                        m_session->ExitEvent);
    m_session = nullptr;
}

void GuideManager::LoadGuides(const str& surfaceName)
{
    // Each surface is read once. A surface without a script keeps an empty list, so its file is
    // not looked for again.
    if (m_entriesBySurface.count(surfaceName) != 0)
        return;
    // The list lives on the heap, so m_hudEntries and m_currentEntries stay valid while the map
    // takes in more surfaces.
    GuideList& list = *(m_entriesBySurface[surfaceName] = std::make_unique<GuideList>());
    if (IsHud(surfaceName))
        m_hudEntries = &list;
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr)
        return;
    {
        // Duration triggers measure from here, on the game clock.
        ClockScope clock(kGameClock);
        ReadGuideScript(Format("%s/tooltips.lua", factory->GetSurfaceDirectory(surfaceName)), list.entries,
                        *this);
    }
    // Files each entry's position under each kind it has a trigger of, so an entry with kinds 2
    // and 9 stands in two lists. Positions keep script order.
    for (size_t i = 0; i < list.entries.size(); ++i)
        for (int kind = 0; kind < GuideList::kKinds; ++kind)
            if (list.entries[i]->HasTriggerKind(kind))
                list.byKind[size_t(kind)].push_back(uint32_t(i));
    // Computed once here, while relative timers have to be worked out again after a name was
    // triggered.
    list.durationsDue =
        EarliestDue<GuideDurationTrigger>(list.entries, list.byKind[GuideDurationTrigger::kKind],
                                          [](const GuideDurationTrigger& timer, uint32_t& due) {
                                              due = timer.GetDeadline();
                                              return true;
                                          });
}

// Null means the surface was never loaded; a loaded surface without entries gives an empty list.
const GuideEntryList* GuideManager::FindEntries(const str& surfaceName) const
{
    const auto found = m_entriesBySurface.find(surfaceName);
    return found != m_entriesBySurface.end() ? &found->second->entries : nullptr;
}

// Runs one pass: entries with a trigger of the kind are tested for finishing first and then for
// starting. Both can happen in the same pass, and an active entry whose start group is satisfied
// is shown again.
void GuideManager::CheckEntries(int kind, GuideList* list)
{
    if (list == nullptr || kind < 0 || kind >= GuideList::kKinds)
        return;
    // Nothing can act in a pass whose timers are not due yet. Exact while
    // no name is triggered: then no trigger's test changes anything.
    if (m_triggeredName.IsEmpty()) {
        // Deadlines are exclusive: with 400 as the earliest, a pass at 400 is skipped and one at
        // 401 runs.
        if (kind == GuideDurationTrigger::kKind && GetCurrentTime() <= list->durationsDue)
            return;
        if (kind == GuideRelativeTimeTrigger::kKind) {
            // A pass with a triggered name sets this flag, as it may change which timers are
            // armed. The deadlines are worked out at the next relative-time pass without a name,
            // not at each frame.
            if (list->relativesChanged) {
                list->relativesChanged = false;
                list->relativesDue = EarliestDue<GuideRelativeTimeTrigger>(
                    list->entries, list->byKind[GuideRelativeTimeTrigger::kKind],
                    [](const GuideRelativeTimeTrigger& timer, uint32_t& due) {
                        due = timer.GetDeadline();
                        return timer.IsArmed();
                    });
            }
            if (GetCurrentTime() <= list->relativesDue)
                return;
        }
    } else
        list->relativesChanged = true;
    // Only the entries with a trigger of the kind can act. Indexed: the list
    // never changes, but an entry may (through Lua) make the manager load
    // other lists meanwhile.
    const std::vector<uint32_t>& positions = list->byKind[size_t(kind)];
    for (size_t i = 0; i < positions.size(); ++i) {
        BaseGuideEntry& entry = *list->entries[positions[i]];
        if (entry.IsActive()) {
            const GuideTriggerGroups& groups = entry.GetFinishTriggers();
            for (size_t g = 0; g < groups.size(); ++g) {
                if (!entry.FinishGroupHasKind(g, kind))
                    continue;
                // A group with a relative timer waits until the voice-over has ended; groups
                // without one may finish the entry while it still speaks.
                if (entry.IsVoiceOverPlaying() &&
                    entry.FinishGroupHasKind(g, GuideManagerInterface::kRelativeTimeTrigger))
                    continue;
                if (!AllSatisfied(groups[g], *this))
                    continue;
                // Finish can run Lua, which may change clocks or surfaces, so later tests in this
                // pass must read the times afresh.
                m_passTimes.Forget();
                entry.Finish();
                FireGroup(groups[g], *this);
                // One satisfied group is enough; testing more would finish the entry twice.
                break;
            }
        }
        const GuideTriggerGroups& groups = entry.GetStartTriggers();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!entry.StartGroupHasKind(g, kind) || !AllSatisfied(groups[g], *this))
                continue;
            m_passTimes.Forget();
            // Show calls FinishEntries on this manager, so other status and balloon entries become
            // inactive while the loop is still running.
            entry.Show();
            FireGroup(groups[g], *this);
            break;
        }
    }
}

void GuideManager::FireTrigger(int kind)
{
    CheckEntries(kind, m_hudEntries);
    // Taken only now: the HUD's pass may have activated another surface.
    CheckEntries(kind, m_currentEntries);
}

// Searches the lists of all surfaces, not just the current one, because an entry stays active
// after its surface has been left. Dialogue entries are never active and so are never touched.
void GuideManager::FinishEntries(int type)
{
    for (auto& named : m_entriesBySurface)
        for (const std::unique_ptr<BaseGuideEntry>& entry : named.second->entries)
            if (entry->IsActive() && (type == kGuideAnyPublisher || entry->GetType() == type))
                entry->Finish();
}

// Finds the entry by the identity of its balloon. The argument is held by value, so the balloon
// survives the entry letting go of it in Finish.
void GuideManager::OnBalloonClosed(std::shared_ptr<Balloon> balloon)
{
    for (auto& named : m_entriesBySurface)
        for (const std::unique_ptr<BaseGuideEntry>& entry : named.second->entries) {
            if (!entry->IsActive() || entry->GetType() != kGuideBalloon)
                continue;
            if (static_cast<BalloonGuideEntry&>(*entry).GetBalloon() == balloon)
                entry->Finish();
        }
}

// Both items are set before the pass, since a trigger may need the pair; the scopes restore them
// in reverse order.
void GuideManager::OnMisplaced(LogicalItem* placement, LogicalItem* item)
{
    ParameterScope<LogicalItem*> first(m_misplacedItem, item);
    ParameterScope<LogicalItem*> second(m_misplacementTarget, placement);
    FireTrigger(3);
}

void GuideManager::OnLogicalItem(LogicalItem* item)
{
    ParameterScope<LogicalItem*> scope(m_stateParameter, item);
    FireTrigger(2);
}

void GuideManager::OnPlacementClicked(LogicalItem* item)
{
    ParameterScope<LogicalItem*> scope(m_placementParameter, item);
    FireTrigger(5);
}

void GuideManager::OnClickableClicked(str name)
{
    ParameterScope<str> scope(m_clickedName, name);
    FireTrigger(10);
}

void GuideManager::CheckTimeTriggers()
{
    // LoadGuides creates the timers on the game clock, so they must be compared on it too. It is
    // set before the pass scope, and any cached time is therefore read from that clock.
    ClockScope clock(kGameClock);
    // The three passes below share one set of clock readings, until an entry acts and they are
    // dropped.
    PassScope pass(m_passTimes);
    FireTrigger(1);
    FireTrigger(6);
    FireTrigger(kRelativeTimeTrigger);
}

// Inside a per-frame pass the clock is read once and then answered from the cache; outside one it
// is read at each call.
uint32_t GuideManager::GetCurrentTime() const
{
    if (!m_passTimes.active)
        return ReadCurrentClock();
    if (!m_passTimes.haveNow) {
        m_passTimes.now = ReadCurrentClock();
        m_passTimes.haveNow = true;
    }
    return m_passTimes.now;
}

// On false the value left in time has no meaning, as the cached path writes to it in either case.
// Slots outside the cache are read directly.
bool GuideManager::GetSlotTime(int32_t slot, uint32_t& time) const
{
    if (!m_passTimes.active || slot < 0 || slot >= PassTimes::kSlots)
        return ReadSlotClock(*m_container, slot, time);
    uint8_t& read = m_passTimes.slotRead[size_t(slot)];
    // 0 stands for not read yet, 1 for a slot without surface or clock, 2 for a valid time.
    // Failures are remembered too, so an empty slot is looked up once per set of readings.
    if (read == 0)
        read = ReadSlotClock(*m_container, slot, m_passTimes.slotTime[size_t(slot)]) ? 2 : 1;
    time = m_passTimes.slotTime[size_t(slot)];
    return read == 2;
}

void GuideManager::TriggerName(const str& name)
{
    ParameterScope<str> scope(m_triggeredName, name);
    FireTrigger(kNameTrigger);
    // Runs with the name still set, so CheckEntries does not take its shortcut for timers that are
    // not due and every relative-time entry in the two lists is tested.
    FireTrigger(kRelativeTimeTrigger);
}

// Without a surface the current list stays in force. Otherwise the surface's own list takes over,
// loaded now if this is its first activation.
void GuideManager::OnSurfaceActivated(std::shared_ptr<BasicSurface> surface)
{
    if (!surface)
        return;
    const str name = surface->GetName();
    LoadGuides(name);
    const auto found = m_entriesBySurface.find(name);
    m_currentEntries = found != m_entriesBySurface.end() ? found->second.get() : nullptr;
}

void GuideManager::OnSurfaceVisibility(std::shared_ptr<BasicSurface>,
                                       ElementVisibility::Visibility visibility)
{
    // Whichever surface starts to disappear, the active entries of all surfaces are finished.
    if (visibility == ElementVisibility::kDisappearing)
        FinishEntries(kGuideAnyPublisher);
}

// These two types cover all entries that can be active, as dialogues never are.
void GuideManager::OnExit()
{
    FinishEntries(kGuideBalloon);
    FinishEntries(kGuideStatus);
}

std::unique_ptr<BaseGuideEntry> GuideFactory::Create(TLuaTable& table) const
{
    std::unique_ptr<BaseGuideEntry> entry;
    // An entry without a Publisher becomes a status entry; an unknown number is fatal, since there
    // would be nothing to load.
    switch (table.GetInteger("Publisher", 1)) {
    case kGuideStatus:
        entry = std::make_unique<StatusGuideEntry>();
        break;
    case kGuideDialogue:
        entry = std::make_unique<DialogueGuideEntry>();
        break;
    case kGuideBalloon:
        entry = std::make_unique<BalloonGuideEntry>();
        break;
    default:
        FatalError("Unknown publisher type!");
    }
    // Virtual, so the derived types read their own fields as well as the common ones.
    entry->Load(table);
    return entry;
}

GuideFactory* GetGuideFactory()
{
    return Factory().get();
}

void CreateGuideFactory()
{
    Factory() = std::make_unique<GuideFactory>();
}

void DestroyGuideFactory()
{
    Factory().reset();
}

void InstallGuides()
{
    // The check keeps a second call from registering the factory step twice; the manager creator
    // below is simply set again.
    if (!IsSessionStepRegistered(kStepGuideFactory))
        RegisterSessionHook(kStepGuideFactory, {"guide factory", &CreateGuideFactory, &DestroyGuideFactory});
    SetGuideManagerCreator(
        [](SurfaceContainer& container) { return std::make_unique<GuideManager>(container); });
    InstallBalloonSurface();
}

} // namespace zandor_interactive
