#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/mersenne_twister.h"

#include <cstdint>
#include <vector>

namespace zandor_interactive {

class VisualItemSet;

// One numbered difference of the two pictures: what is drawn on each side,
// the invisible regions that catch clicks, and the marker shown on the side
// where it was found. Only the markers are required.
struct DifferenceRecord
{
    VisualItemSet* aObject = nullptr;
    VisualItemSet* bObject = nullptr;
    VisualItemSet* aRegion = nullptr;
    VisualItemSet* bRegion = nullptr;
    VisualItemSet* aTarget = nullptr;
    VisualItemSet* bTarget = nullptr;
    bool found = false;
    bool cleared = false;
    bool foundOnA = false;
    unsigned number = 0;
};

// Spot the difference: two versions of a picture side by side; the player
// clicks where they differ. A set belongs to a difference when its name holds
// "_pr_difference"; every digit of the name, in order, makes its number, and
// the first role word ("atarget", "btarget", "aregion", "bregion", "aobject",
// "bobject") its part. "txtStatus" shows the found differences still shown
// and all found ones ("2/3"); the clear effect's list names the found counts
// at which a random found difference bursts and goes. The puzzle is solved
// when the shown count reaches "final_diff_count", and it completes once per
// surface, however often it is restarted or skipped.
class DifferencesSurface : public SurfaceOfKind<SurfaceKind::kDifferences>
{
public:
    explicit DifferencesSurface(const QL50::str& root);
    ~DifferencesSurface() override;

    void LoadConfig() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void Restart() override;
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override {}
    void BuildVisuals() override;

    // Every digit of the name, in order, read as one number; 0 without any.
    static int32_t ParseSetNumber(const QL50::str& name);

    const std::vector<DifferenceRecord>& GetRecords() const { return m_records; }
    unsigned GetFoundCount() const { return m_foundCount; }
    unsigned GetShownCount() const { return m_shownCount; }
    bool IsSolved() const { return m_solved; }
    bool IsCompleted() const { return m_completed; }
    // Tests fix the clear effect's choices with it.
    void SeedRandom(uint32_t seed) { m_random.Seed(seed); }

private:
    void BindDifferenceSets();
    // Every record not found, its objects shown, its regions and A marker
    // hidden, its B marker as asked.
    void ResetRecords(bool showSideB);
    void OnDifferenceFound(DifferenceRecord& record, bool foundOnA);
    void ApplyClearEffect();
    void ClearDifference(size_t index);
    // The player's counter: the differences shown of those to find, "1/2"
    // after the first of two.
    void UpdateStatusText();

    bool m_solved = false;
    // The completion ran; nothing pays or runs the end text twice.
    bool m_completed = false;
    unsigned m_differencesCount = 0;
    unsigned m_finalDiffCount = 0;
    std::vector<DifferenceRecord> m_records;
    unsigned m_foundCount = 0;
    unsigned m_shownCount = 0;
    std::vector<int32_t> m_clearEffect;
    QL50::MersenneTwister m_random;
    VisualItemSet* m_statusSet = nullptr;
};

} // namespace zandor_interactive
