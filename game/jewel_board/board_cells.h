#pragma once

#include "game/jewel_board/board_cell.h"

#include "core/platform/str.h"

#include <cstdint>
#include <list>

namespace zandor_interactive {

class JBSurface;
class JewelBoardModel;
class VisualItemSet;

// What the board shows of its cells: their tiles and the board's shape, the
// jewels and covers lying on them, the particles of their explosions and the
// score pop-ups over them.
class BoardCells
{
public:
    BoardCells(JBSurface& board, JewelBoardModel& model);
    ~BoardCells();

    // The level's templates, taken while the board is built. Without a torch
    // template a board with torch cells is fatal once its shape is drawn;
    // without the others the board is fatal at once.
    void TakeTorchTemplate();
    void TakeGoldTemplate();
    void TakeScorePopupTemplate();
    // Plain tiles stay hidden; torch and gold tiles still show.
    void SetTransparentTiles(bool transparent) { m_transparentTiles = transparent; }

    // The tiles as the board's shape has them.
    void UpdateBoardShape();
    // After an abandoned game: the level's gaps and playable cells back.
    void RestoreBoardShape();
    void RemoveGoldenTile(int32_t x, int32_t y);
    // The cell's tile set by its name; null (and quiet) when it has none.
    VisualItemSet* GetCellSet(int32_t x, int32_t y) const;

    // Jewels and covers.
    void AddSingleJewel(int32_t x, int32_t y, bool dust);
    void RemoveSingleJewel(int32_t x, int32_t y, bool ignored);
    void DropJewelInto(BoardCell& cell, bool dust);
    void DropJewelOut(BoardCell& cell);
    void PlaceJewel(BoardCell& cell, VisualItemSet* set, uint32_t typeIndex);
    // A new jewel's set for the cell: a plain kind that completes no line
    // during the first fill, a weighted pick afterwards.
    VisualItemSet* CreateJewelSet(BoardCell& cell, uint32_t& typeIndex);
    void StopJewelMotion(BoardCell& cell, bool force);
    void FadeInContents(BoardCell& cell);
    void MakeCoverSet(BoardCell& cell, uint32_t slot);
    void CreateStartCovers();
    void RemoveCoverSets();
    void TurnGold(BoardCell& cell);
    void RestoreBaseTile(BoardCell& cell);

    // Jewels falling off the board: their sets are the list's until the
    // explosions are cleared.
    void AddDroppingJewel(VisualItemSet* set) { m_droppingJewels.push_back(set); }
    void ForgetDroppingJewel(VisualItemSet* set) { m_droppingJewels.remove(set); }
    void DeleteDroppingJewels();
    const std::list<VisualItemSet*>& GetDroppingJewels() const { return m_droppingJewels; }

    // Explosions. kind 10000 takes the kind from the cell's jewel. The
    // cascade's next step waits for the longest explosion since it last
    // took it.
    void SpawnExplosion(uint32_t kind, const BoardCell& cell, bool asCover);
    uint32_t GetLongestExplosion() const { return m_explosionDelay; }
    void HoldExplosionsFor(uint32_t ms);
    uint32_t TakeLongestExplosion();

    // "+points" rising over the cell; the suffix of its set (row, column,
    // points, time) keeps every live pop-up's name unique.
    VisualItemSet* ShowScorePopup(int32_t points, const BoardCell& cell, uint32_t time);
    void StartPopupAnimation(VisualItemSet& set);
    // Only finished pop-ups go.
    void ClearScorePopups();
    const std::list<VisualItemSet*>& GetScorePopups() const { return m_scorePopups; }

private:
    VisualItemSet* CloneScorePopupSet(int a, int b, int c, int d);

    JBSurface& m_board;
    JewelBoardModel& m_model;
    uint32_t m_jewelSerial = 0;
    std::list<VisualItemSet*> m_droppingJewels;
    VisualItemSet* m_goldTemplate = nullptr;
    VisualItemSet* m_torchTemplate = nullptr;
    VisualItemSet* m_scorePopupTemplate = nullptr;
    std::list<VisualItemSet*> m_scorePopups;
    uint32_t m_explosionDelay = 0;
    bool m_transparentTiles = false;
};

} // namespace zandor_interactive
