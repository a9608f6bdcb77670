// The high-score page drawn on the offscreen context inside the sample
// dialogue, from the test's page: ten rows on alternating backgrounds and the
// bottom line below the tenth, whatever the table holds; the rows' texts for
// three entries (places, grouped scores, acts) and a score submitted before
// the page shows again.
#include "game/dialogs/score_content.h"
#include "game/dialogs/score_table.h"

#include "game/core/script_utilities.h"
#include "game/surfaces/content_gl_test_support.h"
#include "game/surfaces/visual_item_manager.h"

#include "core/text/text_graphic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zandor_interactive {

namespace {

constexpr uint32_t kGrey = 0x808080u;
constexpr uint32_t kLight = 0xC8C8C8u;
constexpr uint32_t kBrown = 0x8B4513u;
constexpr uint32_t kDark = 0x404040u;
constexpr uint32_t kClear = 0x102030u;
// The page (500 x 400) centred on the screen: its place column's left edge
// and the first row's top.
constexpr int kLeft = 262 + 20;
constexpr int kFirstRow = 184 + 20 + 30;

class ScoreContentGlTest : public test::ContentGlTest
{
protected:
    void SetUp() override
    {
        test::ContentGlTest::SetUp();
        dialogue = LoadSampleDialogue(QL50::TRect(0, 0, 100, 100));
        ASSERT_TRUE(dialogue);
        CopyContent({"scripts/dialogue_contents/visual_item_content.lua"});
        const std::filesystem::path root = Game("assets/dialog/kinds/score");
        std::filesystem::create_directories(root / "images");
        std::filesystem::copy_file(std::string(std::getenv("QL_TEST_FIXTURES")) +
                                       "/dialogs/score/visual_item_content.lua",
                                   root / "visual_item_content.lua");
        std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/gui/border/images/palette.png",
                                   root / "images/palette.png");
        QL50::BuildFileIndex();
        CreateScoreTable();
    }
    void TearDown() override
    {
        DestroyScoreTable();
        test::ContentGlTest::TearDown();
    }

    std::shared_ptr<ScoreContent> Show()
    {
        auto content = MakeDialogueContent<ScoreContent>();
        content->GetItemManager().GetTextures().LoadAllNow();
        dialogue->SetContent(content);
        return content;
    }
    void Draw()
    {
        Frame(kClear, [&] { dialogue->Render(RenderType::kAll); });
    }
    // A row's four texts, and whether it draws them.
    static std::string RowText(const ScoreContent::Row& row)
    {
        return std::string(row.filled ? "" : "(empty) ") + row.place->GetText().c_str() + "|" +
               row.name->GetText().c_str() + "|" + row.score->GetText().c_str() + "|" +
               row.level->GetText().c_str();
    }

    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(ScoreContentGlTest, AnEmptyTableShowsTenEmptyRowsOnAlternatingBackgroundsAboveTheBottomLine)
{
    const auto content = Show();
    Draw();
    ASSERT_EQ(content->GetRows().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(content->GetRows()[i].filled) << i;
        EXPECT_EQ(Pixel(kLeft + 2, kFirstRow + 30 * i + 2), i % 2 == 0 ? kGrey : kLight) << "row " << i;
    }
    EXPECT_EQ(Pixel(kLeft + 2, kFirstRow + 300 + 1), kBrown) << "the bottom line below the tenth row";
    EXPECT_EQ(Pixel(kLeft + 2, kFirstRow + 300 + 6), kDark) << "the panel below it";
}

TEST_F(ScoreContentGlTest, EntriesFillTheTopRowsWithTheirPlacesGroupedScoresAndActs)
{
    ScoreTable& table = *GetScoreTable();
    table.AddEntry("ann", 12345, 2);
    table.AddEntry("bob", 1005, 1);
    table.AddEntry("cy", 5, 3);
    const auto content = Show();
    Draw();
    const std::string divisor = GetLocalizedText("hud_divisor").c_str();
    ASSERT_EQ(content->GetRows().size(), 10u);
    EXPECT_EQ(RowText(content->GetRows()[0]), "1|ann|12" + divisor + "345|2");
    EXPECT_EQ(RowText(content->GetRows()[1]), "2|bob|1" + divisor + "005|1");
    EXPECT_EQ(RowText(content->GetRows()[2]), "3|cy|5|3");
    for (int i = 3; i < 10; ++i)
        EXPECT_FALSE(content->GetRows()[i].filled) << i;
    EXPECT_EQ(RowText(content->GetRows()[9]), "(empty) 10|||") << "empty rows keep their place";
    EXPECT_EQ(Pixel(kLeft + 2, kFirstRow + 30 + 2), kLight);
    EXPECT_EQ(Pixel(kLeft + 2, kFirstRow + 300 + 1), kBrown);
    // Each text stands in its column: sized to its region.
    EXPECT_EQ(content->GetRows()[0].name->GetWidth(), 200);
    EXPECT_EQ(content->GetRows()[0].score->GetWidth(), 110);
}

TEST_F(ScoreContentGlTest, TheRowsFollowTheTableEachTimeThePageIsActivated)
{
    const auto content = Show();
    ASSERT_FALSE(content->GetRows()[0].filled);
    GetScoreTable()->AddEntry("dee", 700, 1);
    dialogue->Activate();
    EXPECT_EQ(RowText(content->GetRows()[0]), "1|dee|700|1");
}

} // namespace
} // namespace zandor_interactive
