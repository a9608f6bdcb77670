// The rules: paging with the buttons and the counter, a page without a
// picture, only a page's first record, the first page again on every
// activation, and data files that give no page to show.
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/rules_content.h"

#include "game/core/fatal_test_support.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Screen points that hit the Prev and Next buttons.
const TPoint kPrev(372, 544);
const TPoint kNext(652, 544);

// Each page covers one case: a title that looks like a text key but must be shown as written, an
// empty Image, and a second record that must not be shown.
constexpr const char* kThreePages = R"(
return {
  { Title = "one@dlt@title", Records = { { Text = "First", Image = "images/palette.png", Thumbnail = "t.png" } } },
  { Title = "Two", Records = { { Text = "Second", Image = "" } } },
  { Title = "Three", Records = { { Text = "Third", Image = "images/palette.png" }, { Text = "Later", Image = "x.png" } } },
}
)";

// Builds the rules from a given data file inside a real dialogue and reads back what the item sets
// show.
class RulesContentTest : public test::DialogueContentTest
{
protected:
    void TearDown() override
    {
        // The dialogue goes before the content it was given, and both before the base class takes
        // down the rest.
        dialogue.reset();
        rules.reset();
        test::DialogueContentTest::TearDown();
    }

    void Show(const char* data)
    {
        // The file has to be in place first, because the pages are read while the content is being
        // made.
        AddFile("dialog/kinds/rules/data.lua", data);
        rules = MakeDialogueContent<RulesContent>();
        dialogue = MakeDialogue();
        dialogue->SetContent(rules);
    }
    void Click(const TPoint& at)
    {
        rules->OnMouseMove(at);
        rules->OnMouseDown(at);
        rules->OnMouseUp(at);
    }
    std::string Text(const char* set)
    {
        return GetFirstItemOfSet(rules->GetItemManager(), set)->GetText().c_str();
    }
    // Returns whether the button is visible and checks on the way that its caption agrees. A
    // mismatch is reported under the button's name, and the test goes on.
    bool Shown(const char* button, const char* caption)
    {
        const bool visible =
            rules->GetButtons().GetButton(button, true)->GetVisibility() == ItemButton::kVisible;
        const bool captioned = rules->GetItemManager().GetSet(caption, false)->IsEnabled();
        EXPECT_EQ(visible, captioned) << button;
        return visible;
    }
    // Builds the expected text from the same key as the content, so the test does not depend on
    // the wording. The page counts from 1.
    static std::string Counter(int page, int count)
    {
        return GetLocalizedText("rules@dlc@counter", std::to_string(page).c_str(),
                                std::to_string(count).c_str())
            .c_str();
    }

    std::shared_ptr<RulesContent> rules;
    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(RulesContentTest, TheButtonsShowWhereThereIsAPageToGoToAndTheCounterFollows)
{
    Show(kThreePages);
    // The steps build on one another: each starts on the page where the one before it ended.
    struct Step
    {
        const char* click; // before the check; null for none
        uint32_t page;
        bool prev, next;
        const char* title;
        bool picture;
        const char* text; // under the picture: the first record's only
    };
    // The second "next" on page 2 clicks where the button is now hidden, so nothing may change.
    // Page "Two" has the text "Second", yet expects none, because text shows only with a picture.
    const Step steps[] = {
        {nullptr, 0, false, true, "one@dlt@title", true, "First"},
        {"next", 1, true, true, "Two", false, ""},
        {"next", 2, true, false, "Three", true, "Third"},
        {"next", 2, true, false, "Three", true, "Third"},
        {"prev", 1, true, true, "Two", false, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.click ? s.click : "shown") + " to page " + std::to_string(s.page + 1));
        if (s.click)
            Click(std::string(s.click) == "next" ? kNext : kPrev);
        EXPECT_EQ(rules->GetCurrentPage(), s.page);
        EXPECT_EQ(Shown("PrevButton", "txtPrev"), s.prev);
        EXPECT_EQ(Shown("NextButton", "txtNext"), s.next);
        EXPECT_EQ(Text("txtcounter"), Counter(int(s.page) + 1, 3));
        EXPECT_EQ(Text("txtTitle"), s.title) << "shown as written";
        EXPECT_EQ(rules->GetImageArea()->GetPicture() != nullptr, s.picture);
        EXPECT_EQ(rules->GetItemManager().GetSet("txtimageareatext", false)->IsEnabled(), s.picture);
        EXPECT_EQ(Text("txtimageareatext"), s.text);
    }
    // Records and thumbnails that are not shown are still read and kept.
    EXPECT_EQ(rules->GetPages()[2].records.size(), 2u);
    EXPECT_EQ(rules->GetPages()[0].records[0].thumbnail, QL50::str("t.png"));
}

// Checks the place rather than the pixels: Draw takes its position from the hidden region's image,
// so that image must lie at the expected rectangle.
TEST_F(RulesContentTest, ThePictureIsDrawnCentredOnItsHiddenRegion)
{
    Show(kThreePages);
    const VisualItemSet* region = rules->GetImageArea()->GetRegionSet();
    EXPECT_FALSE(region->IsEnabled());
    const Image* place = region->GetItem(0)->GetImage();
    EXPECT_EQ(place->GetScreenRect(), QL50::TRect(292, 248, 732, 348));
    EXPECT_EQ(rules->GetTitle(), QL50::str("rules@dlt@title"));
}

// Covers both ways back to the first page: activating the dialogue again, and setting the same
// content again.
TEST_F(RulesContentTest, ReopenedOrActivatedAgainTheRulesShowTheirFirstPage)
{
    Show(kThreePages);
    Click(kNext);
    Click(kNext);
    // Makes sure the rules have left the first page; otherwise the checks below would prove
    // nothing.
    ASSERT_EQ(rules->GetCurrentPage(), 2u);
    dialogue->Deactivate();
    dialogue->Activate();
    EXPECT_EQ(rules->GetCurrentPage(), 0u);
    EXPECT_FALSE(Shown("PrevButton", "txtPrev"));
    // Leaves the first page again, so that SetContent has something to reset.
    Click(kNext);
    dialogue->SetContent(rules);
    EXPECT_EQ(rules->GetCurrentPage(), 0u);
}

// With one page both conditions fail: 0 > 0 for Prev and 0 + 1 < 1 for Next. The record has no
// Image field, which reads as empty and gives no picture.
TEST_F(RulesContentTest, ASinglePageShowsNeitherButton)
{
    Show("return { { Title = 'Only', Records = { { Text = 'x' } } } }");
    EXPECT_FALSE(Shown("PrevButton", "txtPrev"));
    EXPECT_FALSE(Shown("NextButton", "txtNext"));
    Click(kNext);
    EXPECT_EQ(rules->GetCurrentPage(), 0u) << "a hidden button takes no click";
    EXPECT_EQ(rules->GetImageArea()->GetPicture(), nullptr);
}

TEST_F(RulesContentTest, DataThatGivesNoPageToShowIsFatalNamingTheFileAndWhatItLacks)
{
    const char* const file = "dialog/kinds/rules/data.lua";
    // The cases follow the checks in ReadPages. The first runs but returns nothing, and the last
    // does not compile; both leave the global nil and so end with the same message.
    const struct
    {
        const char* data;
        std::string message;
    } cases[] = {
        {"data_was_here = 1", std::string("Rules data ") + file + " gives no table of pages"},
        {"return {}", std::string("Rules data ") + file + " gives no pages"},
        {"return { 'page' }", std::string("Rules data ") + file + ": page 1 is not a table"},
        {"return { { Title = 'a', Records = { { Text = 'b' } } }, { Title = 'c' } }",
         std::string("Rules data ") + file + ": page 2 has no Records table"},
        {"return { { Title = 'a', Records = {} } }",
         std::string("Rules data ") + file + ": page 1 has no records"},
        {"return { { Title = 'a', Records = { 'b' } } }",
         std::string("Rules data ") + file + ": record 1 of page 1 is not a table"},
        {"return { { Title = ", std::string("Rules data ") + file + " gives no table of pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        AddFile(file, c.data);
        // Making the content is enough to reach the error; no dialogue is needed.
        EXPECT_EQ(test::FatalMessageOf([] { MakeDialogueContent<RulesContent>(); }), c.message);
    }
}

} // namespace
} // namespace zandor_interactive
