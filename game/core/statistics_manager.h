#pragma once

#include "game/core/stored_enum_range.h"

#include "game/core/persistent_var.h"
#include "game/core/storage.h"
#include "game/core/value_transfer.h"

#include <map>

namespace zandor_interactive {

class BinaryStream;

enum StatisticsState : int32_t
{
    ssProgress = 0,
};

// A file may hold an act as finished (1); loading counts it again.
template <> struct StoredEnumRange<StatisticsState>
{
    static constexpr int32_t first = ssProgress, last = 1;
};

// What the player found and earned in one act.
class StatisticsEntry
{
public:
    // Counts one more; changes are fatal once the entry left ssProgress.
    void AddItemCount(int type);
    void SetItemCount(int type, int count);
    // A score below 0 is 0.
    void AddJewelboardScore(int points);
    int GetItemCount(int type) const;
    int GetJewelboardScore() const { return GetItemCount(kJewelboardScoreKey); }
    StatisticsState GetState() const { return m_state; }
    // Types 1, 2, 3, 6 and 7: what the act's scenes gave.
    int GetSearchScreenPoints() const;
    // Coins, hints and jewel boards on top of the scenes' points.
    int GetChapterScore() const;
    // Fatal for a type outside 1 to 7.
    static int GetPointsForItemType(int type);

    // The file keeps the counts, the board score among them, and the state.
    friend void TransferValue(BinaryStream& stream, StatisticsEntry& entry);

private:
    friend class StatisticsManager;
    void CheckInProgress() const;

    // The board score is kept among the counts, under a key no item type
    // uses: the act's tally shows it after a restart too, and files keep
    // the layout that earlier ones have.
    static constexpr int32_t kJewelboardScoreKey = 0;

    std::map<int32_t, int32_t> m_itemCounts;
    StatisticsState m_state = ssProgress;
};

// An entry takes at least its count of item types and its state.
template <> struct ReadMinimum<StatisticsEntry>
{
    static constexpr uint64_t value = 8;
};

// One statistics entry per act for the current profile: store number 7.
class StatisticsManager
{
public:
    StatisticsManager();
    ~StatisticsManager();
    StatisticsManager(const StatisticsManager&) = delete;
    StatisticsManager& operator=(const StatisticsManager&) = delete;

    // The entry of the current episode's act, changed in place; fatal when the
    // act has none.
    StatisticsEntry& GetCurrentActStatistics();
    // The finished acts' chapter scores and the current act's scene points.
    int GetTotalScore();
    // The current episode's act; 1 before the flow has episodes.
    int GetCurrentAct() const;

    StorageValue<std::map<int32_t, StatisticsEntry>> Acts;
    Storage& GetStore() { return m_store; }

private:
    void OnStoreDefaults();
    void OnStoreLoaded();

    StoreRoot<7> m_store;
};

StatisticsManager* GetStatisticsManager();
void CreateStatisticsManager();
void DestroyStatisticsManager();

} // namespace zandor_interactive
