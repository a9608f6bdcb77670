/*
 * Reads the story's episodes from the flow file and applies one when it becomes current.
 * LoadGameFlow runs the file in its own Lua state, checks the shape of the list and hands the
 * entries in order to LoadEpisode, which validates the fields. ApplyVisit sets item states through
 * the scene logic, and SwitchToFirstScene enters a scene or the journal, using the game's script
 * for the condition and the callback. The two name helpers build the item names that ApplyVisit
 * uses.
 */
#include "game/core/episode.h"

#include "game/core/character.h"
#include "game/core/fatal_error.h"
#include "game/core/journal_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kFlowFile = "scripts/flow.lua";
constexpr int kTimekeeperBase = 4000;
constexpr int kVisitReached = 5000;

// Drops the fraction and clamps to int's range, since converting an out-of-range double to int is
// undefined: 2.9 gives 2, 1e12 gives the largest int and -1e12 the smallest.
int ReadInt(TLuaTable& table, const char* key, int defaultValue)
{
    const double value = std::trunc(table.GetNumber(key, defaultValue));
    // Written as negated comparisons because NaN fails both of them; it therefore enters this
    // branch and yields the default.
    if (!(value > double(std::numeric_limits<int>::min())) ||
        !(value < double(std::numeric_limits<int>::max())))
        return std::isnan(value) ? defaultValue
               : value < 0       ? std::numeric_limits<int>::min()
                                 : std::numeric_limits<int>::max();
    return int(value);
}

bool SameIgnoringCase(const str& a, const str& b)
{
    return a.Compare(b, str::kIgnoreCase) == 0;
}

} // namespace

str Episode::GetCharacterName() const
{
    // The namespace is spelled out because the plain name would find this member, which takes no
    // argument.
    return zandor_interactive::GetCharacterName(m_character);
}

bool Episode::ContainsScene(const str& scene) const
{
    for (const str& name : m_scenes)
        if (SameIgnoringCase(name, scene))
            return true;
    return false;
}

void Episode::ApplyVisit() const
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // For visit 2, scene "attic" gets "attic_timekeeper" in state 4002 and, in the second loop,
    // "attic_v2" in state 5000. Timekeepers and scene items may be absent, hence the HasItem
    // checks.
    for (const str& scene : m_scenes) {
        const str timekeeper = MakeTimekeeperName(scene);
        if (logic.HasItem(timekeeper))
            logic.ChangeItemState(timekeeper, kTimekeeperBase + m_visit, false);
        if (logic.HasItem(scene))
            logic.ScatterCollectibles(scene);
    }
    for (const str& scene : m_scenes)
        logic.SetItemState(MakeVisitObjectName(scene, m_visit), kVisitReached);
}

void Episode::SwitchToFirstScene() const
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // The condition and the first-scene callback are scene Lua: they call
    // the functions the game window's scene logic publishes, which exist only
    // while it does. Outside a game window there is no scene to switch to;
    // the episode becomes current all the same.
    if (!logic.Exists()) {
        LogByLevel("FLOW", Format("No game window to enter episode %s in", m_name), kLogInfo);
        return;
    }
    TScript* script = GetGameScript();
    bool journalFirst = false;
    if (m_useJournalAsEnteringScene && script != nullptr) {
        // An empty condition is evaluated as Condition(true), so the content can set the flag
        // alone.
        const str condition = m_useJournalAsEnteringSceneCondition.IsEmpty()
                                  ? str("true")
                                  : m_useJournalAsEnteringSceneCondition;
        // The condition is the content's own Lua expression.
        script->DoLuaString(Format("UseJournalAsEnteringSceneCondition = Condition(%s)", condition));
        // The result is truncated before the test: 1 chooses the journal, while 0 or 0.5 enters
        // the scene.
        journalFirst = std::trunc(script->GetGlobalNumber("UseJournalAsEnteringSceneCondition")) > 0;
    }
    if (journalFirst) {
        GetJournalInterface().SetBackButtonScene(m_enteringScene);
        logic.PrecacheAndSwitchTo("ui_journal");
    } else {
        logic.EnterArea(m_enteringScene);
    }
    if (!m_onSwitchToFirstSceneCallback.IsEmpty() && script != nullptr)
        script->DoLuaString(m_onSwitchToFirstSceneCallback);
}

std::unique_ptr<Episode> LoadEpisode(TLuaTable& table)
{
    std::unique_ptr<Episode> episode(new Episode());
    Episode& e = *episode;
    e.m_name = table.GetString("EpisodeName", str());
    e.m_character = ReadInt(table, "Character", Character::None);
    // The defaults for visit and act are 0, which the checks below refuse, so a missing field is
    // caught like a wrong one.
    e.m_visit = ReadInt(table, "Visit", 0);
    e.m_act = ReadInt(table, "Act", 0);
    e.m_finishJumpDestination = ReadInt(table, "FinishJumpDestination", 0);
    e.m_enteringScene = table.GetString("EnteringScene", str());
    e.m_jewelboard = table.GetString("Jewelboard", str());
    e.m_showStatistics = table.GetBool("ShowStatistics", false);
    e.m_useJournalAsEnteringScene = table.GetBool("UseJournalAsEnteringScene", false);
    e.m_useJournalAsEnteringSceneCondition = table.GetString("UseJournalAsEnteringSceneCondition", str());
    e.m_onSwitchToFirstSceneCallback = table.GetString("OnSwitchToFirstSceneCallback", str());

    // Characters index the inventory containers and acts the act tables, so
    // values outside them are refused here rather than later.
    if (e.m_character < 0 || e.m_character >= Character::kCount)
        FatalError(Format("Can not load character for episode with name %s", e.m_name));
    if (e.m_visit == 0)
        FatalError(Format("Can not load visit for episode with name %s", e.m_name));
    if (e.m_act < 1 || e.m_act > GameAct::kLast)
        FatalError(Format("Can not load act for episode with name %s", e.m_name));
    if (e.m_enteringScene.IsEmpty())
        FatalError(Format("Can not load entering scene for episode with name %s", e.m_name));

    std::unique_ptr<TLuaTable> scenes = table.GetTable("Scenes");
    if (!scenes)
        FatalError(Format("Can not load scenes for episode with name %s", e.m_name));
    // The list ends at the first missing or empty name: {"a", "", "b"} yields "a" alone.
    for (int i = 1;; ++i) {
        const str scene = scenes->GetStringAt(i, str());
        if (scene.IsEmpty())
            break;
        e.m_scenes.insert(scene);
    }
    // Makes the entering scene part of the episode even when the list omits it; a name already in
    // the set adds nothing.
    e.m_scenes.insert(e.m_enteringScene);
    return episode;
}

std::vector<std::unique_ptr<Episode>> LoadGameFlow()
{
    const str failure = Format("Can not load game flow from %s", str(kFlowFile));
    TScript script;
    // The file returns its list; it runs apart from the game's globals.
    if (script.DoLuaString(Format("gameFlowTable = dofile('%s')", str(kFlowFile))) != 0)
        FatalError(failure);
    // The shape is checked with raw Lua calls before any episode is built, because the result of
    // GetTableAt is dereferenced below without a test.
    lua_State* L = script.GetState();
    lua_getglobal(L, "gameFlowTable");
    const bool isTable = lua_istable(L, -1);
    const int length = isTable ? int(lua_objlen(L, -1)) : 0;
    bool entriesAreTables = true;
    for (int i = 1; i <= length && entriesAreTables; ++i) {
        // Pushes entry i on top of the list; popping it in the same round keeps the list at -1 for
        // the next.
        lua_rawgeti(L, -1, i);
        entriesAreTables = lua_istable(L, -1);
        lua_pop(L, 1);
    }
    // Removes the list itself, so the stack is balanced before a fatal error can leave the
    // function.
    lua_pop(L, 1);
    if (!isTable)
        FatalError(failure);
    if (!entriesAreTables)
        FatalError(Format("Can not load episode from %s: an entry is no table", str(kFlowFile)));
    std::unique_ptr<TLuaTable> flow = script.GetGlobalTable("gameFlowTable");
    std::vector<std::unique_ptr<Episode>> episodes;
    for (int i = 1; i <= length; ++i) {
        std::unique_ptr<TLuaTable> entry = flow->GetTableAt(i);
        episodes.push_back(LoadEpisode(*entry));
        // Lua counts from 1 and the index from 0, so the first entry gets index 0.
        episodes.back()->SetIndex(i - 1);
    }
    if (episodes.empty())
        FatalError(failure);
    return episodes;
}

str MakeVisitObjectName(const str& scene, int visit)
{
    return Format("%s_v%d", scene, visit);
}

str MakeTimekeeperName(const str& scene)
{
    return Format("%s_timekeeper", scene);
}

} // namespace zandor_interactive
