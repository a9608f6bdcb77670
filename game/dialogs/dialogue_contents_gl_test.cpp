// The sample's dialogs drawn on the offscreen context inside the sample
// dialogue and border: where the exit question and the credits stand, their
// screen-ID swatches, the question's buttons and the border's Close button;
// and the developer overlay's cheat buttons, whose faces it draws itself.
#include "game/dialogs/credits_content.h"
#include "game/dialogs/debug_overlay_surface.h"
#include "game/dialogs/question_contents.h"
#include "game/dialogs/visual_item_content.h"

#include "game/surfaces/content_gl_test_support.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/settings.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace zandor_interactive {

host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;
host::window::Window* test::SurfacesGlTest::s_window = nullptr;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBlue = 0x2850DCu;
constexpr uint32_t kGrey = 0x808080u;
// The exit question is drawn (question.png): wooden buttons on paper.
constexpr uint32_t kButtonWood = 0x774A29u;
constexpr uint32_t kQuestionPaper = 0xEADCB9u;
constexpr uint32_t kBrown = 0x8B4513u;
// The frame is drawn (tools/sample_art/border.svg): the header's dark
// plate, Close a plaque of one flat brown.
constexpr uint32_t kHeaderPlate = 0x3A2414u;
constexpr uint32_t kCloseFace = 0x8A5530u;
// The credits' board (tools/sample_art/dialog_credits.svg) near its foot.
constexpr uint32_t kBoardFoot = 0x3B2514u;
constexpr uint32_t kYellow = 0xF0D228u;
constexpr uint32_t kClear = 0xC8C8C8u;

class DialogueContentsGlTest : public test::ContentGlTest
{
protected:
    void SetUp() override
    {
        test::ContentGlTest::SetUp();
        // The screen-ID swatches these cases look for are drawn only in runs
        // started for tests.
        QL50::SetSetting("testmarks", "1");
        dialogue = LoadSampleDialogue(QL50::TRect(0, 0, 100, 100));
        ASSERT_TRUE(dialogue);
        CopyContent({"scripts/dialogue_contents/visual_item_content.lua",
                     "dialog/kinds/common_exit/visual_item_content.lua",
                     "dialog/kinds/common_exit/images/palette.png",
                     "dialog/kinds/common_exit/images/question.png",
                     "dialog/kinds/credits/visual_item_content.lua"});
        CopyContentImages("dialog/kinds/credits/");
    }

    void TearDown() override
    {
        QL50::SetSetting("testmarks", "");
        test::ContentGlTest::TearDown();
    }

    template <class T> std::shared_ptr<T> Ready(std::shared_ptr<T> content)
    {
        content->GetItemManager().GetTextures().LoadAllNow();
        EXPECT_TRUE(content->GetItemManager().GetTextures().IsLoaded());
        return content;
    }

    void Draw()
    {
        Frame(kClear, [&] { dialogue->Render(RenderType::kAll); });
    }

    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(DialogueContentsGlTest, TheExitQuestionStandsCentredWithItsButtonsAndNoClose)
{
    dialogue->SetContent(Ready(MakeDialogueContent<CommonExitContent>()));
    dialogue->SetCloseButtonVisible(false);
    Draw();
    EXPECT_EQ(Pixel(320, 292), kWhite) << "the swatch at the panel's corner";
    EXPECT_EQ(Pixel(380, 440), kButtonWood) << "Yes, away from its caption";
    EXPECT_EQ(Pixel(540, 440), kButtonWood) << "No";
    EXPECT_EQ(Pixel(512, 470), kQuestionPaper) << "the panel below the buttons";
    EXPECT_EQ(Pixel(512, 484), kBrown) << "the frame's bottom strip, without Close";
    EXPECT_EQ(Pixel(512, 496), kClear);
    EXPECT_EQ(Pixel(440, 284), kHeaderPlate) << "the header carries the title";
}

TEST_F(DialogueContentsGlTest, TheCreditsStandCentredWithTheirSwatchAndTheBordersClose)
{
    dialogue->SetContent(Ready(MakeDialogueContent<CreditsContent>()));
    Draw();
    EXPECT_EQ(Pixel(280, 212), kBlue);
    EXPECT_EQ(Pixel(300, 545), kBoardFoot) << "the panel, left of the last names";
    EXPECT_EQ(Pixel(512, 567), kCloseFace) << "Close";
}

// The test overlay, its cheat faces drawn into textures when it is shown.
TEST_F(DialogueContentsGlTest, TheOverlaysCheatButtonsShowTheirTemplateUnderTheirLabels)
{
    for (const char* file : {"visual_item_surface.lua", "cheats.lua"}) {
        const std::filesystem::path target = Game(std::string("assets/gui/debug_overlay/") + file);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::string(std::getenv("QL_TEST_FIXTURES")) + "/dialogs/debug_overlay/" +
                                       file,
                                   target, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(Game("assets/gui/debug_overlay/images"));
    std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/gui/border/images/palette.png",
                               Game("assets/gui/debug_overlay/images/palette.png"));
    QL50::BuildFileIndex();
    auto overlay = std::make_shared<DebugOverlaySurface>("gui/debug_overlay/");
    overlay->SetRect(QL50::TRect(0, 0, 1024, 768));
    ASSERT_TRUE(LoadReady(overlay));
    overlay->SetVisibleStatus(ElementVisibility::kShown);
    ASSERT_EQ(overlay->GetGlobalCheatButtons().size(), 3u);
    Frame(kClear, [&] { overlay->Render(RenderType::kAll); });
    // "both", "broken" and "unlock" under the yellow template's place, the
    // template itself hidden.
    EXPECT_EQ(Pixel(222, 302), kYellow) << "the first face";
    EXPECT_EQ(Pixel(222, 328), kYellow) << "the second, 2 pixels below";
    EXPECT_EQ(Pixel(222, 325), kClear) << "the gap";
    EXPECT_EQ(Pixel(378, 354), kYellow) << "the third";
    EXPECT_EQ(Pixel(222, 380), kClear) << "nothing further";
    EXPECT_EQ(Pixel(22, 302), kClear) << "no surface column without a game window";
}

} // namespace
} // namespace zandor_interactive
