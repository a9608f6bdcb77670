#pragma once

#include "game/minigames_difference/tile_grid.h"

#include "game/surfaces/mini_game_surface.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

// The tile variant of spot the difference: a picture chosen at random from
// the list of the "basic_surface" script's "config" stands twice, cut into
// tiles; some tiles of the right-hand copy differ. A click on a tile of that
// copy pushes it in or pops it out; the puzzle completes, once, when exactly
// the differing tiles are pushed. In developer mode C marks the differing
// tiles with green squares.
class GridDifferenceSurface : public MiniGameSurface
{
public:
    static constexpr int kShowDifferencesKey = 67; // C
    static constexpr int kPlayingFontSize = 22;
    static constexpr int kNormalFontSize = 16;

    explicit GridDifferenceSurface(const QL50::str& root);
    ~GridDifferenceSurface() override;

    void Update() override;
    void Activate() override;
    void Deactivate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;
    void Restart() override;
    void Skip() override;
    void ReadConfiguration() override {}
    void ReadLevel() override {}
    void BuildVisuals() override;

    // Cuts the named picture anew; the previous one goes.
    void LoadDifferenceImage(const QL50::str& name);

    TileGrid* GetBaseGrid() const { return m_picture.baseGrid.get(); }
    TileGrid* GetDiffGrid() const { return m_picture.diffGrid.get(); }
    const std::vector<unsigned>& GetDifferenceTiles() const { return m_picture.differenceTiles; }
    const std::vector<QL50::str>& GetImageNames() const { return m_imageNames; }
    bool IsCompleted() const { return m_completed; }
    bool ShowsDifferences() const { return m_showDifferences; }

protected:
    static std::shared_ptr<HudInterface> GetHud();

private:
    void LoadImageList();
    bool AllTilesMatch() const;
    void CheckCompletion();
    void RenderGrids();
    bool IsDifferenceTile(unsigned index) const;

    std::vector<QL50::str> m_imageNames;
    DifferencePicture m_picture;
    bool m_completed = false;
    bool m_showDifferences = false;
    bool m_skipped = false;
};

// The grid difference played outside the adventure: the adventure's HUD
// parts go, and the HUD takes its premium state.
class PremiumGridDifferenceSurface : public GridDifferenceSurface
{
public:
    using GridDifferenceSurface::GridDifferenceSurface;

    void Activate() override;
};

} // namespace zandor_interactive
