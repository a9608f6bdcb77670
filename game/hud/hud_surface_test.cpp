// The HUD loaded from the sample content's description, with a session, the
// game's state store and animation manager, and a window stand-in that
// names the main surface.
#include "game/effects/star_hint.h"
#include "game/hud/hud_surface.h"
#include "game/surfaces/mini_game_surface.h"

#include "game/hud/hud_board_face.h"
#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_hints.h"
#include "game/hud/hud_surface_test_support.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/inventory_container_hud_drawer.h"
#include "game/hud/inventory_entry_drawer.h"

#include "game/inventory/inventory_entry.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/fatal_test_support.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <lua.hpp>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// The window as the HUD sees it: a main surface, or none.
class HudTestDialogs : public GameWindowInterface
{
public:
    // An empty main stands for the main menu, where the HUD has no surface to ask about. Tests set
    // it before Load when loading should already see it.
    std::shared_ptr<BasicSurface> GetMainSurface() override { return main; }
    bool ShowExitQuestion(std::function<void()> confirm) override
    {
        // The question is counted and its confirm kept, never called, so a test can tell asking
        // from confirming. Returning true tells the HUD that something was shown.
        ++questions;
        lastConfirm = std::move(confirm);
        return true;
    }
    std::shared_ptr<BasicSurface> main;
    int questions = 0;
    std::function<void()> lastConfirm;
};

// A board stand-in: answers for the surface it is given.
class FakeBoardFace : public HudBoardFace
{
public:
    bool IsBoard(const std::shared_ptr<BasicSurface>& surface) const override
    {
        // The first check keeps two empty pointers from matching: with no board set, a null
        // surface must not pass for one.
        return surface && surface == board;
    }
    void ShowExitPrompt(const std::shared_ptr<BasicSurface>&, std::function<void()> confirm) override
    {
        ++prompts;
        // The parameter hides the member of the same name, so the member needs this->. A test
        // calls it later to play the player's yes.
        this->confirm = std::move(confirm);
    }
    void AdvanceBonusShape(const std::shared_ptr<BasicSurface>&) override { ++shapes; }
    std::shared_ptr<BasicSurface> board;
    int prompts = 0;
    int shapes = 0;
    std::function<void()> confirm;
};

// A playing surface that counts its time-ups.
class TimedSurface : public GameplaySurface
{
public:
    TimedSurface() : GameplaySurface("timed/") {}
    // Counting instead of setting a flag lets a test tell one time-up from a repeated one.
    void OnTimeUp() override { ++timeUps; }
    int timeUps = 0;
};

// A puzzle of the kind that takes no hints.
class PuzzleStandIn : public MiniGameSurface
{
public:
    PuzzleStandIn() : MiniGameSurface("puzzle/") {}
    // The empty overrides let the puzzle stand as the main surface without any configuration or
    // level files.
    void ReadConfiguration() override {}
    void ReadLevel() override {}
    void BuildVisuals() override {}
};

class HudSurfaceTest : public test::HudTest
{
protected:
    void SetUp() override
    {
        test::HudTest::SetUp();
        // The content brings its own shift animation.
        shift.reset();
        // The animations of the base fixture must go before the HUD loads its own from the
        // content, or names could meet twice.
        animations.clear();
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "hud/visual_item_surface.lua"})
            AddFile(file, test::ContentFile(file));
        // The game keeps plain addresses of these members, which is why TearDown sets both back to
        // null before the fixture dies.
        SetGameWindowInterface(&dialogs);
        SetHudBoardFace(&board);
        CreateGameStateStore();
    }

    void TearDown() override
    {
        // The HUD goes first, while the store, the interfaces and the animations it is tied to
        // still stand. The opposite order has a test of its own at the end.
        hud.reset();
        dialogs.main.reset();
        board.board.reset();
        DestroyGameStateStore();
        SetHudBoardFace(nullptr);
        SetGameWindowInterface(nullptr);
        ForgetLuaFunctions();
        test::HudTest::TearDown();
    }

    // Loads the HUD over a 1024 by 768 screen and leaves it neither activated nor shown. The
    // returned reference is good until hud is reset, and a second call replaces the HUD.
    HudSurface& Load()
    {
        hud = std::make_shared<HudSurface>("hud/");
        hud->SetName("hud");
        hud->SetRect(TRect(0, 0, 1024, 768));
        hud->Load();
        return *hud;
    }

    GameStateStore& State() { return *GetGameStateStore(); }
    // The window and the scene logic reach the HUD through their interfaces.
    HudInterface& Face() { return *hud; }
    // HudSurface overrides these functions privately, so they can be called through the interface
    // reference but not on the HUD itself. Load must have run, since hud is dereferenced
    // unchecked.
    SceneHud& Scene() { return *hud; }
    // Frames of 16 ms of the HUD's own update.
    static void Frames(HudSurface& surface, int count)
    {
        // Time passes before the update, so each update sees 16 ms more. Thirty frames make 480
        // ms, which the tests use to let a half animation come to rest.
        for (int i = 0; i < count; ++i) {
            Wait(16);
            surface.Update();
        }
    }
    std::shared_ptr<ItemButton> Button(const char* name) { return hud->GetButtons().GetButton(name, true); }
    // The middle of the HUD set's rectangle.
    TPoint CentreOf(const char* set) const
    {
        // The division is between integers, so an odd sum is cut: left 10 and right 21 give 15.
        // That is still inside the rectangle, which is what a mouse test needs.
        const TRect r = hud->GetItemManager()->GetSet(set, false)->GetBounds();
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    HudTestDialogs dialogs;
    FakeBoardFace board;
    std::shared_ptr<HudSurface> hud;
};

TEST_F(HudSurfaceTest, TheSampleHudLoadsWithItsAnimationsAndTheLocationShown)
{
    HudSurface& loaded = Load();
    AnimationManager& animations = *GetAnimationManager();
    // A missing animation fails under its own name and the loop goes on, so one run lists every
    // absent one.
    for (const char* name :
         {"BadClickEffect", "StatusMessageAnimation", "JournalProgress", "JournalOpenedGlow", "AdvHud",
          "HoHud", "TimeCounterVisibility", "LocationNameVisibility", "ScoreCounterVisibility",
          "JewelCounterVisibility", "JBShardCounterVisibility", "InventoryVisible", "JournalVisible",
          "HudJournalBalloon", "HintGained", "FlashTimer", "JewelRewardEffect", "HudStatePremiumJewelboard"})
        EXPECT_TRUE(animations.GetAnimation(name, true)) << name;
    ASSERT_TRUE(loaded.GetInventoryDrawer());
    EXPECT_EQ(loaded.GetActiveControl(), nullptr);
    // With the journal-opened flag clear only the closed look shows.
    EXPECT_EQ(Button("journal_closed")->GetVisibility(), ItemButton::kVisible);
    EXPECT_EQ(Button("journal_opened")->GetVisibility(), ItemButton::kHidden);
    EXPECT_TRUE(loaded.GetCharacterButtons().locked);
    EXPECT_FALSE(loaded.GetItemManager()->GetSet("hud_pr_gcoin1", false)->IsEnabled());
}

TEST_F(HudSurfaceTest, TheScoreCounterShowsAndHidesByItsHalfAnimation)
{
    HudSurface& loaded = Load();
    AnimationManager& animations = *GetAnimationManager();
    // The call merely starts the half animation, so the state is read after frames have passed,
    // once for showing and once for hiding.
    loaded.GetCounters().SetScoreVisible(true);
    // The shown half comes to rest at its middle.
    Frames(loaded, 30);
    EXPECT_TRUE(animations.PatternHalfAnimVisible("ScoreCounterVisibility"));
    loaded.GetCounters().SetScoreVisible(false);
    Frames(loaded, 30);
    EXPECT_FALSE(animations.PatternHalfAnimVisible("ScoreCounterVisibility"));
}

TEST_F(HudSurfaceTest, AStoredJournalOpenedFlagShowsTheOpenedLook)
{
    // The flag is set before Load because loading chooses the look from it. This is the mirror of
    // the first test, where a clear flag shows the closed journal.
    State().JournalHudFxActive->Get() = true;
    Load();
    EXPECT_EQ(Button("journal_opened")->GetVisibility(), ItemButton::kVisible);
    EXPECT_EQ(Button("journal_closed")->GetVisibility(), ItemButton::kHidden);
}

TEST_F(HudSurfaceTest, AMissingLoadTimeAnimationIsFatalNamingIt)
{
    // The real description is kept under another name, and a small script in its place loads it
    // and takes one animation out. The Lua loop breaks straight after the removal, since going on
    // with ipairs over a table that has just shifted would skip an entry.
    AddFile("hud/visual_item_surface.lua",
            std::string(
                "local t = dofile('hud/real.lua') for i, a in ipairs(t.surface_items_animations) do "
                "if a.animation_name == 'JournalOpenedGlow' then table.remove(t.surface_items_animations, i) "
                "break end end return t"));
    AddFile("hud/real.lua", test::ContentFile("hud/visual_item_surface.lua"));
    try {
        Load();
        // Reached only if loading returned normally, which would mean the missing animation went
        // unnoticed.
        FAIL() << "loaded without the glow";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Can not locate animation with name JournalOpenedGlow");
    }
}

TEST_F(HudSurfaceTest, StatusMessagesStayByTheirLengthInCharacters)
{
    // The expected times fit 130 ms a character with a floor of 2000 ms: 15 characters would give
    // 1950 and are raised to 2000, 16 give 2080 and 20 give 2600. Counted in bytes, the accented
    // text would give 4160.
    const struct
    {
        const char* text;
        unsigned ms;
    } cases[] = {
        {"0123456789", 2000},
        {"0123456789abcde", 2000},
        {"0123456789abcdef", 2080},
        {"0123456789abcdefghij", 2600},
        // Sixteen two-byte characters are sixteen, not thirty-two.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9",
         2080},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::HudSurfacePeer::StatusMessageDuration(c.text), c.ms) << c.text;
}

TEST_F(HudSurfaceTest, AMessageSentWhileOneShowsWaitsForTheHiddenHalf)
{
    HudSurface& loaded = Load();
    Face().ShowStatusMessage("first", true);
    EXPECT_EQ(loaded.GetSetText("hud_txt_status_message"), "first");
    EXPECT_FALSE(test::HudSurfacePeer::StatusMessageTimer(loaded)) << "a kept line has no timer";
    // The shown half comes to rest at its middle.
    Frames(loaded, 30);
    ASSERT_TRUE(GetAnimationManager()->PatternHalfAnimVisible("StatusMessageAnimation"));
    // Both texts arrive while the first is still up. There is room for one waiting text, so the
    // third takes the place of the second, which is never shown.
    Face().ShowStatusMessage("second", true);
    Face().ShowStatusMessage("third", true);
    EXPECT_EQ(loaded.GetSetText("hud_txt_status_message"), "first") << "the line hides first";
    // The frames carry the line through its hidden half, where the waiting text is put in.
    Frames(loaded, 30);
    EXPECT_EQ(loaded.GetSetText("hud_txt_status_message"), "third")
        << "the newest waiting text replaced the other";
    EXPECT_TRUE(test::HudSurfacePeer::StatusMessageTimer(loaded))
        << "shown after a wait, it has a timer whatever keep said";
}

TEST_F(HudSurfaceTest, AnEmptyMessageNeverStartsTheLine)
{
    HudSurface& loaded = Load();
    // With keep false a text with characters would get a timer, so the missing timer shows that
    // the empty text was turned away and not merely kept.
    Face().ShowStatusMessage("", false);
    EXPECT_FALSE(test::HudSurfacePeer::StatusMessageTimer(loaded));
    EXPECT_EQ(loaded.GetSetText("hud_txt_status_message"), "");
}

// Seconds are cut, not rounded, so 10999 ms reads 0:10, and they are padded to two digits, so 9000
// ms reads 0:09. Minutes are not padded.
TEST_F(HudSurfaceTest, TimeShowsMinutesAndPaddedSeconds)
{
    const struct
    {
        unsigned ms;
        const char* text;
    } cases[] = {{75000, "1:15"}, {9000, "0:09"}, {10999, "0:10"}, {0, "0:00"}, {600000, "10:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(HudCounters::FormatTime(c.ms), c.text) << c.ms;
}

TEST_F(HudSurfaceTest, ACountdownOnAPlayingSurfaceTimesOutOnceUntilResumed)
{
    auto timed = std::make_shared<TimedSurface>();
    dialogs.main = timed;
    HudSurface& loaded = Load();
    // The HUD's clock runs while it is active.
    loaded.Activate();
    // The board's time comes from the store when the mode is set, so the store has to be filled
    // before OnTimerModeChanged.
    State().JbTimerValue->Get() = 1000;
    loaded.OnTimerModeChanged(kTimerJewelBoard);
    EXPECT_EQ(loaded.GetRemainingMs(), 1000u);
    loaded.ResumeTimeCounter();
    // A hundred frames are 1600 ms against a countdown of 1000. The 600 ms left over would let a
    // second time-up show if the counter did not stop itself.
    Frames(loaded, 100);
    EXPECT_EQ(timed->timeUps, 1);
    EXPECT_TRUE(loaded.GetCounters().IsStopped());
    loaded.SetRemainingMs(100);
    loaded.ResumeTimeCounter();
    // Twenty frames are 320 ms, well past the 100 ms set, and the resume has armed the time-up
    // again.
    Frames(loaded, 20);
    EXPECT_EQ(timed->timeUps, 2) << "a second time-up needs a resume";
}

TEST_F(HudSurfaceTest, TheCountdownRunsWhileTheHudIsShownAndTheGameRuns)
{
    auto timed = std::make_shared<TimedSurface>();
    dialogs.main = timed;
    HudSurface& loaded = Load();
    // As in the game window: shown over the main surface, never activated.
    loaded.SetVisibleStatus(ElementVisibility::kShown);
    // Both checks hold the test to the path where RunClockWhileShown drives the clock; for an
    // active or pervasive HUD that function returns at once.
    ASSERT_FALSE(loaded.IsActive());
    ASSERT_FALSE(loaded.IsPervasive());
    State().JbTimerValue->Get() = 10000;
    loaded.OnTimerModeChanged(kTimerJewelBoard);
    loaded.ResumeTimeCounter();
    Frames(loaded, 10);
    const unsigned afterPlay = loaded.GetRemainingMs();
    // Ten frames are 160 ms, and up to two of them may go uncounted while the clock gets going.
    // The remainder must therefore lie between 9840 and 9872.
    EXPECT_LE(afterPlay, 10000u - 8 * 16) << "ten frames of play count";
    EXPECT_GE(afterPlay, 10000u - 10 * 16);
    // The pause window stops the game's clocks; at most the frame that was
    // running when they stopped counts.
    GetClockManager()->SetRunningState(3);
    // The HUD goes on being updated during the pause, and a full second passes as well, so a clock
    // that ran on would lose far more than the one frame allowed below.
    Frames(loaded, 10);
    Wait(1000);
    Frames(loaded, 10);
    GetClockManager()->SetRunningState(1);
    const unsigned afterPause = loaded.GetRemainingMs();
    // The allowance is added on the left because the values are unsigned: a difference that fell
    // below zero would wrap to a huge number.
    EXPECT_GE(afterPause + 16, afterPlay) << "the paused game does not count";
    Frames(loaded, 10);
    const unsigned afterResume = loaded.GetRemainingMs();
    EXPECT_LE(afterResume, afterPause - 8 * 16) << "the resumed game counts again";
    // A hidden HUD is not updated and its clock stands meanwhile.
    loaded.SetVisibleStatus(ElementVisibility::kHidden);
    Wait(1000);
    loaded.SetVisibleStatus(ElementVisibility::kShown);
    // Two frames are updated after the HUD comes back and one more is allowed for, 48 ms in all,
    // against the 1000 ms that passed while it was hidden.
    Frames(loaded, 2);
    EXPECT_GE(loaded.GetRemainingMs() + 3 * 16, afterResume) << "the hidden second does not count";
    EXPECT_EQ(timed->timeUps, 0);
}

TEST_F(HudSurfaceTest, TimerModesKeepTheBoardsTimeInTheStore)
{
    HudSurface& loaded = Load();
    State().JbTimerValue->Get() = 5000;
    loaded.OnTimerModeChanged(kTimerJewelBoard);
    loaded.SetRemainingMs(4200);
    // Setting the mode that is already on does not save the running time: the 4200 is dropped and
    // the stored 5000 comes back.
    loaded.OnTimerModeChanged(kTimerJewelBoard);
    EXPECT_EQ(loaded.GetRemainingMs(), 5000u) << "the same mode reloads from the store";
    loaded.SetRemainingMs(4200);
    // Leaving the board's mode is what writes the remaining time to the store. It must happen
    // before the counter is cleared, or 0 would be saved.
    loaded.OnTimerModeChanged(kTimerNone);
    EXPECT_EQ(State().JbTimerValue->Peek(), 4200u);
    EXPECT_EQ(loaded.GetRemainingMs(), 0u);
    // A bad click's penalty counts down, then the timer is off again.
    loaded.OnTimerModeChanged(kTimerPlain);
    EXPECT_EQ(loaded.GetRemainingMs(), 30000u);
}

TEST_F(HudSurfaceTest, BonusesAreSpentPutBackAndSwapped)
{
    State().JbBonusCounts->Get() = {2, 3, 1, 0};
    auto boardSurface = std::make_shared<BasicSurface>("board/");
    board.board = boardSurface;
    dialogs.main = boardSurface;
    HudSurface& loaded = Load();
    // Clicks run left to right from counts 2, 3, 1, 0. One click on 2 spends one, 3 to 2, and
    // selects it. A second click puts it back and selects none. Clicking 3 and then 1 returns the
    // 3 and spends a 1. The shape moves on when bonus 2 is selected, not when it is put back.
    const struct
    {
        const char* clicks;
        std::vector<int> counts;
        unsigned selected;
        int shapes;
    } cases[] = {
        {"2", {2, 2, 1, 0}, 2, 1},
        {"22", {2, 3, 1, 0}, 0, 1},
        {"31", {1, 3, 1, 0}, 1, 0},
    };
    // The counts, the selection and the shape counter are set anew for each case, so no case
    // inherits what the one before it spent.
    for (const auto& c : cases) {
        State().JbBonusCounts->Get() = {2, 3, 1, 0};
        State().SelectedJbBonus->Get() = 0;
        board.shapes = 0;
        // Each digit completes a button name, so "31" clicks jbbonus3 and then jbbonus1.
        for (const char* n = c.clicks; *n != '\0'; ++n)
            loaded.GetBonusButtons().OnClicked(Button((std::string("jbbonus") + *n).c_str()));
        EXPECT_EQ(State().JbBonusCounts->Peek(), c.counts) << c.clicks;
        EXPECT_EQ(State().SelectedJbBonus->Peek(), c.selected) << c.clicks;
        EXPECT_EQ(board.shapes, c.shapes) << c.clicks;
    }
    // An owned-none bonus shows its greyed picture in place of the button.
    Scene().UpdateJbBonusButtons(true);
    // The fourth count is 0 in every case above, so this bonus is the one without stock when the
    // buttons are updated.
    EXPECT_EQ(Button("jbbonus4")->GetVisibility(), ItemButton::kHidden);
    EXPECT_TRUE(loaded.GetItemManager()->GetSet("hud_pr_jbbonus4grayed", false)->IsEnabled());
}

TEST_F(HudSurfaceTest, TheMenuOnTheBoardHandsTheConfirmToTheBoardsPrompt)
{
    auto boardSurface = std::make_shared<BasicSurface>("board/");
    board.board = boardSurface;
    dialogs.main = boardSurface;
    HudSurface& loaded = Load();
    int confirmed = 0;
    EXPECT_TRUE(loaded.ShowExitConfirmation([&confirmed] { ++confirmed; }));
    EXPECT_EQ(board.prompts, 1);
    EXPECT_EQ(dialogs.questions, 0) << "the common question is not asked over the board";
    board.confirm();
    EXPECT_EQ(confirmed, 1);
    // A main surface that the board face does not recognise gets the window's common question
    // instead.
    dialogs.main = std::make_shared<BasicSurface>("scene/");
    EXPECT_TRUE(loaded.ShowExitConfirmation([] {}));
    EXPECT_EQ(dialogs.questions, 1);
    dialogs.main.reset();
    EXPECT_FALSE(loaded.ShowExitConfirmation([] {}))
        << "no main surface: the caller goes to the menu at once";
}

TEST_F(HudSurfaceTest, SwitchingBackWhileTheControlHidesShowsItAgain)
{
    HudSurface& loaded = Load();
    // The list and the later one are two separate containers, so pointer comparison is enough to
    // tell which is active and which is waiting.
    std::shared_ptr<IControl> list = test::HudSurfacePeer::CreateHoContainer(loaded);
    Face().SwitchControl(list);
    EXPECT_EQ(loaded.GetActiveControl(), list);
    // The list must be fully shown before the next switch. That way the switch has something to
    // hide and the new control has to wait.
    Frames(loaded, 30);
    ASSERT_TRUE(GetAnimationManager()->PatternHalfAnimVisible("HoHud"));
    std::shared_ptr<IControl> other = test::HudSurfacePeer::CreateHoContainer(loaded);
    Face().SwitchControl(other);
    EXPECT_EQ(test::HudSurfacePeer::PendingControl(loaded), other) << "the list hides first";
    EXPECT_EQ(Scene().GetHoList(), std::dynamic_pointer_cast<HoContainer>(list)) << "active before pending";
    // Asking for the control that is just hiding cancels the waiting one, and the active control
    // stays the same object throughout.
    Face().SwitchControl(list);
    EXPECT_EQ(test::HudSurfacePeer::PendingControl(loaded), nullptr);
    EXPECT_EQ(loaded.GetActiveControl(), list);
    // The list's hidden event no longer switches anything.
    FireParametric<const std::shared_ptr<IControl>&>(list->Hidden, list);
    EXPECT_EQ(loaded.GetActiveControl(), list);
}

TEST_F(HudSurfaceTest, TheBarIsNeverTheHiddenObjectList)
{
    HudSurface& loaded = Load();
    // The bar is made the active control, which is the case where a careless lookup could hand it
    // out as the list.
    Face().SwitchControl(loaded.GetInventoryDrawer());
    std::shared_ptr<SceneHud::HoList> list = Scene().GetHoList();
    ASSERT_TRUE(list);
    // The two pointers have different classes, so they are compared as plain addresses.
    EXPECT_NE(static_cast<void*>(list.get()), static_cast<void*>(loaded.GetInventoryDrawer().get()));
}

TEST_F(HudSurfaceTest, CharacterButtonsAreLockedOutsideTheActHub)
{
    HudSurface& loaded = Load();
    const TRect r = loaded.GetItemManager()->GetSet("hud_pr_characteredith", false)->GetBounds();
    bool handled = false;
    // The press lands in the middle of a character's set. As the buttons are locked and no other
    // part claims it, it must stay free for the surface below.
    loaded.OnMouseDown(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(loaded.GetCharacterButtons().locked);
}

TEST_F(HudSurfaceTest, APressOnTheHintsTargetEndsItsAimOnly)
{
    HudSurface& loaded = Load();
    VisualItemSet* target = loaded.GetItemManager()->GetSet("hud_pr_pause", false);
    VisualItemSet* other = loaded.GetItemManager()->GetSet("hud_pr_menu", false);
    loaded.GetHints().ShowStarHints(target);
    EXPECT_EQ(loaded.GetHints().GetHintEffects().size(), size_t(HudHints::kStarHints));
    // The hook compares the pressed set with the target, so pressing another set changes nothing.
    // The surface passed along plays no part in the decision.
    Face().OnItemHook0(hud, other);
    EXPECT_EQ(loaded.GetHints().GetHintTarget(), target);
    Face().OnItemHook0(hud, target);
    EXPECT_EQ(loaded.GetHints().GetHintTarget(), nullptr);
    EXPECT_EQ(loaded.GetHints().GetHintEffects().size(), size_t(HudHints::kStarHints)) << "the stars play on";
}

// A puzzle without hints takes the HUD to its base state: the hint button,
// its count and the recharge mask all go, as they do over a scene.
TEST_F(HudSurfaceTest, APuzzleWithoutHintsHidesTheHintButtonItsCountAndItsMask)
{
    HudSurface& loaded = Load();
    const auto shown = [&loaded](const char* name) {
        return loaded.GetItemManager()->GetSet(name, false)->IsEnabled();
    };
    // With hints left there would be no recharge mask, so the count is emptied first; otherwise
    // the checks for a hidden mask would hold from the start.
    State().Hints->Get() = 0;
    Face().UpdateHintButton(true);
    ASSERT_TRUE(shown("hud_ef_hintmask")) << "no hint: the recharge mask shows over the scene";
    // The puzzle becomes the main surface only after the mask is up, so that the reset really has
    // something to take away.
    dialogs.main = std::make_shared<PuzzleStandIn>();
    Face().ResetToBaseState();
    // The count fades instead of vanishing at once, so 40 frames, 640 ms, pass before it is
    // checked.
    Frames(loaded, 40);
    EXPECT_FALSE(shown("hud_ef_hintmask"));
    EXPECT_FALSE(shown("hud_txt_hint")) << "the count faded out";
    EXPECT_NE(loaded.GetButtons().GetButton("hint", true)->GetVisibility(), ItemButton::kVisible);
    Face().UpdateHintButton(true);
    EXPECT_FALSE(shown("hud_ef_hintmask")) << "the puzzle never shows it";
    dialogs.main.reset();
}

// While a hint comes back, its mask covers the button from the left only as
// far as the recharge has come.
TEST_F(HudSurfaceTest, TheRechargeMaskCoversTheHintButtonOnlyAsFarAsTheRechargeHasCome)
{
    HudSurface& loaded = Load();
    // The recharge has to be running for the mask to be clipped to its progress, and the empty
    // count is what makes it show.
    Face().SetAdventureFlag(true);
    State().Hints->Get() = 0;
    Face().UpdateHintButton(true);
    Frames(loaded, 20);
    VisualItemSet* set = loaded.GetItemManager()->GetSet("hud_ef_hintmask", false);
    ASSERT_TRUE(set->IsEnabled());
    VisualItem* mask = set->GetItem(0);
    ASSERT_TRUE(mask->IsClippingEnabled()) << "drawn whole, the mask says the hint is back";
    const TRect picture = mask->GetImage()->GetScreenRect();
    const TRect clip = mask->GetClippingRectangle();
    EXPECT_EQ(clip.left, picture.left);
    EXPECT_EQ(clip.top, picture.top);
    EXPECT_EQ(clip.bottom, picture.bottom);
    // The clip may still be empty this early, but its right edge must not lie left of its left
    // one. After 320 ms of fifteen seconds about two hundredths are covered, far below the half
    // allowed next.
    EXPECT_GE(clip.right, clip.left);
    EXPECT_LT(clip.right, picture.left + picture.Width() / 2) << "a few frames into fifteen seconds";
}

TEST_F(HudSurfaceTest, HintStarsLeaveFromTheHintButton)
{
    HudSurface& loaded = Load();
    loaded.GetHints().ShowStarHints(loaded.GetItemManager()->GetSet("hud_pr_pause", false));
    const QL50::TVec2 button = loaded.GetItemManager()->GetSet("hud_pr_hint", false)->GetCenter();
    // Without this check an empty list would let the loop below pass without testing a single
    // star.
    ASSERT_FALSE(loaded.GetHints().GetHintEffects().empty());
    for (const auto& effect : loaded.GetHints().GetHintEffects()) {
        auto* star = dynamic_cast<StarHint*>(effect.get());
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->GetOrigin().x, button.x);
        EXPECT_EQ(star->GetOrigin().y, button.y);
    }
}

TEST_F(HudSurfaceTest, AnEventTakenAboveOnlyMarksTheHudsFlag)
{
    HudSurface& loaded = Load();
    // The HUD leaves before asking any part when handled comes in true, so the point does not
    // matter here. The flag is set again before each call because it is passed by reference.
    bool handled = true;
    loaded.OnMouseDown(TPoint(52, 700), handled);
    EXPECT_TRUE(test::HudSurfacePeer::PressTaken(loaded));
    handled = true;
    loaded.OnMouseMove(TPoint(52, 700), handled);
    EXPECT_TRUE(test::HudSurfacePeer::MoveTaken(loaded));
    handled = true;
    loaded.OnMouseUp(TPoint(52, 700), handled);
    EXPECT_TRUE(test::HudSurfacePeer::ReleaseTaken(loaded));
}

// The HUD is never the active slot of its window: as there, these HUDs are
// loaded and never activated.
TEST_F(HudSurfaceTest, TheMouseOverTheShowRegionBringsTheBarOutWhereTheScreenAllowsIt)
{
    HudSurface& loaded = Load();
    const TPoint inside = CentreOf("hud_rg_inventoryshowregion");
    const TPoint away(900, 300);
    for (const bool autoShow : {false, true}) {
        // The reset switches auto-show off, so the flag under test has to be set after it. Its
        // frames also let a bar from the last pass go in.
        Face().ResetToBaseState();
        Frames(loaded, 30);
        Face().SetSceneInteractionFlag(autoShow);
        bool handled = false;
        // The mouse goes away first so that the next move enters the region. Left inside by the
        // last pass it would cause no enter event, and the bar answers to that event.
        loaded.OnMouseMove(away, handled);
        loaded.OnMouseMove(inside, handled);
        EXPECT_TRUE(test::HudSurfacePeer::MoveTaken(loaded)) << autoShow;
        EXPECT_FALSE(handled) << "the move over the region stays the screen's below";
        Frames(loaded, 30);
        EXPECT_EQ(loaded.IsAdvHudVisible(), autoShow);
    }
    // A press there is the HUD's.
    bool handled = false;
    // The same point that let the move through takes the press: OnSetPressed notes it, and
    // OnMouseDown reports it as handled.
    loaded.OnMouseDown(inside, handled);
    EXPECT_TRUE(test::HudSurfacePeer::PressTaken(loaded));
    EXPECT_TRUE(handled);
}

TEST_F(HudSurfaceTest, OverItsWindowsActivePuzzleTheHudFollowsTheMouse)
{
    HudSurface& loaded = Load();
    loaded.SetContainerType(ContainerSlot::kHud);
    auto puzzle = std::make_shared<BasicSurface>("puzzle/");
    puzzle->SetContainerType(ContainerSlot::kMain);
    puzzle->SetRect(TRect(0, 0, 1024, 768));
    SurfaceContainer container;
    container.AddSurface(puzzle);
    container.AddSurface(hud);
    // Only the puzzle is activated. The HUD in the same container has to follow the mouse through
    // TakesMouse, not by being the active slot.
    container.ActivateSurfaceByType(ContainerSlot::kMain);
    Face().SetSceneInteractionFlag(true);
    container.OnMouseMove(CentreOf("hud_pr_pause"));
    EXPECT_EQ(Button("pause")->GetState(), ItemButton::kHover);
    // The container answers false: the HUD uses the move to bring its bar out, yet does not claim
    // it.
    EXPECT_FALSE(container.OnMouseMove(CentreOf("hud_rg_inventoryshowregion")));
    Frames(loaded, 30);
    EXPECT_TRUE(loaded.IsAdvHudVisible());
}

TEST_F(HudSurfaceTest, TheSlotsOfAHiddenBarLetTheMoveThroughToTheShowRegion)
{
    HudSurface& loaded = Load();
    InventoryContainerHudDrawer& bar = *loaded.GetInventoryDrawer();
    // The bar draws the items of the character it is attached to, so it is attached to Edith
    // before her key is looked up among its drawers.
    bar.AttachToCharacter(Character::Edith);
    Add(Character::Edith, "inv_key");
    InventoryEntryDrawer& key = *bar.GetDrawers().front();
    ASSERT_TRUE(key.HasSlotItem());
    // The item's pivot serves as the mouse point for all three moves, so the only thing that
    // differs between them is whether the bar is out.
    const QL50::TVec2 pivot = key.GetPivot();
    const TPoint onKey(int(pivot.x), int(pivot.y));
    Face().SetSceneInteractionFlag(true);
    ASSERT_FALSE(loaded.IsAdvHudVisible());

    bool handled = false;
    loaded.OnMouseMove(onKey, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(key.GetHoverDelay()) << "an item of the hidden bar has no hover";
    Frames(loaded, 30);
    ASSERT_TRUE(loaded.IsAdvHudVisible()) << "the move reached the show region under the slot";

    // handled is still false from the first move. It turns true here because the bar, now out, is
    // asked before the HUD's regions.
    loaded.OnMouseMove(onKey, handled);
    EXPECT_TRUE(handled) << "the bar out takes the move over its item";
    EXPECT_TRUE(key.GetHoverDelay());

    // The bar going in with the mouse still there: the item lets go.
    loaded.SetInventoryShown(false);
    // The bar needs these frames to go in. The next move finds it hidden, and the hover delay must
    // be gone along with it.
    Frames(loaded, 30);
    handled = false;
    loaded.OnMouseMove(onKey, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(key.GetHoverDelay());
}

TEST_F(HudSurfaceTest, ACopyOfAFunctionAndTheAnimationsReachNothingOnceTheHudIsGone)
{
    Load();
    lua_State* L = GetGameLuaState();
    lua_getglobal(L, "SetJewelCounterVisible");
    ASSERT_TRUE(lua_isfunction(L, -1));
    // luaL_ref takes the function off the stack and keeps it in the registry. This copy outlives
    // the global's removal, as a variable in a script would.
    const int kept = luaL_ref(L, LUA_REGISTRYINDEX);
    // Holding both sequencers keeps them alive and their Finished events usable after the HUD has
    // gone.
    std::shared_ptr<Sequencer> status =
        GetAnimationManager()->GetAnimation("StatusMessageAnimation", false)->GetSequencer();
    std::shared_ptr<Sequencer> badClick =
        GetAnimationManager()->GetAnimation("BadClickEffect", false)->GetSequencer();
    const size_t statusHandlers = status->Finished.size();
    hud.reset();
    // Exactly one handler goes, the HUD's own; whatever else listens to the animation stays
    // subscribed.
    EXPECT_EQ(status->Finished.size(), statusHandlers - 1);
    // Under the sanitizer a call into a freed HUD would be caught here.
    FireParametric<std::shared_ptr<Sequencer>>(status->Finished, status);
    FireParametric<std::shared_ptr<Sequencer>>(badClick->Finished, badClick);
    lua_rawgeti(L, LUA_REGISTRYINDEX, kept);
    lua_pushboolean(L, 1);
    // The copy can still be called and must return without an error, doing nothing for a HUD that
    // is gone. The plain global is nil by then, as checked below.
    EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0);
    luaL_unref(L, LUA_REGISTRYINDEX, kept);
    lua_getglobal(L, "SetJewelCounterVisible");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(HudSurfaceTest, AnItemFliesOnlyToAnEntryTheBarDraws)
{
    InventoryContainerHudDrawer& bar = *Load().GetInventoryDrawer();
    bar.AttachToCharacter(Character::Edith);
    test::EntryPtr shown = Add(Character::Edith, "inv_key");
    // This entry belongs to Roland while the bar shows Edith's things, so it exists in the
    // inventory but has no drawer to fly to.
    test::EntryPtr elsewhere = Add(Character::Roland, "inv_map");
    // The flight ends 170 above the entry's pivot and not on it. Asking for the target also hides
    // the entry, so the item is not seen in the bar before it lands.
    const std::optional<QL50::TVec2> target = test::HudSurfacePeer::InventoryFlightTarget(&bar, shown);
    ASSERT_TRUE(target);
    const QL50::TVec2 pivot = bar.GetEntryPivot(shown);
    EXPECT_FLOAT_EQ(target->x, pivot.x);
    EXPECT_FLOAT_EQ(target->y, pivot.y - 170);
    EXPECT_EQ(shown->GetDisplayState(), InventoryEntry::kHidden) << "nothing collected: shown when it lands";
    // No drawer: no flight, and the entry keeps its look.
    EXPECT_FALSE(test::HudSurfacePeer::InventoryFlightTarget(&bar, elsewhere));
    EXPECT_EQ(elsewhere->GetDisplayState(), InventoryEntry::kShown);
    EXPECT_FALSE(test::HudSurfacePeer::InventoryFlightTarget(nullptr, shown));
    EXPECT_FALSE(test::HudSurfacePeer::InventoryFlightTarget(&bar, nullptr));
}

TEST_F(HudSurfaceTest, ASavedSelectedBonusThatIsNoneOfTheThreeIsDroppedWithoutRefund)
{
    // The values 1 to 3 are kept, and 0 already means none. 4 is the first one outside the range
    // and 77 a far one; both become 0.
    const struct
    {
        unsigned saved, kept;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {77, 0}};
    for (const auto& c : cases) {
        State().SelectedJbBonus->Get() = c.saved;
        State().JbBonusCounts->Get() = {1, 1, 1, 1};
        // The function is static and works on the store alone, so the test needs no loaded HUD.
        // Equal counts of 1 would show at once if a dropped bonus were paid back.
        HudBonusButtons::DropBadSelected();
        EXPECT_EQ(State().SelectedJbBonus->Peek(), c.kept) << c.saved;
        EXPECT_EQ(State().JbBonusCounts->Peek(), (std::vector<int>{1, 1, 1, 1})) << c.saved;
    }
}

TEST_F(HudSurfaceTest, AHudDestroyedAfterTheSessionAndAnimationsTouchesNothingOfTheirs)
{
    Load();
    ASSERT_NE(GetSession(), nullptr);
    // Makes sure the function was registered to begin with; otherwise its absence at the end would
    // prove nothing.
    ASSERT_TRUE(IsRegisteredLuaFunction("UpdateHudCoinsCounter"));
    // Everything the HUD subscribed to goes before the HUD itself, the reverse of TearDown. Its
    // destructor has to check what is still there instead of reaching for it.
    TearDownSession();
    DestroySession();
    DestroyAnimationManager();
    DestroyGameStateStore();
    hud.reset();
    // The HUD took its own functions away and brought back nothing of what
    // went before it.
    EXPECT_FALSE(IsRegisteredLuaFunction("UpdateHudCoinsCounter"));
    // A getter that made its object on demand would show here as a session, manager or store come
    // back to life during the HUD's destruction.
    EXPECT_EQ(GetSession(), nullptr);
    EXPECT_EQ(GetAnimationManager(), nullptr);
    EXPECT_EQ(GetGameStateStore(), nullptr);
    // The fixture's tear-down finds nothing left to undo.
    CreateAnimationManager();
    CreateGameStateStore();
}

} // namespace
} // namespace zandor_interactive
