#pragma once

#include "core/platform/str.h"

#include <memory>
#include <set>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// Where a finished episode leads.
enum JumpDestination
{
    kJumpToActHub = 1,
    kJumpToNextEpisode = 2,
    kJumpToJournal = 3,
};

// One stretch of the story: a character playing a visit of some scenes in an
// act. Read from the flow file and never changed.
class Episode
{
public:
    virtual ~Episode() = default;

    const QL50::str& GetName() const { return m_name; }
    int GetCharacter() const { return m_character; }
    QL50::str GetCharacterName() const;
    int GetVisit() const { return m_visit; }
    int GetAct() const { return m_act; }
    const std::set<QL50::str>& GetScenes() const { return m_scenes; }
    const QL50::str& GetEnteringScene() const { return m_enteringScene; }
    const QL50::str& GetJewelboard() const { return m_jewelboard; }
    const QL50::str& GetOnSwitchToFirstSceneCallback() const { return m_onSwitchToFirstSceneCallback; }
    bool ShowsStatistics() const { return m_showStatistics; }
    bool UsesJournalAsEnteringScene() const { return m_useJournalAsEnteringScene; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int GetFinishJumpDestination() const { return m_finishJumpDestination; }

    // Whether the scene takes part, ignoring letter case.
    bool ContainsScene(const QL50::str& scene) const;

    // Puts the scenes' timekeepers, collectibles and visit objects in the state
    // of this visit; called each time the episode becomes current.
    void ApplyVisit() const;
    // Enters the episode's first scene, or the journal at its article when the
    // content's condition says so.
    void SwitchToFirstScene() const;

private:
    friend std::unique_ptr<Episode> LoadEpisode(QL50::TLuaTable& table);

    QL50::str m_name;
    int m_character = 3;
    int m_visit = 0;
    int m_act = 0;
    std::set<QL50::str> m_scenes;
    QL50::str m_enteringScene;
    QL50::str m_jewelboard;
    QL50::str m_onSwitchToFirstSceneCallback;
    QL50::str m_useJournalAsEnteringSceneCondition;
    bool m_showStatistics = false;
    bool m_useJournalAsEnteringScene = false;
    int m_index = -1;
    int m_finishJumpDestination = 0;
};

// Reads one episode of the flow file; a missing or out-of-range character,
// visit, act or entering scene, or a missing scene list, is fatal.
std::unique_ptr<Episode> LoadEpisode(QL50::TLuaTable& table);
// Reads "scripts/flow.lua" in a Lua state of its own. A file that fails,
// returns no table or no episodes is fatal.
std::vector<std::unique_ptr<Episode>> LoadGameFlow();

// "<scene>_v<visit>": the item whose state tells whether the visit is reached.
QL50::str MakeVisitObjectName(const QL50::str& scene, int visit);
// "<scene>_timekeeper".
QL50::str MakeTimekeeperName(const QL50::str& scene);

} // namespace zandor_interactive
