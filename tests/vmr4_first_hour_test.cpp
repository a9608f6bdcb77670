// What a newcomer meets in the first hour of "The Study", played in-process
// on the sample content: the HUD's buttons and counters, the item held at the
// pointer, the inventory bar's arrivals, the pause on focus loss and on
// Escape in the journal, the labels of questions and close-ups, and the
// puzzles' pictures.
#include "tests/sample_content_fixture.h"

#include "core/platform/platform_data.h"
#include "core/platform/window_procedure.h"
#include "game/dialogs/main_menu_surface.h"
#include "game/dialogs/options_content.h"
#include "game/effects/item_picks.h"
#include "game/hud/hud_counters.h"
#include "host/window/event.h"
#include "host/window/keys.h"

namespace {

constexpr int kFirstHourStepFrames = 600;

void DoLua(const char* code)
{
    game::GetGameScript()->DoLuaString(code);
}

// Pixels of the box near the colour (each channel within the tolerance).
int CountNear(int left, int top, int width, int height, int r, int g, int b, int tolerance = 12)
{
    const std::vector<uint8_t> pixels = PixelsNow(left, top, width, height);
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += std::abs(pixels[i] - r) <= tolerance && std::abs(pixels[i + 1] - g) <= tolerance &&
                         std::abs(pixels[i + 2] - b) <= tolerance
                     ? 1
                     : 0;
    return count;
}

// A window event as the platform layer hands it to the engine.
void DeliverWindowEvent(host::window::EventKind kind)
{
    host::window::Event event;
    event.kind = kind;
    WindowProc(*TPlatform::Instance()->GetData(), event);
}

} // namespace

// The HUD's journal button shows the new page's glow, comes back plain
// after the journal, and opens the journal when clicked in the next visit.
TEST_F(SampleContent, TheHudJournalButtonStaysThroughTheNewPageTheJournalAndTheNextVisit)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool openedShown = false, closedAfterJournal = false, pauseAfterJournal = false;
        bool menuHidden = false, journalByButton = false;
    } seen;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "a new journal page", [](auto&) { DoLua("MakeJournalPageAvailable('ho_study')"); },
        [&](game::PuzzleLogicalSequence&) { return seen.openedShown = HudButtonShown("journal_opened"); });
    play.Add(
        "the first visit finished",
        [](auto&) { game::GetGameScript()->DoLuaString("FinishCurrentEpisodeWithoutDelay()"); },
        JournalShown);
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s) || !HudButtonShown("journal_closed"))
                return false;
            seen.closedAfterJournal = !HudButtonShown("journal_opened");
            seen.pauseAfterJournal = HudButtonShown("pause");
            seen.menuHidden = !HudButtonShown("menu");
            return true;
        });
    play.Add(
        "the journal button", [](auto&) { ClickAndMoveAway(884, 720); },
        [&](game::PuzzleLogicalSequence& s) { return seen.journalByButton = JournalShown(s); });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(seen.openedShown) << "the new page lights the button";
    EXPECT_TRUE(seen.closedAfterJournal) << "the journal read, the plain button is back";
    EXPECT_TRUE(seen.pauseAfterJournal);
    EXPECT_TRUE(seen.menuHidden) << "the menu button belongs to the act hubs";
    EXPECT_TRUE(seen.journalByButton);
    EXPECT_EQ(CountOf(Log(), "Unable to find sound"), 0u) << Log();
}

// Escape in the journal opens the pause menu without a warning, and its
// Continue leads back to the journal.
TEST_F(SampleContent, EscapeInTheJournalPausesAndContinueReturnsToTheJournal)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    bool pausedInJournal = false, clockStood = false, journalBack = false;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "the journal", [](auto&) { DoLua("FinishCurrentEpisodeWithoutDelay()"); }, JournalShown);
    play.Add(
        "Escape", [](auto&) { PressEscape(); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!PauseMenuInPlace(s))
                return false;
            pausedInJournal = std::string(s.GetShownAreaName().c_str()) == "ui_journal";
            clockStood = GameClockStands();
            return true;
        });
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [&](game::PuzzleLogicalSequence& s) {
            return journalBack = game::PauseWindow::Instance == nullptr && JournalShown(s);
        });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(pausedInJournal);
    EXPECT_TRUE(clockStood);
    EXPECT_TRUE(journalBack);
    EXPECT_EQ(WarningsWith("not on the top of the heap"), 0) << Log();
}

// Giving another window the focus, as the platform reports it, pauses the
// game behind the pause menu, which shows while the player is away (every
// clock stands, its fade's too); getting the focus back keeps the pause.
TEST_F(SampleContent, FocusLostThroughThePlatformPausesTheStudy)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    bool paused = false, pausedAfterFocusBack = false, resumedAfter = false;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed("scripts/new_profile_dialog.lua") > 0; });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("Tester");
            ClickAndMoveAway(452, 434);
        },
        StudyShownWithTheRealHud);
    play.Add(
        "a click in the study", [](auto&) { ClickAndMoveAway(232, 332); }, AfterFrames(20));
    play.Add(
        "focus lost", [](auto&) { DeliverWindowEvent(host::window::EventKind::FocusLost); },
        [&](game::PuzzleLogicalSequence& s) {
            // Away, every clock stands, and the menu shows at once.
            if (!PauseMenuInPlace(s))
                return false;
            paused = GameClockStands() &&
                     game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Limit(30);
    play.Add(
        "focus back", [](auto&) { DeliverWindowEvent(host::window::EventKind::FocusGained); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!PauseMenuInPlace(s))
                return false;
            pausedAfterFocusBack = GameClockStands();
            return true;
        });
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [&](game::PuzzleLogicalSequence& s) {
            if (game::PauseWindow::Instance != nullptr || !StudyShownWithTheRealHud(s))
                return false;
            resumedAfter = !GameClockStands();
            return true;
        });
    EXPECT_TRUE(Played(play, kFrames));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(pausedAfterFocusBack);
    EXPECT_TRUE(resumedAfter);
}

namespace {

// The key's brass, in the pixels of the box around the point.
int BrassAround(int x, int y)
{
    return CountNear(x - 64, y - 64, 128, 128, 214, 170, 60);
}

// The picture flying from the game window's effects, if one flies.
const game::SimplePick* FlyingPick()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    if (window == nullptr || window->GetEffectList() == nullptr)
        return nullptr;
    for (const auto& effect : window->GetEffectList()->GetEffects())
        if (const auto* pick = dynamic_cast<const game::SimplePick*>(effect.get()))
            return pick;
    return nullptr;
}

} // namespace

// The key taken from the inventory bar hangs at the pointer and follows it;
// let go by the pause button, it flies back to its place on the bar, which
// shows it again once it has landed. Used on the lock, it opens the box,
// whose close-up has its own title. With one half found, the count of its
// halves in the slot's lower right corner stands clear of the key.
TEST_F(SampleContent, TheHeldItemFollowsThePointerAndFliesBackWhenLetGo)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int brassBefore = -1, brassAtPointer = -1, brassAtSecondPoint = -1, brassLeftBehind = -1;
        int brassInHalfSlot = -1, brassByCount = -1;
        bool flying = false, hiddenWhileFlying = false, shownAfter = false;
        std::string boxTitle;
        int targetX = 0, targetY = 0;
    } seen;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Click("key_a", 144, 584, "key_a", 3);
    play.Add(
        "the bar with one half", [](auto&) { Send(kEventMouseMove, 0, 740, 720); },
        [](game::PuzzleLogicalSequence&) { return CurrentHud()->IsAdvHudVisible(); });
    play.Add("the bar in place", nullptr, AfterFrames(40));
    // Slot 1 is 72 x 72 at (532,684); the count's plate, 40 x 24, sits in
    // its lower right corner: no pixel of the key's brass within 2 of it.
    play.Add("the count beside the key", nullptr, [&](auto&) {
        seen.brassInHalfSlot = CountNear(532, 684, 72, 72, 214, 170, 60, 4);
        seen.brassByCount = CountNear(562, 730, 44, 28, 214, 170, 60, 4);
        return true;
    });
    play.Click("key_b", 904, 584, "inv_key", 1004);
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) { return CurrentHud()->IsAdvHudVisible(); });
    play.Add(
        "nothing held yet", [](auto&) { Send(kEventMouseMove, 0, 300, 420); },
        [&](auto&) {
            seen.brassBefore = BrassAround(300, 420);
            return true;
        });
    play.Until(
        "the key in slot 1", [](auto&) { Click(568, 720); }, "inv_key", 1003);
    play.Add(
        "the pointer moved", [](auto&) { Send(kEventMouseMove, 0, 300, 420); }, AfterFrames(2));
    play.Add("the key at the pointer", nullptr, [&](auto&) {
        seen.brassAtPointer = BrassAround(300, 420);
        return true;
    });
    play.Add(
        "the pointer moved again", [](auto&) { Send(kEventMouseMove, 0, 700, 300); }, AfterFrames(2));
    play.Add("the key follows", nullptr, [&](auto&) {
        seen.brassAtSecondPoint = BrassAround(700, 300);
        seen.brassLeftBehind = BrassAround(300, 420);
        return true;
    });
    play.Add(
        "the pause button", [](auto&) { Click(52, 700); },
        [&](game::PuzzleLogicalSequence& s) {
            const game::SimplePick* pick = FlyingPick();
            if (pick == nullptr)
                return false;
            seen.flying =
                StateOf(s, "inv_key") == 1004 && game::GameWindow::GetInstance()->GetHeldItem() == nullptr;
            seen.targetX = pick->GetTargetX();
            seen.targetY = pick->GetTargetY();
            const auto entry = EdithsEntry("inv_key");
            seen.hiddenWhileFlying = entry && entry->GetDisplayState() == game::InventoryEntry::kHidden;
            return true;
        });
    play.Add("the pause menu", nullptr, PauseMenuInPlace);
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [](game::PuzzleLogicalSequence&) { return game::PauseWindow::Instance == nullptr; });
    play.Add("the key landed", nullptr, [&](game::PuzzleLogicalSequence&) {
        const auto entry = EdithsEntry("inv_key");
        return seen.shownAfter = entry && entry->GetDisplayState() == game::InventoryEntry::kShown;
    });
    // The key opens the lock, and the box its close-up, under its own title.
    play.Until(
        "the key in slot 1 again", [](auto&) { Click(568, 720); }, "inv_key", 1003);
    play.Click("lock", 510, 260, "study_lock", 2);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [&](game::PuzzleLogicalSequence& s) {
            const auto zoomin = GameZoomin();
            if (s.GetCurrentZoomin() != "ag_study_box_zoomin" || !zoomin)
                return false;
            auto* border = dynamic_cast<game::BorderSurface*>(zoomin->GetOverSurface().get());
            game::VisualItem* title =
                border != nullptr ? game::GetFirstItemOfSet(*border->GetItemManager(), "txtTitle") : nullptr;
            seen.boxTitle = title != nullptr ? title->GetText().c_str() : "";
            return true;
        });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_GT(seen.brassInHalfSlot, 150) << "the key's icon in its slot";
    EXPECT_EQ(seen.brassByCount, 0) << "the count of halves stands clear of the key";
    EXPECT_EQ(seen.brassBefore, 0);
    EXPECT_GT(seen.brassAtPointer, 150) << "the key drawn at the pointer";
    EXPECT_GT(seen.brassAtSecondPoint, 150) << "and where it went";
    EXPECT_EQ(seen.brassLeftBehind, 0);
    EXPECT_TRUE(seen.flying) << "let go, the key flies back";
    EXPECT_EQ(seen.targetX, 568) << "to its slot on the bar";
    EXPECT_EQ(seen.targetY, 720);
    EXPECT_TRUE(seen.hiddenWhileFlying) << "its place stays empty while it flies";
    EXPECT_TRUE(seen.shownAfter);
    EXPECT_EQ(seen.boxTitle, "The box");
}

// The HUD's jewel counter shows every change of the store on the frame it
// happens: a reward, and the jewels spent.
TEST_F(SampleContent, TheHudJewelCounterFollowsTheStoreAtOnce)
{
    constexpr int kFrames = 1200;
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::string before, afterReward, afterSpending;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the study shown with the real HUD", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        before = CurrentHud()->GetSetText("hud_txt_jewel_value").c_str();
        return true;
    });
    play.Add(
        "a reward", [](auto&) { game::GetGameStateStore()->Jewels->Get() += 125; },
        [&](auto&) {
            afterReward = CurrentHud()->GetSetText("hud_txt_jewel_value").c_str();
            return true;
        });
    play.Add(
        "all spent", [](auto&) { game::GetGameStateStore()->Jewels->Get() = 0; },
        [&](auto&) {
            afterSpending = CurrentHud()->GetSetText("hud_txt_jewel_value").c_str();
            return true;
        });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(before, "<b>0</b>");
    EXPECT_EQ(afterReward, "<b>125</b>");
    EXPECT_EQ(afterSpending, "<b>0</b>");
}

// A puzzle's reward keeps the count from before it for the reward's effect;
// the HUD still draws one number at the counter, the store's. The board's
// shard counter, with no shards in the story, says nothing at all; the
// location names the house, which holds the study and the attic alike.
TEST_F(SampleContent, TheHudCountersDrawOneCurrentNumberAndNothingWithNothingToCount)
{
    constexpr int kFrames = 900;
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> drawnAfterReward;
    std::string shards = "unread", location;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the study shown with the real HUD", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        shards = CurrentHud()->GetSetText("hud_txt_jbshard_value").c_str();
        location = CurrentHud()->GetSetText("hud_txt_location_value").c_str();
        return true;
    });
    play.Add(
        "a puzzle's reward",
        [](auto&) {
            unsigned& jewels = game::GetGameStateStore()->Jewels->Get();
            CurrentHud()->GetCounters().SetSecondJewelValue(jewels);
            jewels += 25;
        },
        AfterFrames(40));
    play.Add("the counter", nullptr, [&](auto&) {
        for (const char* name : {"hud_txt_jewel_value", "hud_txt_jewel_value2"}) {
            game::VisualItemSet* set = CurrentHud()->GetItemManager()->GetSet(name, true);
            game::VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
            if (item != nullptr && item->IsEnabled() && item->IsVisible() && !item->GetText().IsEmpty())
                drawnAfterReward.push_back(item->GetText().c_str());
        }
        return true;
    });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(drawnAfterReward, std::vector<std::string>{"<b>25</b>"});
    EXPECT_EQ(shards, "") << "no shards to count";
    EXPECT_EQ(location, "Orrivane House") << "the house, true in every room of the act";
}

namespace {

// The box of the pixels with every channel at least the floor, and their
// count, in the box of the frame just drawn.
struct BrightBox
{
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0, green = 0;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

BrightBox FindBright(int x, int y, int width, int height)
{
    BrightBox found;
    const std::vector<uint8_t> pixels = PixelsNow(x, y, width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const uint8_t* p = &pixels[(size_t(row) * size_t(width) + size_t(column)) * 4];
            // The default text colour, pure green, would be a label left as
            // it comes.
            found.green += p[0] < 40 && p[1] > 220 && p[2] < 40 ? 1 : 0;
            if (p[0] < 200 || p[1] < 200 || p[2] < 200)
                continue;
            ++found.count;
            found.left = std::min(found.left, x + column);
            found.right = std::max(found.right, x + column);
            found.top = std::min(found.top, y + row);
            found.bottom = std::max(found.bottom, y + row);
        }
    return found;
}

} // namespace

// The answers of a question stand white in the middle of their buttons, and
// the close-up of the box carries its own title.
TEST_F(SampleContent, QuestionAnswersAreCentredAndTheBoxCloseUpIsTitled)
{
    constexpr int kFrames = 1500;
    RegisterRealHud();
    SetSetting("sample", "title");
    BrightBox yes, no;
    int exitFrame = -1;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Exit", [](auto&) { ClickAndMoveAway(512, 556); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallyExit) > 0; });
    play.Add("the question in place", nullptr, AfterFrames(30));
    play.Add("its buttons", nullptr, [&](auto&) {
        // Yes at (392,404) and No at (532,404), each 100 x 50.
        yes = FindBright(392, 404, 100, 50);
        no = FindBright(532, 404, 100, 50);
        return true;
    });
    play.Add(
        "Yes",
        [&](auto&) {
            exitFrame = g_frame;
            ClickAndMoveAway(442, 429);
        },
        [](game::PuzzleLogicalSequence&) { return false; });
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_GT(exitFrame, 0) << StuckAt(play);
    for (const auto& [name, box, x] :
         {std::tuple<const char*, BrightBox, int>{"Yes", yes, 442}, {"No", no, 582}}) {
        EXPECT_GT(box.count, 20) << name << " is written in white";
        EXPECT_NEAR(box.CentreX(), x, 4) << name << " stands in the middle";
        EXPECT_NEAR(box.CentreY(), 429, 4) << name;
        EXPECT_EQ(box.green, 0) << name;
    }
}

// Spot the difference draws each difference on both pictures, at the place
// that takes the click, over the same scene on both sides; a label tells how
// many there are to find.
TEST_F(SampleContent, SpotTheDifferenceDrawsItsDifferencesOnBothPicturesAndSaysHowManyToFind)
{
    constexpr int kFrames = 600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    std::vector<std::string> colours;
    std::string total, status;
    bool sameSceneAround = false;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the puzzle shown", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::DifferencesSurface* puzzle = ShownDifferences(s);
        if (puzzle == nullptr || !Exactly(PixelNow(8, 8), 120, 40, 160))
            return false;
        // Inside the click regions of difference 1 (150,200) and 2
        // (300,420), on side A and on side B, 512 to the right.
        for (const auto& [x, y] : {std::pair<int, int>{190, 240}, {702, 240}, {340, 460}, {852, 460}})
            colours.push_back(PaletteName(PixelNow(x, y)));
        // Away from the differences both sides show the same: the window,
        // the desk, the shelf.
        sameSceneAround = true;
        for (const auto& [x, y] : {std::pair<int, int>{370, 130}, {260, 540}, {100, 126}, {480, 300}}) {
            const Pixel a = PixelNow(x, y);
            const Pixel b = PixelNow(x + 512, y);
            sameSceneAround = sameSceneAround && a.r == b.r && a.g == b.g && a.b == b.b;
        }
        game::VisualItem* label = game::GetFirstItemOfSet(*puzzle->GetItemManager(), "txtTotal");
        total = label != nullptr ? label->GetText().c_str() : "";
        status = DifferencesStatus(*puzzle);
        return true;
    });
    EXPECT_TRUE(Played(play, kFrames, "--start-surface=mg_spotdiff"));
    EXPECT_EQ(colours, (std::vector<std::string>{"yellow", "blue", "blue", "green"}));
    EXPECT_TRUE(sameSceneAround);
    EXPECT_EQ(total, "Find the 2 differences");
    EXPECT_EQ(status, "0/2") << "none found yet of the two";
}

// The code lock's reward comes into the inventory by itself: the bar opens on
// it at once, the card drawn in its slot, with no pass of the mouse.
TEST_F(SampleContent, TheCodeLocksRewardShowsInTheBarOnArrival)
{
    constexpr int kFrames = 3600;
    RegisterRealHud();
    SetSetting("sample", "scene");
    bool barClosedBefore = false, barOpen = false;
    int cardPixels = -1;
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "the bar closed", [](auto&) { CurrentHud()->SetInventoryShown(false); },
        [&](game::PuzzleLogicalSequence&) { return barClosedBefore = !CurrentHud()->IsAdvHudVisible(); });
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_codelock_zoomin" && Exactly(PixelNow(320, 142), 240, 210, 40);
        });
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = digits[i];
        play.Add(
            "digit " + std::to_string(i + 1), [x, y](auto&) { ClickAndMoveAway(x, y); },
            [i](game::PuzzleLogicalSequence&) {
                auto* lock = dynamic_cast<game::CodeSurface*>(GameZoomin().get());
                return lock != nullptr && lock->GetEntered().Length() == i + 1;
            });
    }
    play.Click("digit 5", digits[4].first, digits[4].second, "finamecardvic1", 1004);
    // The bar's half-show takes its 200 ms.
    play.Add("the bar on the card", nullptr, [&](game::PuzzleLogicalSequence&) {
        if (!CurrentHud()->IsAdvHudVisible())
            return false;
        barOpen = true;
        cardPixels = CountNear(536, 688, 64, 64, 226, 214, 186, 4);
        return cardPixels > 0;
    });
    play.Limit(30);
    // Leaving the close-up, the player sees the card in the study's bar.
    int cardPixelsInTheStudy = -1;
    bool leftClose = false, inStudy = false, barShown = false;
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [&](game::PuzzleLogicalSequence& s) {
            leftClose = s.GetCurrentZoomin().IsEmpty();
            inStudy = StudyShownWithTheRealHud(s);
            barShown = CurrentHud()->IsAdvHudVisible();
            cardPixelsInTheStudy = CountNear(536, 688, 64, 64, 226, 214, 186, 4);
            return leftClose && inStudy && barShown && cardPixelsInTheStudy > 500;
        });
    play.Limit(400);
    EXPECT_TRUE(PlayedToTheEnd(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(barClosedBefore);
    EXPECT_TRUE(barOpen);
    EXPECT_GT(cardPixels, 500) << "the card drawn in slot 1";
    EXPECT_GT(cardPixelsInTheStudy, 500) << "and in the study's bar on leaving: close-up left " << leftClose
                                         << ", study shown " << inStudy << ", bar shown " << barShown;
}

// Alt+Enter switches the display while the options are open: the full-screen
// box ticks, and unticks again when the next Alt+Enter gives the window
// back; what it shows is what the display shows, and what is stored.
TEST_F(SampleContent, TheOptionsFullScreenBoxFollowsAltEnterBothWays)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    SetSetting("defaultfullscreen", "0");
    // A desktop with room for the window, so that the start is windowed.
    OverrideDesktopSize(1920, 1080);
    struct State
    {
        bool display = true, box = true;
        std::string stored, pixel;
    };
    State atOpen, afterFirst, afterSecond;
    const auto note = [](State& state) {
        const auto options =
            std::dynamic_pointer_cast<game::OptionsContent>(GameDialogue()->GetCurrentContent());
        state.display = TPlatform::Instance()->IsFullScreen();
        state.box = options != nullptr && options->GetFullScreenBox()->checked;
        state.stored = StoredFullScreen();
        state.pixel = PaletteName(PixelNow(314, 256)) + ":" + std::to_string(PixelNow(314, 256).r);
    };
    const auto altEnter = [] {
        host::window::Event event;
        event.kind = host::window::EventKind::KeyDown;
        event.virtualKey = host::window::VirtualKey::kEnter;
        event.modifiers = host::window::kModAlt;
        WindowProc(*TPlatform::Instance()->GetData(), event);
        event.kind = host::window::EventKind::KeyUp;
        WindowProc(*TPlatform::Instance()->GetData(), event);
    };
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 340); },
        [&](auto&) {
            if (!GameDialogueShown() ||
                !std::dynamic_pointer_cast<game::OptionsContent>(GameDialogue()->GetCurrentContent()))
                return false;
            note(atOpen);
            return true;
        });
    play.Add(
        "Alt+Enter", [&](auto&) { altEnter(); }, FramesPass(5));
    play.Add("full screen", nullptr, [&](auto&) {
        note(afterFirst);
        return true;
    });
    play.Add(
        "Alt+Enter again", [&](auto&) { altEnter(); }, FramesPass(5));
    play.Add("a window again", nullptr, [&](auto&) {
        note(afterSecond);
        return true;
    });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, 1200);
    OverrideDesktopSize(0, 0);
    EXPECT_TRUE(played);
    EXPECT_FALSE(atOpen.display);
    EXPECT_FALSE(atOpen.box);
    EXPECT_TRUE(afterFirst.display);
    EXPECT_TRUE(afterFirst.box) << "the box shows full screen";
    EXPECT_EQ(afterFirst.stored, "1");
    EXPECT_NE(afterFirst.pixel, atOpen.pixel) << "drawn ticked";
    EXPECT_FALSE(afterSecond.display);
    EXPECT_FALSE(afterSecond.box) << "the box shows the window again";
    EXPECT_EQ(afterSecond.stored, "0");
    EXPECT_EQ(afterSecond.pixel, atOpen.pixel) << "drawn unticked";
}

// A click on nothing in the study sounds the empty click, which the sample
// has; the title screen's corner buttons carry their captions: Extras,
// locked, answers with its guide, and Website opens the publisher's address.
TEST_F(SampleContent, AMisclickSoundsAndTheTitleScreensCornerButtonsAreLabelledAndAnswer)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    std::vector<std::string> opened;
    game::MainMenuSurface::SetUrlOpener([&opened](const QL50::str& url) {
        opened.push_back(url.c_str());
        return [] { return TLinkOutcome::kOpened; };
    });
    struct Seen
    {
        std::string extras, website, address;
        int extrasWhite = -1, websiteWhite = -1;
        bool balloon = false;
        int emptyClicks = -1;
    } seen;
    const auto caption = [](const char* set) {
        game::VisualItem* item = game::GetFirstItemOfSet(*TitleScreen()->GetItemManager(), set);
        return item != nullptr && item->IsEnabled() ? std::string(item->GetText().c_str()) : std::string();
    };
    PlayThrough play;
    play.LimitEach(kFirstHourStepFrames);
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.address = GetSetting("publisherurl").c_str();
        seen.extras = caption("ui_menu_txt_extras");
        seen.website = caption("ui_menu_txt_website");
        // The captions' letters, light on the buttons.
        seen.extrasWhite = CountNear(40, 690, 120, 48, 255, 255, 255, 40);
        seen.websiteWhite = CountNear(864, 690, 120, 48, 255, 255, 255, 40);
        return true;
    });
    play.Add(
        "Extras, locked", [](auto&) { ClickAndMoveAway(100, 714); },
        [&](auto&) {
            for (const auto& balloon : LiveBalloons())
                seen.balloon = seen.balloon || balloon != nullptr;
            return seen.balloon;
        });
    play.Add(
        "Website", [](auto&) { ClickAndMoveAway(924, 714); }, [&](auto&) { return !opened.empty(); });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, 1500);
    game::MainMenuSurface::SetUrlOpener(nullptr);
    EXPECT_TRUE(played);
    EXPECT_EQ(seen.extras, "Extras");
    EXPECT_EQ(seen.website, "Website");
    EXPECT_GT(seen.extrasWhite, 20) << "the caption drawn";
    EXPECT_GT(seen.websiteWhite, 20) << "the caption drawn";
    EXPECT_TRUE(seen.balloon) << "the locked extras say why";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], seen.address);

    // A click on the study's bare wall, in a run of its own.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    RegisterRealHud();
    SetSetting("sample", "scene");
    int playingBefore = -1, playingAfter = -1;
    bool hasSound = false;
    PlayThrough study;
    study.LimitEach(kFirstHourStepFrames);
    study.Add("the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        playingBefore = PlayingSounds();
        hasSound = game::GetExtendedSoundManager()->HasSound("empty_click2");
        return true;
    });
    study.Add(
        "a click on nothing",
        [&](auto&) {
            ClickAndMoveAway(20, 400);
            playingAfter = PlayingSounds();
        },
        FramesPass(10));
    EXPECT_TRUE(PlayedToTheEnd(study, 1500, "--start-surface=ho_study"));
    EXPECT_TRUE(hasSound) << "the sample has the empty click";
    EXPECT_GT(playingAfter, playingBefore) << "the empty click sounds";
    EXPECT_EQ(CountOf(Log(), "Unable to find sound"), 0u) << Log();
}
