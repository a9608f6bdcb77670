#pragma once

#include "game/core/stored_enum_range.h"

#include "game/core/character.h"
#include "game/core/persistent_var.h"
#include "game/core/storage.h"

#include "core/platform/str.h"

#include <map>
#include <vector>

namespace zandor_interactive {

// The HUD's timer modes.
enum VMRTimer : int32_t
{
    kTimerNone = 0,
    kTimerPlain = 1,
    kTimerJewelBoard = 2,
    kTimerScrolling = 3,
};

template <> struct StoredEnumRange<VMRTimer>
{
    static constexpr int32_t first = kTimerNone, last = kTimerScrolling;
};

// The player's progress through the story and the game's currencies: store
// number 2, one file per profile. Game code reads and changes the values in
// place through their Get; the order of the members is the file's layout.
class GameStateStore
{
public:
    static constexpr int kBonusKinds = 4;
    static constexpr int kSpareSlots = 20;

    GameStateStore();
    virtual ~GameStateStore();
    GameStateStore(const GameStateStore&) = delete;
    GameStateStore& operator=(const GameStateStore&) = delete;

    StorageValue<unsigned> CurrentEpisode;
    StorageValue<unsigned> SpareCount;
    StorageValue<unsigned> Jewels;
    StorageValue<unsigned> Coins;
    StorageValueDefault<int, 3> Hints;
    StorageValue<std::vector<int>> JbBonusCounts;
    StorageValue<unsigned> SelectedJbBonus;
    StorageValue<std::map<QL50::str, std::vector<QL50::str>>> AreaItemLists;
    StorageValue<std::map<QL50::str, unsigned>> SpareCounters;
    StorageValue<unsigned> JbTimerValue;
    StorageValue<unsigned> ScrollingTimerValue;
    StorageValue<VMRTimer> TimerMode;
    StorageValue<std::vector<unsigned>> SpareSlots;
    StorageValue<bool> GameCompleted;
    StorageValue<bool> MisplacedBlocking;
    StorageValueDefault<int, -1> SpareIndex;
    StorageValue<std::map<Character::Type, QL50::str>> LastScenes;
    StorageValue<bool> JournalHudFxActive;
    StorageValue<bool> EpisodeTallyPending;

    bool IsGameComplete();
    void SetGameCompleted(bool completed);
    // Stores the mode and hands it to the HUD, when there is one.
    void SetTimerMode(VMRTimer mode);
    // Adds to the bonus's count; a result below 0 is 0. An index outside the
    // four bonuses is fatal.
    void ChangeBonusCount(int bonus, int amount);
    // Menus, the journal, the scene list and act hubs are not remembered.
    void RememberLastScene(Character::Type character, const QL50::str& scene);
    bool HasAreaItemList(const QL50::str& area);
    // A copy; empty for an area without a list.
    std::vector<QL50::str> GetAreaItemList(const QL50::str& area);
    void SetAreaItemList(const QL50::str& area, const std::vector<QL50::str>& items);
    // An area without a list is left alone.
    void RemoveAreaItemList(const QL50::str& area);

    Storage& GetStore() { return m_store; }

private:
    void OnStoreDefaults();
    void OnStoreLoaded();

    StoreRoot<2> m_store;
};

// The store while the session has one, else null.
GameStateStore* GetGameStateStore();
void CreateGameStateStore();
void DestroyGameStateStore();

} // namespace zandor_interactive
