/*
 * Counts a finished chapter's points up on the screen, one counter after the other, and passes the
 * result on to the statistics and the score table. Build reads the store and the statistics once
 * and fixes the four targets; showing, recording and submitting all work from those values.
 * GoToPhase chooses a counter and restarts the one sequencer, whose Finished event runs OnTick,
 * which either adds a step or goes on to the next phase. Time passes only through Update, which
 * drives that sequencer. OnActivate records the counts and watches the surface, whose closing runs
 * the closed action, so that action must be set before the tally is shown.
 */
#include "game/dialogs/chapter_tally_content.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/score_table_interface.h"
#include "game/core/sequencer.h"
#include "game/core/statistics_manager.h"
#include "game/core/table_readers.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

using TickHandler = ParametricHandler<ChapterTallyContent, std::shared_ptr<Sequencer>>;
using ClosedHandler = ParametricHandler<ChapterTallyContent, std::shared_ptr<BasicSurface>>;

// The item types under which the statistics keep coins and hints. The same number selects the
// points per item in Build and the count written in Record, so the two must stay in step.
constexpr int kCoinType = 4;
constexpr int kHintType = 5;

// The index is the phase number, so the order must match the targets in Build. Each name is also
// part of the configuration's names: "searchscreen" leads to the region
// "chapter_tally_rg_searchscreen" and the text "searchscreenvalue".
const char* const kPhaseNames[] = {"searchscreen", "jewelboard", "unusedhints", "chapterscore"};

// The place value of the leading digit of what remains, or 1 below ten.
int StepFor(int remaining)
{
    // For 234 the quotients are 234, 23 and 2, which gives 100. Dividing what remains, instead of
    // multiplying the step for the comparison, keeps the step from overflowing even for the
    // largest int.
    int step = 1;
    while (remaining / step >= 10)
        step *= 10;
    return step;
}

str ShownNumber(int value)
{
    // Clamped before the conversion, since a negative int would turn into a huge unsigned number.
    return FormatNumberWithDivisor(unsigned(std::max(value, 0)));
}

} // namespace

ChapterTallyContent::ChapterTallyContent(bool endsEpisode)
    : VisualItemContent("dialog/kinds/chapter_tally/"), m_endsEpisode(endsEpisode)
{
}

ChapterTallyContent::~ChapterTallyContent()
{
    // Both subscriptions point at this object and must be gone before it is. The new handler names
    // the same object and method as the subscribed one; the sequencer exists only once Build has
    // run.
    StopWatchingSurface();
    if (m_tick)
        Unsubscribe(new TickHandler(this, &ChapterTallyContent::OnTick), m_tick->Finished);
}

void ChapterTallyContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();

    // Read only: what the store holds now is what the first showing writes
    // into the act's statistics, so the counters show what gets recorded.
    if (GameStateStore* store = GetGameStateStore()) {
        // A negative number of hints counts as none, so it cannot take points away from the coins.
        m_hints = std::max(store->Hints->Peek(), 0);
        m_coins = int(store->Coins->Peek());
    }
    int searchScreens = 0;
    int jewelBoards = 0;
    if (StatisticsManager* statistics = GetStatisticsManager()) {
        const StatisticsEntry& act = statistics->GetCurrentActStatistics();
        searchScreens = act.GetSearchScreenPoints();
        jewelBoards = act.GetJewelboardScore();
    }
    // With the points the tests expect, 3 hints and 12 coins give 750 + 1200 = 1950.
    const int leftOver = m_hints * StatisticsEntry::GetPointsForItemType(kHintType) +
                         m_coins * StatisticsEntry::GetPointsForItemType(kCoinType);
    // In the order of kPhaseNames. The last entry is the sum of the three before it and is also
    // the score that Record submits.
    const int targets[] = {searchScreens, jewelBoards, leftOver, searchScreens + jewelBoards + leftOver};
    for (int phase = 0; phase < kFinishedPhase; ++phase)
        AddPhase(phase, kPhaseNames[phase], targets[phase]);

    items.AdjustTextPosition("chapter_complete", "chapter_tally_rg_caption");
    items.AdjustTextPosition("bonus", "chapter_tally_rg_textline4");
    // The sequencer must exist and the phases must be filled before GoToPhase, which looks the
    // phase up and restarts the sequencer without checking either.
    m_tick = CreateBasicSequencer(kTickMs, true, true);
    Subscribe(new TickHandler(this, &ChapterTallyContent::OnTick), m_tick->Finished);
    ResetValues();
    GoToPhase(0);
}

void ChapterTallyContent::AddPhase(int phase, const str& name, int target)
{
    VisualItemManager& items = GetItemManager();
    const str region = Format("chapter_tally_rg_%s", name);
    items.AdjustTextPosition(Format("%stitle", name), region);
    items.AdjustTextPosition(Format("%svalue", name), region);
    // The records stay for the life of the object, so building the same tally a second time ends
    // here.
    if (m_phases.count(phase) != 0)
        FatalError(Format("Record for phase %d already exists", phase));
    m_phases[phase] = PhaseRecord{Format("%svalue", name), target};
}

void ChapterTallyContent::ResetValues()
{
    for (const auto& [phase, record] : m_phases)
        if (VisualItem* item = GetFirstItemOfSet(GetItemManager(), record.valueSet))
            item->SetText(ShownNumber(0));
}

int ChapterTallyContent::GetTarget(int phase) const
{
    // A phase without a record has the target 0; that goes for the finished phase and for a tally
    // not yet built.
    const auto found = m_phases.find(phase);
    return found != m_phases.end() ? found->second.target : 0;
}

void ChapterTallyContent::Update()
{
    VisualItemContent::Update();
    // OnTick runs from inside this call, so the phase may have changed when it returns.
    if (m_tick)
        m_tick->Update();
}

void ChapterTallyContent::SetClock(int clockId)
{
    VisualItemContent::SetClock(clockId);
    if (m_tick)
        m_tick->SetClock(clockId);
}

void ChapterTallyContent::OnMouseDown(const TPoint&)
{
    // A press cuts the counting short, not the count: the counter shows its
    // whole target at once, so the rows always add up to the chapter score.
    if (m_phase < kFinishedPhase && m_valueSet != nullptr)
        if (VisualItem* item = m_valueSet->GetItem(0))
            item->SetText(ShownNumber(m_targetValue));
    // Once finished this asks for phase 5, which GoToPhase turns down, so a further press does not
    // play the closing sound again.
    GoToPhase(m_phase + 1);
}

void ChapterTallyContent::GoToPhase(int phase)
{
    if (phase > kFinishedPhase || phase < 0)
        return;
    if (phase == kFinishedPhase) {
        // The surface that holds the tally, whichever window it is in.
        if (const std::shared_ptr<DialogueSurface> surface = GetSurface())
            surface->SetCloseButtonVisible(true);
        // Nothing is left to count on to: the line that asked for clicks goes.
        if (VisualItemSet* bonus = GetItemManager().GetSet("bonus", true))
            bonus->SetEnabled(false);
        PlaySoundFromDatabase("chapter_finished", 1.0f, false, 0, 100);
        m_phase = kFinishedPhase;
        return;
    }
    const PhaseRecord& record = m_phases.at(phase);
    m_phase = phase;
    // The new counter begins at 0 and, through the restart below, waits a full tick before its
    // first step, even when a press came in the middle of a tick.
    m_shownValue = 0;
    m_targetValue = record.target;
    m_valueSet = GetItemManager().GetSet(record.valueSet, false);
    m_tick->Restart();
}

void ChapterTallyContent::OnTick(std::shared_ptr<Sequencer>)
{
    // Tested before stepping, so a counter that has reached its target stands for one more tick
    // before the next begins. A target of 0 moves on after a single wait, without a sound.
    if (m_shownValue >= m_targetValue) {
        GoToPhase(m_phase + 1);
        return;
    }
    // The step is never larger than what remains, so the count lands exactly on its target: 1234
    // goes to 1000, then 1100 and 1200, then on by tens and ones.
    m_shownValue += StepFor(m_targetValue - m_shownValue);
    if (VisualItem* item = m_valueSet->GetItem(0))
        item->SetText(ShownNumber(m_shownValue));
    m_tick->Restart();
    PlaySoundFromDatabase("score_tick", 1.0f, false, 0, 0);
}

void ChapterTallyContent::OnActivate()
{
    // Runs at each activation, but Record does its work only the first time, while the episode
    // mark is set anew each time because OnDeactivate clears it.
    Record();
    if (m_endsEpisode)
        if (GameStateStore* store = GetGameStateStore())
            store->EpisodeTallyPending->Get() = true;
    WatchSurface();
}

void ChapterTallyContent::OnDeactivate()
{
    // Only the tally that sets the mark clears it; one in mid-episode leaves the state as it found
    // it.
    if (m_endsEpisode)
        if (GameStateStore* store = GetGameStateStore())
            store->EpisodeTallyPending->Get() = false;
}

void ChapterTallyContent::Record()
{
    if (m_recorded)
        return;
    // Set before the statistics are looked up, so a first showing without them is not made up for
    // later.
    m_recorded = true;
    StatisticsManager* statistics = GetStatisticsManager();
    if (statistics == nullptr)
        return;
    StatisticsEntry& act = statistics->GetCurrentActStatistics();
    // The counts are set, not added, and come from Build, so what is recorded matches the counters
    // even if the store has changed since.
    act.SetItemCount(kHintType, m_hints);
    act.SetItemCount(kCoinType, m_coins);
    GetScoreTableInterface().Submit(GetTarget(kFinishedPhase - 1), statistics->GetCurrentAct());
}

void ChapterTallyContent::WatchSurface()
{
    // Without an action there is nothing to report. A tally shown again on a surface it still
    // watches must not subscribe twice, or one closing would be handled twice.
    if (!m_closedAction || !m_watched.expired())
        return;
    const std::shared_ptr<DialogueSurface> surface = GetSurface();
    if (!surface)
        return;
    // Held weakly, so that watching does not keep the surface alive.
    m_watched = surface;
    Subscribe(new ClosedHandler(this, &ChapterTallyContent::OnSurfaceClosed), surface->ClosedEvent);
}

void ChapterTallyContent::StopWatchingSurface()
{
    // A surface that is already gone needs no unsubscribing. The reset makes a second call do
    // nothing, as when the destructor follows a closing.
    if (const std::shared_ptr<DialogueSurface> surface = m_watched.lock())
        Unsubscribe(new ClosedHandler(this, &ChapterTallyContent::OnSurfaceClosed), surface->ClosedEvent);
    m_watched.reset();
}

void ChapterTallyContent::OnSurfaceClosed(std::shared_ptr<BasicSurface>)
{
    // The action may drop the last reference to the tally; this one keeps it alive until the
    // method returns.
    const auto keep = weak_from_this().lock();
    StopWatchingSurface();
    // Cleared here, before the flow goes on: once the tally has closed no
    // save may keep the mark, or the next load would move on twice.
    if (m_endsEpisode)
        if (GameStateStore* store = GetGameStateStore())
            store->EpisodeTallyPending->Get() = false;
    // Moved out before the call, so the action runs once and may set another without destroying
    // itself while it runs. A moved-from function has no guaranteed state, hence the explicit
    // null.
    std::function<void()> action = std::move(m_closedAction);
    m_closedAction = nullptr;
    if (action)
        action();
}

} // namespace zandor_interactive
