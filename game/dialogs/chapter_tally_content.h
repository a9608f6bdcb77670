#pragma once

#include "game/dialogs/visual_item_content.h"

#include <functional>
#include <map>
#include <memory>

namespace zandor_interactive {

class BasicSurface;
class DialogueSurface;
class Sequencer;
class VisualItemSet;

// The count-up of a finished chapter: four counters shown one after the
// other, each counting to its target with a tick every 100 ms — the search
// screens' points, the jewel boards' score, the unused hints and collected
// coins, and their sum, the chapter score. A press shows the counter's whole
// target and moves on to the next counter at once; after the last one
// "chapter_finished" plays and the dialog shows its Close.
//
// Building only reads: the hints and coins are written into the act's
// statistics, and the chapter score recorded, when the tally is first
// shown. The tally that ends an episode also marks the game state while it
// is shown, so that a game left during it goes on with the next episode.
//
// The configuration provides, for each counter's name N, the region
// "chapter_tally_rg_N" with the texts "Ntitle" and "Nvalue", and the texts
// "chapter_complete" and "bonus" with their regions.
class ChapterTallyContent : public VisualItemContent
{
public:
    static constexpr int kFinishedPhase = 4;
    static constexpr uint32_t kTickMs = 100;

    explicit ChapterTallyContent(bool endsEpisode = false);
    ~ChapterTallyContent() override;

    void Build() override;
    void Update() override;
    void SetClock(int clockId) override;
    void OnMouseDown(const QL50::TPoint& point) override;
    void OnActivate() override;
    void OnDeactivate() override;
    bool ShowsCloseButton() const override { return false; }

    // Called once the dialogue surface that shows the tally has closed.
    void SetClosedAction(std::function<void()> action) { m_closedAction = std::move(action); }

    bool EndsEpisode() const { return m_endsEpisode; }
    int GetPhase() const { return m_phase; }
    int GetShownValue() const { return m_shownValue; }
    int GetTargetValue() const { return m_targetValue; }
    // The target of the counter (0 to 3).
    int GetTarget(int phase) const;
    const std::shared_ptr<Sequencer>& GetTickSequencer() const { return m_tick; }

    void GoToPhase(int phase);
    void OnTick(std::shared_ptr<Sequencer> sequencer);

private:
    struct PhaseRecord
    {
        QL50::str valueSet;
        int target = 0;
    };

    void AddPhase(int phase, const QL50::str& name, int target);
    void ResetValues();
    // The hints and coins into the statistics and the score into the table,
    // once.
    void Record();
    void WatchSurface();
    void StopWatchingSurface();
    void OnSurfaceClosed(std::shared_ptr<BasicSurface> surface);

    const bool m_endsEpisode;
    std::map<int32_t, PhaseRecord> m_phases;
    std::shared_ptr<Sequencer> m_tick;
    int m_phase = 0;
    int m_shownValue = 0;
    int m_targetValue = 0;
    VisualItemSet* m_valueSet = nullptr;
    int m_hints = 0;
    int m_coins = 0;
    bool m_recorded = false;
    std::function<void()> m_closedAction;
    std::weak_ptr<DialogueSurface> m_watched;
};

} // namespace zandor_interactive
