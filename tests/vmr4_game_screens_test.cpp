// What a newcomer meets in the first hour of "The Study", end to end on the
// sample content: every dialog the game can open is there, the players
// window, the board's questions at its time-ups and at its Back, and the
// puzzles' answers to the player.
#include "tests/sample_content_fixture.h"

#include "game/core/table_readers.h"
#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/dialogue_kinds.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/jewel_board_questions.h"
#include "game/dialogs/profiles_window.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include <regex>

namespace {

// The dialog shown on the game window's dialogue surface, when it is of the
// kind and faded in.
template <class Content> std::shared_ptr<Content> ShownDialog()
{
    const auto dialogue = GameDialogue();
    if (!dialogue || !GameDialogueShown())
        return nullptr;
    return std::dynamic_pointer_cast<Content>(dialogue->GetCurrentContent());
}

// The study, with the real HUD, set to the second visit with the jewels:
// the board's gate, a purchase of each bonus listed in the shop, its Close,
// until the player's turn.
void StartTheStudysBoard(PlayThrough& play, int jewels = 0, std::vector<int> purchases = {})
{
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr;
    });
    play.Add(
        "the second visit",
        [jewels](auto&) {
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString(
                ("SetLOState('ho_study_v2', 5000) AddToJewels(" + std::to_string(jewels) + ")").c_str());
        },
        [](auto&) { return true; });
    play.Add(
        "the board's gate", [](auto&) { ClickAndMoveAway(660, 165); },
        [](auto&) { return StudyBoard() != nullptr && ShownDialog<game::UpgradesContent>() != nullptr; });
    // The purchase buttons stand 144 apart, the first at (296,504).
    for (int bonus : purchases)
        play.Add(
            "a purchase of bonus " + std::to_string(bonus),
            [bonus](auto&) { ClickAndMoveAway(296 + 144 * (bonus - 1), 504); }, FramesPass(3));
    play.Add(
        "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [](auto&) {
            game::JBSurface* board = StudyBoard();
            return board != nullptr && board->GetBoardState() == game::BoardState::kAwaitingInput;
        });
}

// The child of the top modal window of that name, or null.
TWindow* TopChild(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    return top != nullptr ? top->FindChild(name) : nullptr;
}

// A click on the centre of the top modal window's child.
void ClickChild(const char* name)
{
    const QL50::TRect r = TopChild(name)->GetAbsoluteRect();
    ClickAndMoveAway((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::string PlayerNames()
{
    game::ProfileManager* profiles = game::GetProfileManager();
    std::string names;
    for (int i = 0; i < profiles->GetUserCount(); ++i)
        names += std::string(i > 0 ? "," : "") + profiles->GetProfileName(i).c_str() +
                 (i == profiles->GetCurrentUser() ? "*" : "");
    return names;
}

// The players window in place: on top, slid in.
bool ProfilesWindowInPlace()
{
    TWindow* window = TopChild("profiles");
    auto* profiles = window != nullptr ? dynamic_cast<game::ProfilesWindow*>(window) : nullptr;
    return profiles != nullptr && profiles->GetStartTime() == 0;
}

bool BoardAwaitsThePlayer()
{
    game::JBSurface* board = StudyBoard();
    return board != nullptr && board->GetBoardState() == game::BoardState::kAwaitingInput &&
           GameDialogueHidden();
}

} // namespace

// Every dialog kind the game's code can open has its content in the sample,
// and each builds from it; a content folder taken away stops the game at its
// start with a line that names the folder.
// The study is a drawn room, not a handful of boxes: the frame holds many
// colours; each object to find is drawn at its click point (hiding its set
// changes the pixel there) and has at least three look-alikes drawn in the
// room (hiding each changes its place).
TEST_F(SampleContent, TheStudyIsADrawnRoomItsObjectsHiddenAmongLookAlikes)
{
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Object
    {
        const char* set;
        int x, y;
        Pixel shown{}, hidden{};
    };
    std::vector<Object> objects = {{"ho_study_pr_cup", 232, 332},   {"ho_study_pr_quill", 632, 452},
                                   {"ho_study_pr_book", 382, 532},  {"ho_study_pr_candle", 812, 332},
                                   {"ho_study_pr_key_a", 144, 584}, {"ho_study_pr_key_b", 904, 584}};
    struct Decoy
    {
        std::string set;
        QL50::TRect box;
        int changed = 0;
    };
    std::vector<Decoy> decoys;
    std::map<std::string, int> decoysOf;
    Frame shown, hidden;
    size_t colours = 0;
    int shownFrame = -1;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || !hidden.Empty())
            return;
        auto* scene = dynamic_cast<game::VisualItemSurface*>(
            sequence->GetContainer()->GetSurfaceByType(game::ContainerSlot::kMain, false).get());
        if (shownFrame < 0) {
            if (scene == nullptr || !StudyShown(*sequence))
                return;
            shownFrame = frame;
            shown = Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
            std::set<uint32_t> seen;
            for (int y = 0; y < 668; ++y)
                for (int x = 0; x < kScreenWidth; ++x) {
                    const Pixel p = shown.At(x, y);
                    seen.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
                }
            colours = seen.size();
            for (Object& o : objects) {
                o.shown = shown.At(o.x, o.y);
                if (game::VisualItemSet* set = scene->GetItemManager()->GetSet(o.set, false))
                    set->SetEnabled(false);
            }
            const std::string prefix = "ho_study_ef_decoy_";
            for (const auto& [name, set] : scene->GetItemManager()->GetSets()) {
                const std::string text = name.c_str();
                if (text.compare(0, prefix.size(), prefix) != 0 || set == nullptr || !set->IsEnabled())
                    continue;
                std::string kind = text.substr(prefix.size());
                while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back())))
                    kind.pop_back();
                ++decoysOf[kind];
                decoys.push_back({text, set->GetBounds()});
                set->SetEnabled(false);
            }
            return;
        }
        hidden = Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
        for (Object& o : objects)
            o.hidden = hidden.At(o.x, o.y);
        for (Decoy& d : decoys)
            for (int y = std::max(0, int(d.box.top)); y < std::min(668, int(d.box.bottom)); ++y)
                for (int x = std::max(0, int(d.box.left)); x < std::min(kScreenWidth, int(d.box.right));
                     ++x) {
                    const Pixel a = shown.At(x, y), b = hidden.At(x, y);
                    d.changed += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
                }
    };
    EXPECT_EQ(RunInProcessOnHandTime(400, "--start-surface=ho_study"), 0);
    ASSERT_GT(shownFrame, 0) << Log();
    ASSERT_FALSE(hidden.Empty());
    EXPECT_GT(colours, 64u) << "a drawn room, not a handful of flat colours";
    for (const Object& o : objects) {
        SCOPED_TRACE(o.set);
        EXPECT_TRUE(o.shown.r != o.hidden.r || o.shown.g != o.hidden.g || o.shown.b != o.hidden.b)
            << "the object is drawn at its click point";
    }
    for (const char* kind : {"cup", "quill", "book", "candle", "key"})
        EXPECT_GE(decoysOf[kind], 3) << kind << ": look-alikes to search among";
    for (const Decoy& d : decoys) {
        SCOPED_TRACE(d.set);
        const int area = int((d.box.right - d.box.left) * (d.box.bottom - d.box.top));
        EXPECT_GT(d.changed, area / 10) << "the look-alike is drawn in the room";
    }
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

TEST_F(SampleContent, EveryDialogKindTheGameOpensIsInTheSampleAndAMissingOneStopsTheStart)
{
    for (const game::DialogueKind& kind : game::GetDialogueKinds())
        for (const char* file : kind.files)
            EXPECT_TRUE(std::filesystem::exists(std::string(VMR4_CONTENT_DIR) + "/" + kind.root + file))
                << kind.root << file;

    RegisterRealHud();
    SetSetting("sample", "title");
    std::map<std::string, std::string> bounds;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "each dialog built",
        [&](auto&) {
            const auto note = [&](const char* name,
                                  const std::shared_ptr<game::DialogueSurfaceContent>& content) {
                const QL50::TRect r = content->GetBounds();
                bounds[name] = std::to_string(r.Width()) + "x" + std::to_string(r.Height());
            };
            note("common_exit", game::MakeDialogueContent<game::CommonExitContent>());
            note("game_reset", game::MakeDialogueContent<game::ResetGameContent>());
            note("options", game::MakeDialogueContent<game::OptionsContent>());
            note("credits", game::MakeDialogueContent<game::CreditsContent>());
            note("rules", game::MakeDialogueContent<game::RulesContent>());
            note("score", game::MakeDialogueContent<game::ScoreContent>());
            note("upgrades", game::MakeDialogueContent<game::UpgradesContent>());
            note("jewel_exit", game::MakeDialogueContent<game::JewelExitContent>());
            note("jewel_skip", game::MakeDialogueContent<game::JewelSkipContent>());
            note("info", game::CreateMessageBox("#Caption", "#A line of text.", "", ""));
            note("textual", game::CreateTextualContent("#Caption", "#A page of text."));
            note("chapter_tally", game::MakeDialogueContent<game::ChapterTallyContent>());
        },
        [](auto&) { return true; });
    ASSERT_TRUE(Played(play, 400));
    EXPECT_EQ(bounds.size(), game::GetDialogueKinds().size());
    for (const auto& [name, size] : bounds)
        EXPECT_NE(size.find('x'), 0u) << name << " has a size: " << size;
    EXPECT_EQ(bounds["jewel_skip"], "400x200");
    EXPECT_EQ(bounds["chapter_tally"], "480x320");
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();

    FreshProgramFolder();
    std::filesystem::remove_all(Assets() + "dialog/kinds/jewel_skip");
    EXPECT_EQ(RunProgram(""), 1) << ReadFile(m_root + "/output.txt");
    const std::string log = Log();
    EXPECT_NE(
        log.find("ERROR: The dialog content folder dialog/kinds/jewel_skip/ is missing or incomplete: it has "
                 "no visual_item_content.lua. The game cannot start."),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("vnInit returned FALSE: going to immediate shutdown."), std::string::npos) << log;
}

// Three time-ups on the board offer the skip, whose No deals the board again
// and whose Yes, at the next third time-up, skips the board back to the
// study.
TEST_F(SampleContent, TheBoardsThirdTimeUpOffersTheSkipAnsweredBothWays)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int timeUpsBeforeOffer = 0, boardAfterNo = -1, gate = -1, minigame = -1;
        bool offeredAgain = false;
        std::string skipText;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    StartTheStudysBoard(play);
    // A time-up deals the board again and opens its shop once more; its
    // Close gives the player the turn.
    const auto shopAgain = [&play](const std::string& name) {
        play.Add(name + ": the shop again", nullptr,
                 [](auto&) { return ShownDialog<game::UpgradesContent>() != nullptr; });
        play.Add(
            name + ": the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
            [](auto&) { return BoardAwaitsThePlayer(); });
    };
    for (int i = 1; i <= 2; ++i) {
        play.Add(
            "time-up " + std::to_string(i),
            [&](auto&) {
                StudyBoard()->OnTimeUp();
                ++seen.timeUpsBeforeOffer;
            },
            [](auto&) { return ShownDialog<game::JewelSkipContent>() == nullptr; });
        shopAgain("time-up " + std::to_string(i));
    }
    play.Add(
        "the third time-up", [](auto&) { StudyBoard()->OnTimeUp(); },
        [&](auto&) {
            const auto offer = ShownDialog<game::JewelSkipContent>();
            if (!offer)
                return false;
            seen.skipText = game::GetFirstItemOfSet(offer->GetItemManager(), "txtContent")->GetText().c_str();
            return true;
        });
    play.Add(
        "No, deal again", [](auto&) { ClickAndMoveAway(592, 429); },
        [](auto&) { return ShownDialog<game::JewelSkipContent>() == nullptr; });
    shopAgain("No");
    play.Add("the board after No", nullptr, [&](auto&) {
        seen.boardAfterNo = StudyBoard()->GetBoardState();
        return true;
    });
    play.Add(
        "the next time-up is the third again", [](auto&) { StudyBoard()->OnTimeUp(); },
        [&](auto&) {
            seen.offeredAgain = ShownDialog<game::JewelSkipContent>() != nullptr;
            return seen.offeredAgain;
        });
    play.Add(
        "Yes, skip", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.gate = LOState("gate_board");
            seen.minigame = LOState("jb_study_minigame");
            return true;
        });
    ASSERT_TRUE(PlayedToTheEnd(play, 9000, "--start-surface=ho_study"));
    EXPECT_EQ(seen.timeUpsBeforeOffer, 2) << "the first two time-ups deal again";
    EXPECT_EQ(seen.skipText, "The time is up again. Skip the board and go on?");
    EXPECT_EQ(seen.boardAfterNo, game::BoardState::kAwaitingInput);
    EXPECT_TRUE(seen.offeredAgain);
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.gate, 3001);
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u) << Log();
    EXPECT_EQ(CountOf(Log(), "!!CRASH!!"), 0u) << Log();
}

// The title screen's "Player: <name>" opens the players window: a second
// player made by New, the first ticked again, the second deleted after its
// question, OK; the title screen answers throughout. Without the window's
// script the click is logged and the title screen goes on answering.
TEST_F(SampleContent, ThePlayersWindowMakesSwitchesAndDeletesAPlayerAndTheTitleScreenStaysAlive)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::string atOpen, afterNew, afterSwitch, afterDelete, textAfterSwitch, textAtEnd;
        int windowsAtEnd = -1;
        bool optionsAfter = false, askedBeforeDelete = false;
    } seen;
    PlayThrough play;
    play.LimitEach(600);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Player: tester", [](auto&) { ClickAndMoveAway(512, 200); },
        [&](auto&) {
            if (!ProfilesWindowInPlace())
                return false;
            seen.atOpen = PlayerNames();
            return true;
        });
    play.Add(
        "New", [](auto&) { ClickChild("button_new"); },
        [](auto&) { return ModalsNamed("scripts/new_profile_dialog.lua") == 1; });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("bea");
            ClickAndMoveAway(452, 434);
        },
        [&](auto&) {
            if (ModalsNamed("scripts/new_profile_dialog.lua") != 0 || !ProfilesWindowInPlace())
                return false;
            seen.afterNew = PlayerNames();
            return true;
        });
    play.Add(
        "the first player's check", [](auto&) { ClickChild("check_0"); },
        [&](auto&) {
            if (game::GetProfileManager()->GetCurrentUser() != 0)
                return false;
            seen.afterSwitch = PlayerNames();
            seen.textAfterSwitch = ProfileText();
            return true;
        });
    play.Add(
        "the second player's check", [](auto&) { ClickChild("check_1"); },
        [](auto&) { return game::GetProfileManager()->GetCurrentUser() == 1; });
    play.Add(
        "Delete", [](auto&) { ClickChild("button_delete"); },
        [&](auto&) {
            seen.askedBeforeDelete = TopChild("profile_question_panel") != nullptr &&
                                     game::GetProfileManager()->GetUserCount() == 2;
            return TopChild("profile_question_panel") != nullptr;
        });
    play.Add(
        "Yes", [](auto&) { ClickChild("yes"); },
        [&](auto&) {
            if (game::GetProfileManager()->GetUserCount() != 1 || !ProfilesWindowInPlace())
                return false;
            seen.afterDelete = PlayerNames();
            return true;
        });
    play.Add(
        "OK", [](auto&) { ClickChild("button_ok"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s) || TopChild("profiles") != nullptr)
                return false;
            seen.windowsAtEnd =
                ModalsNamed("profile_dialog") + ModalsNamed("scripts/window/profiles_window.lua");
            seen.textAtEnd = ProfileText();
            return true;
        });
    play.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 340); },
        [&](auto&) {
            seen.optionsAfter = ShownDialog<game::OptionsContent>() != nullptr;
            return seen.optionsAfter;
        });
    ASSERT_TRUE(Played(play, 2400));
    EXPECT_EQ(seen.atOpen, "tester*");
    EXPECT_EQ(seen.afterNew, "tester,bea*");
    EXPECT_EQ(seen.afterSwitch, "tester*,bea");
    EXPECT_EQ(seen.textAfterSwitch, "Player: tester");
    EXPECT_TRUE(seen.askedBeforeDelete);
    EXPECT_EQ(seen.afterDelete.find("bea"), std::string::npos) << seen.afterDelete;
    EXPECT_EQ(seen.windowsAtEnd, 0);
    EXPECT_TRUE(seen.optionsAfter);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();

    // Without the window's script, in a run of its own.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    RegisterRealHud();
    SetSetting("sample", "title");
    FreshProgramFolder();
    std::filesystem::remove(Assets() + "scripts/window/profiles_window.lua");
    PlayThrough bare;
    bare.LimitEach(600);
    bool optionsWithoutScript = false;
    bare.Add("the title screen", nullptr, TitleScreenShown);
    bare.Add(
        "Player: tester", [](auto&) { ClickAndMoveAway(512, 200); }, FramesPass(30));
    bare.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 340); },
        [&](auto&) {
            optionsWithoutScript = ShownDialog<game::OptionsContent>() != nullptr;
            return optionsWithoutScript;
        });
    ASSERT_TRUE(Played(bare, 700));
    EXPECT_TRUE(optionsWithoutScript) << "the title screen still answers";
    EXPECT_EQ(CountOf(Log(), "The window script scripts/window/profiles_window.lua is missing"), 1u) << Log();
}

// Escape answers the players' dialogs as their Cancel, No and Close: the
// new-player dialog (whose name field is drawn before the first letter)
// makes no one, the delete question, which names the player, deletes no
// one, and the players window closes. The small boxes of the window scripts
// (the notices, the skip question, the locked Extras' notice) close on it
// too.
TEST_F(SampleContent, EscapeAnswersThePlayersDialogsAndTheSmallBoxesAsTheirCancelNoOrClose)
{
    constexpr const char* kNewPlayer = "scripts/new_profile_dialog.lua";
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        bool fieldPaper = false, fieldRim = false, boardBeside = false;
        std::string question, namesAfterNew, namesAfterQuestion;
        bool windowAfterNew = false, windowAfterQuestion = false, windowClosed = false;
    } seen;
    // The boxes as the game opens them: name, window script.
    const std::vector<std::pair<const char*, const char*>> boxes = {
        {"notice", "scripts/window/notice_dialog.lua"},
        {"save_failed", "scripts/window/save_failed_window.lua"},
        {"really_skip", "scripts/really_skip_minigame.lua"},
        {"premium_blocked", "scripts/premium_blocked.lua"},
    };
    std::map<std::string, int> leftOpen;
    PlayThrough play;
    play.LimitEach(600);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Player: tester", [](auto&) { ClickAndMoveAway(512, 200); },
        [](auto&) { return ProfilesWindowInPlace(); });
    play.Add(
        "New", [](auto&) { ClickChild("button_new"); },
        [kNewPlayer](auto&) { return ModalsNamed(kNewPlayer) == 1; });
    play.Add("the dialog faded in", nullptr, FramesPass(30));
    // The field, 308 x 40 at (358,346): cream paper inside a brass rim, on
    // the dark board.
    play.Add("the empty name field", nullptr, [&seen](auto&) {
        seen.fieldPaper = IsNear(PixelNow(620, 366), 246, 236, 212);
        seen.fieldRim = IsNear(PixelNow(361, 366), 201, 160, 64);
        const Pixel beside = PixelNow(350, 366);
        seen.boardBeside = beside.r < 120 && beside.g < 90;
        return true;
    });
    play.Add(
        "Escape", [](auto&) { PressEscapeAndItsCharacter(); },
        [&seen, kNewPlayer](auto&) {
            if (ModalsNamed(kNewPlayer) != 0)
                return false;
            seen.windowAfterNew = ProfilesWindowInPlace();
            seen.namesAfterNew = PlayerNames();
            return true;
        });
    play.Add(
        "Delete", [](auto&) { ClickChild("button_delete"); },
        [&seen](auto&) {
            auto* question = dynamic_cast<TText*>(TopChild("question"));
            if (TopChild("profile_question_panel") == nullptr || question == nullptr)
                return false;
            seen.question = question->GetLabel().c_str();
            return true;
        });
    play.Add("the question faded in", nullptr, FramesPass(30));
    play.Add(
        "Escape answers No", [](auto&) { PressEscapeAndItsCharacter(); },
        [&seen](auto&) {
            if (ModalsNamed("profile_question") != 0)
                return false;
            seen.windowAfterQuestion = ProfilesWindowInPlace();
            seen.namesAfterQuestion = PlayerNames();
            return true;
        });
    play.Add(
        "Escape closes the window", [](auto&) { PressEscapeAndItsCharacter(); },
        [&seen](game::PuzzleLogicalSequence& s) {
            return (seen.windowClosed = TitleScreenShown(s) && ModalsNamed("profile_dialog") == 0 &&
                                        TopChild("profiles") == nullptr);
        });
    for (const auto& [name, file] : boxes) {
        play.Add(
            std::string("the box ") + name,
            [name = name, file = file](auto&) {
                GetWindowManager()->DisplayDialog(file, "#A notice.", "", name);
            },
            [file = file](auto&) { return ModalsNamed(file) == 1; });
        play.Add(std::string("the box ") + name + " faded in", nullptr, FramesPass(30));
        play.Add(
            std::string("Escape closes ") + name, [](auto&) { PressEscapeAndItsCharacter(); },
            [&leftOpen, file = file](auto&) {
                leftOpen[file] = ModalsNamed(file);
                return leftOpen[file] == 0;
            });
    }
    ASSERT_TRUE(Played(play, 4000)) << StuckAt(play);
    EXPECT_TRUE(seen.fieldPaper) << "the field's paper";
    EXPECT_TRUE(seen.fieldRim) << "the field's brass rim";
    EXPECT_TRUE(seen.boardBeside) << "the board beside the field stays dark";
    EXPECT_TRUE(seen.windowAfterNew);
    EXPECT_EQ(seen.namesAfterNew, "tester*") << "Cancel makes no one";
    EXPECT_EQ(seen.question, "Delete the player tester and their saved game?");
    EXPECT_TRUE(seen.windowAfterQuestion);
    EXPECT_EQ(seen.namesAfterQuestion, "tester*") << "No deletes no one";
    EXPECT_TRUE(seen.windowClosed);
    for (const auto& [name, file] : boxes)
        EXPECT_EQ(leftOpen[file], 0) << name;
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Nothing of the study's board stands out above its shop (the tray's top
// lies under the shop's frame), and the board's title, on its plate below
// the board, stays whole in sight while the first jewels fall in from above.
TEST_F(SampleContent, TheShopCoversTheBoardAndTheBoardsTitleStaysInSightAsItsJewelsFallIn)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int boardAboveTheShop = -1, framesWatched = 0;
        std::vector<int> titleCovered;
    } seen;
    // The plate, 240 x 28 at (392,520): its cream left and right of the
    // words.
    const auto plateWhole = [] {
        for (const auto& [x, y] : {std::pair{397, 534}, std::pair{627, 534}, std::pair{512, 523}})
            if (!IsNear(PixelNow(x, y), 239, 227, 196))
                return false;
        return true;
    };
    PlayThrough play;
    play.LimitEach(900);
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr;
    });
    play.Add(
        "the second visit",
        [](auto&) {
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString("SetLOState('ho_study_v2', 5000)");
        },
        [](auto&) { return true; });
    play.Add(
        "the board's gate", [](auto&) { ClickAndMoveAway(660, 165); },
        [](auto&) { return StudyBoard() != nullptr && ShownDialog<game::UpgradesContent>() != nullptr; });
    play.Add("the shop faded in", nullptr, FramesPass(30));
    // Above the shop's frame (from y 176) the desk only: no brass of the
    // tray's rim or its bosses, no cream of a plate.
    play.Add("above the shop", nullptr, [&seen](auto&) {
        KeepScreen("board_shop");
        seen.boardAboveTheShop = 0;
        const std::vector<uint8_t> strip = PixelsNow(212, 100, 600, 74);
        for (size_t i = 0; i + 2 < strip.size(); i += 4) {
            const Pixel p{strip[i], strip[i + 1], strip[i + 2]};
            seen.boardAboveTheShop += IsNear(p, 201, 160, 64) || IsNear(p, 239, 227, 196) ? 1 : 0;
        }
        return true;
    });
    play.Add(
        "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&seen, plateWhole](auto&) {
            game::JBSurface* board = StudyBoard();
            if (GameDialogueHidden()) {
                if (++seen.framesWatched == 6)
                    KeepScreen("board_falling");
                if (!plateWhole())
                    seen.titleCovered.push_back(g_frame);
            }
            return board != nullptr && board->GetBoardState() == game::BoardState::kAwaitingInput;
        });
    ASSERT_TRUE(Played(play, 3000, "--start-surface=ho_study")) << StuckAt(play);
    EXPECT_EQ(seen.boardAboveTheShop, 0);
    EXPECT_GT(seen.framesWatched, 10) << "the jewels' fall was watched";
    EXPECT_EQ(seen.titleCovered, std::vector<int>()) << "frames where the title's plate was covered";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A dialogue closed just before another window opens over the title screen
// finishes leaving: it is not left half faded behind that window, whose
// modal stops the title screen's timers.
TEST_F(SampleContent, ADialogueClosedAsThePlayersWindowOpensIsNotLeftHalfFadedBehindIt)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    std::vector<std::string> leavingBehind;
    bool rulesShown = false, titleAfter = false;
    PlayThrough play;
    play.LimitEach(600);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Rules", [](auto&) { ClickAndMoveAway(512, 412); },
        [&](auto&) { return (rulesShown = ShownDialog<game::RulesContent>() != nullptr); });
    play.Add("the rules settled", nullptr, FramesPass(30));
    play.Add(
        "Close",
        [](auto&) {
            auto* border = dynamic_cast<game::BorderSurface*>(GameDialogue()->GetOverSurface().get());
            const TRect r = game::GetFirstPictureOfSet(*border->GetItemManager(), "border_pr_buttonclose")
                                .GetScreenRect();
            ClickAndMoveAway((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        },
        [](auto&) { return GameDialogue()->GetVisibleStatus() == game::ElementVisibility::kDisappearing; });
    play.Add(
        "Player: tester", [](auto&) { ClickAndMoveAway(512, 200); },
        [](auto&) { return TopChild("profiles") != nullptr; });
    auto frames = std::make_shared<int>(0);
    play.Add("the players window's first seconds", nullptr, [&leavingBehind, frames](auto&) {
        if (GameDialogue()->GetVisibleStatus() != game::ElementVisibility::kHidden)
            leavingBehind.push_back(std::to_string(*frames));
        return ++*frames >= 120;
    });
    play.Add(
        "OK", [](auto&) { ClickChild("button_ok"); },
        [&](game::PuzzleLogicalSequence& s) {
            return (titleAfter = TitleScreenShown(s) && TopChild("profiles") == nullptr);
        });
    ASSERT_TRUE(Played(play, 1800));
    EXPECT_TRUE(rulesShown);
    EXPECT_EQ(leavingBehind, std::vector<std::string>()) << "frames with the rules still drawn behind";
    EXPECT_TRUE(titleAfter);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The code lock answers a wrong code by wiping its stars at once and saying
// on the status line, drawn over the study below the close-up, where the
// code is written; the next press starts again; the right code plays its
// opening (the green band below the stars), and the card has its place in
// the bar when the close-up is left.
TEST_F(SampleContent, TheCodeLockShowsAWrongAndTheRightCodeApart)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string bandBefore, bandAfterWrong, bandOpen, statusAfterWrong, howTo;
        std::vector<uint8_t> lineBefore, lineAfterWrong;
        bool lineShown = false;
        std::vector<std::string> starsAfterWrong, starsAfterSixth;
        bool openAfterWrong = true, open = false, onBar = false, titleOnItsPlate = false;
    } seen;
    const auto star = [](int i) { return PaletteName(PixelNow(372 + 70 * (i - 1), 184)); };
    const auto band = [] { return PaletteName(PixelNow(512, 228)); };
    const auto lock = []() { return dynamic_cast<game::CodeSurface*>(GameZoomin().get()); };
    PlayThrough play;
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            if (s.GetCurrentZoomin() != "ag_codelock_zoomin" || lock() == nullptr ||
                !Exactly(PixelNow(320, 142), 240, 210, 40))
                return false;
            seen.bandBefore = band();
            // Either side of the title's words, the door's dark nameplate
            // (122 to 278 across its top, from 312,134), not its rim or
            // steel.
            seen.titleOnItsPlate = IsNear(PixelNow(312 + 128, 134 + 15), 30, 36, 48) &&
                                   IsNear(PixelNow(312 + 272, 134 + 15), 30, 36, 48);
            return true;
        });
    // The puzzle's first-open line has come and gone: the status line as it
    // stands before the wrong code.
    play.Add("the first-open line over", nullptr, [&seen, frames = 0](auto&) mutable {
        const game::VisualItem* line =
            game::GetFirstItemOfSet(*CurrentHud()->GetItemManager(), "hud_txt_status_message");
        if (seen.howTo.empty() && line != nullptr &&
            CurrentHud()->GetItemManager()->GetSet("hud_txt_status_message", false)->IsEnabled())
            seen.howTo = line->GetText().c_str();
        if (frames == 100)
            KeepScreen("codelock_howto");
        return ++frames >= 400;
    });
    play.Add(
        "the status line before", [&](auto&) { seen.lineBefore = PixelsNow(212, 620, 600, 40); },
        [](auto&) { return true; });
    for (int i = 1; i <= 6; ++i)
        play.Add(
            "a wrong digit " + std::to_string(i), [](auto&) { ClickAndMoveAway(402, 285); },
            [&, i](auto&) {
                if (lock() == nullptr || int(lock()->GetEntered().Length()) != (i == 6 ? 1 : i == 5 ? 0 : i))
                    return false;
                if (i == 5) {
                    for (int k = 1; k <= 5; ++k)
                        seen.starsAfterWrong.push_back(star(k));
                    seen.openAfterWrong = lock()->IsOpen();
                }
                if (i == 6)
                    for (int k = 1; k <= 5; ++k)
                        seen.starsAfterSixth.push_back(star(k));
                return true;
            });
    play.Add("a wrong code's moment", nullptr, FramesPass(40));
    play.Add(
        "the band after the wrong code",
        [&](auto&) {
            seen.bandAfterWrong = band();
            game::VisualItem* line =
                game::GetFirstItemOfSet(*CurrentHud()->GetItemManager(), "hud_txt_status_message");
            seen.statusAfterWrong = line != nullptr ? line->GetText().c_str() : "";
            seen.lineShown =
                line != nullptr &&
                CurrentHud()->GetItemManager()->GetSet("hud_txt_status_message", false)->IsEnabled();
            seen.lineAfterWrong = PixelsNow(212, 620, 600, 40);
        },
        [](auto&) { return true; });
    // The sixth press began a new entry: clear it with four more, then the code.
    for (int i = 0; i < 4; ++i)
        play.Add(
            "filling the entry", [](auto&) { ClickAndMoveAway(402, 285); }, FramesPass(2));
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (const auto& [x, y] : digits)
        play.Add(
            "a digit of the code", [x = x, y = y](auto&) { ClickAndMoveAway(x, y); }, FramesPass(2));
    play.Add("the opening", nullptr, [&](auto&) {
        if (lock() == nullptr || !lock()->IsOpen())
            return false;
        seen.open = true;
        return true;
    });
    play.Add("the opening played", nullptr, FramesPass(50));
    play.Add(
        "the band open", [&](auto&) { seen.bandOpen = band(); }, [](auto&) { return true; });
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || !StudyShownWithTheRealHud(s))
                return false;
            const auto entry = EdithsEntry("finamecardvic1");
            seen.onBar = entry != nullptr && CurrentSceneHud()->HasInventoryDrawer(entry.get());
            return true;
        });
    ASSERT_TRUE(Played(play, 3000, "--start-surface=ho_study"));
    EXPECT_EQ(seen.bandBefore, "other") << "the band hidden: the navy plate";
    EXPECT_TRUE(seen.titleOnItsPlate) << "the title on the door's nameplate, not across its top edge";
    EXPECT_EQ(seen.starsAfterWrong, std::vector<std::string>(5, seen.bandBefore)) << "a wrong code is wiped";
    EXPECT_NE(seen.statusAfterWrong.find("journal"), std::string::npos)
        << "the status line says where the code is: " << seen.statusAfterWrong;
    EXPECT_TRUE(seen.lineShown);
    EXPECT_NE(seen.lineAfterWrong, seen.lineBefore) << "the line is drawn";
    EXPECT_FALSE(seen.openAfterWrong);
    EXPECT_EQ(seen.bandAfterWrong, "other") << "and opens nothing";
    EXPECT_EQ(seen.starsAfterSixth, (std::vector<std::string>{"yellow", seen.bandBefore, seen.bandBefore,
                                                              seen.bandBefore, seen.bandBefore}))
        << "the next press starts again";
    // A wrong key lights its star as a right one does: the first-open line
    // says so.
    EXPECT_NE(seen.howTo.find("each press lights a star"), std::string::npos) << seen.howTo;
    EXPECT_EQ(seen.howTo.find("right key"), std::string::npos) << seen.howTo;
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.bandOpen, "green") << "the right code opens the lock";
    EXPECT_TRUE(seen.onBar);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Every text that goes on the status line lies inside its plate, clear of
// the plate's brass rim: the lines of the content's guides (the attic's
// closing words among them), those the game writes there itself, and the
// grid's count at its larger size. Shown as a player sees them, the
// closing words leave the rim as it is drawn without them.
TEST_F(SampleContent, EveryStatusLineTextLiesInsideItsPlate)
{
    std::vector<std::string> labels = {"hud@msg@jewelboard_started", "rotational_set@tlp@cyrcle_blocked"};
    const std::regex statusGuide(R"re(Publisher = 1, TextualValue = "([^"]+)")re");
    for (const auto& file : std::filesystem::recursive_directory_iterator(VMR4_CONTENT_DIR)) {
        if (file.path().filename() != "tooltips.lua")
            continue;
        const std::string guides = ReadFile(file.path().string());
        for (std::sregex_iterator it(guides.begin(), guides.end(), statusGuide), end; it != end; ++it)
            labels.push_back((*it)[1]);
    }
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    ASSERT_GT(labels.size(), 20u) << "the guides' status lines found";
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr int kRim = 6;
    std::vector<std::string> outside;
    int rimPixelsChanged = -1;
    std::vector<uint8_t> rimBefore;
    TRect plate;
    const auto rim = [&plate] {
        // The plate's edge and its margin all round, row by row.
        std::vector<uint8_t> pixels;
        for (int y = plate.top; y < plate.bottom; ++y) {
            const bool edgeRow = y < plate.top + kRim || y >= plate.bottom - kRim;
            const std::vector<uint8_t> row = PixelsNow(plate.left, y, plate.Width(), 1);
            for (int x = 0; x < plate.Width(); ++x)
                if (edgeRow || x < kRim || x >= plate.Width() - kRim)
                    pixels.insert(pixels.end(), row.begin() + 4 * x, row.begin() + 4 * x + 3);
        }
        return pixels;
    };
    PlayThrough play;
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add("each text laid out on the line", nullptr, [&](auto&) {
        game::VisualItemManager& hud = *CurrentHud()->GetItemManager();
        game::VisualItem& line = *game::GetFirstItemOfSet(hud, "hud_txt_status_message");
        plate = game::GetFirstPictureOfSet(hud, "hud_ef_statusplate").GetScreenRect();
        const auto check = [&](const std::string& label, const QL50::str& text) {
            line.SetText(text);
            const std::string place = ItemTextPlace(line, plate, kRim);
            if (place != "inside")
                outside.push_back(label + ": " + place);
        };
        for (const std::string& label : labels)
            check(label, game::GetLocalizedText(label.c_str()));
        CurrentHud()->GetStatusLine().SetStatusMessageFontSize(22);
        check("the grid's count", game::GetLocalizedText("grid_difference@cpt@counter", "12"));
        CurrentHud()->GetStatusLine().SetStatusMessageFontSize(16);
        line.SetText(QL50::str());
        return true;
    });
    play.Add(
        "the plate alone", [](auto&) { CurrentHud()->GetStatusLine().ShowStatusMessage(" ", true); },
        FramesPass(40));
    play.Add(
        "the closing words",
        [&](auto&) {
            rimBefore = rim();
            CurrentHud()->GetStatusLine().ShowStatusMessage(game::GetLocalizedText("sample@tlp@finished"),
                                                            true);
        },
        FramesPass(40));
    play.Add("the rim under the words", nullptr, [&](auto&) {
        KeepScreen("status_line_closing_words");
        const std::vector<uint8_t> after = rim();
        rimPixelsChanged = 0;
        for (size_t i = 0; i < after.size() && i < rimBefore.size(); i += 3)
            rimPixelsChanged += after[i] != rimBefore[i] || after[i + 1] != rimBefore[i + 1] ||
                                        after[i + 2] != rimBefore[i + 2]
                                    ? 1
                                    : 0;
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 1500, "--start-surface=ho_study")) << StuckAt(play);
    EXPECT_EQ(outside, std::vector<std::string>());
    EXPECT_FALSE(rimBefore.empty());
    EXPECT_EQ(rimPixelsChanged, 0) << "the closing words drawn on the plate's rim";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A player who buys nothing wins the study's board by swaps alone, well
// within its time; the HUD's score follows the board's points as they come.
// The board's decisions are seeded from a fixed sequence, so the game is the
// same in every run: its first deal leaves no swap (as about one deal in four
// hundred does), the board asks its question once, and its Yes deals again.
TEST_F(SampleContent, TheStudysBoardIsWonBySwapsAloneWithinItsTime)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    // The deal of the model's test of the study's board without a move.
    uint32_t seed = 105;
    game::SetBoardSeedSourceForTests([&seed] { return ++seed; });
    struct SeedsBack
    {
        ~SeedsBack() { game::SetBoardSeedSourceForTests(nullptr); }
    } seedsBack;
    struct Seen
    {
        SwapPlay swaps;
        int gate = -1, minigame = -1;
        unsigned remainingAtStart = 0;
        bool firstDealHasASwap = true;
        std::string scoreTextAtWin, scoreTextExpected;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    StartTheStudysBoard(play);
    play.Add("the player's turn", nullptr, [&](auto&) {
        if (!BoardRestsForThePlayer(*StudyBoard()))
            return false;
        seen.remainingAtStart = CurrentHud()->GetRemainingMs();
        seen.firstDealHasASwap = BestSwap(*StudyBoard()).newGold >= 0;
        return true;
    });
    SwapUntilTheStudysBoardIsWon(play, seen.swaps, 60);
    play.Add("the HUD's score at the win", nullptr, [&](auto&) {
        seen.scoreTextAtWin = CurrentHud()->GetSetText("hud_txt_score_value").c_str();
        const int total = game::GetStatisticsManager()->GetTotalScore();
        seen.scoreTextExpected =
            game::GetLocalizedText("hud_dlc_score", game::FormatNumberWithDivisor(unsigned(total))).c_str();
        return true;
    });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithAnyHud(s))
            return false;
        seen.gate = LOState("gate_board");
        seen.minigame = LOState("jb_study_minigame");
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 9000, "--start-surface=ho_study"));
    EXPECT_GE(seen.swaps.swaps, 3);
    EXPECT_EQ(seen.swaps.bonusUses, 0) << "nothing bought, nothing used";
    EXPECT_FALSE(seen.firstDealHasASwap);
    EXPECT_EQ(seen.swaps.noMoveQuestions, 1) << "one question, whose Yes dealt a board with a swap";
    EXPECT_GE(seen.remainingAtStart, 179000u);
    EXPECT_GT(seen.swaps.secondsLeft, 60u) << "won with time to spare";
    EXPECT_EQ(seen.swaps.scoreAtWin, seen.swaps.scoreBeforeWin + 1000 + int(seen.swaps.secondsLeft));
    // The HUD shows the game's score, which takes the act's board points in
    // when the act's tally closes it.
    EXPECT_EQ(seen.scoreTextAtWin, seen.scoreTextExpected);
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.gate, 3001);
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u) << Log();
}

// A deal without a swap that makes a line: seven seconds on, the board
// answers. Without a bonus it asks the lost board's question, whose Yes
// deals again; with a bonus bought in the next shop it pulses the bonus's
// HUD button instead and asks nothing. The board here is one row of three
// cells, on which no deal ever has a move.
TEST_F(SampleContent, ABoardDealtWithoutAMoveAsksOrOffersTheBonus)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    {
        std::ofstream level(Assets() + "minigames/jewelboard/jewelboard_surface.lua", std::ios::trunc);
        level << R"lua(return { configuration_table = { transparent_tiles = false, visit2 = {
  board_definition = { { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }, { 0, 2, 2, 2, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } },
  weights_table = { { jewel_name = "red", jewel_weight = 1 }, { jewel_name = "gren", jewel_weight = 1 },
                    { jewel_name = "blue", jewel_weight = 1 }, { jewel_name = "amber", jewel_weight = 1 } },
  board_time = 180000,
  lua_on_end = "SetLOState('gate_board', 3001); DelayedLeaveBackFrom('jb_study')" } },
  jewel_table_animations = {} })lua";
    }
    struct Seen
    {
        int turnFrame = -1, questionFrame = -1, secondTurnFrame = -1;
        std::string title, text;
        int stateAtQuestion = -1, stateAfterPulse = -1;
        std::set<std::string> bonusPixels;
        bool askedWithBonus = false;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    StartTheStudysBoard(play, 25);
    play.Add("the player's turn", nullptr, [&](auto&) {
        seen.turnFrame = g_frame;
        return true;
    });
    play.Add("the board's question", nullptr, [&](auto&) {
        const auto question = ShownDialog<game::YesNoContent>();
        if (!question)
            return false;
        seen.questionFrame = g_frame;
        seen.title = question->GetTitle().c_str();
        seen.text = game::GetFirstItemOfSet(question->GetItemManager(), "txtContent")->GetText().c_str();
        seen.stateAtQuestion = StudyBoard()->GetBoardState();
        return true;
    });
    play.Add(
        "Yes, deal again", [](auto&) { ClickAndMoveAway(432, 429); },
        [](auto&) { return ShownDialog<game::UpgradesContent>() != nullptr; });
    play.Add(
        "a purchase of the first bonus", [](auto&) { ClickAndMoveAway(302, 504); }, FramesPass(3));
    play.Add(
        "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&](auto&) {
            if (!BoardAwaitsThePlayer())
                return false;
            seen.secondTurnFrame = g_frame;
            return true;
        });
    // The button's corner, clear of its count.
    play.Add("seven seconds and the pulse", nullptr, [&](auto&) {
        seen.askedWithBonus = seen.askedWithBonus || ShownDialog<game::YesNoContent>() != nullptr;
        if (g_frame > seen.secondTurnFrame + 7000 / 16)
            seen.bonusPixels.insert(PaletteName(PixelNow(792, 16)) + ":" +
                                    std::to_string(PixelNow(792, 16).r));
        if (g_frame < seen.secondTurnFrame + 9000 / 16)
            return false;
        seen.stateAfterPulse = StudyBoard()->GetBoardState();
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_study"));
    EXPECT_GE(seen.questionFrame - seen.turnFrame, 7000 / 16 - 2) << "the hint's wait first";
    EXPECT_LE(seen.questionFrame - seen.turnFrame, 7000 / 16 + 120);
    EXPECT_EQ(seen.title, "Jewel board");
    EXPECT_EQ(seen.text, "No move is left. Try again?");
    EXPECT_EQ(seen.stateAtQuestion, game::BoardState::kFailed);
    EXPECT_FALSE(seen.askedWithBonus) << "an owned bonus is offered instead of the question";
    EXPECT_GE(seen.bonusPixels.size(), 2u) << "the bonus's button pulses";
    EXPECT_EQ(seen.stateAfterPulse, game::BoardState::kAwaitingInput) << "the player may use the bonus";
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u) << Log();
}

// The pause menu's Main menu on the board asks the board's own question: No
// gives the board back to the player, Yes ends the board's game and leads to
// the title screen. The HUD's Back leaves the board for the study without a
// question, the board not won, and its gate opens it again.
TEST_F(SampleContent, TheBoardsExitQuestionIsAskedOnLeavingAndBackLeadsToTheStudy)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string text;
        int stateAfterNo = -1, minigameAfterBack = -1, gateAfterBack = -1;
        bool askedOnBack = false, boardAgain = false, titleAfterYes = false;
        int scoreAfterYes = -1;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    StartTheStudysBoard(play);
    play.Add(
        "Back", [](auto&) { ClickAndMoveAway(212, 32); },
        [&](game::PuzzleLogicalSequence& s) {
            seen.askedOnBack = seen.askedOnBack || ShownDialog<game::JewelExitContent>() != nullptr;
            if (!StudyShownWithAnyHud(s) || StudyBoard() != nullptr)
                return false;
            seen.minigameAfterBack = LOState("jb_study_minigame");
            seen.gateAfterBack = LOState("gate_board");
            return true;
        });
    play.Add(
        "the board's gate again", [](auto&) { ClickAndMoveAway(660, 165); },
        [&](auto&) {
            seen.boardAgain = StudyBoard() != nullptr;
            return seen.boardAgain;
        });
    // The board deals again, its shop first when it opens it.
    play.Add("the player's turn again", nullptr, [](auto&) {
        if (ShopShown())
            ClickAndMoveAway(512, 587);
        return BoardAwaitsThePlayer();
    });
    // The board's question, in the pause window.
    const auto question = [] {
        const auto dialogue = PauseDialogue();
        return dialogue && PauseDialogueShown()
                   ? std::dynamic_pointer_cast<game::JewelExitContent>(dialogue->GetCurrentContent())
                   : nullptr;
    };
    play.Add(
        "Escape", [](auto&) { PressEscape(); }, PauseMenuInPlace);
    play.Add(
        "Main menu", [](auto&) { ClickAndMoveAway(512, 490); },
        [&](auto&) {
            if (!question())
                return false;
            seen.text =
                game::GetFirstItemOfSet(question()->GetItemManager(), "txtContent")->GetText().c_str();
            return true;
        });
    play.Add(
        "No", [](auto&) { ClickAndMoveAway(592, 429); },
        [&](game::PuzzleLogicalSequence& s) { return !question() && PauseMenuInPlace(s); });
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [&](auto&) {
            if (game::PauseWindow::Instance != nullptr || !BoardAwaitsThePlayer())
                return false;
            seen.stateAfterNo = StudyBoard()->GetBoardState();
            return true;
        });
    play.Add(
        "Escape again", [](auto&) { PressEscape(); }, PauseMenuInPlace);
    play.Add(
        "Main menu again", [](auto&) { ClickAndMoveAway(512, 490); },
        [&](auto&) { return question() != nullptr; });
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (game::PauseWindow::Instance != nullptr || !TitleScreenShown(s))
                return false;
            seen.titleAfterYes = true;
            return true;
        });
    ASSERT_TRUE(PlayedToTheEnd(play, 6000, "--start-surface=ho_study"));
    EXPECT_FALSE(seen.askedOnBack) << "Back asks nothing";
    EXPECT_NE(seen.minigameAfterBack, 5000) << "the board is not won by leaving it";
    EXPECT_NE(seen.gateAfterBack, 3001);
    EXPECT_TRUE(seen.boardAgain);
    EXPECT_EQ(seen.text, "Leave the board? The jewels on it are lost.");
    EXPECT_EQ(seen.stateAfterNo, game::BoardState::kAwaitingInput) << "No gives the board back";
    EXPECT_TRUE(seen.titleAfterYes);
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u) << Log();
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The free-swap bonus, bought in the shop and picked up on the HUD, is spent
// once: its count drops by one at the pick-up and not again at the swap. It
// swaps two jewels that stand apart, which no plain swap may, and the line
// it makes explodes and turns its cells gold.
TEST_F(SampleContent, TheFreeSwapBonusIsSpentOnceAndSwapsJewelsThatStandApart)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int countBought = -1, countPicked = -1, countAfter = -1, selectedPicked = -1, selectedAfter = -1;
        int goldBefore = -1, goldAfter = -1, scoreBefore = -1, scoreAfter = -1;
        game::CellPos from{-1, -1}, to{-1, -1};
        bool plainRefused = false;
    } seen;
    const auto gold = [] {
        int count = 0;
        for (const auto& [row, column] : kStudyBoardPlayable)
            count += StudyBoard()->GetModel().GetCell(row, column)->goldTile ? 1 : 0;
        return count;
    };
    const auto bonusCount = [] { return game::GetGameStateStore()->JbBonusCounts->Peek()[2]; };
    // Two cells apart whose exchange makes a line.
    const auto findFarSwap = [&seen] {
        game::JBSurface& board = *StudyBoard();
        game::BoardRules& rules = board.GetModel().GetRules();
        for (const auto& [r1, c1] : kStudyBoardPlayable)
            for (const auto& [r2, c2] : kStudyBoardPlayable) {
                const game::CellPos a{r1, c1}, b{r2, c2};
                if (std::abs(r1 - r2) + std::abs(c1 - c2) < 2 ||
                    board.GetModel().GetJewelAt(r1, c1) == nullptr ||
                    board.GetModel().GetJewelAt(r2, c2) == nullptr)
                    continue;
                rules.SwapJewelData(a, b);
                rules.explosionList.clear();
                const bool line = rules.CheckMatchAt(true, a.x, a.y) || rules.CheckMatchAt(true, b.x, b.y);
                rules.explosionList.clear();
                rules.SwapJewelData(b, a);
                if (line) {
                    seen.from = a;
                    seen.to = b;
                    return true;
                }
            }
        return false;
    };
    PlayThrough play;
    play.LimitEach(1500);
    StartTheStudysBoard(play, 50, {3, 3});
    play.Add("the player's turn", nullptr, [&](auto&) {
        if (!BoardRestsForThePlayer(*StudyBoard()) || !findFarSwap())
            return false;
        seen.countBought = bonusCount();
        seen.goldBefore = gold();
        seen.scoreBefore = StudyBoard()->GetModel().GetBoardScore();
        return true;
    });
    // Without the bonus the second press only selects the far cell.
    play.Add(
        "a plain press on the first cell",
        [&](auto&) {
            const auto [x, y] = StudyBoardCentre(seen.from.x, seen.from.y);
            ClickAndMoveAway(x, y);
        },
        FramesPass(2));
    play.Add(
        "a plain press on the far cell",
        [&](auto&) {
            const auto [x, y] = StudyBoardCentre(seen.to.x, seen.to.y);
            ClickAndMoveAway(x, y);
        },
        FramesPass(30));
    play.Add("nothing swapped", nullptr, [&](auto&) {
        seen.plainRefused = gold() == seen.goldBefore &&
                            StudyBoard()->GetModel().GetBoardScore() == seen.scoreBefore &&
                            BoardRestsForThePlayer(*StudyBoard());
        return true;
    });
    play.Add(
        "the free swap picked up", [](auto&) { ClickAndMoveAway(932, 36); },
        [&](auto&) {
            seen.selectedPicked = int(game::GetGameStateStore()->SelectedJbBonus->Peek());
            seen.countPicked = bonusCount();
            return seen.selectedPicked == 3;
        });
    // The plain press above left the far cell selected; start afresh.
    play.Add(
        "the first cell",
        [&](auto&) {
            game::JBSurface* board = StudyBoard();
            board->Swaps().SetSelection(-1, -1);
            const auto [x, y] = StudyBoardCentre(seen.from.x, seen.from.y);
            ClickAndMoveAway(x, y);
        },
        FramesPass(2));
    play.Add(
        "the far cell",
        [&](auto&) {
            const auto [x, y] = StudyBoardCentre(seen.to.x, seen.to.y);
            ClickAndMoveAway(x, y);
        },
        FramesPass(10));
    play.Add("the board at rest again", nullptr, [&](auto&) {
        game::JBSurface* board = StudyBoard();
        if (board == nullptr || !BoardRestsForThePlayer(*board))
            return false;
        seen.goldAfter = gold();
        seen.scoreAfter = board->GetModel().GetBoardScore();
        seen.countAfter = bonusCount();
        seen.selectedAfter = int(game::GetGameStateStore()->SelectedJbBonus->Peek());
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 5000, "--start-surface=ho_study"));
    EXPECT_EQ(seen.countBought, 2);
    EXPECT_TRUE(seen.plainRefused) << "cells apart take no plain swap";
    EXPECT_EQ(seen.countPicked, 1) << "spent at the pick-up";
    EXPECT_EQ(seen.countAfter, 1) << "and not again at the swap";
    EXPECT_EQ(seen.selectedAfter, 0) << "the bonus used up";
    EXPECT_GE(seen.goldAfter, seen.goldBefore + 3) << "the line's cells turned gold";
    EXPECT_GT(seen.scoreAfter, seen.scoreBefore);
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u) << Log();
}
