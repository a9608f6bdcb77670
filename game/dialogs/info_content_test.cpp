// The message box and the text page: the layout that sizes them from their
// text and icon, the icon's place, and when the message box's voice-over
// plays.
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/info_content.h"

#include "game/core/game_window_interface.h"
#include "game/scene_logic/dialogue_content_interface.h"
#include "game/surfaces/surface_factory.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Measures every text as the height the test gives.
template <class T> class Measured : public T
{
public:
    // Set it before AdjustLayout, which sizes the dialog from the measured height; changing it
    // afterwards has no effect until the next layout.
    int textHeight = 0;

protected:
    // Replacing the real measurement makes the expected bounds independent of fonts and of the
    // text itself, so "text" can stand for any height a case needs.
    int MeasureTextHeight(const VisualItem&) const override { return textHeight; }
};

class InfoContentTest : public test::DialogueContentTest
{
protected:
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        // The stored names follow the pattern SetIcon builds from a short name, so "small" and
        // "wide" select these two pictures. The layout cases count on their sizes: 32 by 32 for
        // the first, 1024 by 768 for the second.
        AddFile("dialog/dialog_icons/images/dialog_icons_pr_small.png",
                test::ContentFile("gui/cursor/images/arrow.png"));
        AddFile("dialog/dialog_icons/images/dialog_icons_pr_wide.png",
                test::ContentFile("images/background.png"));
        dialogue = MakeDialogue();
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture takes its surroundings down, the reverse of the
        // order in SetUp.
        dialogue.reset();
        test::DialogueContentTest::TearDown();
    }

    // Fills a box in the same order as CreateMessageBox and lays it out last, because the layout
    // needs both the icon and the text height. The voice-over's name is set before any activation,
    // which is when the box looks at it.
    std::shared_ptr<Measured<InfoContent>> Info(const char* icon, int textHeight, const char* voiceover = "")
    {
        auto info = MakeDialogueContent<Measured<InfoContent>>();
        info->textHeight = textHeight;
        info->SetCaption("caption");
        info->SetIcon(icon);
        info->SetText("text");
        info->SetVoiceover(voiceover);
        info->AdjustLayout();
        return info;
    }
    static VisualItem& Text(const VisualItemContent& content)
    {
        // Both kinds of content keep their main text in a set of this name, so the helper serves
        // the message box and the text page alike.
        return *content.GetItemManager().GetSet("txtContent", false)->GetItem(0);
    }
    // Counts how often the sound behind the voice-over name "hello" has been played in the running
    // test. The count adds up over a test's loop passes, so such tests compare it with an earlier
    // value.
    int Voices() const { return Played("sounds/hello.ogg"); }

    std::shared_ptr<DialogueSurface> dialogue;
};

// The fixture's area is (20,50)-(380,150) in a background (0,0)-(400,200).
TEST_F(InfoContentTest, TheTextStandsRightOfTheIconAndTheTallerOfBothSetsTheHeight)
{
    struct Case
    {
        const char* icon;
        int textHeight;
        const char* bounds;
        const char* textBox;
    };
    // The text starts 30 pixels right of the area's left edge, 20 + 30 = 50, plus the icon's
    // width: 50 + 32 = 82. The height is the area's top, the taller of text and icon, and the 50
    // pixels below the area: 50 + 40 + 50 = 140 without an icon, 50 + 32 + 50 = 132 when the small
    // icon is taller than a text of 10. The text box keeps its 768 pixels of height throughout, 50
    // to 818.
    const Case cases[] = {
        {"", 40, "0,0,400,140", "50,50,380,818"},
        {"small", 10, "0,0,400,132", "82,50,380,818"},
        {"small", 60, "0,0,400,160", "82,50,380,818"},
        // A wide icon leaves the text one pixel.
        {"wide", 10, "0,0,400,868", "1074,50,1075,818"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        const auto info = Info(c.icon, c.textHeight);
        EXPECT_EQ(test::RectText(info->GetBounds()), c.bounds);
        EXPECT_EQ(test::RectText(Text(*info).GetTextRect()), c.textBox);
        // With the wide icon the text would start at 50 + 1024 = 1074, far past the area's right
        // edge at 380, so the width has to be held at one pixel rather than turn negative.
        EXPECT_GE(Text(*info).GetTextGraphic()->GetWidth(), 1);
    }
}

// A line the player copies whole keeps to one row in smaller type when it
// is too wide at the text's size; too wide even at the smallest, it is
// broken only before a slash, never at a space, each row within the box.
TEST_F(InfoContentTest, ALineKeptOnOneRowShrinksAndBreaksOnlyBeforeASlash)
{
    const auto info = Info("", 10);
    ZdTextGraphic& text = *Text(*info).GetTextGraphic();
    // The fixture's text has no size of its own; the sample's boxes have.
    text.SetFontSize(18);
    std::string deep;
    // Twelve folder names make 98 characters, used twice in the second case, so that the line
    // stays too wide at every size the function may choose.
    for (int i = 0; i < 12; ++i)
        deep += "/folder" + std::to_string(i);
    struct Case
    {
        std::string line;
        size_t rows;
    };
    // A row count of 0 stands for "more than one", since the exact number of rows depends on the
    // font's widths.
    const Case cases[] = {
        {"\"Saver\"  /bin/saver --root", 1},
        {"\"Sample Saver\"  " + deep + deep + "/Velmor6Screensaver.scr --root", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string markup = info->OnOneRow(QL50::str(c.line.c_str())).c_str();
        // The first quote followed by a bracket closes the size attribute. The quotes inside the
        // sample lines are followed by letters or spaces, so they cannot be mistaken for it.
        const size_t open = markup.find("\">");
        ASSERT_EQ(markup.rfind("<font size=\"", 0), 0u) << markup;
        ASSERT_NE(open, std::string::npos);
        ASSERT_EQ(markup.substr(markup.size() - 7), "</font>");
        // The opening up to the size's quote is 12 characters long, so the number runs from index
        // 12 to the closing quote.
        const int size = std::stoi(markup.substr(12, open - 12));

        EXPECT_LE(size, text.GetFontSize());
        std::vector<std::string> rows(1);
        // What lies between the two-character end of the opening tag and the 7 characters of the
        // closing one is the line itself; each newline in it is a break that OnOneRow inserted.
        for (const char c : markup.substr(open + 2, markup.size() - 7 - open - 2)) {
            if (c == '\n')
                rows.emplace_back();
            else
                rows.back() += c;
        }
        std::string joined;
        for (size_t row = 0; row < rows.size(); ++row) {
            joined += rows[row];
            if (row > 0) {
                EXPECT_EQ(rows[row][0], '/') << "row " << row << " follows a break before a slash";
            }
            // Each row is measured again without wrapping, in the text's font and at the size
            // taken from the markup. With wrapping on, a row that is too wide would fold and still
            // appear to fit.
            QL50::TTextGraphic measured(QL50::str(rows[row].c_str()), text.GetWidth(), 768,
                                        QL50::TTextGraphic::kNoWrap, text.GetFont(), size, nullptr);
            EXPECT_LE(measured.GetExtent()[2] - measured.GetExtent()[0], text.GetWidth()) << rows[row];
        }
        // Joining the rows must give the line back unchanged: a break adds only the newline and
        // drops nothing, not even one of the two spaces after the quoted name.
        EXPECT_EQ(joined, c.line);
        if (c.rows != 0)
            EXPECT_EQ(rows.size(), c.rows);
        else
            EXPECT_GT(rows.size(), 1u);
    }
}

TEST_F(InfoContentTest, TheIconSitsInTheAreasCornerMovesWithTheContentAndCanBeRemoved)
{
    const auto info = Info("small", 10);
    // The position is the icon's centre: the area's corner (20,50) plus half of 32 gives (36,66).
    // Moving the content to (100,200) adds exactly that offset, giving (136,266).
    EXPECT_EQ(info->GetIconPosition().x, 36.0f);
    EXPECT_EQ(info->GetIconPosition().y, 66.0f);
    info->SetPosition(TPoint(100, 200));
    EXPECT_EQ(info->GetIconPosition().x, 136.0f);
    EXPECT_EQ(info->GetIconPosition().y, 266.0f);
    EXPECT_EQ(test::RectText(info->GetBounds()), "100,200,500,332");

    // Removing the icon does not move the text by itself; the layout that follows does. The left
    // edge is then 100 + 50 = 150, counted from the moved position and without the icon's 32
    // pixels.
    info->SetIcon("");
    info->AdjustLayout();
    EXPECT_EQ(info->GetIcon(), nullptr);
    EXPECT_EQ(Text(*info).GetTextRect().left, 150);
}

TEST_F(InfoContentTest, AnIconThatDoesNotLoadTakesNoRoomAndDrawsNothing)
{
    // A picture that cannot be found must give the same text box as no icon at all.
    const auto info = Info("missing", 10);
    EXPECT_EQ(test::RectText(Text(*info).GetTextRect()), "50,50,380,818");
    // There is nothing to compare here: the test passes when drawing gets through without a usable
    // picture.
    info->Draw();
}

TEST_F(InfoContentTest, TheVoiceoverPlaysOnceTheDialogHasAppearedWithOrWithoutATransition)
{
    // Both passes share one dialog and one sound count, hence the count taken before each pass and
    // the content removed at its end.
    for (const bool transition : {false, true}) {
        SCOPED_TRACE(transition ? "transition" : "none");
        auto* appear = transition ? new test::FakeTransition(&log, "appear") : nullptr;
        dialogue->SetAppearTransition(appear, false);
        dialogue->SetVisibleStatus(ElementVisibility::kHidden);
        const int before = Voices();
        const auto info = Info("", 10, "hello");
        dialogue->SetContent(info);
        EXPECT_EQ(Voices(), before);
        Appear(*dialogue);
        if (appear != nullptr) {
            // While the transition still runs the dialog is only appearing, so the voice-over has
            // to wait until End completes it.
            EXPECT_EQ(Voices(), before);
            appear->End();
        }
        EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
        EXPECT_EQ(Voices(), before + 1);

        // Shown again, deactivated and activated: never a second time.
        dialogue->Deactivate();
        dialogue->Activate();
        dialogue->SetVisibleStatus(ElementVisibility::kHidden);
        dialogue->SetVisibleStatus(ElementVisibility::kShown);
        // Pushing the same box again is one more way to bring it up. The box remembers that its
        // voice-over has played, so the dialog's state does not matter.
        dialogue->PushContent(info);
        EXPECT_EQ(Voices(), before + 1);
        dialogue->SetContent(nullptr);
    }
}

TEST_F(InfoContentTest, OnAShownDialogTheVoiceoverPlaysAtOnce)
{
    // A new dialog is shown from the start, so no change of visibility will follow and activation
    // itself has to start the sound.
    ASSERT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    dialogue->SetContent(Info("", 10, "hello"));
    EXPECT_EQ(Voices(), 1);
}

TEST_F(InfoContentTest, AContentGoneBeforeTheDialogAppearsPlaysNothing)
{
    dialogue->SetVisibleStatus(ElementVisibility::kHidden);
    // The test keeps no pointer to the box, so taking it out of the dialog may destroy it. Its
    // wait for the dialog must end with it, or the later appearance would reach a box that is
    // gone.
    dialogue->SetContent(Info("", 10, "hello"));
    dialogue->SetContent(nullptr);
    Appear(*dialogue);
    EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(Voices(), 0);
}

TEST_F(InfoContentTest, AVoiceoverNamedAfterTheFirstActivationNeverPlays)
{
    dialogue->SetVisibleStatus(ElementVisibility::kHidden);
    const auto info = Info("", 10);
    dialogue->SetContent(info);
    // SetContent has activated the box while its name was still empty, so nothing waits for the
    // dialog to appear and a name given now comes too late.
    info->SetVoiceover("hello");
    Appear(*dialogue);
    EXPECT_EQ(Voices(), 0);
}

// The scene scripts reach the message box and the text page through the
// interface the dialogs' installer puts in place (once a process).
TEST_F(InfoContentTest, TheInstalledInterfaceMakesTheMessageBoxAndTheTextPage)
{
    InstallGameDialogs();

    // The interface hands out a general content type; the cast proves that the installer supplies
    // the real message box, and the checks after it that caption, text, icon and voice-over arrive
    // in the right places.
    const auto box = std::dynamic_pointer_cast<InfoContent>(
        GetDialogueContentInterface().CreateMessageBox("caption", "text", "small", "hello"));
    ASSERT_TRUE(box);
    EXPECT_EQ(std::string(GetFirstItemOfSet(box->GetItemManager(), "txtCaption")->GetText().c_str()),
              "caption");
    EXPECT_EQ(std::string(Text(*box).GetText().c_str()), "text");
    EXPECT_NE(box->GetIcon(), nullptr);
    EXPECT_EQ(Text(*box).GetTextRect().left, 82) << "laid out right of the icon";
    ASSERT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    dialogue->SetContent(box);
    EXPECT_EQ(Voices(), 1);

    const auto page = std::dynamic_pointer_cast<TextualContent>(
        GetDialogueContentInterface().CreateTextualContent("caption", "text"));
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(Text(*page).GetText().c_str()), "text");

    dialogue->SetContent(nullptr);
    // The installer replaced the game window interface for the whole process, so it is taken out
    // again before other tests run.
    SetGameWindowInterface(nullptr);
    // The installer's surface types stay registered for the process;
    // later cases register their own.
    ClearSurfaceTypes();
}

// The fixture's text area starts 60 pixels below the background's top.
TEST_F(InfoContentTest, ATextPageIsFiftyPixelsTallerThanItsTextFromTheAreasTop)
{
    struct Case
    {
        int textHeight;
        const char* bounds;
    };
    // The height is the area's top, the text and the 50 pixels below it: 60 + 0 + 50 = 110 and 60
    // + 100 + 50 = 210. An empty text therefore still leaves a usable page.
    for (const Case& c : {Case{0, "0,0,400,110"}, Case{100, "0,0,400,210"}}) {
        auto page = MakeDialogueContent<Measured<TextualContent>>();
        page->textHeight = c.textHeight;
        page->SetCaption("caption");
        page->SetText(c.textHeight == 0 ? "" : "text");
        page->AdjustLayout();
        EXPECT_EQ(test::RectText(page->GetBounds()), c.bounds);
        // The text's own box is 800 pixels high, 60 to 860, in both cases: only the dialog's
        // bounds follow the measured height.
        EXPECT_EQ(test::RectText(Text(*page).GetTextRect()), "20,60,380,860");
    }
}

// The sample's boards come in three pieces that the layout stacks to the
// dialog's height, wherever the dialog stands.
TEST_F(InfoContentTest, TheDrawnBoardsTopStaysItsBottomSitsOnTheLowerEdgeAndItsMiddleFillsBetween)
{
    for (const char* name : {"info", "textual"}) {
        const std::string root = std::string("dialog/kinds/") + name + "/";
        // The sample's real configuration and pictures go into the test's files here, so these
        // cases use the sample's regions and not the fixture's.
        AddFile(root + "visual_item_content.lua", test::ContentFile(root + "visual_item_content.lua"));
        for (const char* piece : {"panel_top.png", "panel_middle.png", "panel_bottom.png"})
            AddFile(root + "images/" + piece, test::ContentFile(root + "images/" + piece));
    }
    struct Case
    {
        const char* name;
        int textHeight;
        TPoint at;
        const char* bounds;
        const char* middle;
        const char* bottom;
    };
    // The top piece is 64 high and the bottom one 40; the middle takes what is left. For the
    // message box with a text of 300 the dialog is 420 high, so the bottom starts at 420 - 40 =
    // 380 and the middle spans 64 to 380. Placed at (272,100), every edge shifts by that amount.
    const Case cases[] = {
        {"info", 0, TPoint(0, 0), "0,0,480,120", "0,64,480,80", "0,80,480,120"},
        {"info", 300, TPoint(0, 0), "0,0,480,420", "0,64,480,380", "0,380,480,420"},
        {"info", 300, TPoint(272, 100), "272,100,752,520", "272,164,752,480", "272,480,752,520"},
        {"textual", 20, TPoint(0, 0), "0,0,500,130", "0,64,500,90", "0,90,500,130"},
        {"textual", 500, TPoint(262, 10), "262,10,762,620", "262,74,762,580", "262,580,762,620"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.textHeight));
        std::shared_ptr<VisualItemContent> content;
        if (std::string(c.name) == "info") {
            content = Info("", c.textHeight);
        } else {
            auto page = MakeDialogueContent<Measured<TextualContent>>();
            page->textHeight = c.textHeight;
            page->SetText("text");
            page->AdjustLayout();
            content = page;
        }
        // The move comes after the layout, so the pieces must follow the content without being
        // laid out for the new place by the caller.
        content->SetPosition(c.at);
        const auto rect = [&](const char* piece) {
            const VisualItem* item =
                GetFirstItemOfSet(content->GetItemManager(), (std::string(c.name) + piece).c_str());
            return test::RectText(item->GetImage()->GetScreenRect());
        };
        EXPECT_EQ(test::RectText(content->GetBounds()), c.bounds);
        // The top piece does not depend on the text's height; only its width differs, 480 for the
        // message box and 500 for the text page, told apart by the name's first letter.
        EXPECT_EQ(
            rect("_ef_paneltop"),
            test::RectText(TRect(c.at.x, c.at.y, c.at.x + (c.name[0] == 'i' ? 480 : 500), c.at.y + 64)));
        EXPECT_EQ(rect("_ef_panelmiddle"), c.middle);
        EXPECT_EQ(rect("_ef_panelbottom"), c.bottom);
    }
}

} // namespace
} // namespace zandor_interactive
