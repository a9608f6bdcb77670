/*
 * Keeps a profile's progress and currencies as stored values, loads them from one file and repairs
 * what a load may leave unusable. The constructor subscribes to the store's events, binds the
 * values, sets their bounds and then reloads, so both handlers already run while the object is
 * being built. Defaults fill the fixed-size lists and the last scenes; a finished load moves past
 * a pending tally and brings the episode and list sizes into range. Scripts reach the completed
 * flag through two Lua functions that live as long as the store.
 */
#include "game/core/game_state_store.h"

#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"

#include <algorithm>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

GameStateStore* g_gameStateStore = nullptr;

// The most a count in the file may hold; more is no count the game made.
constexpr int64_t kMaxCount = 1000000;
// A timer's milliseconds: a day is more than any board or puzzle runs.
constexpr int64_t kMaxTimerMs = 24 * 60 * 60 * 1000;

template <class T> bool IsCount(const T& value)
{
    // Widened first, so neither end is misread: an unsigned 0xFFFFFFFF stays 4294967295 and fails,
    // and an int of -5 stays negative and fails. 0 and 1000000 both pass.
    return int64_t(value) >= 0 && int64_t(value) <= kMaxCount;
}

template <class T> bool AreCounts(const std::vector<T>& values)
{
    for (const T& value : values)
        if (!IsCount(value))
            return false;
    return true;
}

bool IsTimer(const unsigned& value)
{
    return value <= kMaxTimerMs;
}

const char* const kIsGameComplete = "IsGameComplete";
const char* const kSetGameCompleted = "SetGameCompleted";

} // namespace

GameStateStore::GameStateStore()
{
    RegisterLuaFunction(kIsGameComplete, this, &GameStateStore::IsGameComplete);
    RegisterLuaFunction(kSetGameCompleted, this, &GameStateStore::SetGameCompleted);
    Subscribe(new SimpleHandler<GameStateStore>(this, &GameStateStore::OnStoreDefaults),
              m_store.DefaultsAssigned);
    Subscribe(new SimpleHandler<GameStateStore>(this, &GameStateStore::OnStoreLoaded), m_store.AfterLoad);
    // Bound in the order of the members, which is the file's layout. Moving one shifts the values
    // after it and misreads existing files.
    for (const std::shared_ptr<NoValueVar>& variable :
         {CurrentEpisode.GetVariable(), SpareCount.GetVariable(), Jewels.GetVariable(), Coins.GetVariable(),
          Hints.GetVariable(), JbBonusCounts.GetVariable(), SelectedJbBonus.GetVariable(),
          AreaItemLists.GetVariable(), SpareCounters.GetVariable(), JbTimerValue.GetVariable(),
          ScrollingTimerValue.GetVariable(), TimerMode.GetVariable(), SpareSlots.GetVariable(),
          GameCompleted.GetVariable(), MisplacedBlocking.GetVariable(), SpareIndex.GetVariable(),
          LastScenes.GetVariable(), JournalHudFxActive.GetVariable(), EpisodeTallyPending.GetVariable()})
        m_store.Bind(variable);
    // What the file holds outside these bounds damages it, as a short file
    // would, before any code counts on it.
    CurrentEpisode->SetCheck(&IsCount<unsigned>);
    SpareCount->SetCheck(&IsCount<unsigned>);
    Jewels->SetCheck(&IsCount<unsigned>);
    Coins->SetCheck(&IsCount<unsigned>);
    Hints->SetCheck(&IsCount<int>);
    JbBonusCounts->SetCheck(&AreCounts<int>);
    SelectedJbBonus->SetCheck([](const unsigned& value) { return value <= unsigned(kBonusKinds); });
    SpareCounters->SetCheck([](const std::map<str, unsigned>& counters) {
        for (const auto& counter : counters)
            if (!IsCount(counter.second))
                return false;
        return true;
    });
    JbTimerValue->SetCheck(&IsTimer);
    ScrollingTimerValue->SetCheck(&IsTimer);
    SpareSlots->SetCheck(&AreCounts<unsigned>);
    // -1 is the default and has to pass; -2 is the first value refused below it.
    SpareIndex->SetCheck([](const int& value) { return value >= -1 && value <= kMaxCount; });
    // Has to come last: values bound, checked or listened to after this would miss the load.
    m_store.Reload();
}

GameStateStore::~GameStateStore()
{
    UnregisterLuaFunction(kIsGameComplete);
    UnregisterLuaFunction(kSetGameCompleted);
    Unsubscribe(new SimpleHandler<GameStateStore>(this, &GameStateStore::OnStoreDefaults),
                m_store.DefaultsAssigned);
    Unsubscribe(new SimpleHandler<GameStateStore>(this, &GameStateStore::OnStoreLoaded), m_store.AfterLoad);
}

bool GameStateStore::IsGameComplete()
{
    return GameCompleted->Get();
}

void GameStateStore::SetGameCompleted(bool completed)
{
    GameCompleted->Get() = completed;
}

void GameStateStore::SetTimerMode(VMRTimer mode)
{
    TimerMode->Get() = mode;
    GetGameWindowInterface().SetHudTimerMode(mode);
}

void GameStateStore::ChangeBonusCount(int bonus, int amount)
{
    std::vector<int>& counts = JbBonusCounts->Get();
    if (bonus < 0 || size_t(bonus) >= counts.size())
        FatalError(Format("There is no jewel board bonus %d", bonus));
    // Summed wide: a count near the top of int must not wrap.
    const int64_t sum = int64_t(counts[size_t(bonus)]) + amount;
    // With a count of 2, adding -5 gives -3 and stores 0. Adding 2147483647 to itself gives
    // 4294967294 and stores 2147483647.
    counts[size_t(bonus)] = int(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

void GameStateStore::RememberLastScene(Character::Type character, const str& scene)
{
    // Names are compared whole, so "hub_act4" is remembered like a scene.
    for (const char* screen : {"ui_scene_list", "ui_menu", "ui_journal", "hub_act1", "hub_act2", "hub_act3"})
        if (scene == screen)
            return;
    LastScenes->Get()[character] = scene;
}

// An area whose stored list is empty still counts as having one.
bool GameStateStore::HasAreaItemList(const str& area)
{
    return AreaItemLists->Get().count(area) != 0;
}

std::vector<str> GameStateStore::GetAreaItemList(const str& area)
{
    const auto& lists = AreaItemLists->Get();
    // Looked up with find, because operator[] would add an empty list and HasAreaItemList would
    // then report one.
    const auto found = lists.find(area);
    return found != lists.end() ? found->second : std::vector<str>();
}

void GameStateStore::SetAreaItemList(const str& area, const std::vector<str>& items)
{
    AreaItemLists->Get()[area] = items;
}

void GameStateStore::RemoveAreaItemList(const str& area)
{
    AreaItemLists->Get().erase(area);
}

void GameStateStore::OnStoreDefaults()
{
    JbBonusCounts->Get().assign(kBonusKinds, 0);
    SpareSlots->Get().assign(kSpareSlots, 0);
    // The store is passed along as *this, since GetGameStateStore still returns null while the
    // constructor runs. The count is tested before 1 is taken from it, so the unsigned subtraction
    // cannot wrap.
    GameFlowManager* flow = GetGameFlowManager();
    if (flow != nullptr && flow->GetEpisodeCount() > 0)
        flow->ResetLastScenesFrom(
            flow->GetEpisode(std::min<size_t>(CurrentEpisode->Peek(), flow->GetEpisodeCount() - 1)), *this);
}

void GameStateStore::OnStoreLoaded()
{
    // Done before the range check below, which may have to undo it: with two episodes, a tally
    // pending in episode 1 gives 2, and the check takes it back to 1. Clearing the flag keeps the
    // next load from advancing again.
    if (EpisodeTallyPending->Get()) {
        ++CurrentEpisode->Get();
        EpisodeTallyPending->Get() = false;
    }
    // A file from a longer story, or one saved while the last episode's tally
    // was showing, points past the list: the last episode stands in.
    if (GameFlowManager* flow = GetGameFlowManager()) {
        const unsigned count = unsigned(flow->GetEpisodeCount());
        if (count > 0 && CurrentEpisode->Peek() >= count) {
            LogWarning("FLOW",
                       Format("Current episode %d is beyond the story's %d episodes; the last one is taken",
                              int(CurrentEpisode->Peek()), int(count)));
            CurrentEpisode->Get() = count - 1;
        }
    }
    // Bonus changes index four counts: a short list from a damaged file is
    // made whole, keeping what it holds.
    if (JbBonusCounts->Peek().size() != size_t(kBonusKinds))
        JbBonusCounts->Get().resize(kBonusKinds, 0);
    if (SpareSlots->Peek().size() != size_t(kSpareSlots))
        SpareSlots->Get().resize(kSpareSlots, 0);
}

GameStateStore* GetGameStateStore()
{
    return g_gameStateStore;
}

void CreateGameStateStore()
{
    // The old store goes first because its destructor removes the Lua functions by name; run
    // later, it would remove those of the new store.
    delete g_gameStateStore;
    g_gameStateStore = nullptr;
    g_gameStateStore = new GameStateStore();
}

void DestroyGameStateStore()
{
    delete g_gameStateStore;
    g_gameStateStore = nullptr;
}

} // namespace zandor_interactive
