// The chapter tally on a hand-moved clock: how each counter counts up, the
// targets built from the statistics and the game state without writing
// either, what the first showing writes and records, presses, the Close
// button, and the game state's mark of the tally that ends an episode.
#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/dialogue_contents_test_support.h"

#include "game/core/score_table_interface.h"
#include "game/core/table_readers.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Writes into a vector that the fixture owns, so what was submitted can still be read without
// access to the installed spy. Each pair is the score, then the act.
class ScoreSpy : public ScoreTableInterface
{
public:
    explicit ScoreSpy(std::vector<std::pair<int, int>>* submitted) : m_submitted(submitted) {}
    void Submit(int score, int act) override { m_submitted->emplace_back(score, act); }

private:
    std::vector<std::pair<int, int>>* m_submitted;
};

class ChapterTallyTest : public test::DialogueContentTest
{
protected:
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        // Provides the game state and the statistics, so it must come before the store is used
        // below.
        stores = std::make_unique<test::StoresScope>();
        InstallFake(&SetScoreTableInterface, std::make_unique<ScoreSpy>(&submitted));
        // Hints left in the store would be points in the third and fourth targets; a test that
        // needs some sets them before Make, since Build reads them.
        GetGameStateStore()->Hints->Get() = 0;
    }
    void TearDown() override
    {
        // The tally and the dialogue go while the stores still exist, because closing down may
        // still reach for the game state. The spy goes before the vector it writes to.
        tally.reset();
        dialogue.reset();
        SetScoreTableInterface(nullptr);
        stores.reset();
        test::DialogueContentTest::TearDown();
    }

    StatisticsEntry& Act() { return GetStatisticsManager()->GetCurrentActStatistics(); }
    void Make(bool endsEpisode = false) { tally = MakeDialogueContent<ChapterTallyContent>(endsEpisode); }
    void Show()
    {
        // Giving the content to the dialogue is what activates the tally, and with that come the
        // recording, the episode mark and the watch on the surface. Make alone does none of this.
        dialogue = MakeDialogue();
        dialogue->SetContent(tally);
    }
    // One frame step of 25 ms.
    void Step()
    {
        // Four of these steps make one tick of 100 ms.
        test::FakeNow() += 25;
        tally->Update();
    }
    std::string Value(const char* set)
    {
        return GetFirstItemOfSet(tally->GetItemManager(), set)->GetText().c_str();
    }
    bool BonusLineShown() { return tally->GetItemManager().GetSet("bonus", false)->IsEnabled(); }
    bool CloseShown()
    {
        // The Close button belongs to the border laid over the dialogue, not to the tally, so it
        // can be looked at only after Show.
        const auto border = std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface());
        return border->GetButtons().GetButton("Close", true)->GetVisibility() == ItemButton::kVisible;
    }

    std::unique_ptr<test::StoresScope> stores;
    std::vector<std::pair<int, int>> submitted;
    std::shared_ptr<ChapterTallyContent> tally;
    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(ChapterTallyTest, ACounterStepsByThePlaceValueOfWhatRemainsEvery100Ms)
{
    struct Case
    {
        int target;
        std::vector<int> shown;
    };
    // In the third case 57 has the leading place value 10, so it climbs by tens to 50; the 7 that
    // remain are below ten and go by ones. A target of exactly 10 is reached in one step.
    const Case cases[] = {
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, {10}},
        {57, {10, 20, 30, 40, 50, 51, 52, 53, 54, 55, 56, 57}},
        {1234, {1000, 1100, 1200, 1210, 1220, 1230, 1231, 1232, 1233, 1234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The cases share one act, so the score of the last one would otherwise be added to the
        // next.
        Act() = StatisticsEntry();
        Act().AddJewelboardScore(c.target);
        Make();
        tally->GoToPhase(1); // the board's counter; the scenes gave nothing
        // The number of sounds played runs on from case to case, so each case compares against
        // where it began.
        const int ticks = Played("sounds/tick.ogg");
        std::vector<int> shown;
        int last = 0;
        int steps = 0;
        // The limit ends the loop with a failed expectation should the counter never move on.
        for (; tally->GetPhase() == 1 && steps < 1000; ++steps) {
            Step();
            // The phase is asked again because the step may just have moved on to the next
            // counter, whose shown value is 0.
            if (tally->GetPhase() == 1 && tally->GetShownValue() != last)
                shown.push_back(last = tally->GetShownValue());
        }
        EXPECT_EQ(shown, c.shown);
        // For the target 9 there are nine values and one closing wait, so 4 * 10 = 40 steps. That
        // last wait makes no sound, which the next line checks.
        EXPECT_EQ(steps, 4 * int(c.shown.size() + 1)) << "a tick each 100 ms, then 100 ms more";
        EXPECT_EQ(Played("sounds/tick.ogg"), ticks + int(c.shown.size()));
        EXPECT_EQ(Value("jewelboardvalue"), FormatNumberWithDivisor(unsigned(c.target)).c_str());
    }
}

TEST_F(ChapterTallyTest, ACounterWithTargetZeroShowsZeroAndMovesOnAfterOneWaitWithoutATick)
{
    Make();
    EXPECT_EQ(tally->GetTarget(0), 0);
    // Three steps are 75 ms, just short of the tick; the fourth completes it.
    for (int step = 0; step < 3; ++step)
        Step();
    EXPECT_EQ(tally->GetPhase(), 0);
    Step();
    EXPECT_EQ(tally->GetPhase(), 1);
    EXPECT_EQ(Value("searchscreenvalue"), "0");
    EXPECT_EQ(Played("sounds/tick.ogg"), 0);
}

TEST_F(ChapterTallyTest, TheTargetsComeFromTheStoreAndTheStatisticsAndBuildingWritesNothing)
{
    struct Case
    {
        int hints;
        unsigned coins;
        int leftOver;
    };
    // The two cases differ by 750, the worth of 3 hints at 250 each. The negative hints add
    // nothing and take nothing from the 1200 for 12 coins.
    const Case cases[] = {{3, 12, 1950}, {-2, 12, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hints);
        Act() = StatisticsEntry();
        Act().SetItemCount(6, 2); // two scene finds of 500
        Act().AddJewelboardScore(40);
        GetGameStateStore()->Hints->Get() = c.hints;
        GetGameStateStore()->Coins->Get() = c.coins;
        Make();
        EXPECT_EQ(tally->GetTarget(0), 1000);
        EXPECT_EQ(tally->GetTarget(1), 40);
        EXPECT_EQ(tally->GetTarget(2), c.leftOver);
        EXPECT_EQ(tally->GetTarget(3), 1000 + 40 + c.leftOver);
        // 5 and 4 are the item types of hints and coins, which are written only when the tally is
        // activated.
        EXPECT_EQ(Act().GetItemCount(5), 0) << "never shown, it writes nothing";
        EXPECT_EQ(Act().GetItemCount(4), 0);
        EXPECT_TRUE(submitted.empty());
    }
}

TEST_F(ChapterTallyTest, TheFirstShowingWritesTheCountsAndRecordsTheScoreOnce)
{
    GetGameStateStore()->Hints->Get() = 3;
    GetGameStateStore()->Coins->Get() = 12;
    Act().AddJewelboardScore(40);
    Make();
    Show();
    EXPECT_EQ(Act().GetItemCount(5), 3);
    EXPECT_EQ(Act().GetItemCount(4), 12);
    // The act works its score out from the counts just written, and it must agree with the sum on
    // the screen: 40 + 750 + 1200 = 1990.
    EXPECT_EQ(Act().GetChapterScore(), tally->GetTarget(3));
    // A second activation goes through OnActivate again, yet the list must still hold a single
    // score, for act 1.
    dialogue->Deactivate();
    dialogue->Activate();
    EXPECT_EQ(submitted, (std::vector<std::pair<int, int>>{{1990, 1}}));
}

TEST_F(ChapterTallyTest, APressMovesOnAndCloseShowsOnlyWhenTheTallyHasFinished)
{
    Act().AddJewelboardScore(500);
    Make();
    Show();
    EXPECT_FALSE(CloseShown());
    // The first counter has the target 0 here, so the press goes straight to the board's counter.
    tally->OnMouseDown(TPoint(0, 0));
    ASSERT_EQ(tally->GetPhase(), 1);
    for (int step = 0; step < 4; ++step)
        Step();
    // Four steps make one tick, and the first step towards 500 is 100, so the press that follows
    // interrupts a count under way.
    EXPECT_EQ(tally->GetShownValue(), 100);
    tally->OnMouseDown(TPoint(0, 0));
    EXPECT_EQ(tally->GetPhase(), 2) << "at once";
    EXPECT_EQ(tally->GetShownValue(), 0);
    EXPECT_EQ(Value("jewelboardvalue"), "500") << "the interrupted counter shows its whole target";
    // From the third counter to the last one, the chapter score; only the press after this one
    // finishes the tally.
    tally->OnMouseDown(TPoint(0, 0));
    EXPECT_FALSE(CloseShown());
    EXPECT_TRUE(BonusLineShown()) << "the line asks for clicks while there is counting left";
    tally->OnMouseDown(TPoint(0, 0));
    EXPECT_EQ(tally->GetPhase(), ChapterTallyContent::kFinishedPhase);
    EXPECT_TRUE(CloseShown());
    EXPECT_FALSE(BonusLineShown()) << "and goes once all is counted";
    EXPECT_EQ(Played("sounds/finished.ogg"), 1);
    tally->OnMouseDown(TPoint(0, 0));
    for (int step = 0; step < 8; ++step)
        Step();
    EXPECT_EQ(tally->GetPhase(), ChapterTallyContent::kFinishedPhase);
    EXPECT_EQ(Played("sounds/finished.ogg"), 1) << "presses after the end do nothing";
}

TEST_F(ChapterTallyTest, OnlyTheEpisodesTallyMarksTheStateAndItClearsTheMarkBeforeTheFlowGoesOn)
{
    for (const bool endsEpisode : {false, true}) {
        SCOPED_TRACE(endsEpisode ? "ends the episode" : "mid-episode");
        GetGameStateStore()->EpisodeTallyPending->Get() = false;
        Make(endsEpisode);
        std::vector<bool> markAtCallBack;
        // Set before Show, because a tally activated without an action does not watch its surface.
        // The mark is read inside the action, which proves that it was cleared before the call and
        // not merely after it.
        tally->SetClosedAction(
            [&] { markAtCallBack.push_back(GetGameStateStore()->EpisodeTallyPending->Peek()); });
        Show();
        EXPECT_EQ(GetGameStateStore()->EpisodeTallyPending->Peek(), endsEpisode);
        dialogue->Close();
        EXPECT_EQ(markAtCallBack, std::vector<bool>{false});
        EXPECT_FALSE(GetGameStateStore()->EpisodeTallyPending->Peek());
        // The first closing used the action up and ended the watch, so closing again must not call
        // back.
        dialogue->Close();
        EXPECT_EQ(markAtCallBack.size(), 1u) << "called back once";
    }
}

} // namespace
} // namespace zandor_interactive
