/*
 * Counts what the player finds in each act, turns the counts into points and keeps them in a
 * store. The constructor binds the acts to the store and loads it; the two store handlers then see
 * to it that each act has an entry that can still count. Callers change the current act through
 * GetCurrentActStatistics, and the scores are worked out from the counts when asked for.
 */
#include "game/core/statistics_manager.h"

#include "game/core/binary_stream.h"
#include "game/core/character.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"

#include <algorithm>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

StatisticsManager* g_statistics = nullptr;

const std::map<int, int>& PointsTable()
{
    static const std::map<int, int> points = {{1, 500}, {2, 100}, {3, 100}, {4, 100},
                                              {5, 250}, {6, 500}, {7, 1000}};
    return points;
}

// The most items of one kind an act may count; more is no count the game made.
constexpr int32_t kMaxItemCount = 1000000;

// Scores are summed wide and held at the top of int rather than wrap.
int SaturatedScore(int64_t sum)
{
    // A negative sum becomes 0, and 3000000000 becomes 2147483647.
    return int(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

void TransferValue(BinaryStream& stream, StatisticsEntry& entry)
{
    TransferValue(stream, entry.m_itemCounts);
    // Only values just read are checked. A count of 1000000 passes and 1000001 fails the stream,
    // whereupon Storage::Load puts the variable back to its defaults. The board score is a sum of
    // points, so it has no upper limit here.
    if (!stream.IsWriting() && !stream.HasFailed())
        for (const auto& count : entry.m_itemCounts)
            if (count.second < 0 ||
                (count.first != StatisticsEntry::kJewelboardScoreKey && count.second > kMaxItemCount)) {
                stream.Fail();
                return;
            }
    TransferValue(stream, entry.m_state);
}

void StatisticsEntry::CheckInProgress() const
{
    if (m_state != ssProgress)
        FatalError("Function AddItemCount can not be called because stats are no longer in ssProgress state");
}

void StatisticsEntry::AddItemCount(int type)
{
    CheckInProgress();
    // A type not counted before starts at 0.
    int32_t& count = m_itemCounts[type];
    count = SaturatedScore(int64_t(count) + 1);
}

void StatisticsEntry::SetItemCount(int type, int count)
{
    CheckInProgress();
    m_itemCounts[type] = count;
}

void StatisticsEntry::AddJewelboardScore(int points)
{
    CheckInProgress();
    int32_t& score = m_itemCounts[kJewelboardScoreKey];
    // Points may be negative: a score of 50 with -80 added ends at 0, not -30.
    score = SaturatedScore(int64_t(score) + points);
}

int StatisticsEntry::GetItemCount(int type) const
{
    // Looks up without adding, so asking for a type leaves no empty count behind to be saved.
    const auto found = m_itemCounts.find(type);
    return found != m_itemCounts.end() ? found->second : 0;
}

int StatisticsEntry::GetPointsForItemType(int type)
{
    const auto found = PointsTable().find(type);
    if (found == PointsTable().end())
        FatalError(Format(
            "Trying to get num of points for item with type %d, byt this item is not in points table", type));
    return found->second;
}

int StatisticsEntry::GetSearchScreenPoints() const
{
    int64_t points = 0;
    // Types 4 and 5 are left to GetChapterScore. Two items of type 1 and one of type 7 give 2 *
    // 500 + 1000 = 2000.
    for (int type : {1, 2, 3, 6, 7})
        points += int64_t(GetItemCount(type)) * GetPointsForItemType(type);
    return SaturatedScore(points);
}

int StatisticsEntry::GetChapterScore() const
{
    // With those 2000 points, three items of type 4 (300), one of type 5 (250) and a board score
    // of 1200, the chapter is worth 3750.
    return SaturatedScore(int64_t(GetItemCount(4)) * GetPointsForItemType(4) + GetJewelboardScore() +
                          int64_t(GetItemCount(5)) * GetPointsForItemType(5) + GetSearchScreenPoints());
}

StatisticsManager::StatisticsManager()
{
    // Bind must come before Reload, as binding to a loaded store is fatal. The handlers are
    // subscribed before it too, or they would miss this first load.
    m_store.Bind(Acts.GetVariable());
    Subscribe(new SimpleHandler<StatisticsManager>(this, &StatisticsManager::OnStoreDefaults),
              m_store.DefaultsAssigned);
    Subscribe(new SimpleHandler<StatisticsManager>(this, &StatisticsManager::OnStoreLoaded),
              m_store.AfterLoad);
    m_store.Reload();
}

StatisticsManager::~StatisticsManager()
{
    Unsubscribe(new SimpleHandler<StatisticsManager>(this, &StatisticsManager::OnStoreDefaults),
                m_store.DefaultsAssigned);
    Unsubscribe(new SimpleHandler<StatisticsManager>(this, &StatisticsManager::OnStoreLoaded),
                m_store.AfterLoad);
}

void StatisticsManager::OnStoreDefaults()
{
    // Runs only when there was no file to read. Load clears the change marks afterwards, so these
    // fresh entries alone don't make the store dirty.
    for (int act = 1; act <= GameAct::kLast; ++act)
        Acts->Get()[act] = StatisticsEntry();
}

void StatisticsManager::OnStoreLoaded()
{
    // Counting in an act that is missing or no longer in progress would be
    // fatal later; a file that needs no repair leaves the store clean.
    bool sound = true;
    for (int act = 1; act <= GameAct::kLast; ++act) {
        const auto found = Acts->Peek().find(act);
        sound = sound && found != Acts->Peek().end() && found->second.m_state == ssProgress;
    }
    if (sound)
        return;
    LogWarning("STATISTICS",
               "The statistics file lacked acts or held finished ones; they are counting again");
    // Adds an empty entry for a missing act and keeps the counts of a finished one. Load has
    // already cleared the marks by now, so the repair stays marked as a change and gets saved.
    for (int act = 1; act <= GameAct::kLast; ++act)
        Acts->Get()[act].m_state = ssProgress;
}

int StatisticsManager::GetCurrentAct() const
{
    GameFlowManager* flow = GetGameFlowManager();
    return flow != nullptr && flow->GetEpisodeCount() > 0 ? flow->GetCurrentEpisode().GetAct() : 1;
}

StatisticsEntry& StatisticsManager::GetCurrentActStatistics()
{
    const int act = GetCurrentAct();
    auto& acts = Acts->Get();
    // Uses find rather than an index, so that an act without an entry is reported instead of being
    // created.
    const auto found = acts.find(act);
    if (found == acts.end())
        FatalError(Format("Can not get statistics object for act %d", act));
    return found->second;
}

int StatisticsManager::GetTotalScore()
{
    const int current = GetCurrentAct();
    auto& acts = Acts->Get();
    int64_t total = 0;
    // In act 3 this adds the chapter scores of acts 1 and 2. Act 3 itself gives only its scene
    // points below; its board score and types 4 and 5 join the total once the player is in a later
    // act.
    for (int act = 1; act < current; ++act)
        total += acts[act].GetChapterScore();
    return SaturatedScore(total + acts[current].GetSearchScreenPoints());
}

StatisticsManager* GetStatisticsManager()
{
    return g_statistics;
}

void CreateStatisticsManager()
{
    // The old manager goes first, so that its store is done with any last save before the new one
    // reads the file. The pointer is null meanwhile, so nothing called during construction finds
    // the deleted object.
    delete g_statistics;
    g_statistics = nullptr;
    g_statistics = new StatisticsManager();
}

void DestroyStatisticsManager()
{
    delete g_statistics;
    g_statistics = nullptr;
}

} // namespace zandor_interactive
