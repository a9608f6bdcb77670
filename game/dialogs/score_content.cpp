/*
 * Builds and draws a table of ten score rows under four headings. Build looks up the heading
 * regions and the bottom line once; activation then rebuilds the rows from the score table, and
 * Draw stacks them below the rank heading. The background and line pictures are shared: their sets
 * are switched off, and the one image is stamped wherever a row needs it. Build must run before
 * activation or drawing, because both use the column sets it stores.
 */
#include "game/dialogs/score_content.h"

#include "game/dialogs/score_table.h"

#include "game/core/font_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/table_readers.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/text/text_graphic.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRoot = "dialog/kinds/score/";
const char* const kTextStyle = "score_content";
// Centred in both directions.
constexpr int kRowTextFlags = 5;

// The order is rank, name, score, level. Build copies it into m_columns, and AddRow and DrawRow
// pair their texts with the columns by index, so all of them must change together.
const FittedText kHeadings[] = {
    {"txtScoreColRank", "score_rg_titleindex"},
    {"txtScoreColName", "score_rg_titlename"},
    {"txtScoreColScore", "score_rg_titlescore"},
    {"txtScoreColLevel", "score_rg_titlelevel"},
};

// The width of 100 is only a start: AddRow resizes each text to its column's region.
std::unique_ptr<TTextGraphic> RowText()
{
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    auto text = std::make_unique<TTextGraphic>(str(), 100, ScoreContent::kRowHeight, kRowTextFlags, str(), 10,
                                               &black);
    text->SetFont(GetFontFamily(kTextStyle));
    text->SetFontSize(GetFontSize(kTextStyle));
    text->SetColor(TColor(0.89f, 0.70f, 0.19f, 1.0f));
    return text;
}

ScoreContent::Row MakeRow()
{
    ScoreContent::Row row;
    row.place = RowText();
    row.name = RowText();
    row.score = RowText();
    row.level = RowText();
    return row;
}

// Gives null for a missing set and for a set without a first item, which lets callers skip a
// column instead of failing.
Image* FirstPicture(VisualItemSet* set)
{
    VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    return item != nullptr ? item->GetImage() : nullptr;
}

} // namespace

ScoreContent::ScoreContent() : ButtonDialogueTemplate<VisualItemContent>(kRoot)
{
}

ScoreContent::~ScoreContent() = default;

str ScoreContent::GetTitle() const
{
    return GetLocalizedText("score@dlt@title");
}

void ScoreContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    // The regions are needed for their rectangles only, which stay readable while the sets are
    // off.
    items.DisableRegionSets();
    FitTexts(items, kHeadings);
    for (int i = 0; i < 4; ++i)
        m_columns[i] = items.GetSet(kHeadings[i].region, false);
    // Switched off so that DrawItems passes it by; Draw places the line itself, below the last
    // row.
    items.GetSet("score_pr_linebottom", false)->SetEnabled(false);
    m_bottomLine = &GetFirstPictureOfSet(items, "score_pr_linebottom");
}

void ScoreContent::OnActivate()
{
    RebuildRows();
}

// Discards the old rows, takes entries from the top of the table, and pads to kRowCount. Without a
// table, every row is an empty one.
void ScoreContent::RebuildRows()
{
    m_rows.clear();
    VisualItemManager& items = GetItemManager();
    Image* backgrounds[2] = {};
    const char* const backgroundSets[2] = {"score_pr_linebg", "score_pr_linebgalt"};
    for (int i = 0; i < 2; ++i) {
        VisualItemSet* set = items.GetSet(backgroundSets[i], false);
        set->SetEnabled(false);
        backgrounds[i] = FirstPicture(set);
    }
    if (ScoreTable* table = GetScoreTable()) {
        for (const ScoreEntry& entry : table->GetEntries()) {
            if (m_rows.size() >= size_t(kRowCount))
                break;
            Row row = MakeRow();
            row.name->SetText(entry.name);
            row.level->SetText(Format("%d", entry.level));
            row.score->SetText(FormatNumberWithDivisor(entry.score));
            // The row is not added yet, so the size is its index: rows 0, 2, 4 take the first
            // background and 1, 3, 5 the alternate. Padding continues the count, so after three
            // entries the first empty row, index 3, gets the alternate one.
            row.background = backgrounds[m_rows.size() % 2];
            AddRow(std::move(row));
        }
    }
    while (m_rows.size() < size_t(kRowCount)) {
        Row row = MakeRow();
        row.filled = false;
        row.background = backgrounds[m_rows.size() % 2];
        AddRow(std::move(row));
    }
}

// Sizes the four texts to their columns before the row is moved into the list. A column without a
// picture leaves its text at the starting size.
void ScoreContent::AddRow(Row row)
{
    TTextGraphic* texts[4] = {row.place.get(), row.name.get(), row.score.get(), row.level.get()};
    for (int i = 0; i < 4; ++i)
        if (Image* region = FirstPicture(m_columns[i])) {
            const TRect r = region->GetScreenRect();
            texts[i]->SetSize(r.right - r.left, r.bottom - r.top);
        }
    m_rows.push_back(std::move(row));
    // Numbered after the push, so the size is already the place counted from one. Empty rows get a
    // number too, though it is not drawn.
    m_rows.back().place->SetText(Format("%d", int(m_rows.size())));
}

void ScoreContent::Draw()
{
    DrawItems();
    Image* place = FirstPicture(m_columns[0]);
    if (place == nullptr)
        return;
    const TRect top = place->GetScreenRect();
    // Rows begin one row height below the top of the rank heading. With that top at 204, the first
    // row starts at 234 and the tenth ends at 534, where y is left for the bottom line.
    int y = top.top + kRowHeight;
    for (const Row& row : m_rows) {
        DrawRow(row, y);
        y += kRowHeight;
    }
    if (m_bottomLine != nullptr) {
        const TVec2 size = m_bottomLine->GetSize();
        // DrawAt takes the picture's centre, so half the size is added to put its top left corner
        // at the rows' left edge and at y.
        m_bottomLine->DrawAt(TVec2(1.0f, 1.0f),
                             TVec2(float(top.left + int(size.x) / 2), float(y + int(size.y) / 2)), 1.0f, 0.0f,
                             0);
    }
}

// Relies on the rank column having a picture, which Draw checks before it draws a row. The
// background goes first so that the texts lie on top.
void ScoreContent::DrawRow(const Row& row, int y)
{
    const int left = FirstPicture(m_columns[0])->GetScreenRect().left;
    if (row.background != nullptr) {
        const int width = int(row.background->GetSize().x);
        row.background->DrawAt(TVec2(1.0f, 1.0f), TVec2(float(left + width / 2), float(y + kRowHeight / 2)),
                               1.0f, 0.0f, 0);
    }
    if (!row.filled)
        return;
    const TTextGraphic* texts[4] = {row.place.get(), row.name.get(), row.score.get(), row.level.get()};
    for (int i = 0; i < 4; ++i) {
        Image* region = FirstPicture(m_columns[i]);
        if (region == nullptr)
            continue;
        // The row is const here but the text's Draw is not, hence the cast.
        const_cast<TTextGraphic*>(texts[i])->Draw(TVec2(float(region->GetScreenRect().left), float(y)),
                                                  kRowHeight, 1.0f, 1.0f, nullptr);
    }
}

} // namespace zandor_interactive
