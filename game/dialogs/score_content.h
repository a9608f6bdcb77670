#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TTextGraphic;
}

namespace zandor_interactive {

class Image;
class VisualItemSet;

// The high-score page: four column headings over always ten rows, filled
// from the best entry down on alternating backgrounds, and a bottom line.
// The rows are made again from the table each time the dialogue shows the
// page, so a score submitted just before shows at once.
//
// The configuration gives the headings "txtScoreColRank", "txtScoreColName",
// "txtScoreColScore", "txtScoreColLevel", their regions "score_rg_titleindex",
// "score_rg_titlename", "score_rg_titlescore", "score_rg_titlelevel", the
// row backgrounds "score_pr_linebg" and "score_pr_linebgalt" and the line
// "score_pr_linebottom".
class ScoreContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    static constexpr int kRowCount = 10;
    static constexpr int kRowHeight = 30;

    // One drawn row; an empty one draws only its background.
    struct Row
    {
        std::unique_ptr<QL50::TTextGraphic> place, name, score, level;
        bool filled = true;
        Image* background = nullptr;
    };

    ScoreContent();
    ~ScoreContent() override;

    QL50::str GetTitle() const override;
    void Build() override;
    void Draw() override;
    // The dialogue surface activates the page: the rows follow the table.
    void OnActivate() override;

    const std::vector<Row>& GetRows() const { return m_rows; }

private:
    void RebuildRows();
    void AddRow(Row row);
    void DrawRow(const Row& row, int y);

    std::vector<Row> m_rows;
    Image* m_bottomLine = nullptr;
    // Place, name, score and level.
    VisualItemSet* m_columns[4] = {};
};

} // namespace zandor_interactive
