/*
 * Pushes totals from the state store and the statistics manager into HUD texts and runs a single
 * countdown whose mode, remaining time and last clock reading persist between frames. Load
 * supplies the text sets; after that Update polls once a frame, first the countdown and then the
 * jewel total. A mode change goes through OnTimerModeChanged, which saves the outgoing mode's time
 * to the store before it takes the new one. The countdown stands still while m_stopped is set, as
 * it is at the start, so Resume or SetStopped(false) must come before the first tick.
 */
#include "game/hud/hud_counters.h"

#include "game/hud/hud_helpers.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/game_state_store.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/statistics_manager.h"
#include "game/core/table_readers.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

using SequencerHandler = ParametricHandler<HudCounters, std::shared_ptr<Sequencer>>;

} // namespace

HudCounters::HudCounters(VisualItemSurface& hud) : m_hud(hud)
{
}

HudCounters::~HudCounters()
{
    // The weak pointer gives nothing when Subscribe found no effect or the sequencer is already
    // gone; there is then nothing to leave.
    if (std::shared_ptr<Sequencer> badClick = m_badClick.lock())
        Unsubscribe(new SequencerHandler(this, &HudCounters::OnBadClickEffectEnded), badClick->Finished);
}

void HudCounters::Subscribe()
{
    AnimationManager* animations = hud::Animations();
    std::shared_ptr<KeyedAnimation> effect =
        animations != nullptr ? animations->GetAnimation("BadClickEffect", true) : nullptr;
    if (!effect)
        return;
    std::shared_ptr<Sequencer> badClick = effect->GetSequencer();
    // The qualified name is needed: a plain Subscribe would find this class's own member, which
    // takes no arguments.
    zandor_interactive::Subscribe(new SequencerHandler(this, &HudCounters::OnBadClickEffectEnded),
                                  badClick->Finished);
    // Held weakly, so that the HUD does not keep the animation's sequencer alive.
    m_badClick = badClick;
}

void HudCounters::OnBadClickEffectEnded(std::shared_ptr<Sequencer>)
{
    // Tested when the effect ends, not when the click happens, as another surface may have come up
    // in between.
    if (hud::MainSurfaceIs(SurfaceKind::kHiddenObjectGameplay))
        OnTimerModeChanged(kTimerPlain);
}

void HudCounters::Load()
{
    VisualItemManager& items = *m_hud.GetItemManager();
    m_scoreText = items.GetSet("hud_txt_score_value", false);
    m_timeText = items.GetSet("hud_txt_time_value", false);
    m_locationText = items.GetSet("hud_txt_location_value", false);
    m_jewelText = items.GetSet("hud_txt_jewel_value", false);
    m_shardText = items.GetSet("hud_txt_jbshard_value", false);
}

void HudCounters::Update()
{
    UpdateCountdown();
    FollowJewels();
}

unsigned HudCounters::Now() const
{
    // Without a clock the time is 0, which UpdateCountdown takes as "no reading yet".
    return m_hud.GetClock() ? m_hud.GetClock()->GetTime() : 0;
}

void HudCounters::UpdateScore()
{
    StatisticsManager* statistics = GetStatisticsManager();
    const int score = statistics != nullptr ? statistics->GetTotalScore() : 0;
    // A negative score is raised to 0 before the cast; -1 would otherwise be shown as 4294967295.
    hud::SetText(m_scoreText,
                 GetLocalizedText("hud_dlc_score", FormatNumberWithDivisor(unsigned(std::max(0, score)))));
}

void HudCounters::UpdateJewels()
{
    GameStateStore* state = GetGameStateStore();
    const unsigned jewels = state != nullptr ? unsigned(state->Jewels->Peek()) : 0u;
    hud::SetText(m_jewelText, Format("<b>%i</b>", int(jewels)));
    // Remembered so that FollowJewels rewrites the text only when the store differs. A count
    // stored here is never negative, so -1 stays distinct as the mark for "not written".
    m_shownJewels = int64_t(jewels);
}

void HudCounters::FollowJewels()
{
    GameStateStore* state = GetGameStateStore();
    if (state != nullptr && m_jewelText != nullptr && int64_t(state->Jewels->Peek()) != m_shownJewels)
        UpdateJewels();
}

void HudCounters::UpdateSecondJewels()
{
    GameStateStore* state = GetGameStateStore();
    SetSecondJewelValue(state != nullptr ? state->Jewels->Peek() : 0);
}

void HudCounters::SetSecondJewelValue(unsigned jewels)
{
    // The set is looked up on each call, and SetText passes over a null one. m_shownJewels is not
    // touched, so this value can differ from the store without disturbing FollowJewels.
    hud::SetText(m_hud.GetItemManager()->GetSet("hud_txt_jewel_value2", true),
                 Format("<b>%i</b>", int(jewels)));
}

void HudCounters::UpdateShards()
{
    // The story names no board shards yet. A counter with nothing to count
    // says nothing: a bare "0/0" would only puzzle the player.
    const unsigned collected = 0, total = 0;
    hud::SetText(m_shardText, total == 0 ? str() : Format("%d/%d", int(collected), int(total)));
}

void HudCounters::ShowLocation(const str& text)
{
    hud::SetText(m_locationText, text);
}

void HudCounters::SetScoreVisible(bool visible)
{
    // The number is brought up to date before the animation starts, so the counter does not appear
    // with an old one. SetJewelsVisible keeps the same order.
    if (visible)
        UpdateScore();
    hud::ShowHalf("ScoreCounterVisibility", visible);
}

void HudCounters::SetJewelsVisible(bool visible)
{
    if (visible)
        UpdateJewels();
    hud::ShowHalf("JewelCounterVisibility", visible);
}

void HudCounters::SetTimeVisible(bool visible)
{
    hud::ShowHalf("TimeCounterVisibility", visible);
    hud::ShowHalf("LocationNameVisibility", !visible);
}

void HudCounters::HideAll()
{
    // The time counter is left out, because its visibility follows the timer mode in
    // OnTimerModeChanged.
    for (const char* name : {"JewelCounterVisibility", "ScoreCounterVisibility", "JBShardCounterVisibility"})
        hud::ShowHalf(name, false);
}

void HudCounters::OnTimerModeChanged(unsigned mode)
{
    GameStateStore* state = GetGameStateStore();
    // Only the two modes with a value in the store get a time from here; another mode, or a
    // missing store, gives 0.
    auto stored = [state](unsigned m) -> unsigned {
        if (state == nullptr)
            return 0;
        if (m == kTimerJewelBoard)
            return state->JbTimerValue->Peek();
        if (m == kTimerScrolling)
            return state->ScrollingTimerValue->Peek();
        return 0;
    };
    // Setting a stored mode again reloads its time and drops what has run since: with 60000 in the
    // store and 48000 left, the count goes back to 60000. Visibility and the clock reading stay as
    // they are.
    if (mode == m_timerMode) {
        if (mode != kTimerNone)
            m_remainingMs = stored(mode);
        return;
    }
    // This must come before m_remainingMs is overwritten below. A time of 0 is not saved, so a
    // timer that ran out leaves the store's value as it was.
    if (m_timerMode != kTimerNone && m_remainingMs > 0 && state != nullptr) {
        if (m_timerMode == kTimerJewelBoard)
            state->JbTimerValue->Get() = m_remainingMs;
        else if (m_timerMode == kTimerScrolling)
            state->ScrollingTimerValue->Get() = m_remainingMs;
    }
    if (mode == kTimerNone) {
        m_remainingMs = 0;
        SetTimeVisible(false);
    } else {
        // Mode 1, the bad-click penalty, counts its seconds down.
        m_remainingMs = mode == kTimerPlain ? m_badClickPenaltySeconds * 1000 : stored(mode);
        // Switching between two active modes finds the counter already up, so its animation is not
        // started again.
        if (m_timerMode == kTimerNone)
            SetTimeVisible(true);
        // With an old reading the first step would charge the new timer for time before it began:
        // a reading of 5000 at clock time 20000 would cost 15 seconds.
        m_lastClockTime = Now();
    }
    // Assigned last, since the steps above still compare with the outgoing mode.
    m_timerMode = mode;
}

void HudCounters::ResetTime()
{
    m_lastClockTime = Now();
}

void HudCounters::Resume()
{
    // Time spent stopped is not counted, because the reading is renewed before the countdown is
    // released. On a running countdown the call does nothing, so no elapsed time is lost.
    if (m_stopped) {
        ResetTime();
        m_stopped = false;
    }
}

void HudCounters::UpdateCountdown()
{
    if (m_timerMode == kTimerNone || m_stopped)
        return;
    // With nothing left the counter just shows 0:00. Expiry is not raised from here, so a finished
    // countdown does not call OnTimeUp again.
    if (m_remainingMs == 0) {
        UpdateTime(0);
        return;
    }
    const unsigned now = Now();
    // A clock behind the last reading would make the unsigned subtraction wrap: 200 - 500 gives
    // 4294966996, and the timer would expire at once.
    if (m_lastClockTime == 0 || m_lastClockTime > now)
        m_lastClockTime = now;
    const unsigned elapsed = now - m_lastClockTime;
    m_lastClockTime = now;
    // A step that uses up exactly the remaining time counts as expiry: 40 left and 16 elapsed
    // leaves 24, but 16 left and 16 elapsed ends it.
    if (m_remainingMs > elapsed) {
        m_remainingMs -= elapsed;
    } else if (m_timerMode == kTimerPlain) {
        // The penalty has run out: back to no timer, nothing is timed out.
        m_remainingMs = 0;
        OnTimerModeChanged(kTimerNone);
        return;
    } else {
        std::shared_ptr<BasicSurface> main = hud::MainSurface();
        // Only a gameplay surface can be told that time is up. While another one is in front, the
        // remaining time is kept and a later step tries again.
        if (main && main->IsOfKind(SurfaceKind::kGameplay)) {
            m_remainingMs = 0;
            // Both fields are set before OnTimeUp is called, so a new time or mode chosen inside
            // it is not overwritten here.
            m_stopped = true;
            if (auto* gameplay = dynamic_cast<GameplaySurface*>(main.get()))
                gameplay->OnTimeUp();
        }
    }
    UpdateTime(m_remainingMs);
}

str HudCounters::FormatTime(unsigned ms)
{
    // Part seconds are dropped and minutes do not roll over into hours: 65900 gives "1:05" and
    // 3600000 gives "60:00".
    const unsigned s = ms / 1000;
    return Format("%i:%s%i", int(s / 60), s % 60 < 10 ? "0" : "", int(s % 60));
}

void HudCounters::UpdateTime(unsigned ms)
{
    const unsigned s = ms / 1000, h = ms / 500;
    // Sounds only when the value fell by exactly one second, so a reload or a new mode that jumps
    // further stays silent. From 16 to 15 it plays, and from then on at each second.
    if (m_lastShownSeconds > 0 && m_lastShownSeconds > s && m_lastShownSeconds - s < 2) {
        if (s <= 15)
            hud::Play("time_tock");
    } else if (m_lastShownHalfSeconds > 0 && m_lastShownHalfSeconds > h && m_lastShownHalfSeconds - h < 2 &&
               h <= 10) {
        hud::Play("time_tock");
    }
    m_lastShownSeconds = s;
    m_lastShownHalfSeconds = h;
    hud::SetText(m_timeText, GetLocalizedText("hud_dlc_time", FormatTime(ms)));
}

} // namespace zandor_interactive
