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

namespace zandor_interactive {

using QL50::Format;
using QL50::str;
using QL50::TLuaTable;

namespace {

std::unique_ptr<GuideFactory>& Factory()
{
    static std::unique_ptr<GuideFactory> factory;
    return factory;
}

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
    GuideFactory fallback;
    if (factory == nullptr)
        factory = &fallback;
    QL50::TScript script;
    script.RunScript("scripts/functions.lua");
    lua_State* L = script.GetState();
    // The path goes over as a value: a quote or backslash in a folder name
    // must not change the code that runs.
    lua_getglobal(L, "LoadOptionalScriptTable");
    lua_pushstring(L, path.c_str());
    if (script.RunFunction(1, 1) != 0) {
        lua_settop(L, 0);
        return;
    }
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
        entry->SetManager(&manager);
        list.push_back(std::move(entry));
    }
}

bool ContainsKind(const GuideTriggerGroup& group, int kind)
{
    for (const std::unique_ptr<GuideTrigger>& trigger : group)
        if (trigger->GetKind() == kind)
            return true;
    return false;
}

bool AllSatisfied(const GuideTriggerGroup& group, const GuideManager& manager)
{
    for (const std::unique_ptr<GuideTrigger>& trigger : group)
        if (!trigger->IsSatisfied(manager))
            return false;
    return true;
}

void FireGroup(const GuideTriggerGroup& group, GuideManager& manager)
{
    for (const std::unique_ptr<GuideTrigger>& trigger : group)
        trigger->OnFired(manager);
}

// Sets the parameter for the pass and puts it back at its end.
template <class T> class ParameterScope
{
public:
    ParameterScope(T& parameter, T value) : m_parameter(parameter), m_saved(parameter) { m_parameter = value; }
    ~ParameterScope() { m_parameter = m_saved; }
    ParameterScope(const ParameterScope&) = delete;
    ParameterScope& operator=(const ParameterScope&) = delete;

private:
    T& m_parameter;
    T m_saved;
};

} // namespace

GuideManager::GuideManager(SurfaceContainer& container) : m_container(&container)
{
    Subscribe(new ParametricHandler<GuideManager, std::shared_ptr<BasicSurface>>(this,
                                                                                 &GuideManager::OnSurfaceActivated),
              container.SurfaceActivatedEvent);
    Subscribe(new Parametric2Handler<GuideManager, std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(
                  this, &GuideManager::OnSurfaceVisibility),
              container.SurfaceVisibilityEvent);
    m_session = GetSession();
    if (m_session != nullptr)
        Subscribe(new SimpleHandler<GuideManager>(this, &GuideManager::OnExit), m_session->ExitEvent);
}

GuideManager::~GuideManager()
{
    Unsubscribe();
}

void GuideManager::Unsubscribe()
{
    // The game window lets the manager go before its container; the session
    // may already have gone at the end of the run.
    zandor_interactive::Unsubscribe(
        new ParametricHandler<GuideManager, std::shared_ptr<BasicSurface>>(this, &GuideManager::OnSurfaceActivated),
        m_container->SurfaceActivatedEvent);
    zandor_interactive::Unsubscribe(
        new Parametric2Handler<GuideManager, std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(
            this, &GuideManager::OnSurfaceVisibility),
        m_container->SurfaceVisibilityEvent);
    if (m_session != nullptr && GetSession() == m_session)
        zandor_interactive::Unsubscribe(new SimpleHandler<GuideManager>(this, &GuideManager::OnExit),
                                        m_session->ExitEvent);
    m_session = nullptr;
}

void GuideManager::LoadGuides(const str& surfaceName)
{
    if (m_entriesBySurface.count(surfaceName) != 0)
        return;
    GuideEntryList& list = *(m_entriesBySurface[surfaceName] = std::make_unique<GuideEntryList>());
    if (IsHud(surfaceName))
        m_hudEntries = &list;
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr)
        return;
    // Duration triggers measure from here, on the game clock.
    ClockScope clock(kGameClock);
    ReadGuideScript(Format("%s/tooltips.lua", factory->GetSurfaceDirectory(surfaceName)), list, *this);
}

const GuideEntryList* GuideManager::FindEntries(const str& surfaceName) const
{
    const auto found = m_entriesBySurface.find(surfaceName);
    return found != m_entriesBySurface.end() ? found->second.get() : nullptr;
}

void GuideManager::CheckEntries(int kind, GuideEntryList* list)
{
    if (list == nullptr)
        return;
    // Indexed: the list never changes, but an entry may (through Lua) make
    // the manager load other lists meanwhile.
    for (size_t i = 0; i < list->size(); ++i) {
        BaseGuideEntry& entry = *(*list)[i];
        if (entry.IsActive()) {
            for (const GuideTriggerGroup& group : entry.GetFinishTriggers()) {
                if (!ContainsKind(group, kind))
                    continue;
                if (entry.IsVoiceOverPlaying() && ContainsKind(group, GuideManagerInterface::kRelativeTimeTrigger))
                    continue;
                if (!AllSatisfied(group, *this))
                    continue;
                entry.Finish();
                FireGroup(group, *this);
                break;
            }
        }
        for (const GuideTriggerGroup& group : entry.GetStartTriggers()) {
            if (!ContainsKind(group, kind) || !AllSatisfied(group, *this))
                continue;
            entry.Show();
            FireGroup(group, *this);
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

void GuideManager::FinishEntries(int type)
{
    for (auto& named : m_entriesBySurface)
        for (const std::unique_ptr<BaseGuideEntry>& entry : *named.second)
            if (entry->IsActive() && (type == kGuideAnyPublisher || entry->GetType() == type))
                entry->Finish();
}

void GuideManager::OnBalloonClosed(std::shared_ptr<Balloon> balloon)
{
    for (auto& named : m_entriesBySurface)
        for (const std::unique_ptr<BaseGuideEntry>& entry : *named.second) {
            if (!entry->IsActive() || entry->GetType() != kGuideBalloon)
                continue;
            if (static_cast<BalloonGuideEntry&>(*entry).GetBalloon() == balloon)
                entry->Finish();
        }
}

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
    ClockScope clock(kGameClock);
    FireTrigger(1);
    FireTrigger(6);
    FireTrigger(kRelativeTimeTrigger);
}

void GuideManager::TriggerName(const str& name)
{
    ParameterScope<str> scope(m_triggeredName, name);
    FireTrigger(kNameTrigger);
    FireTrigger(kRelativeTimeTrigger);
}

void GuideManager::OnSurfaceActivated(std::shared_ptr<BasicSurface> surface)
{
    if (!surface)
        return;
    const str name = surface->GetName();
    LoadGuides(name);
    const auto found = m_entriesBySurface.find(name);
    m_currentEntries = found != m_entriesBySurface.end() ? found->second.get() : nullptr;
}

void GuideManager::OnSurfaceVisibility(std::shared_ptr<BasicSurface>, ElementVisibility::Visibility visibility)
{
    if (visibility == ElementVisibility::kDisappearing)
        FinishEntries(kGuideAnyPublisher);
}

void GuideManager::OnExit()
{
    FinishEntries(kGuideBalloon);
    FinishEntries(kGuideStatus);
}

std::unique_ptr<BaseGuideEntry> GuideFactory::Create(TLuaTable& table) const
{
    std::unique_ptr<BaseGuideEntry> entry;
    switch (int(table.GetNumber("Publisher", 1))) {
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
    if (!IsSessionStepRegistered(kStepGuideFactory))
        RegisterSessionHook(kStepGuideFactory, {"guide factory", &CreateGuideFactory, &DestroyGuideFactory});
    SetGuideManagerCreator([](SurfaceContainer& container) { return std::make_unique<GuideManager>(container); });
    InstallBalloonSurface();
}

} // namespace zandor_interactive
