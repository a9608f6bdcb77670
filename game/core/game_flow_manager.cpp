/*
 * Steps the player through a list of episodes read once at construction, while the index of the
 * current one lives in the game-state store. A finish runs in stages: FinishCurrentEpisode marks
 * the episode and queues a Lua call, FinishCurrentEpisodeWithoutDelay holds back until the scene
 * is set up and the voices are silent and may show the tally, and FinishNow moves on and saves.
 * Since the queued call and a script's own call enter through the same function, m_finishing,
 * m_queued and m_stale decide what an arriving call means. One global instance is made and deleted
 * by the free functions at the end.
 */
#include "game/core/game_flow_manager.h"

#include "game/core/character.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/journal_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"

#include "core/platform/format.h"

#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

GameFlowManager* g_flow = nullptr;

// The first is the pause between a requested finish and its continuation, the second the wait
// before a held-up continuation tries again.
constexpr int kFinishDelayMs = 3000;
constexpr int kVoicePollMs = 500;
// States of a visit object: 4001 while the visit still lies ahead, 5000 once it is reached.
// FindCurrentVisitEpisode treats other values as fatal.
constexpr int kVisitAhead = 4001;
constexpr int kVisitReached = 5000;
// Lua source, not a bare name. It must call the function registered as kLuaFunctions[1], or a
// queued finish would never be continued and the input would stay locked.
const char* const kContinuation = "FinishCurrentEpisodeWithoutDelay()";

// The constructor pairs these names with methods by position, so a changed order here needs the
// same change there.
const char* const kLuaFunctions[] = {"FinishCurrentEpisode", "FinishCurrentEpisodeWithoutDelay",
                                     "MoveToNextVisit", "TestScenePresenceInGameFlow",
                                     "TestJBControllerExistence"};

bool SceneBlockInitialising()
{
    return GetSceneLogicInterface().DuringInit();
}

// Takes a pointer to the session's event member, so one function serves both leaving and entering.
// Without a session nothing is fired.
void FireCharacter(Event Session::*event, int character)
{
    if (Session* session = GetSession())
        FireParametric<Character::Type>(session->*event, Character::Type(character));
}

// The completion sound of a finished episode; nobody keeps the playing.
void PlayCompletionSound()
{
    PlaySoundFromDatabase("episode_completed", 1.0f, false, 0, 0);
}

// Whether voice-overs are still speaking; the finish waits for them.
bool VoicesPlaying()
{
    // A missing sound manager counts as silence, so a finish does not wait for it.
    const ExtendedSoundManager* sound = GetExtendedSoundManager();
    return sound != nullptr && sound->GetVoiceCount() != 0;
}

} // namespace

GameFlowManager::GameFlowManager() : m_episodes(LoadGameFlow())
{
    if (ProfileManager* profiles = GetProfileManager()) {
        Subscribe(new SimpleHandler<GameFlowManager>(this, &GameFlowManager::OnBeforeUserSwitch),
                  profiles->BeforeUserSwitch);
        Subscribe(new SimpleHandler<GameFlowManager>(this, &GameFlowManager::OnAfterUserSwitch),
                  profiles->AfterUserSwitch);
    }
    RegisterLuaFunction(kLuaFunctions[0], this, &GameFlowManager::FinishCurrentEpisode);
    RegisterLuaFunction(kLuaFunctions[1], this, &GameFlowManager::FinishCurrentEpisodeWithoutDelay);
    RegisterLuaFunction(kLuaFunctions[2], this, &GameFlowManager::MoveToNextVisit);
    RegisterLuaFunction(kLuaFunctions[3], this, &GameFlowManager::TestScenePresenceInGameFlow);
    RegisterLuaFunction(kLuaFunctions[4], this, &GameFlowManager::TestJBControllerExistence);
}

GameFlowManager::~GameFlowManager()
{
    if (ProfileManager* profiles = GetProfileManager()) {
        // The subscribed handlers were not kept, so each one is described again by the same object
        // and method.
        Unsubscribe(new SimpleHandler<GameFlowManager>(this, &GameFlowManager::OnBeforeUserSwitch),
                    profiles->BeforeUserSwitch);
        Unsubscribe(new SimpleHandler<GameFlowManager>(this, &GameFlowManager::OnAfterUserSwitch),
                    profiles->AfterUserSwitch);
    }
    // The names are bound to this object, so they have to go before it does.
    for (const char* name : kLuaFunctions)
        UnregisterLuaFunction(name);
}

// Needs at least one episode in the list. Without a store the first episode is current; an index
// of 7 in a list of three gives the episode at index 2.
Episode& GameFlowManager::GetCurrentEpisode()
{
    GameStateStore* store = GetGameStateStore();
    const size_t index = store != nullptr ? store->CurrentEpisode->Peek() : 0;
    // The store clamps what it loads; a value set beyond the list since is a
    // fault of its writer, and the last episode stands in.
    return *m_episodes[std::min(index, m_episodes.size() - 1)];
}

Episode* GameFlowManager::FindEpisode(const str& scene, int visit)
{
    for (const std::unique_ptr<Episode>& episode : m_episodes)
        if (episode->GetVisit() == visit && episode->ContainsScene(scene))
            return episode.get();
    return nullptr;
}

// Leaving is fired while the store still holds the old index and entering after it holds the new
// one, so a listener that reads the store sees the episode it is being told about. The reference
// to the old episode stays good throughout, because the list owns the episodes and is not changed
// here.
void GameFlowManager::SetCurrentEpisode(Episode& episode)
{
    Episode& old = GetCurrentEpisode();
    const bool otherCharacter = old.GetCharacter() != episode.GetCharacter();
    const bool otherAct = old.GetAct() != episode.GetAct();
    if (otherCharacter)
        FireCharacter(&Session::CharacterLeaving, old.GetCharacter());
    if (GameStateStore* store = GetGameStateStore())
        store->CurrentEpisode->Get() = unsigned(episode.GetIndex());
    if (otherCharacter)
        FireCharacter(&Session::CharacterEntering, episode.GetCharacter());
    if (otherAct)
        if (GameStateStore* store = GetGameStateStore())
            ResetLastScenesFrom(episode, *store);
    episode.ApplyVisit();
}

bool GameFlowManager::AdvanceToNextEpisode()
{
    // At the end of the list the stored index is left alone: with three episodes, index 2 gives
    // next = 3, the menu opens and episode 2 stays current.
    const size_t next = size_t(GetCurrentEpisode().GetIndex()) + 1;
    if (next >= m_episodes.size()) {
        GetSceneLogicInterface().EnterArea("ui_menu");
        return false;
    }
    SetCurrentEpisode(*m_episodes[next]);
    return true;
}

str GameFlowManager::GetNextEnteringScene()
{
    // Has to come before GetCurrentEpisode, which cannot answer for an empty list.
    if (m_episodes.empty())
        return str();
    const size_t next = size_t(GetCurrentEpisode().GetIndex()) + 1;
    // The range test stands first because the last condition indexes the list with next.
    if (next >= m_episodes.size() || GetCurrentEpisode().GetFinishJumpDestination() != kJumpToNextEpisode ||
        m_episodes[next]->UsesJournalAsEnteringScene())
        return str();
    return m_episodes[next]->GetEnteringScene();
}

void GameFlowManager::EnterCurrentActHub()
{
    // Uses the episode current at the time of the call, so after an advance this is the new
    // episode's act: act 2 opens hub_act2.
    GetSceneLogicInterface().EnterArea(Format("hub_act%d", GetCurrentEpisode().GetAct()));
}

// Walks the episodes in story order, remembering each reached visit of the scene, and stops at the
// first one still ahead. With visit 1 at 5000 and visit 2 at 4001 the answer is the episode of
// visit 1.
Episode* GameFlowManager::FindCurrentVisitEpisode(const str& scene)
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    if (!logic.Exists())
        return nullptr;
    Episode* remembered = nullptr;
    for (const std::unique_ptr<Episode>& episode : m_episodes) {
        if (!episode->ContainsScene(scene))
            continue;
        const str visitObject = MakeVisitObjectName(scene, episode->GetVisit());
        if (!logic.HasItem(visitObject))
            FatalError(Format("Visit object '%s' does not exist", visitObject));
        const int state = logic.GetItemState(visitObject, true);
        // If no visit has been reached yet, the first episode holding the scene stands in.
        if (state == kVisitAhead)
            return remembered != nullptr ? remembered : episode.get();
        if (state != kVisitReached)
            FatalError(Format("Visit object '%s', shouldn't be in state %d", visitObject, state));
        remembered = episode.get();
    }
    return remembered;
}

bool GameFlowManager::MoveToNextVisitOfScene(const str& scene)
{
    Episode* current = FindCurrentVisitEpisode(scene);
    if (current == nullptr)
        return false;
    // Looks for the nearest later episode with the scene, whatever its visit number, so episodes
    // without the scene are passed over.
    for (size_t i = size_t(current->GetIndex()) + 1; i < m_episodes.size(); ++i) {
        if (m_episodes[i]->ContainsScene(scene)) {
            // The episode is switched first, so that its visit is applied before the scene is
            // entered.
            SetCurrentEpisode(*m_episodes[i]);
            GetSceneLogicInterface().EnterArea(scene);
            return true;
        }
    }
    return false;
}

// The current episode counts as reached; later ones do not.
bool GameFlowManager::WasCharacterReached(int character)
{
    const int current = GetCurrentEpisode().GetIndex();
    for (int i = 0; i <= current; ++i)
        if (m_episodes[size_t(i)]->GetCharacter() == character)
            return true;
    return false;
}

// Stops at each character's first episode from the given one on. A character with none left keeps
// the last scene already stored.
void GameFlowManager::ResetLastScenesFrom(Episode& episode, GameStateStore& store)
{
    for (int character = 0; character < Character::kCount; ++character) {
        for (size_t i = size_t(episode.GetIndex()); i < m_episodes.size(); ++i) {
            if (m_episodes[i]->GetCharacter() == character) {
                store.RememberLastScene(Character::Type(character), m_episodes[i]->GetEnteringScene());
                break;
            }
        }
    }
}

void GameFlowManager::SetInputLocked(bool locked)
{
    GetGameWindowInterface().SetInputLocked(locked);
}

void GameFlowManager::QueueContinuation(int delayMs)
{
    // Counted so that FinishCurrentEpisodeWithoutDelay can take the next call as this one.
    ++m_queued;
    GetSceneLogicInterface().QueueDelayedLuaCall(kContinuation, delayMs, "hud", 4, str());
}

void GameFlowManager::FinishCurrentEpisode()
{
    // A request made during scene set-up is dropped, not postponed: nothing is marked or queued.
    if (SceneBlockInitialising())
        return;
    const int index = GetCurrentEpisode().GetIndex();
    // A second request for the same episode would finish the next one too.
    if (m_finishing == index)
        return;
    m_finishing = index;
    m_tallyDone = false;
    // An episode whose name contains this text finishes without the completion sound; the rest of
    // the finish is the same.
    if (std::string(GetCurrentEpisode().GetName().c_str()).find("Roland - the Dig Site - Great Bath V2") ==
        std::string::npos)
        PlayCompletionSound();
    GetSceneLogicInterface().CloseZoomin();
    QueueContinuation(kFinishDelayMs);
    // The lock lasts until FinishCurrentEpisodeWithoutDelay releases it.
    SetInputLocked(true);
}

// Sorts the call first: a queued continuation, a leftover of an earlier finish, a repeat, or a new
// finish started directly by a script. The order matters, since the calls look alike and only the
// counters tell them apart.
void GameFlowManager::FinishCurrentEpisodeWithoutDelay()
{
    if (m_queued > 0) {
        --m_queued;
        // A continuation of a finish that another call completed meanwhile.
        if (m_finishing < 0)
            return;
    } else if (m_stale > 0) {
        --m_stale;
        return;
    } else if (m_finishing == GetCurrentEpisode().GetIndex()) {
        // A finish is under way with nothing queued, as while the tally is on screen, so a further
        // call must not start it again.
        return;
    } else {
        // A direct call starts the finish at once, with neither completion sound nor initial
        // delay.
        m_finishing = GetCurrentEpisode().GetIndex();
        m_tallyDone = false;
    }
    if (SceneBlockInitialising() || VoicesPlaying()) {
        // The continuation comes back once the scene has set itself up and
        // the voices have spoken; the scene stays clickable meanwhile only
        // when it is waiting for itself.
        SetInputLocked(!SceneBlockInitialising());
        QueueContinuation(kVoicePollMs);
        return;
    }
    SetInputLocked(false);
    if (GetCurrentEpisode().ShowsStatistics() && !m_tallyDone) {
        // Set before the tally opens. If the tally closes during scene set-up, FinishNow queues
        // another continuation, and that one must go on without showing the tally a second time.
        m_tallyDone = true;
        // The callback holds this manager by pointer, so the manager must still exist when the
        // tally closes.
        GetGameWindowInterface().ShowChapterTally([this] { FinishNow(); });
        return;
    }
    FinishNow();
}

void GameFlowManager::FinishNow()
{
    // Asked again because the tally may close long after the caller's own check.
    if (SceneBlockInitialising()) {
        QueueContinuation(kVoicePollMs);
        return;
    }
    Session* session = GetSession();
    // Without a session the finish follows the story, as type 1 does.
    const int debugType = session != nullptr ? session->GetGameFlowDebugType() : 1;
    // The finish is over before the story moves on: whatever the new episode
    // asks for is its own.
    m_finishing = -1;
    // Calls still queued belong to the finish ending here. If two were queued, the first to arrive
    // leaves one, which becomes stale and is later used up without finishing anything.
    m_stale += m_queued;
    m_queued = 0;
    if (debugType == 1)
        FollowStory();
    else if (debugType == 2) {
        // Type 2 stays with the episode's entering scene and goes to its next visit; when there is
        // none, the story order applies.
        if (!MoveToNextVisitOfScene(GetCurrentEpisode().GetEnteringScene()))
            FollowStory();
    } else {
        FatalError("Unknown type of game flow debug type");
    }
    // Saved after the move, so the files hold the new position.
    if (StorageManager* storage = GetStorageManager())
        storage->SaveAll();
}

void GameFlowManager::FollowStory()
{
    // Both values are read before the advance, because afterwards GetCurrentEpisode gives the next
    // episode. After the last episode the destination goes unused, as the menu has already been
    // entered.
    const int destination = GetCurrentEpisode().GetFinishJumpDestination();
    const int character = GetCurrentEpisode().GetCharacter();
    if (!AdvanceToNextEpisode())
        return;
    switch (destination) {
    case kJumpToActHub:
        EnterCurrentActHub();
        break;
    case kJumpToNextEpisode:
        GetCurrentEpisode().SwitchToFirstScene();
        break;
    case kJumpToJournal:
        GetJournalInterface().SetBackButtonToActHub();
        // The journal opens on the character of the finished episode, who may differ from the one
        // now played.
        GetJournalInterface().SetPagesCharacter(character);
        GetSceneLogicInterface().PrecacheAndSwitchTo("ui_journal");
        break;
    default:
        FatalError(Format("Unknown jump destionation '%d'", destination));
    }
}

bool GameFlowManager::MoveToNextVisit()
{
    return MoveToNextVisitOfScene(GetGameWindowInterface().GetTopSurfaceName());
}

void GameFlowManager::TestScenePresenceInGameFlow()
{
    for (const str& name : GetSurfaceCatalogue().GetSurfaceNames())
        for (const std::unique_ptr<Episode>& episode : m_episodes)
            if (episode->ContainsScene(name))
                break;
}

void GameFlowManager::TestJBControllerExistence()
{
    for (const std::unique_ptr<Episode>& episode : m_episodes)
        GetSceneLogicInterface().HasItem(episode->GetJewelboard());
}

// A profile switch fires leaving and entering even when both profiles are playing the same
// character, unlike SetCurrentEpisode.
void GameFlowManager::OnBeforeUserSwitch()
{
    FireCharacter(&Session::CharacterLeaving, GetCurrentEpisode().GetCharacter());
}

void GameFlowManager::OnAfterUserSwitch()
{
    FireCharacter(&Session::CharacterEntering, GetCurrentEpisode().GetCharacter());
}

GameFlowManager* GetGameFlowManager()
{
    return g_flow;
}

void CreateGameFlowManager()
{
    // The old manager goes first: its destructor unregisters the Lua names by text and would
    // otherwise take away those the new one had just registered.
    delete g_flow;
    g_flow = nullptr;
    g_flow = new GameFlowManager();
}

void DestroyGameFlowManager()
{
    delete g_flow;
    g_flow = nullptr;
}

} // namespace zandor_interactive
