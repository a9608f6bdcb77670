// The scrolling puzzle's evaluation, shown as the puzzle shows it on a game
// window's dialogue surface over a fake puzzle and HUD, on a hand-moved
// clock: the count, the bill, the payment and its cap, Continue in the
// middle of the count, spent buttons, Restart and a second showing, the
// showing sound, a content gone in the middle of the payment, and a
// configuration without its animations.
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/scrolling_puzzle_evaluation_content.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;

// Each action has a file of its own, so a test can tell the sounds apart by file name.
// Played("jewel.ogg") counts jewel_counter_running and does not match "sounds/jewels_end.ogg",
// because the text searched for includes the dot.
constexpr const char* kEvaluationSounds = R"(
return {
  music_lists = { { name = "menu", music = {} } },
  action_sounds = { dialog_in = { "sounds/in.ogg" }, dialog_out = { "sounds/out.ogg" },
                    ho_win = { "sounds/win.ogg" }, count_click = { "sounds/count.ogg" },
                    button_click3 = { "sounds/click3.ogg" }, jewel_counter_running = { "sounds/jewel.ogg" },
                    jewel_counter_end = { "sounds/jewels_end.ogg" } },
  reward_sounds = {},
  voiceovers = {},
}
)";

// Answers to the scrolling puzzle's kind on top of a plain surface's kinds. SetUp registers it as
// the type behind "ui_menu", and that is the name FakePuzzle::Leave records when Restart hands the
// surface over.
class PuzzleSurface : public BasicSurface
{
public:
    using BasicSurface::BasicSurface;
    bool IsOfKind(int kind) const override
    {
        return kind == ScrollingPuzzleInterface::kSurfaceKind || BasicSurface::IsOfKind(kind);
    }
};

// The surface factory creates this HUD, so the tests hold no pointer to it. It counts its updates
// in an int that belongs to the fixture, where they can read it.
class FakeHud : public BasicSurface, public SceneHud
{
public:
    explicit FakeHud(const str& root, int* updates) : BasicSurface(root), m_updates(updates) {}
    void UpdateJewelCounter() override { ++*m_updates; }

private:
    // Not owned. It points at EvaluationTest::hudUpdates, which has to outlive the surface.
    int* m_updates;
};

class FakePuzzle : public ScrollingPuzzleInterface
{
public:
    // Records the surface's name and switches nothing, so a test sees both that the puzzle was
    // left and with which surface. An empty list means that Leave was not called.
    void Leave(const std::shared_ptr<BasicSurface>& surface) override
    {
        left.push_back(surface->GetName().c_str());
    }
    std::vector<std::string> left;
};

class EvaluationTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    void SetUp() override
    {
        WindowTestOver::SetUp();
        // The sound manager from the base setup is taken down, the script is replaced, and a new
        // manager is created with kEvaluationSounds already in place. Replacing the file after the
        // creation would be too late for a manager that has read its script.
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kEvaluationSounds);
        CreateExtendedSoundManager();
        AddDialog("scrolling_puzzle_evaluation",
                  test::FixtureFile("dialogs/scrolling_puzzle_evaluation/visual_item_content.lua"));
        CreateSession();
        CreateAnimationManager();
        SetGameScriptForTests(m_script.get());
        // Held by pointer so that the stores can be made here, in the middle of the setup, and
        // dropped at a chosen point of TearDown instead of living as long as the fixture.
        stores = std::make_unique<test::StoresScope>();
        SetScrollingPuzzleInterface(&puzzle);
        AddFile("scripts/global_lo_script.lua",
                "return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}}}}");
        RegisterGameSurfaceTypes();
        RegisterSurfaceType("scrolling_puzzle",
                            [](const str& root) { return std::make_shared<PuzzleSurface>(root); });
        // The lambda captures the fixture to reach hudUpdates, so it must not run once the fixture
        // is gone. ClearSurfaceTypes in TearDown drops the registration in time.
        RegisterSurfaceType("fake_hud",
                            [this](const str& root) { return std::make_shared<FakeHud>(root, &hudUpdates); });
        // The puzzle sits in container type 1. The reactivation test uses that number to move
        // activation away from the dialogue.
        AddFile("ui_menu/surface_info.lua",
                "SurfaceInfo = {ContainerSurfaceType = 1, Visible = true, "
                "Load = {SurfaceType = 'scrolling_puzzle', SurfaceRoot = 'ui_menu/'}}");
        AddFile("hud/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 2, Visible = true, "
                                        "Load = {SurfaceType = 'fake_hud', SurfaceRoot = 'hud/'}}");
        AddFile("dialogue/surface_info.lua", test::kSampleDialogueSurfaceInfo);
        AddFile("ui_empty_zoomin/surface_info.lua",
                "SurfaceInfo = {ContainerSurfaceType = 3, Visible = true, "
                "Load = {SurfaceType = 'basic_surface', SurfaceRoot = 'z/'}}");
        AddFile("scripts/surfaces.lua",
                "Surfaces = {{name = 'ui_menu', root = 'ui_menu/'}, "
                "{name = 'hud', root = 'hud/'}, {name = 'dialogue', root = 'dialogue/'}, "
                "{name = 'ui_empty_zoomin', root = 'ui_empty_zoomin/'}}");
        // The types, the surface_info files and the surface list are all in place before the
        // factory and the window are made, since the window builds its surfaces by these names.
        CreateSurfaceFactory();
        window = Make(PushModal("scripts/window/game_window.lua"), new GameWindow(),
                      "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                      "{'ui_menu', 'hud', 'dialogue'}, ActiveSurface = 1}}");
        dialogue = GetDialogueSurface(window->GetSurfaceContainer());
    }

    void TearDown() override
    {
        // The fixture's own shared pointers go first. Otherwise they would keep the content and
        // the dialogue surface alive after the window is popped and the factory destroyed.
        evaluation.reset();
        dialogue.reset();
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        // The registered pointer refers to a member of the fixture, so it is cleared before the
        // fixture dies.
        SetScrollingPuzzleInterface(nullptr);
        stores.reset();
        DestroyAnimationManager();
        SetGameScriptForTests(nullptr);
        WindowTestOver::TearDown();
    }

    // Made, given its result and shown, as the puzzle does.
    void Show(uint32_t result, bool bonus)
    {
        // A second call reuses the same content object. That is what lets the Restart test check
        // that the counter, the bill and the buttons start afresh.
        if (!evaluation)
            evaluation = MakeDialogueContent<ScrollingPuzzleEvaluationContent>();
        evaluation->SetResult(result, bonus);
        ShowDialogueContent(*evaluation, window->GetSurfaceContainer());
    }
    // One 100 ms step: four frames of the dialogue's updates.
    void Step()
    {
        // The clock moves before each update, so the fourth update sees the full 100 ms. One step
        // advances the count or the payment by one; as the count starts by showing 0, a result of
        // n needs n + 1 steps to reach the bill.
        for (int frame = 0; frame < 4; ++frame) {
            test::FakeNow() += 25;
            evaluation->Update();
        }
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    std::string Text(const char* set)
    {
        return GetFirstItemOfSet(evaluation->GetItemManager(), set)->GetText().c_str();
    }
    bool Shown(const char* set) { return evaluation->GetItemManager().GetSet(set, false)->IsEnabled(); }
    bool BillShown()
    {
        // True when both the total and the bill's line are enabled. A false result therefore
        // proves that at least one of them is hidden, not necessarily both.
        return Shown("evaluation_total_count") && Shown("scrolling_puzzle_evaluation_pr_line");
    }
    size_t Played(const std::string& file)
    {
        // Counts the playbacks whose sound contains the given text, from the start of the test
        // onwards. Nothing resets the list between showings, so a second showing brings "win.ogg"
        // to 2.
        size_t count = 0;
        for (const auto& playback : engine->playbacks)
            count += playback->sound.find(file) != std::string::npos ? 1 : 0;
        return count;
    }
    // A click on the screen point, as the dialogue surface hands it on.
    void Click(const QL50::TPoint& at)
    {
        // Sends move, press and release at one point straight to the content, bypassing the
        // window's own input. The button is thus found by its place on the screen, which is how
        // the bonus test proves that Continue has moved.
        evaluation->OnMouseMove(at);
        evaluation->OnMouseDown(at);
        evaluation->OnMouseUp(at);
    }
    std::shared_ptr<ItemButton> Button(const char* name)
    {
        return evaluation->GetButtons().GetButton(name, true);
    }
    unsigned Jewels() { return GetGameStateStore()->Jewels->Peek(); }
    std::shared_ptr<KeyedAnimation> Animation(const char* name)
    {
        return GetAnimationManager()->GetAnimation(name, false);
    }
    // Lets "AddJewels" run to its end.
    void FinishPaymentAnimation() { RunOut(Animation("AddJewels")); }
    // Drives the animation's own sequencer for 13 frames of 25 ms, 325 ms in all, without going
    // through the evaluation. Being static and given the animation, it still works after the
    // content has been destroyed.
    static void RunOut(const std::shared_ptr<KeyedAnimation>& animation)
    {
        for (int frame = 0; frame < 13; ++frame) {
            test::FakeNow() += 25;
            animation->GetSequencer()->Update();
        }
    }

    GameWindow* window = nullptr;
    std::shared_ptr<DialogueSurface> dialogue;
    std::shared_ptr<ScrollingPuzzleEvaluationContent> evaluation;
    std::unique_ptr<test::StoresScope> stores;
    FakePuzzle puzzle;
    int hudUpdates = 0;
};

// The fixture's 400 x 300 dialog centred on the screen: Continue on the
// left, Restart on the right, the central place between them.
const QL50::TPoint kContinue(312 + 80, 234 + 255);
// The dialog's corner is at ((1024 - 400) / 2, (768 - 300) / 2) = (312, 234), which puts Restart
// at (632, 489).
const QL50::TPoint kRestart(312 + 320, 234 + 255);
// The x here is 312 + 200 = 512, the middle of the screen. The bonus test clicks this point.
const QL50::TPoint kCentral(312 + 200, 234 + 255);

TEST_F(EvaluationTest, AResultOfNothingShowsTheBillAtOnceAndPaysNothing)
{
    Show(0, false);
    EXPECT_EQ(Played("win.ogg"), 1u);
    EXPECT_FALSE(BillShown());
    // Showing the content plays the win sound but does not yet show the bill. With a result of 0
    // the first step displays "0" and, the count being complete, the bill as well.
    Step();
    EXPECT_EQ(Text("evaluation_counter"), "0");
    EXPECT_TRUE(BillShown());
    EXPECT_EQ(Text("evaluation_bonus_count"), "0");
    EXPECT_EQ(Text("evaluation_total_count"), "0");
    Click(kContinue);
    EXPECT_TRUE(evaluation->AreButtonsUsed());
    // With nothing to pay, the first step after the click goes straight to the end sound and
    // starts "AddJewels". No running sound is heard and the HUD is not touched.
    Step();
    EXPECT_EQ(Played("jewels_end.ogg"), 1u);
    EXPECT_EQ(Played("jewel.ogg"), 0u);
    EXPECT_EQ(hudUpdates, 0);
    EXPECT_TRUE(Animation("AddJewels")->GetSequencer()->IsRunning());
    // The dialogue closes when "AddJewels" ends, not at the click: the closing sound, the hidden
    // surface and the hidden bill are all checked after this run.
    FinishPaymentAnimation();
    EXPECT_EQ(Played("out.ogg"), 1u);
    EXPECT_NE(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_FALSE(BillShown());
}

// The result of 7 takes eight steps, 0 to 7, with a click sound for each. The bonus of 5 makes the
// total 12, and the payment then takes the jewels from 100 to 112 in twelve steps. A thirteenth
// step plays the end sound.
TEST_F(EvaluationTest, ABonusAddsFiveMovesContinueToTheMiddleAndThePaymentCountsEveryJewel)
{
    GetGameStateStore()->Jewels->Get() = 100;
    Show(7, true);
    Steps(7);
    EXPECT_FALSE(BillShown()) << "seven steps show 0 to 6";
    Step();
    EXPECT_EQ(Played("count.ogg"), 8u);
    EXPECT_EQ(Text("evaluation_counter"), "7");
    EXPECT_TRUE(BillShown());
    EXPECT_EQ(Text("evaluation_bonus_count"), "5");
    EXPECT_EQ(Text("evaluation_total_count"), "12");
    EXPECT_FALSE(Animation("FinalBill")->GetSequencer()->IsStopped()) << "the bill plays";

    Click(kCentral);
    ASSERT_TRUE(evaluation->AreButtonsUsed()) << "Continue stands in the middle";
    EXPECT_EQ(evaluation->GetAwardTarget(), 12u);
    // Both buttons disappear as soon as the payment is accepted, before the first jewel is paid.
    EXPECT_NE(Button("Continue")->GetVisibility(), ItemButton::kVisible);
    EXPECT_NE(Button("Restart")->GetVisibility(), ItemButton::kVisible);
    Steps(12);
    EXPECT_EQ(Jewels(), 112u);
    EXPECT_EQ(hudUpdates, 12);
    EXPECT_EQ(Played("jewel.ogg"), 12u);
    // The end sound is not part of the twelfth payment step; it comes with the step after it.
    EXPECT_EQ(Played("jewels_end.ogg"), 0u);
    Step();
    EXPECT_EQ(Played("jewels_end.ogg"), 1u);
    FinishPaymentAnimation();
    EXPECT_NE(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(Jewels(), 112u);
}

// Starting from 995, four of the ten steps raise the jewels to 999 and the other six leave them
// there. The sound and the HUD update still come ten times, so the length of the payment follows
// the result and not the jewels gained.
TEST_F(EvaluationTest, ThePaymentStopsAtTheJewelCapWhileEveryStepStillRuns)
{
    GetGameStateStore()->Jewels->Get() = 995;
    Show(10, false);
    Steps(11);
    Click(kContinue);
    Steps(10);
    EXPECT_EQ(Jewels(), 999u);
    EXPECT_EQ(Played("jewel.ogg"), 10u);
    EXPECT_EQ(hudUpdates, 10);
}

TEST_F(EvaluationTest, ContinueInTheMiddleOfTheCountShowsTheFinishedBillAndPaysFromNothing)
{
    Show(20, false);
    // Three steps have shown 0, 1 and 2, so the click falls well short of the 20.
    Steps(3);
    Click(kContinue);
    EXPECT_EQ(Text("evaluation_counter"), "20");
    EXPECT_TRUE(BillShown());
    EXPECT_EQ(Text("evaluation_total_count"), "20");
    // Here the bill's animation is put at its end instead of being played: stopped, with progress
    // 1. After a full count it is still playing when the bill appears.
    EXPECT_TRUE(Animation("FinalBill")->GetSequencer()->IsStopped());
    EXPECT_FLOAT_EQ(float(Animation("FinalBill")->GetSequencer()->GetProgress()), 1.0f);
    // The same counter serves both phases. Continue sets it back to 0 and the payment counts it up
    // again towards the award target of 20.
    EXPECT_EQ(evaluation->GetCounter(), 0u);
    Step();
    EXPECT_EQ(evaluation->GetCounter(), 1u);
    EXPECT_EQ(Jewels(), 1u);

    // Spent: neither button does anything now, nor does a new result.
    evaluation->OnContinue(Button("Continue"));
    evaluation->OnRestart(Button("Restart"));
    // Accepting this would change the target to 3 + 5 = 8 in the middle of a payment. It is
    // refused with a log message, and the counter and target stay at 1 and 20.
    evaluation->SetResult(3, true);
    EXPECT_EQ(evaluation->GetCounter(), 1u);
    EXPECT_EQ(evaluation->GetAwardTarget(), 20u);
    EXPECT_TRUE(puzzle.left.empty());
    EXPECT_TRUE(Logged("has paid out already"));
    EXPECT_EQ(Played("out.ogg"), 0u);
}

TEST_F(EvaluationTest, RestartPaysNothingSendsThePlayerBackAndANewShowingCountsFromNothing)
{
    Show(5, false);
    Steps(6);
    ASSERT_TRUE(BillShown());
    // The bill for 5 is already on show, yet Restart pays none of it. It hides the dialogue and
    // frees the buttons, so the same content can be shown again.
    Click(kRestart);
    EXPECT_EQ(Jewels(), 0u);
    EXPECT_EQ(puzzle.left, (std::vector<std::string>{"ui_menu"}));
    EXPECT_NE(dialogue->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_FALSE(BillShown());
    EXPECT_FALSE(evaluation->AreButtonsUsed());

    Show(3, true);
    EXPECT_EQ(Played("win.ogg"), 2u);
    EXPECT_EQ(Button("Continue")->GetVisibility(), ItemButton::kVisible);
    // The first step of the new showing displays 0 although the last one ended at 5. Three more
    // steps reach 3, and the bonus makes the total 8.
    Step();
    EXPECT_EQ(Text("evaluation_counter"), "0");
    EXPECT_FALSE(BillShown());
    Steps(3);
    EXPECT_EQ(Text("evaluation_total_count"), "8");
}

TEST_F(EvaluationTest, TheSurfaceActivatedAgainNeitherRestartsTheCountNorThePayment)
{
    Show(4, false);
    EXPECT_EQ(Played("win.ogg"), 1u) << "taken and activated: one showing";
    Steps(2);
    // Activation goes to the puzzle's container and then to type 10. A fresh showing would play
    // the win sound again and start the count over; instead the three steps below finish it with
    // 2, 3 and 4.
    window->GetSurfaceContainer().ActivateSurfaceByType(1);
    window->GetSurfaceContainer().ActivateSurfaceByType(10);
    EXPECT_EQ(Played("win.ogg"), 1u);
    Steps(3);
    EXPECT_TRUE(BillShown()) << "the count went on";
    Click(kContinue);
    Steps(2);
    window->GetSurfaceContainer().ActivateSurfaceByType(1);
    window->GetSurfaceContainer().ActivateSurfaceByType(10);
    EXPECT_FLOAT_EQ(float(Animation("FinalBill")->GetSequencer()->GetProgress()), 1.0f) << "the bill stays";
    // Two jewels were paid before the switch and two after it, which gives exactly 4. A payment
    // begun again would not match.
    Steps(2);
    EXPECT_EQ(Jewels(), 4u);
    EXPECT_EQ(Played("win.ogg"), 1u);
}

TEST_F(EvaluationTest, AnEvaluationGoneWhileItsPaymentAnimationRunsHearsNothingOfIt)
{
    Show(0, false);
    Step();
    Click(kContinue);
    Step();
    ASSERT_TRUE(Animation("AddJewels")->GetSequencer()->IsRunning());
    // The test keeps its own reference, so the animation can still be run to its end after the
    // content is gone.
    const std::shared_ptr<KeyedAnimation> closing = Animation("AddJewels");
    // Both holders let go, first the surface and then the fixture, so that the content is really
    // destroyed. The same run in the first test plays "out.ogg" once; here nothing may react to
    // the animation's end.
    dialogue->SetContent(nullptr);
    evaluation.reset();
    RunOut(closing);
    EXPECT_EQ(Played("out.ogg"), 0u);
}

TEST_F(EvaluationTest, AConfigurationWithoutItsAnimationsIsFatalNamingTheFirst)
{
    std::string data = test::FixtureFile("dialogs/scrolling_puzzle_evaluation/visual_item_content.lua");
    const std::string animations = "content_items_animations";
    // Renaming the table hides the animations and leaves the rest of the configuration intact. If
    // the fixture file no longer contained the name, replace would throw std::out_of_range, so the
    // test could not pass by accident.
    data.replace(data.find(animations), animations.size(), "unused_animations");
    AddDialog("scrolling_puzzle_evaluation", data);
    EXPECT_EQ(test::FatalMessageOf([] { MakeDialogueContent<ScrollingPuzzleEvaluationContent>(); }),
              "Can not locate animation with name FinalBill");
}

} // namespace
} // namespace zandor_interactive
