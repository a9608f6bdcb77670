#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;
class VisualItemSurface;

// The HUD's counters: the score, the jewels (and the second jewel value a
// reward counts up from), the board's shards, the location name and the
// time counter with its countdown. Each counter is a text set of the HUD's
// description shown and hidden by its half animation; the countdown reads
// the HUD surface's clock. A bad click in a hidden-object scene costs time:
// the countdown's penalty runs once the click's effect has played.
class HudCounters
{
public:
    explicit HudCounters(VisualItemSurface& hud);
    // Leaves the bad click's animation, which is game-wide and outlives a
    // HUD whose window is made again.
    ~HudCounters();

    // Finds the counters' sets, once the HUD's items are loaded.
    void Load();
    // Listens to the ends of the bad click's animation; it must exist.
    void Subscribe();
    // The frame's step: the countdown, and the jewels as the store counts
    // them.
    void Update();

    void UpdateScore();
    void UpdateJewels();
    // Rewards, purchases and loads all change the store directly; the
    // counter follows whichever did, on the frame it happened.
    void FollowJewels();
    void UpdateSecondJewels();
    void SetSecondJewelValue(unsigned jewels);
    void UpdateShards();
    void ShowLocation(const QL50::str& text);
    void SetScoreVisible(bool visible);
    void SetJewelsVisible(bool visible);
    // The time counter and the location name share their place.
    void SetTimeVisible(bool visible);
    // The score, jewel and shard counters go.
    void HideAll();

    // The countdown.
    void OnTimerModeChanged(unsigned mode);
    // The next step counts from now.
    void ResetTime();
    void Resume();
    void UpdateCountdown();
    void UpdateTime(unsigned ms);
    // "%i:%s%i" minutes, filler and seconds of the time.
    static QL50::str FormatTime(unsigned ms);

    unsigned GetRemainingMs() const { return m_remainingMs; }
    void SetRemainingMs(unsigned ms) { m_remainingMs = ms; }
    unsigned GetTimerMode() const { return m_timerMode; }
    bool IsStopped() const { return m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }

    // Where the flights of jewels and shards end.
    VisualItemSet* GetJewelText() const { return m_jewelText; }
    VisualItemSet* GetShardText() const { return m_shardText; }

private:
    unsigned Now() const;
    void OnBadClickEffectEnded(std::shared_ptr<Sequencer> sequencer);

    VisualItemSurface& m_hud;
    VisualItemSet* m_scoreText = nullptr;
    VisualItemSet* m_jewelText = nullptr;
    // The jewels the counter shows; -1 before it was written.
    int64_t m_shownJewels = -1;
    VisualItemSet* m_shardText = nullptr;
    VisualItemSet* m_timeText = nullptr;
    VisualItemSet* m_locationText = nullptr;
    unsigned m_timerMode = 0;
    bool m_stopped = true;
    unsigned m_remainingMs = 0;
    unsigned m_lastClockTime = 0;
    unsigned m_badClickPenaltySeconds = 30;
    unsigned m_lastShownSeconds = 0;
    unsigned m_lastShownHalfSeconds = 0;
    std::weak_ptr<Sequencer> m_badClick;
};

} // namespace zandor_interactive
