#pragma once

#include "game/core/episode.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class GameStateStore;

// Moves the player along the story: knows the current episode (the
// game-state store's CurrentEpisode), makes another current, finishes the
// current one when the scene scripts say so, moves a scene to its next visit,
// and tells the rest of the game when the played character changes.
class GameFlowManager
{
public:
    // Reads the flow file, follows profile switches and registers the flow's
    // Lua functions.
    GameFlowManager();
    virtual ~GameFlowManager();
    GameFlowManager(const GameFlowManager&) = delete;
    GameFlowManager& operator=(const GameFlowManager&) = delete;

    size_t GetEpisodeCount() const { return m_episodes.size(); }
    Episode& GetEpisode(size_t index) { return *m_episodes.at(index); }
    Episode& GetCurrentEpisode();
    // The first episode of that visit holding the scene, or null.
    Episode* FindEpisode(const QL50::str& scene, int visit);
    void SetCurrentEpisode(Episode& episode);
    // False, entering the main menu, after the last episode.
    bool AdvanceToNextEpisode();
    // The scene the story enters once the current episode has finished: the
    // next episode's entering scene when the story goes on to it directly
    // (not through the act's hub or the journal); empty otherwise.
    QL50::str GetNextEnteringScene();
    void EnterCurrentActHub();
    // The episode whose visit of the scene is the one reached last; null when
    // no episode holds the scene or there is no scene logic.
    Episode* FindCurrentVisitEpisode(const QL50::str& scene);
    bool MoveToNextVisitOfScene(const QL50::str& scene);
    bool WasCharacterReached(int character);
    // Each character's last scene becomes the entering scene of its first
    // episode from this one on.
    void ResetLastScenesFrom(Episode& episode, GameStateStore& store);

    // The Lua functions.
    void FinishCurrentEpisode();
    void FinishCurrentEpisodeWithoutDelay();
    bool MoveToNextVisit();
    void TestScenePresenceInGameFlow();
    void TestJBControllerExistence();

private:
    void OnBeforeUserSwitch();
    void OnAfterUserSwitch();
    void QueueContinuation(int delayMs);
    void FinishNow();
    void FollowStory();
    void SetInputLocked(bool locked);

    std::vector<std::unique_ptr<Episode>> m_episodes;
    // The episode whose finish is under way (-1: none), whether its tally has
    // been shown, and the continuations queued for it. Calls that belong to a
    // finish already done are counted out as stale.
    int m_finishing = -1;
    bool m_tallyDone = false;
    int m_queued = 0;
    int m_stale = 0;
};

GameFlowManager* GetGameFlowManager();
void CreateGameFlowManager();
void DestroyGameFlowManager();

} // namespace zandor_interactive
