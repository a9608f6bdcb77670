// The content framework: showing contents stacked on the dialogue surface,
// the configuration script and its Lua function, the visual-item content's
// bounds and moves, and the contents' link to the surface that shows them.
#include "game/dialogs/credits_content.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/visual_item_content.h"

#include "game/core/fatal_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// A content that writes what reaches it.
class RecordingContent : public DialogueContent
{
public:
    // The log is borrowed, not owned, so it must outlive the content. The default empty root makes
    // LoadContentConfiguration return null before it runs anything.
    RecordingContent(std::string name, std::vector<std::string>* log, const QL50::str& root = "")
        : DialogueContent(root), m_name(std::move(name)), m_log(log)
    {
    }

    TRect GetBounds() const override { return TRect(0, 0, 200, 100); }
    // Moves are ignored, so the bounds stay at 0,0,200,100 wherever the surface tries to place the
    // content.
    void SetPosition(const TPoint&) override {}
    void Update() override { Write("update"); }
    void Draw() override { Write("draw"); }
    void OnMouseMove(const TPoint&) override { Write("move"); }
    void OnMouseDown(const TPoint&) override { Write("down"); }
    void OnMouseUp(const TPoint&) override { Write("up"); }

    // Makes the protected CloseDialogue callable from a test, so closing takes the same close
    // request a real dialog uses.
    void Close() { CloseDialogue(); }

private:
    // Entries read "second update": the name comes first, so contents sharing one log can be told
    // apart and their order compared.
    void Write(const std::string& what) { m_log->push_back(m_name + " " + what); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

class ContentFrameworkTest : public test::DialogueContentTest
{
protected:
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        dialogue = MakeDialogue();
        dialogue->SetContainerType(ContainerSlot::kDialogue);
        // ShowDialogueContent looks its surface up in the container and returns with only a
        // warning when it finds none, so the dialogue has to be in there before a case shows
        // anything.
        container.AddSurface(dialogue);
    }
    void TearDown() override
    {
        // The container and the fixture each hold a reference to the dialogue; both are dropped
        // before the base fixture takes down what it set up.
        container.Clear();
        dialogue.reset();
        test::DialogueContentTest::TearDown();
    }

    std::shared_ptr<RecordingContent> Recording(const std::string& name)
    {
        // Shared ownership is required here, because ShowDialogueContent locks weak_from_this.
        // Build is not called, which is harmless as this class keeps the empty base version.
        return std::make_shared<RecordingContent>(name, &log);
    }
    // The centre of the first picture of the dialogue's or the border's set.
    TPoint CentreOf(VisualItemManager& items, const char* set) const
    {
        const TRect r = items.GetSet(set, false)->GetItem(0)->GetImage()->GetScreenRect();
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    SurfaceContainer container;
    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(ContentFrameworkTest, TwoShownContentsStackOnlyTheTopIsFedAndOneCloseHidesBoth)
{
    const auto first = Recording("first");
    const auto second = Recording("second");
    ShowDialogueContent(*first, container);
    // The first call left the surface active, so this one skips ClearContents and pushes on top of
    // the first content.
    ShowDialogueContent(*second, container);

    EXPECT_EQ(Played("sounds/in.ogg"), 2);
    ASSERT_EQ(dialogue->GetContents().size(), 2u);
    EXPECT_EQ(dialogue->GetCurrentContent(), second);
    // Drops whatever was written while the contents were being shown, so the comparison below
    // covers just one update and one press.
    log.clear();
    dialogue->Update();
    bool handled = false;
    // The screen's centre lies outside the 0,0,200,100 the content reports, yet the press is
    // expected to arrive: it is not filtered by those bounds.
    dialogue->DispatchMouseDown(TPoint(512, 384), handled);
    EXPECT_EQ(log, (std::vector<std::string>{"second update", "second down"}));

    second->Close();
    // Checks only that the dialogue is no longer plainly shown, which leaves room for a disappear
    // transition still running.
    EXPECT_NE(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(dialogue->GetContents().size(), 2u);
}

TEST_F(ContentFrameworkTest, AContentShownAfterTheDialogClosedStartsAFreshStack)
{
    const auto first = Recording("first");
    const auto second = Recording("second");
    ShowDialogueContent(*first, container);
    first->Close();
    ShowDialogueContent(*second, container);

    EXPECT_EQ(Played("sounds/in.ogg"), 2);
    ASSERT_EQ(dialogue->GetContents().size(), 1u) << "the closed dialog's contents are gone";
    EXPECT_EQ(dialogue->GetCurrentContent(), second);
    // The test still holds the first content, so this checks that clearing the stack also cuts the
    // content's link to the surface.
    EXPECT_EQ(first->GetSurface(), nullptr);
}

TEST_F(ContentFrameworkTest, ShowingAContentNoSharedPointerOwnsIsFatalNamingItsRoot)
{
    // Lives on the stack, so weak_from_this has nothing to lock. That check comes before the
    // surface is looked up, which is why the stack is still empty after the fatal error.
    RecordingContent loose("loose", &log, "dialog/loose/");
    EXPECT_EQ(test::FatalMessageOf([&] { ShowDialogueContent(loose, container); }),
              "Dialogue content dialog/loose/ is not owned by a shared pointer");
    EXPECT_TRUE(dialogue->GetContents().empty());
}

TEST_F(ContentFrameworkTest, APressTheBorderTakesNeverReachesTheContentButTheMoveDoes)
{
    // The temporary pointer dies with this statement; from then on the reference pushed onto the
    // surface keeps the content alive.
    ShowDialogueContent(*Recording("content"), container);
    const auto border = std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface());
    const TPoint close = CentreOf(*border->GetItemManager(), "border_pr_buttonclose");
    log.clear();
    bool handled = false;
    dialogue->DispatchMouseMove(close, handled);
    // The move may have set the flag, so it is reset to let the press start out unhandled.
    handled = false;
    dialogue->DispatchMouseDown(close, handled);
    EXPECT_EQ(log, std::vector<std::string>{"content move"});
}

TEST_F(ContentFrameworkTest, AScriptThatSetsNoTableHandsOverNoOtherContentsTable)
{
    // The script sets its table for one root only. Run for the other root, it would leave the
    // first table in the global if that were not cleared around each run.
    AddFile("scripts/dialogue_contents/picky.lua",
            "if GetContentRoot() == 'dialog/a/' then content = {} end");
    RecordingContent a("a", &log, "dialog/a/");
    RecordingContent b("b", &log, "dialog/b/");
    EXPECT_NE(LoadContentConfiguration(a, "picky"), nullptr);
    EXPECT_TRUE(Lua("assert(content == nil)"));
    EXPECT_EQ(LoadContentConfiguration(b, "picky"), nullptr);
}

TEST_F(ContentFrameworkTest, GetContentRootAnswersOnlyDuringItsRun)
{
    // Keeps both the function and its answer: the answer must be the root, while the function
    // called after the run must give nil, even though the script saved it past the removal of the
    // global.
    AddFile("scripts/dialogue_contents/keeper.lua", "kept = GetContentRoot; seen = GetContentRoot()");
    RecordingContent a("a", &log, "dialog/a/");
    LoadContentConfiguration(a, "keeper");
    EXPECT_TRUE(Lua("assert(seen == 'dialog/a/')"));
    EXPECT_TRUE(Lua("assert(GetContentRoot == nil)"));
    EXPECT_TRUE(Lua("assert(kept() == nil)"));
}

TEST_F(ContentFrameworkTest, AScriptThatDoesNotRunIsFatalAndAContentWithoutRootRunsNone)
{
    RecordingContent a("a", &log, "dialog/a/");
    EXPECT_EQ(test::FatalMessageOf([&] { LoadContentConfiguration(a, "missing"); }),
              "Can not read dialogue content configuration scripts/dialogue_contents/missing.lua");
    // The counter would become 1 if the script ran at all, so a nil counter proves that the empty
    // root stopped the call before the script and not merely that the result was dropped.
    AddFile("scripts/dialogue_contents/counting.lua", "runs = (runs or 0) + 1; content = {}");
    RecordingContent rootless("rootless", &log);
    EXPECT_EQ(LoadContentConfiguration(rootless, "counting"), nullptr);
    EXPECT_TRUE(Lua("assert(runs == nil)"));
}

TEST_F(ContentFrameworkTest, MovingAContentShiftsPicturesTextsAndHitAreasAlike)
{
    const auto content = MakeDialogueContent<VisualItemContent>("dialog/kinds/common_exit/");
    VisualItemManager& items = content->GetItemManager();
    VisualItem* yes = items.GetSet("common_exit_pr_yesbutton", false)->GetItem(0);
    VisualItem* text = items.GetSet("txtYes", false)->GetItem(0);
    EXPECT_EQ(test::RectText(content->GetBounds()), "0,0,400,200");
    // The rectangles are copied before any move, as the reference that both rounds are compared
    // with.
    const TRect picture = yes->GetImage()->GetScreenRect();
    const TRect hit = yes->GetHitRect();
    const TRect box = text->GetTextRect();

    const auto moved = [](const TRect& r) {
        return test::RectText(TRect(r.left + 312, r.top + 284, r.right + 312, r.bottom + 284));
    };
    // The position is absolute, so the second round must change nothing: the 400 by 200 panel
    // stays at 312,284,712,484 instead of shifting by 312,284 again.
    for (int round = 0; round < 2; ++round) {
        content->SetPosition(TPoint(312, 284));
        EXPECT_EQ(test::RectText(content->GetBounds()), "312,284,712,484");
        EXPECT_EQ(test::RectText(yes->GetImage()->GetScreenRect()), moved(picture));
        EXPECT_EQ(test::RectText(yes->GetHitRect()), moved(hit));
        EXPECT_EQ(test::RectText(text->GetTextRect()), moved(box));
    }
}

TEST_F(ContentFrameworkTest, BoundsCoverTextsWithoutPicturesAndNothingWithoutItems)
{
    // The text stands at 10,20 and is 100 by 30, so its box, and with no pictures the whole
    // bounds, is 10,20,110,50.
    AddDialog("texts", "return {content_texts = {Items = {SampleKit.Text('txtA', '', 10, 20, 100, 30)}}}");
    AddDialog("empty", "return {}");
    EXPECT_EQ(test::RectText(MakeDialogueContent<VisualItemContent>("dialog/kinds/texts/")->GetBounds()),
              "10,20,110,50");
    EXPECT_EQ(test::RectText(MakeDialogueContent<VisualItemContent>("dialog/kinds/empty/")->GetBounds()),
              "0,0,0,0");
}

TEST_F(ContentFrameworkTest, AContentKnowsTheSurfaceShowingItUntilTheSurfaceDropsItOrGoes)
{
    const auto content = Recording("content");
    EXPECT_EQ(content->GetSurface(), nullptr);
    // Pushed directly instead of through ShowDialogueContent, which is what plays the sound; hence
    // the count of zero below.
    dialogue->PushContent(content);
    EXPECT_EQ(content->GetSurface(), dialogue);
    dialogue->SetContent(nullptr);
    EXPECT_EQ(content->GetSurface(), nullptr);
    EXPECT_EQ(Played("sounds/in.ogg"), 0);

    dialogue->SetContent(content);
    container.Clear();
    // The fixture's reference has to go as well as the container's before the surface can be
    // destroyed; the content outlives it and must then answer null.
    dialogue.reset();
    EXPECT_EQ(content->GetSurface(), nullptr);
}

TEST_F(ContentFrameworkTest, TheCreditsFitEachTextInItsRegionAndTakeNoPress)
{
    const auto credits = MakeDialogueContent<CreditsContent>();
    EXPECT_EQ(credits->GetTitle(), "credits@dlt@title");
    EXPECT_TRUE(credits->ShowsCloseButton());
    EXPECT_TRUE(credits->GetButtons().GetButtons().empty());
    ShowDialogueContent(*credits, container);
    // The 480 by 360 panel is centred on the 1024 by 768 screen: (1024 - 480) / 2 = 272 and (768 -
    // 360) / 2 = 204.
    EXPECT_EQ(test::RectText(credits->GetBounds()), "272,204,752,564");

    VisualItemManager& items = credits->GetItemManager();
    const auto centre = [](const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    // Each text is paired with the picture that marks its area. The names are looked up in the
    // dialog's data, so they must match its spelling exactly.
    for (const auto& [text, region] : {std::pair{"txtEngieneeringHead", "credits_rg_engienneeringhead"},
                                       std::pair{"txtEngieneeringContent", "credits_rg_engieneeringcontent"},
                                       std::pair{"txtImagesContent", "credits_rg_imagescontent"}}) {
        SCOPED_TRACE(text);
        const TRect box = items.GetSet(text, false)->GetItem(0)->GetTextRect();
        const TRect area = items.GetSet(region, false)->GetItem(0)->GetImage()->GetScreenRect();
        // The region sets are disabled, yet their pictures still give a rectangle to measure
        // against.
        EXPECT_FALSE(items.GetSet(region, false)->IsEnabled());
        EXPECT_TRUE(area.Contains(centre(box))) << test::RectText(box) << " in " << test::RectText(area);
    }
    // A full press and release inside the panel, with the flag reset in between; the credits have
    // no buttons, so the dialogue must stay open.
    bool handled = false;
    dialogue->DispatchMouseDown(TPoint(512, 300), handled);
    handled = false;
    dialogue->DispatchMouseUp(TPoint(512, 300), handled);
    EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
}

} // namespace
} // namespace zandor_interactive
