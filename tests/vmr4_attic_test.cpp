// The attic of "The Study", played as a player plays it: the second visit's
// list opens the study's door to the attic; each of the attic's five cubes
// opens close up, each face enters its puzzle, which is played to its end
// (by moves where they are few, by a player that reads the screen for the
// tokens, the circuit and the tangram, else by the HUD's Skip and its
// question)
// and leads back; a cube whose three puzzles are done opens once; the
// attic's own list ends the game. Every input is a real click, key or drag
// at the point a player would use, one 16 ms frame after another.
#include "tests/attic_player.h"
#include "tests/sample_content_fixture.h"
#include "tests/tangram_player.h"

#include "game/minigames_board/atomix_surface.h"
#include "game/minigames_board/minigame_cube_surface.h"
#include "game/minigames_board/pipe_surface.h"
#include "game/minigames_board/rotational_set_surface.h"
#include "game/minigames_board/scrolling_puzzle_surface.h"
#include "game/minigames_board/token_surface.h"
#include "game/minigames_board/unblock_me_surface.h"
#include "game/minigames_difference/differences_surface.h"
#include "game/minigames_difference/grid_difference_surface.h"
#include "game/minigames_difference/similarity_surface.h"
#include "game/minigames_difference/tile_grid.h"
#include "game/minigames_difference/viper_pit_surface.h"
#include "game/minigames_placement/arrow_puzzle_surface.h"
#include "game/minigames_placement/electrical_circuit_surface.h"
#include "game/minigames_placement/puzzle_surface.h"
#include "game/minigames_placement/symbol_cards_surface.h"

#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <utility>

namespace {

// The study's second visit, from its opening on: the last two objects
// found, and the door to the attic taken.
void WalkOnIntoTheAttic(PlayThrough& play)
{
    // Shut and padlocked, without sparkles, while the book and the candle
    // still lie: the ajar look's stairs are lit where the shut leaf is dark.
    play.Until("the door shut", nullptr, "gate_attic", 6);
    play.Add("the door drawn shut", nullptr, [](game::PuzzleLogicalSequence& s) {
        const game::LogicalItem* door =
            s.GetCurrentBlock() != nullptr ? s.GetCurrentBlock()->FindItem("gate_attic") : nullptr;
        const Pixel stairs = PixelNow(990, 415);
        return door != nullptr && !door->IsInteresting() && stairs.r < 140 && stairs.g < 100;
    });
    play.Click("book", 382, 532, "list_book", 1000);
    play.Click("candle", 812, 332, "list_candle", 1000);
    play.Until("the door opens", nullptr, "gate_attic", 3000);
    play.Add(
        "the door", [](auto&) { ClickAndMoveAway(986, 485); }, AtticShown);
}

// The study's second visit: the first finished by Lua, the journal closed,
// the last two objects found, and the door to the attic taken.
void WalkIntoTheAttic(PlayThrough& play)
{
    OpenTheSecondVisitThroughTheJournal(play);
    WalkOnIntoTheAttic(play);
}

} // namespace

// The attic asked first for its list: the lantern and the globe are found,
// but the clock is not on its beam while a cube is shut, its line stays
// greyed, the status line says what the attic wants and the story goes on.
// Every puzzle then played from its cube's face; each cube opened once more
// opens its lid; the last lid brings the clock, and the clock ends the game.
TEST_F(SampleContent, TheAtticsCubesLeadToEveryPuzzleWhichLeadsBackAndItsListEndsTheGame)
{
    constexpr int kFrames = 30000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AtticPlay seen;
    struct Waiting
    {
        uint32_t clock = 0, clockLine = 0;
        int clockLineStatus = -1;
        bool completed = true, clockDrawn = true;
        std::string status;
    } waiting;
    uint32_t clockAfterLids = 0;
    bool completed = false;
    PlayThrough play;
    play.LimitEach(1500);
    WalkIntoTheAttic(play);
    play.Click("lantern", 182, 212, "list_lantern", 1000);
    play.Click("globe", 532, 232, "list_globe", 1000);
    // Where the clock will stand: a click there finds nothing yet.
    play.Add(
        "the clock's beam", [](auto&) { ClickAndMoveAway(882, 202); }, FramesPass(60));
    play.Add("the attic waiting for its cubes", nullptr, [&waiting](game::PuzzleLogicalSequence& s) {
        waiting.status = HudStatusText();
        if (waiting.status.empty())
            return false;
        waiting.clock = StateOf(s, "clock");
        waiting.clockLine = StateOf(s, "list_clock");
        waiting.clockLineStatus = ListStatus("list_clock");
        waiting.completed = game::GetGameStateStore()->GameCompleted->Peek();
        auto* attic = ShownMain<game::VisualItemSurface>();
        const game::VisualItemSet* clock =
            attic != nullptr ? attic->GetItemManager()->GetSet("ho_attic_pr_clock", true) : nullptr;
        waiting.clockDrawn = clock == nullptr || clock->IsEnabled();
        return true;
    });
    PlayEveryCubesPuzzles(play, seen);
    play.Add("the clock on its beam", nullptr, [&clockAfterLids](game::PuzzleLogicalSequence& s) {
        clockAfterLids = StateOf(s, "clock");
        return clockAfterLids == 1;
    });
    // The attic's list ends the game: the act's tally, its Close, the title.
    play.Click("clock", 882, 202, "list_clock", 1000);
    play.Add("the game complete", nullptr, [&completed](auto&) {
        completed = game::GetGameStateStore()->GameCompleted->Peek();
        return completed;
    });
    play.Add("the tally shown", nullptr, [](auto&) { return GameDialogueShown(); });
    play.Add("the tally counted", nullptr, FramesPass(400));
    play.Add(
        "the tally's Close", [](auto&) { ClickAndMoveAway(512, 547); }, TitleScreenShown);
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames, "--start-surface=ho_study", [&seen] { return seen.last; }));
    EXPECT_EQ(waiting.clock, 6u) << "the clock waits for the lids";
    EXPECT_EQ(waiting.clockLine, 1001u);
    EXPECT_EQ(waiting.clockLineStatus, 2) << "the clock's line greyed";
    EXPECT_FALSE(waiting.clockDrawn);
    EXPECT_FALSE(waiting.completed);
    EXPECT_EQ(waiting.status,
              "The clock appears on its beam once every cube stands open: solve the puzzles on their faces.");
    EXPECT_EQ(seen.entered, AtticPuzzleNames());
    EXPECT_EQ(seen.done, AtticPuzzleNames());
    EXPECT_EQ(seen.opened, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.lids, std::vector<std::string>(5, "yellow")) << "the opened lids";
    EXPECT_EQ(clockAfterLids, 1u);
    EXPECT_TRUE(completed);
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[ho_attic, 3500]: Sample_AtticDone()"), std::string::npos);
    EXPECT_EQ(CountOf(log, "Sample_AtticDone()"), 1u);
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "#####", "FATAL", "Unable to find sound", "Can not locate"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

namespace {

// Where the player sees the HUD's button: the middle of its picture.
std::pair<int, int> HudButtonCentre(const char* name)
{
    game::HudSurface* hud = CurrentHud();
    if (hud == nullptr)
        return {-1, -1};
    const QL50::TRect r = game::GetFirstPictureOfSet(*hud->GetItemManager(), name).GetScreenRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The main surface of the game window, if it shows items.
std::shared_ptr<game::VisualItemSurface> MainItemSurface()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    return window != nullptr
               ? std::dynamic_pointer_cast<game::VisualItemSurface>(
                     window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true))
               : nullptr;
}

// Whether the box lies clear of the picture of the HUD's set.
bool ClearOfTheHudSet(const QL50::TRect& a, const char* hudSet)
{
    game::HudSurface* hud = CurrentHud();
    if (hud == nullptr)
        return false;
    const QL50::TRect b = game::GetFirstPictureOfSet(*hud->GetItemManager(), hudSet).GetScreenRect();
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Whether the main surface's set lies clear of the HUD's picture: their
// screen rectangles do not overlap.
bool ClearOfTheHud(const char* set, const char* hudSet)
{
    const auto main = MainItemSurface();
    return main &&
           ClearOfTheHudSet(game::GetFirstPictureOfSet(*main->GetItemManager(), set).GetScreenRect(), hudSet);
}

// Whether the text box of the main surface's set lies clear of the picture
// of the HUD's set.
bool TextClearOfTheHud(const char* set, const char* hudSet)
{
    const auto main = MainItemSurface();
    game::VisualItem* text = main ? game::GetFirstItemOfSet(*main->GetItemManager(), set) : nullptr;
    return text != nullptr && ClearOfTheHudSet(text->GetTextRect(), hudSet);
}

} // namespace

// Each puzzle of the attic opened and left without solving it, by the way
// out its screen offers: the HUD's Back where it shows, the frame's Close of
// a close-up, else the HUD's Skip and its question. Back and Close leave
// the puzzle undone; every screen offers one of the three.
TEST_F(SampleContent, EveryPuzzleOfTheAtticCanBeLeftUnsolved)
{
    constexpr int kFrames = 20000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> ways;
        std::vector<std::string> doneAfterBackOrClose;
        bool deckClear = false, valveClear = false, differencesCountClear = false;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    WalkIntoTheAttic(play);
    for (const Puzzle& puzzle : kPuzzles) {
        const std::string area = puzzle.area;
        AddCubeThenFace(play, area + ": ", puzzle.cube, puzzle.face,
                        [&puzzle](game::PuzzleLogicalSequence& s) { return PuzzleShown(s, puzzle); });
        // The HUD's buttons fade in with the puzzle.
        play.Add(area + ": settled", nullptr, FramesPass(60));
        auto way = std::make_shared<std::string>();
        play.Add(
            area + ": its way out",
            [&puzzle, way, &seen](auto&) {
                if (HudButtonShown("back"))
                    *way = "back";
                else if (puzzle.closeUp)
                    *way = "close";
                else if (HudButtonShown("skip"))
                    *way = "skip";
                else
                    *way = "none";
                seen.ways.push_back(std::string(puzzle.area) + " " + *way);
                // The play areas clear of the HUD: the cards' deck row of
                // its band, the pipes' valve of its character panel.
                if (puzzle.area == std::string("mg_cards"))
                    seen.deckClear = ClearOfTheHud("mg_cards_rg_deckregion", "hud_ef_band") &&
                                     ClearOfTheHud("mg_cards_rg_deckregion", "hud_ef_statusplate");
                if (puzzle.area == std::string("mg_waterpipes"))
                    seen.valveClear = ClearOfTheHud("mg_waterpipes_rg_valveregion", "hud_pr_charactersbg") &&
                                      ClearOfTheHud("mg_waterpipes_rg_valveregion", "hud_ef_band");
                // The spot the difference's count, clear of the status
                // line where its instruction shows.
                if (puzzle.area == std::string("mg_spotdiff"))
                    seen.differencesCountClear = TextClearOfTheHud("txtStatus", "hud_ef_statusplate") &&
                                                 TextClearOfTheHud("txtTotal", "hud_ef_statusplate");
                if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
                    Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                        .SavePpm(std::string(folder) + "/" + puzzle.area + "_unsolved.ppm");
            },
            FramesPass(2));
        auto tries = std::make_shared<int>(0);
        play.Add(area + ": left", nullptr, [&puzzle, way, tries](game::PuzzleLogicalSequence& s) {
            if (AtticShown(s) || ShownCube(s, puzzle.cube) != nullptr)
                return true;
            if (SkipQuestionShown()) {
                if (++*tries % 40 == 0)
                    ClickAndMoveAway(442, 429);
                return false;
            }
            if (++*tries % 40 != 1)
                return false;
            if (*way == "back") {
                const auto at = HudButtonCentre("hud_pr_back");
                ClickAndMoveAway(at.first, at.second);
            } else if (*way == "close") {
                ClickAndMoveAway(512, 537);
            } else if (*way == "skip") {
                const auto at = HudButtonCentre("hud_pr_skip");
                ClickAndMoveAway(at.first, at.second);
            }
            return false;
        });
        play.Add(area + ": undone", nullptr, [&puzzle, way, &seen](game::PuzzleLogicalSequence& s) {
            const std::string done =
                std::string(puzzle.area) + (puzzle.area == std::string("mg_counters") ? "_toggle" : "_done");
            if (*way != "skip" && StateOf(s, done.c_str()) == 5000)
                seen.doneAfterBackOrClose.push_back(puzzle.area);
            return true;
        });
    }
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames, "--start-surface=ho_study"));
    for (const std::string& way : seen.ways)
        EXPECT_EQ(way.find(" none"), std::string::npos) << way << ": no way out";
    EXPECT_EQ(seen.ways.size(), kPuzzles.size());
    EXPECT_TRUE(seen.deckClear) << "the cards' deck row under the HUD";
    EXPECT_TRUE(seen.valveClear) << "the pipes' valve under the HUD";
    EXPECT_TRUE(seen.differencesCountClear) << "the differences' count under the status line";
    EXPECT_EQ(seen.doneAfterBackOrClose, std::vector<std::string>()) << "left by Back or Close, yet done";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    for (const char* text : {"Lua error", "#####", "FATAL", "Can not locate"})
        EXPECT_EQ(CountOf(Log(), text), 0u) << text << "\n" << Log();
}

namespace {

// What a puzzle left unfinished must not have counted: the score, the
// jewels, every count of the act's statistics, and the puzzle's done item.
std::string Counted(game::PuzzleLogicalSequence& sequence, const char* done)
{
    std::string counted = "done " + std::to_string(StateOf(sequence, done));
    if (game::GameStateStore* store = game::GetGameStateStore())
        counted += " jewels " + std::to_string(store->Jewels->Peek());
    if (game::StatisticsManager* statistics = game::GetStatisticsManager()) {
        counted += " score " + std::to_string(statistics->GetTotalScore());
        for (int type = 0; type <= 7; ++type)
            counted += " " + std::to_string(statistics->GetCurrentActStatistics().GetItemCount(type));
    }
    return counted;
}

// The HUD's Back drawn and taking clicks: the button shown and enabled, and
// its place on screen (176, 16) showing the HUD's button picture, left of
// its caption: the gold rim along the top, the brown face below it.
bool BackDrawn()
{
    game::HudSurface* hud = CurrentHud();
    if (hud == nullptr || !HudButtonShown("back") || !hud->GetButtons().GetButton("back", true)->IsEnabled())
        return false;
    const auto near = [](const Pixel& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
    };
    return near(PixelNow(186, 19), 188, 144, 62) && near(PixelNow(186, 28), 137, 90, 50);
}

} // namespace

// Every puzzle played from a scene, a row each, shows the HUD's Back: a
// click on it leads back to where the puzzle was entered from with nothing
// counted, neither score nor jewels nor the puzzle's done item, and the
// puzzle opens again, its Back shown again. The study's puzzles are entered
// through their gates (the jigsaw in the first visit, the board in the
// second), the attic's through their cubes' faces; the attic's two
// close-ups are left by their frame's Close instead (the case above).
TEST_F(SampleContent, EveryPuzzleShowsBackWhichLeavesItUncountedToBeEnteredAgain)
{
    enum Scene
    {
        kFirstVisit,
        kSecondVisit,
        kAttic
    };
    struct Row
    {
        Scene scene;
        const char* area;
        const char* swatch;
        // The item the puzzle's end sets done.
        const char* done;
        // The study's gate to it, or the attic cube's face.
        int gateX, gateY;
        int cube;
        const char* face;
    };
    const Row rows[] = {
        {kFirstVisit, "mg_jigsaw", "teal", "mg_jigsaw_done", 120, 165, 0, ""},
        {kSecondVisit, "jb_study", "green", "jb_study_minigame", 660, 165, 0, ""},
        {kAttic, "mg_arrows", "purple", "mg_arrows_done", 0, 0, 1, "up"},
        {kAttic, "mg_circuit", "navy", "mg_circuit_done", 0, 0, 1, "left"},
        {kAttic, "mg_cards", "pink", "mg_cards_done", 0, 0, 1, "right"},
        {kAttic, "mg_tangram", "teal", "mg_tangram_done", 0, 0, 2, "up"},
        {kAttic, "mg_waterpipes", "blue", "mg_waterpipes_done", 0, 0, 2, "left"},
        {kAttic, "mg_counters", "green", "mg_counters_toggle", 0, 0, 2, "right"},
        {kAttic, "mg_scrolling", "dark", "mg_scrolling_done", 0, 0, 3, "up"},
        {kAttic, "mg_molecule", "red", "mg_molecule_done", 0, 0, 3, "left"},
        {kAttic, "mg_blocks", "orange", "mg_blocks_done", 0, 0, 3, "right"},
        {kAttic, "mg_dials", "cyan", "mg_dials_done", 0, 0, 4, "up"},
        {kAttic, "mg_grid", "grey", "mg_grid_done", 0, 0, 4, "left"},
        {kAttic, "mg_clockwork", "yellow", "mg_clockwork_done", 0, 0, 4, "right"},
        {kAttic, "rg_viper_pit", "light", "rg_viper_pit_done", 0, 0, 5, "up"},
        {kAttic, "mg_spotdiff", "purple", "mg_spotdiff_done", 0, 0, 5, "right"},
    };
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> counted;
    PlayThrough play;
    play.LimitEach(1500);
    std::optional<Scene> scene;
    for (const Row& row : rows) {
        if (scene != row.scene) {
            if (row.scene == kFirstVisit)
                PlayTheFirstVisitUpToTheJigsaw(play);
            else if (row.scene == kSecondVisit)
                OpenTheSecondVisitThroughTheJournal(play);
            else
                WalkOnIntoTheAttic(play);
            scene = row.scene;
        }
        const std::string area = row.area;
        const auto inTheScene = [&row](game::PuzzleLogicalSequence& s) {
            return row.scene == kAttic ? AtticShown(s) || ShownCube(s, row.cube) != nullptr
                                       : StudyShownWithTheRealHud(s);
        };
        const auto shown = [&row](game::PuzzleLogicalSequence& s) {
            return ShownArea(s) == row.area && SwatchName(PixelNow(8, 8)) == row.swatch;
        };
        auto before = std::make_shared<std::string>();
        for (const char* pass : {"", " again"}) {
            const std::string name = area + pass;
            play.Add(name + ": in the scene", nullptr, inTheScene);
            // The way in: the study's gate, or the cube, then its face.
            auto tries = std::make_shared<int>(0);
            play.Add(name + ": entered", nullptr, [&row, shown, tries](game::PuzzleLogicalSequence& s) {
                if (shown(s))
                    return true;
                if (++*tries % 60 != 1)
                    return false;
                if (row.cube == 0) {
                    // The board's upgrades stand over it as it opens.
                    if (ShownArea(s) == row.area && GameDialogueShown())
                        ClickAndMoveAway(512, 587);
                    else if (StudyShownWithTheRealHud(s))
                        ClickAndMoveAway(row.gateX, row.gateY);
                } else if (ShownCube(s, row.cube) != nullptr) {
                    ClickAndMoveAway(FaceCentre(row.face).first, FaceCentre(row.face).second);
                } else if (AtticShown(s)) {
                    ClickAndMoveAway(CubeCentre(row.cube).first, CubeCentre(row.cube).second);
                }
                return false;
            });
            if (*pass == '\0')
                play.Add(name + ": what it counted", nullptr, [&row, before](game::PuzzleLogicalSequence& s) {
                    *before = Counted(s, row.done);
                    return true;
                });
            // The HUD's buttons fade in with the puzzle; a puzzle that opens
            // with a start of its own shows them once it is played.
            play.Add(name + ": its Back drawn", nullptr, [](auto&) { return BackDrawn(); });
            play.Add(
                name + ": Back",
                [](auto&) {
                    const auto at = HudButtonCentre("hud_pr_back");
                    ClickAndMoveAway(at.first, at.second);
                },
                inTheScene);
            play.Add(name + ": nothing counted", nullptr,
                     [name, &row, before, &counted](game::PuzzleLogicalSequence& s) {
                         const std::string after = Counted(s, row.done);
                         if (after != *before)
                             counted.push_back(name + ": " + *before + " -> " + after);
                         return true;
                     });
        }
    }
    ASSERT_TRUE(PlayedToTheEnd(play, 40000, "--start-surface=ho_study"));
    EXPECT_EQ(counted, std::vector<std::string>()) << "counted by Back";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// The surface in the game window's main slot, or null.
std::shared_ptr<game::BasicSurface> GameMain()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    return window != nullptr
               ? window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true)
               : nullptr;
}

game::ViperPitSurface* ShownPit()
{
    return dynamic_cast<game::ViperPitSurface*>(GameMain().get());
}

// The viper pit's two pipes laid as a person lays them: the bar shown by
// the mouse, each pipe from its first slot onto its spout, up to the lower
// pool's filling. Each place the water comes to on the way is added to
// water: the middle pool, the upper left spout's stream, the lower pool;
// cameTo, when given, is called there with the place.
void LayThePitsPipes(PlayThrough& play, std::vector<std::string>& water,
                     std::function<void(const std::string&)> cameToHook = nullptr)
{
    const auto blueAt = [](int x, int y) { return SwatchName(PixelNow(x, y)) == "blue"; };
    const auto cameTo = [&water, blueAt, cameToHook](const char* where, std::pair<int, int> at,
                                                     std::pair<int, int> gone) {
        return [&water, blueAt, where, at, gone, cameToHook](game::PuzzleLogicalSequence&) {
            if (!blueAt(at.first, at.second) || (gone.first >= 0 && blueAt(gone.first, gone.second)))
                return false;
            water.push_back(where);
            if (cameToHook)
                cameToHook(where);
            return true;
        };
    };
    const auto ballStage = [](int stage) {
        return [stage](game::PuzzleLogicalSequence&) {
            return ShownPit() != nullptr && ShownPit()->GetBallStage() == stage;
        };
    };
    // The bar, hidden again once the mouse has left it where the pit is
    // started on its own, is shown by the mouse for each pipe.
    const auto take = [&play](const std::string& pipe) {
        play.Add(
            "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
            [](game::PuzzleLogicalSequence&) {
                return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
            });
        play.Add(
            "the " + pipe + " pipe taken", [](auto&) { ClickAndMoveAway(568, 720); }, FramesPass(20));
    };
    play.Add("the entry spout pours", nullptr, [blueAt](auto&) { return blueAt(860, 200); });
    take("small");
    play.Add(
        "onto the upper right spout", [](auto&) { ClickAndMoveAway(860, 140); }, ballStage(1));
    play.Add("the middle pool fills and the ball falls", nullptr,
             cameTo("middle pool", {430, 335}, {860, 200}));
    play.Add("the water runs on from the upper left spout", nullptr,
             cameTo("upper left spout", {164, 200}, {430, 335}));
    take("large");
    play.Add(
        "onto the upper left spout", [](auto&) { ClickAndMoveAway(164, 140); }, ballStage(2));
    play.Add("the lower pool fills", nullptr, cameTo("lower pool", {430, 575}, {-1, -1}));
}

} // namespace

// The viper pit as a person plays it, from the attic: each pipe from the
// bar onto its spout, the water and the balls on screen as they go, the pit
// done and the way back to the cube.
TEST_F(SampleContent, TheViperPitsPipesLeadTheWaterToBothBallsAndThePitEnds)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> water;
        std::string last;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    AddCubeFace(play, 5, "up", [&](game::PuzzleLogicalSequence& s) {
        seen.last = ShownArea(s) + " " + SwatchName(PixelNow(8, 8));
        return ShownArea(s) == "rg_viper_pit" && SwatchName(PixelNow(8, 8)) == "light" &&
               ShownPit() != nullptr;
    });
    LayThePitsPipes(play, seen.water);
    play.Add("the pit done", nullptr,
             [](game::PuzzleLogicalSequence& s) { return StateOf(s, "rg_viper_pit_done") == 5000; });
    play.Add("back at the cube", nullptr,
             [](game::PuzzleLogicalSequence& s) { return AtticShown(s) || ShownCube(s, 5) != nullptr; });
    ASSERT_TRUE(PlayedToTheEnd(play, 6000, "--start-surface=ho_attic", [&seen] { return seen.last; }));
    EXPECT_EQ(seen.water, (std::vector<std::string>{"middle pool", "upper left spout", "lower pool"}));
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text :
         {"Lua error", "#####", "FATAL", "Unable to find sound", "Can not locate", "VIPER PIT"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

// The scrolling puzzle as a person plays it, from the attic: the curtain
// fades and the clock runs; each lantern clicked where it drifts; the fifth
// ends the puzzle and the way leads back to the cube.
TEST_F(SampleContent, TheScrollingPuzzlesLanternsAreClickedAsTheyDriftAndThePuzzleEnds)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::string last;
    PlayThrough play;
    play.LimitEach(1500);
    AddCubeFace(play, 3, "up", [&](game::PuzzleLogicalSequence& s) {
        last = ShownArea(s) + " " + SwatchName(PixelNow(8, 8));
        return ShownArea(s) == "mg_scrolling" && SwatchName(PixelNow(8, 8)) == "dark";
    });
    PlayTheLanterns(play);
    play.Add("the puzzle done", nullptr,
             [](game::PuzzleLogicalSequence& s) { return StateOf(s, "mg_scrolling_done") == 5000; });
    play.Add("back at the cube", nullptr,
             [](game::PuzzleLogicalSequence& s) { return AtticShown(s) || ShownCube(s, 3) != nullptr; });
    ASSERT_TRUE(PlayedToTheEnd(play, 6000, "--start-surface=ho_attic", [&last] { return last; }));
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "#####", "FATAL", "Unable to find sound", "Can not locate"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

namespace {

// The text the scrolling puzzle shows as its count of lanterns found.
std::string LanternCount()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    auto main = window != nullptr
                    ? std::dynamic_pointer_cast<game::VisualItemSurface>(
                          window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true))
                    : nullptr;
    game::VisualItem* text =
        main ? game::GetFirstItemOfSet(*main->GetItemManager(), "mg_scrolling_txt_count") : nullptr;
    return text != nullptr ? text->GetText().c_str() : "";
}

} // namespace

// The scrolling puzzle counts the lanterns found on screen; when its clock
// runs out the lanterns found drift again, the count starts anew, the
// curtain falls and lifts, and the clock runs again from the full time.
TEST_F(SampleContent, TheLanternsFoundAreCountedAndTheClockRunningOutStartsAFreshRun)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string atStart, afterOne, afterTimeUp;
        unsigned remainingAgain = 0, remainingLater = 0;
        bool curtainAgain = false;
    } seen;
    const Lantern& first = kLanterns[0];
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the lanterns", nullptr, [](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "mg_scrolling" && SwatchName(PixelNow(8, 8)) == "dark";
    });
    play.Add("the curtain gone", nullptr, [&seen](auto&) {
        const Pixel p = PixelNow(512, 170);
        if (p.r > p.g + 40 && p.r > p.b + 40)
            return false;
        seen.atStart = LanternCount();
        return true;
    });
    auto tries = std::make_shared<int>(0);
    play.Add("the first lantern", nullptr, [&first, tries, &seen](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, first.item) == 3) {
            seen.afterOne = LanternCount();
            if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
                Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                    .SavePpm(std::string(folder) + "/mg_scrolling_one_found.ppm");
            return true;
        }
        if (++*tries % 20 != 1)
            return false;
        const int x = LanternSeenAt(first);
        if (x >= 0)
            ClickAndMoveAway(x, first.row);
        return false;
    });
    // The clock nearly out.
    play.Add(
        "the clock at its end", [](auto&) { CurrentHud()->SetRemainingMs(300); },
        [&first, &seen](game::PuzzleLogicalSequence& s) {
            if (StateOf(s, first.item) != 1)
                return false;
            seen.afterTimeUp = LanternCount();
            return true;
        });
    play.Add("the curtain falls again", nullptr, [&seen](auto&) {
        const Pixel p = PixelNow(512, 170);
        seen.curtainAgain = seen.curtainAgain || (p.r > p.g + 40 && p.r > p.b + 40);
        return seen.curtainAgain;
    });
    play.Add("the new run's clock", nullptr, [&seen](auto&) {
        const Pixel p = PixelNow(512, 170);
        if (p.r > p.g + 40 && p.r > p.b + 40)
            return false;
        seen.remainingAgain = CurrentHud()->GetRemainingMs();
        return seen.remainingAgain > 100000;
    });
    play.Add("a second later", nullptr, FramesPass(62));
    play.Add("the clock runs", nullptr, [&seen](auto&) {
        seen.remainingLater = CurrentHud()->GetRemainingMs();
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 5000, "--start-surface=mg_scrolling"));
    EXPECT_EQ(seen.atStart, "Lanterns found: 0 / 5");
    EXPECT_EQ(seen.afterOne, "Lanterns found: 1 / 5");
    EXPECT_EQ(seen.afterTimeUp, "Lanterns found: 0 / 5");
    EXPECT_TRUE(seen.curtainAgain);
    EXPECT_LT(seen.remainingLater, seen.remainingAgain) << "the new run's clock stands";
    EXPECT_GT(seen.remainingLater + 1500, seen.remainingAgain);
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "#####", "FATAL", "Can not locate"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

// Every click on a drawn lantern counts, on a loaded machine too, and in a
// run after the clock has run out once: entered from the third cube, the
// first run's clock runs out unused; in the next run the pointer rests on
// the orange lantern's row ahead of it and clicks every 250 ms, each press
// and its release in one frame and no move between, frames slowed as a
// loaded machine slows them, while the lantern drifts under it.
TEST_F(SampleContent, AClickOnALanternDriftingUnderAStillPointerCountsInTheNextRunToo)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const Lantern& orange = kLanterns[1];
    constexpr int kRestX = 300;
    const auto velvet = [] {
        const Pixel p = PixelNow(512, 170);
        return p.r > p.g + 40 && p.r > p.b + 40;
    };
    struct Seen
    {
        int clicks = 0, clicksOnIt = 0;
        bool passed = false;
        std::string count;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    AddCubeFace(play, 3, "up", [](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "mg_scrolling" && SwatchName(PixelNow(8, 8)) == "dark";
    });
    const auto running = [] {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        return puzzle != nullptr && puzzle->IsRunning();
    };
    play.Add("the run", nullptr, [running, velvet](auto&) { return running() && !velvet(); });
    play.Add(
        "the clock run out", [](auto&) { CurrentHud()->SetRemainingMs(300); },
        [running](auto&) { return !running(); });
    play.Add("the next run", nullptr, [running, velvet](auto&) { return running() && !velvet(); });
    play.Add(
        "the pointer at rest ahead of the orange lantern",
        [&orange](auto&) { Send(kEventMouseMove, 0, kRestX, orange.row); }, FramesPass(2));
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    play.Add("clicks every 250 ms as it drifts under", nullptr,
             [&seen, &orange, last](game::PuzzleLogicalSequence& s) {
                 if (StateOf(s, orange.item) == 3) {
                     seen.count = LanternCount();
                     return true;
                 }
                 const int x = LanternSeenAt(orange);
                 if (x >= 0 && x < kRestX - 40) {
                     seen.passed = true;
                     return true;
                 }
                 // A loaded machine's long frame.
                 std::this_thread::sleep_for(std::chrono::milliseconds(60));
                 const auto now = std::chrono::steady_clock::now();
                 if (now - *last < std::chrono::milliseconds(250))
                     return false;
                 *last = now;
                 Send(kEventLeftDown, 0, kRestX, orange.row);
                 Send(kEventLeftUp, 0, kRestX, orange.row);
                 ++seen.clicks;
                 seen.clicksOnIt += x >= 0 && std::abs(x - kRestX) < 20 ? 1 : 0;
                 return false;
             });
    ASSERT_TRUE(PlayedToTheEnd(play, 6000, "--start-surface=ho_attic"));
    EXPECT_FALSE(seen.passed) << "the lantern drifted past the pointer unfound, after " << seen.clicks
                              << " clicks, " << seen.clicksOnIt << " on its middle";
    EXPECT_EQ(seen.count, "Lanterns found: 1 / 5");
}

// The run after a time-up starts with all five lanterns on the river, where
// the first run started them: those that had drifted off by the left and
// back in by the right before the clock ran out too (the green, the
// fastest, and the yellow, both starting nearest the left).
TEST_F(SampleContent, EveryLanternDriftsAgainInTheRunAfterTheClockRanOut)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const auto velvet = [] {
        const Pixel p = PixelNow(512, 170);
        return p.r > p.g + 40 && p.r > p.b + 40;
    };
    const auto running = [] {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        return puzzle != nullptr && puzzle->IsRunning();
    };
    std::vector<std::string> shown;
    PlayThrough play;
    play.LimitEach(3000);
    play.Add("the run", nullptr, [running, velvet](auto&) { return running() && !velvet(); });
    // Gone by the left, a lantern comes back in by the right: its centre
    // leaps from one frame to the next.
    auto last = std::make_shared<std::vector<float>>();
    auto wrapped = std::make_shared<std::set<std::string>>();
    play.Add("the yellow and the green lantern gone by the left", nullptr, [last, wrapped](auto&) {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        if (puzzle == nullptr)
            return false;
        const char* sets[] = {"mg_scrolling_pr_lantern1", "mg_scrolling_pr_lantern5"};
        last->resize(std::size(sets), 0.0f);
        for (size_t i = 0; i < std::size(sets); ++i) {
            const float x = puzzle->GetItemManager()->GetSet(sets[i], false)->GetCenter().x;
            if (x > (*last)[i] + 500.0f && (*last)[i] != 0.0f)
                wrapped->insert(sets[i]);
            (*last)[i] = x;
        }
        return wrapped->size() == std::size(sets);
    });
    play.Add(
        "the clock run out", [](auto&) { CurrentHud()->SetRemainingMs(300); },
        [running](auto&) { return !running(); });
    play.Add("the next run", nullptr, [running, velvet](auto&) { return running() && !velvet(); });
    // Read over the run's first frames, not one: on a slow machine a
    // lantern can be caught mid-draw on any one frame, while one left
    // hidden stays hidden for half the run.
    std::set<std::string> seen;
    play.Add("its lanterns", nullptr, [&seen, frames = 0](auto&) mutable {
        for (const Lantern& lantern : kLanterns)
            if (LanternSeenAt(lantern) >= 0)
                seen.insert(lantern.colour);
        return seen.size() == std::size(kLanterns) || ++frames > 60;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 9000, "--start-surface=mg_scrolling"));
    for (const Lantern& lantern : kLanterns)
        if (seen.count(lantern.colour))
            shown.push_back(lantern.colour);
    EXPECT_EQ(shown, (std::vector<std::string>{"yellow", "orange", "pink", "cyan", "green"}));
}

// A lantern counts only when the player clicks it: with the pointer resting
// on a lantern's row and no click, every lantern drifts out by the left and
// back in from the right, over a minute and more, and none is found.
TEST_F(SampleContent, LanternsDriftingUnderARestingPointerAreNotFoundAndComeBackFromTheRight)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr int kRestX = 300;
    const Lantern& under = kLanterns[3];
    const Lantern& fastest = kLanterns[4];
    struct Seen
    {
        int found = 0, framesUnderPointer = 0;
        bool fastestBackInView = false;
        std::string count;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the lanterns", nullptr, [](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "mg_scrolling" && SwatchName(PixelNow(8, 8)) == "dark";
    });
    play.Add("the curtain gone", nullptr, [](auto&) {
        const Pixel p = PixelNow(512, 170);
        return !(p.r > p.g + 40 && p.r > p.b + 40);
    });
    // 75 s of 16 ms frames: the slowest lantern wraps after 51 s, the
    // fastest after 6 s and again after 45 s, each time straight back in
    // view from the right.
    auto frames = std::make_shared<int>(0);
    play.Add(
        "the pointer resting on a row for 75 s", [&](auto&) { Send(kEventMouseMove, 0, kRestX, under.row); },
        [&, frames](game::PuzzleLogicalSequence& s) {
            for (const Lantern& lantern : kLanterns)
                seen.found += StateOf(s, lantern.item) == 3 ? 1 : 0;
            const int x = LanternSeenAt(under);
            seen.framesUnderPointer += x >= 0 && std::abs(x - kRestX) < 20 ? 1 : 0;
            if (++*frames < 4700)
                return false;
            seen.fastestBackInView = LanternSeenAt(fastest) >= 0;
            seen.count = LanternCount();
            return true;
        });
    play.Limit(5000);
    ASSERT_TRUE(PlayedToTheEnd(play, 7000, "--start-surface=mg_scrolling"));
    EXPECT_GT(seen.framesUnderPointer, 0) << "a lantern passed under the pointer";
    EXPECT_EQ(seen.found, 0) << "frames in which a lantern stood found";
    EXPECT_EQ(seen.count, "Lanterns found: 0 / 5");
    EXPECT_TRUE(seen.fastestBackInView) << "the fastest lantern, wrapped, drifts in again";
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "Sample_LanternFound()"), 0u) << log;
}

// No lantern is long out of sight, so the next one to find, the last one
// left too, soon comes in sight: stepped through the slowest lantern's
// whole loop (off by the left, straight back in from the right, on to where
// it started), each lantern is out of sight (not drawn whole on the river)
// at most 10 s at a time, while it passes the screen's edges, and the river
// never stands empty. The clock is kept from running out, and a frame lasts
// the longest step the game's clocks take at once, so the loop takes some
// 2400 frames.
TEST_F(SampleContent, EveryLanternComesBackInSightSoonThroughTheSlowestLanternsWholeLoop)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr unsigned kFrameMs = game::kMaxFrameStep;
    constexpr unsigned kLongestOutOfSightMs = 10000;
    const auto velvet = [] {
        const Pixel p = PixelNow(512, 170);
        return p.r > p.g + 40 && p.r > p.b + 40;
    };
    const auto centre = [](const char* set) {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        return puzzle != nullptr ? puzzle->GetItemManager()->GetSet(set, false)->GetCenter().x : 0.0f;
    };
    struct Seen
    {
        float start = 0;
        bool wentOut = false;
        int frames = 0;
        std::vector<int> empty;
        std::vector<unsigned> outOfSight = std::vector<unsigned>(std::size(kLanterns), 0);
        std::vector<unsigned> longest = std::vector<unsigned>(std::size(kLanterns), 0);
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the run", nullptr, [velvet, &seen, centre](auto&) {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        if (puzzle == nullptr || !puzzle->IsRunning() || velvet())
            return false;
        seen.start = centre("mg_scrolling_pr_lantern3");
        return true;
    });
    play.Add("the slowest lantern's loop", nullptr, [&seen, centre](auto&) {
        CurrentHud()->SetRemainingMs(100000);
        g_handTime += kFrameMs - 16;
        ++seen.frames;
        bool inSight = false;
        for (size_t i = 0; i < std::size(kLanterns); ++i) {
            const bool now = LanternSeenAt(kLanterns[i]) >= 0;
            inSight = inSight || now;
            seen.outOfSight[i] = now ? 0 : seen.outOfSight[i] + kFrameMs;
            seen.longest[i] = std::max(seen.longest[i], seen.outOfSight[i]);
        }
        if (!inSight)
            seen.empty.push_back(seen.frames);
        const float x = centre("mg_scrolling_pr_lantern3");
        seen.wentOut = seen.wentOut || x < -28.0f || x > seen.start + 100.0f;
        return seen.wentOut && x > 0.0f && x <= seen.start;
    });
    // Room for a loop of two and a half minutes, so that a slower one is
    // judged too.
    play.Limit(5000);
    ASSERT_TRUE(PlayedToTheEnd(play, 7000, "--start-surface=mg_scrolling"));
    EXPECT_GT(seen.frames * kFrameMs, 60000u) << "the loop lasts a minute and more";
    EXPECT_EQ(seen.empty, std::vector<int>()) << "frames of the loop with no lantern in sight";
    for (size_t i = 0; i < std::size(kLanterns); ++i)
        EXPECT_LE(seen.longest[i], kLongestOutOfSightMs) << "the " << kLanterns[i].colour << " lantern";
}

// The lanterns found replay their finds as the player's story loads at the
// next start, long before the puzzle is drawn: their count is not looked
// for then, and the log stays clean.
TEST_F(SampleContent, LanternsFoundReplayAtTheNextStartWithoutLookingForTheirCount)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const Lantern& first = kLanterns[0];
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the run", nullptr, [](auto&) {
        auto* puzzle = ShownMain<game::ScrollingPuzzleSurface>();
        const Pixel p = PixelNow(512, 170);
        return puzzle != nullptr && puzzle->IsRunning() && !(p.r > p.g + 40 && p.r > p.b + 40);
    });
    auto tries = std::make_shared<int>(0);
    play.Add("the first lantern", nullptr, [&first, tries](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, first.item) == 3)
            return true;
        const int x = LanternSeenAt(first);
        if (++*tries % 20 == 1 && x >= 0)
            ClickAndMoveAway(x, first.row);
        return false;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=mg_scrolling"));

    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough next;
    next.LimitEach(1500);
    next.Add("the title screen", nullptr, TitleScreenShown);
    next.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    ASSERT_TRUE(PlayedToTheEnd(next, 3000));
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[mg_scrolling_lantern1, 3]: Sample_LanternFound()"), std::string::npos)
        << "the find replayed\n"
        << log;
    EXPECT_EQ(CountOf(log, "Set with name"), 0u) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// The developer start opens the attic in the story's first visit, where the
// attic never stands in play; its puzzles' levels stand for every visit, so a
// face still opens its puzzle rather than stopping the game for want of one.
TEST_F(SampleContent, TheDeveloperStartsAtticOpensAPuzzleOutsideTheVisitItStandsIn)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    PlayThrough play;
    play.LimitEach(1500);
    AddCubeFace(play, 1, "up", [](game::PuzzleLogicalSequence& s) { return ShownArea(s) == "mg_arrows"; });
    play.Add("the puzzle drawn", nullptr, FramesPass(30));
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"));
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "FATAL", "has no layout table"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

// The clockwork and the viper pit hand their pieces to the bar as they
// begin, and their instruction points at the bar: the bar opens on the
// pieces by itself, before the mouse goes near it.
class PiecesHandedToTheBar : public SampleContent
{
protected:
    void ExpectTheBarOpenOnThePuzzleBehind(int cube, const char* face, const std::string& area);
};

void PiecesHandedToTheBar::ExpectTheBarOpenOnThePuzzleBehind(int cube, const char* face,
                                                             const std::string& area)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add(
        "the cube", [&](auto&) { ClickAndMoveAway(CubeCentre(cube).first, CubeCentre(cube).second); },
        [&](game::PuzzleLogicalSequence& s) { return ShownCube(s, cube) != nullptr; });
    play.Add(
        "its face, the mouse then over the play",
        [&](auto&) {
            Click(FaceCentre(face).first, FaceCentre(face).second);
            Send(kEventMouseMove, 0, 512, 300);
        },
        [&](game::PuzzleLogicalSequence& s) { return ShownArea(s) == area; });
    play.Add("the bar open", nullptr, [](game::PuzzleLogicalSequence&) {
        return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
    });
    play.Limit(300);
    EXPECT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"));
}

TEST_F(PiecesHandedToTheBar, TheClockworkOpensTheBarOnTheGearItHandsIt)
{
    ExpectTheBarOpenOnThePuzzleBehind(4, "right", "mg_clockwork");
}

TEST_F(PiecesHandedToTheBar, TheViperPitOpensTheBarOnThePipesItHandsIt)
{
    ExpectTheBarOpenOnThePuzzleBehind(5, "up", "rg_viper_pit");
}

// Up in the attic the bar stays open on what it holds, as in the study,
// without the mouse going to the bar; the code lock's name card, its work
// done, leaves it as the attic is entered, so the attic's pieces lie from
// the bar's first slot.
TEST_F(SampleContent, TheAtticKeepsTheBarOpenOnWhatItHoldsAndTheNameCardLeavesIt)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    bool barOut = false, cardListed = true, gearListed = false;
    uint32_t card = 0;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the study", nullptr,
             [](game::PuzzleLogicalSequence& s) { return ShownArea(s) == "ho_study" && s.IsSceneReady(); });
    play.Add(
        "the name card and a gear in the bar",
        [](auto&) {
            RunLua("SetLOState('finamecardvic1', 1004); SetLOState('mg_clockwork_gearsmall', 1004)");
        },
        FramesPass(30));
    play.Add(
        "up to the attic, the mouse over the room",
        [](auto&) {
            Send(kEventMouseMove, 0, 512, 300);
            RunLua("PrecacheAndSwitchTo('ho_attic')");
        },
        AtticShown);
    play.Add("the attic settled", nullptr, FramesPass(120));
    play.Add("the bar then", nullptr, [&](game::PuzzleLogicalSequence& s) {
        barOut = CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        card = StateOf(s, "finamecardvic1");
        cardListed = EdithsEntry("finamecardvic1") != nullptr;
        gearListed = EdithsEntry("mg_clockwork_gearsmall") != nullptr;
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 4000, "--start-surface=ho_study"));
    EXPECT_TRUE(barOut) << "the bar hidden in the attic";
    EXPECT_EQ(card, 1000u) << "the name card used up";
    EXPECT_FALSE(cardListed) << "the name card still in the bar";
    EXPECT_TRUE(gearListed);
}

// Each scene's HUD list names its own objects only: the study, entered
// again once its door to the attic stands open, lists its book and candle,
// not the attic's lantern, globe and clock, which the attic lists once it
// is entered.
TEST_F(SampleContent, TheStudyAndTheAtticEachListTheirOwnObjects)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> inTheStudy, inTheAttic;
    PlayThrough play;
    play.LimitEach(1500);
    OpenTheSecondVisitThroughTheJournal(play);
    play.Click("book", 382, 532, "list_book", 1000);
    play.Click("candle", 812, 332, "list_candle", 1000);
    play.Until("the door opens", nullptr, "gate_attic", 3000);
    play.Add(
        "the journal button", [](auto&) { ClickAndMoveAway(884, 720); }, JournalShown);
    play.Add(
        "back in the study", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    play.Add("the study's list then", nullptr, [&, frames = 0](auto&) mutable {
        inTheStudy = HudListNames();
        return ++frames > 60;
    });
    play.Add(
        "the door", [](auto&) { ClickAndMoveAway(986, 485); }, AtticShown);
    play.Add("the attic's list then", nullptr, [&, frames = 0](auto&) mutable {
        inTheAttic = HudListNames();
        return ++frames > 60;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 8000, "--start-surface=ho_study"));
    EXPECT_EQ(inTheStudy, (std::vector<std::string>{"list_book", "list_candle"}));
    EXPECT_EQ(inTheAttic, (std::vector<std::string>{"list_lantern", "list_globe", "list_clock"}));
}

// The attic at rest changes in places, frame after frame: the cubes'
// sparkles, its glints. Those frames are drawn and shown only where they
// change, and after many of them the picture is every pixel the one the
// same frame gives drawn whole: now and then the frame just drawn is drawn
// again, whole, with no update between, and the two compared.
TEST_F(SampleContent, TheAtticAtRestDrawnWhereItChangesIsEveryPixelTheWholeRedraw)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr int kLooks = 4;
    constexpr int kFramesBetween = 45;
    int looked = 0;
    std::vector<int> differing; // pixels, by look
    unsigned long long inPart = 0;
    unsigned long long restFrom = 0;
    auto context = [] { return TPlatform::Instance()->GetData()->framework.GetDevice(); };
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add("the sparkles come", nullptr, FramesPass(60));
    play.Add("at rest", nullptr, [&, frames = 0](auto&) mutable {
        if (frames == 0)
            restFrom = context()->FramesShownInPart();
        if (++frames <= kFramesBetween)
            return false;
        frames = 0;
        // Read before it is shown, the frame would be drawn whole first.
        context()->Present();
        const std::vector<uint8_t> inParts = PixelsNow(0, 0, kScreenWidth, kScreenHeight);
        context()->SkipUnchangedFrames(false);
        game::GameDraw();
        const std::vector<uint8_t> whole = PixelsNow(0, 0, kScreenWidth, kScreenHeight);
        context()->SkipUnchangedFrames(true);
        int pixels = 0;
        for (size_t at = 0; at + 3 < whole.size(); at += 4)
            pixels += std::equal(&whole[at], &whole[at] + 3, &inParts[at]) ? 0 : 1;
        differing.push_back(pixels);
        if (pixels != 0) {
            Keep(Frame(inParts), "attic_drawn_in_parts");
            Keep(Frame(whole), "attic_drawn_whole");
        }
        inPart += context()->FramesShownInPart() - restFrom;
        restFrom = context()->FramesShownInPart();
        return ++looked == kLooks;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"));
    EXPECT_EQ(differing, std::vector<int>(kLooks, 0)) << "pixels that differ, look by look";
    EXPECT_GT(inPart, unsigned(kLooks * kFramesBetween / 2)) << "frames drawn where they changed";
}

// The words a player reads agree with one another: each puzzle's rules
// page says what its status line says when it first opens, and the
// journal and the texts call things by the game's names.
TEST(SampleWords, TheRulesPagesTheHowToLinesAndTheJournalSpeakAlike)
{
    const std::string content = std::string(VMR4_SOURCE_DIR) + "/content/";
    const std::string strings = ReadFile(content + "strings.xml");
    const std::string rules = ReadFile(content + "dialog/kinds/rules/data.lua");
    const std::string journal = ReadFile(content + "scripts/journal.lua");
    const std::regex howTo("sample@howto@([a-z_0-9]+)</Data></Cell><Cell><Data Type=\"String\">([^<]*)<");
    int lines = 0;
    for (std::sregex_iterator it(strings.begin(), strings.end(), howTo), end; it != end; ++it) {
        // The bonus menu's levels have no rules pages of their own.
        if ((*it)[1].str().find("_premium") != std::string::npos)
            continue;
        ++lines;
        EXPECT_NE(rules.find("Text = \"" + (*it)[2].str()), std::string::npos)
            << (*it)[1] << "'s line is on no rules page: " << (*it)[2];
    }
    EXPECT_GE(lines, 16);
    for (const char* odd : {"codelock", "counters"}) {
        // A Lua text, or a text's value (its second cell; the first is its label).
        const std::regex shown(std::string("(Text = \"|</Cell><Cell><Data Type=\"String\">)[^\"<]*\\b") +
                               odd + "\\b");
        for (const std::string* text : {&journal, &strings, &rules})
            EXPECT_FALSE(std::regex_search(*text, shown)) << "a text says \"" << odd << "\"";
    }
}

// The dials' plate, rim and shadow, lies inside the table's framed panel:
// under its bottom the baize just inside the frame and the table below the
// frame look as they do beside the plate.
TEST_F(SampleContent, TheDialsPlateLiesInsideItsPanel)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::pair<Pixel, Pixel>> underAndBeside;
    PlayThrough play;
    play.LimitEach(1500);
    OpenFromItsFace(play, 4, "up", "mg_dials", "cyan");
    play.Add("the rows under the plate", nullptr, [&](auto&) {
        for (const int y : {578, 592})
            underAndBeside.emplace_back(PixelNow(512, y), PixelNow(300, y));
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"));
    for (const auto& [under, beside] : underAndBeside) {
        EXPECT_LE(std::abs(under.r - beside.r) + std::abs(under.g - beside.g) + std::abs(under.b - beside.b),
                  12)
            << "under the plate " << int(under.r) << "," << int(under.g) << "," << int(under.b)
            << " beside it " << int(beside.r) << "," << int(beside.g) << "," << int(beside.b);
    }
}

// The study's spot the difference, opened from the attic that the developer
// start shows in the first visit: found, it ends and leads back, as in the
// visit it stands in.
TEST_F(SampleContent, TheDeveloperStartsAtticsSpotTheDifferenceLeadsBackOnceFound)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    PlayThrough play;
    play.LimitEach(1500);
    OpenFromItsFace(play, 5, "right", "mg_spotdiff", "purple");
    play.Add(
        "the vase", [](auto&) { ClickAndMoveAway(190, 240); }, FramesPass(20));
    play.Add(
        "the book", [](auto&) { ClickAndMoveAway(852, 460); },
        [](game::PuzzleLogicalSequence& s) { return StateOf(s, "mg_spotdiff_done") == 5000; });
    play.Add("back at the cube", nullptr,
             [](game::PuzzleLogicalSequence& s) { return AtticShown(s) || ShownCube(s, 5) != nullptr; });
    ASSERT_TRUE(PlayedToTheEnd(play, 4000, "--start-surface=ho_attic"));
}

// The water pipes ask, on the HUD's Reset and when the water runs wrong,
// whether to turn the same pipes anew or lay new ones: the question speaks
// the sample's words, not the marks of a missing label, and says what its
// answers do, not what may not have happened (asked at once, no water ran).
TEST_F(SampleContent, TheWaterPipesResetQuestionSpeaksTheSamplesWords)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::string title, text;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the pipes", nullptr, [](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "mg_waterpipes" && SwatchName(PixelNow(8, 8)) == "blue";
    });
    // The question the valve asks a second after water that misses the
    // drain; asked at once, the board's pieces stay as they are.
    play.Add(
        "the question", [](auto&) { RunLua("Reset()"); },
        [&](game::PuzzleLogicalSequence&) {
            const auto dialogue = GameDialogue();
            const auto question =
                dialogue ? std::dynamic_pointer_cast<game::YesNoContent>(dialogue->GetCurrentContent())
                         : nullptr;
            if (!question)
                return false;
            title = question->GetTitle().c_str();
            text = question->GetContent().c_str();
            return true;
        });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=mg_waterpipes"));
    EXPECT_EQ(title, "Try again?");
    EXPECT_EQ(text, "Yes turns these same pipes anew, No lays new ones.");
    const std::string log = Log();
    for (const char* mark : {"Lua error", "#####", "FATAL"})
        EXPECT_EQ(CountOf(log, mark), 0u) << mark << "\n" << log;
}

namespace {

// A puzzle opened on its own (the developer start), its screen settled.
void OpenOnItsOwn(PlayThrough& play, const char* area, const char* swatch)
{
    play.Add("the puzzle " + std::string(area), nullptr, [area, swatch](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == area && SwatchName(PixelNow(8, 8)) == swatch;
    });
    play.Add("faded in", nullptr, FramesPass(40));
}

// The play finished, and the log clean.
void CheckTheRun(const ::testing::AssertionResult& played, const std::string& log)
{
    ASSERT_TRUE(played);
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "#####", "FATAL", "Unable to find sound", "Can not locate"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

} // namespace

// The tokens' table shows the cells the stacks belong on, and the stacks
// on its cloth, before anything is touched, each kind drawn in the pattern
// of its cells (as the deal gave them), the pattern it keeps over the
// table; one kind laid on its cells leaves the puzzle to the other, and
// both laid end it as every puzzle ends: the reward paid and the HUD's Skip
// and Reset gone at once.
TEST_F(SampleContent, TheTokensTableDrawsItsCellsAndBothStacksLaidOnThemEndThePuzzle)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<bool> drawn;
    std::vector<int> stacks;
    std::vector<std::string> shapeNotDrawn;
    unsigned jewelsBefore = 0;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_counters", "green");
    play.Add("its cells", nullptr, [&](auto&) {
        for (const TokenCell& cell : kTokenCells)
            drawn.push_back(SocketDrawnAt(cell));
        stacks = TokenGlazeBox();
        // Each token of a kind where its cell lies from the kind's top left
        // cell, that cell's token on the kind's slot.
        auto* tokens = ShownMain<game::TokenSurface>();
        for (uint32_t kind = 0; tokens != nullptr && kind < 2; ++kind) {
            const std::vector<QL50::TVec2>& cells = tokens->GetBoard().GetTargets(kind);
            float left = 1024, top = 768;
            for (const QL50::TVec2& cell : cells)
                left = std::min(left, cell.x), top = std::min(top, cell.y);
            for (const QL50::TVec2& cell : cells) {
                const int x = kTokenTray[kind].x + int(cell.x - left),
                          y = kTokenTray[kind].y + int(cell.y - top);
                if (TokenGlazeAt(x, y) != int(kind))
                    shapeNotDrawn.push_back("kind " + std::to_string(kind) + " at " + std::to_string(x) +
                                            "," + std::to_string(y));
            }
        }
        jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
        return true;
    });
    auto afterEach = std::make_shared<std::vector<int>>();
    PlayTheTokens(play, afterEach);
    // PlayTheTokens looks ten frames after the last kind laid.
    std::string ended;
    play.Add("the puzzle done", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, "mg_counters_toggle") != 5000)
            return false;
        // Skip and Reset go as they do for every ended puzzle: fading out.
        const auto staying = [](const char* name) {
            const int visibility = CurrentHud()->GetButtons().GetButton(name, true)->GetVisibility();
            return visibility == game::ItemButton::kVisible || visibility == game::ItemButton::kAppearing;
        };
        ended = "jewels +" + std::to_string(game::GetGameStateStore()->Jewels->Peek() - jewelsBefore) +
                (staying("skip") ? " skip" : "") + (staying("reset") ? " reset" : "");
        return true;
    });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, 3000, "--start-surface=mg_counters");
    CheckTheRun(played, Log());
    EXPECT_EQ(drawn, std::vector<bool>(std::size(kTokenCells), true)) << "a socket drawn at each cell";
    EXPECT_EQ(shapeNotDrawn, std::vector<std::string>()) << "tokens at rest not drawn in their kind's shape";
    ASSERT_EQ(stacks.size(), 4u);
    EXPECT_GE(stacks[0], kClothTopLeft.x) << "the stacks on the cloth";
    EXPECT_GE(stacks[1], kClothTopLeft.y) << "the stacks on the cloth";
    EXPECT_LE(stacks[2], kClothBottomRight.x) << "the stacks on the cloth";
    EXPECT_LE(stacks[3], kClothBottomRight.y) << "the stacks on the cloth";
    EXPECT_EQ(*afterEach, (std::vector<int>{4001, 5000})) << "one kind laid leaves the other to lay";
    EXPECT_EQ(ended, "jewels +" + std::to_string(game::MiniGameSurface::kPuzzleReward));
}

// A stack drawn over the table and let go where its pattern does not fit,
// on the cloth beside the cells, goes back to the tray: the glaze of the
// tokens shows where it showed before, nothing where it was let go.
TEST_F(SampleContent, TokensLetGoWhereTheyDoNotFitGoBackToTheTray)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<int> before, held, after;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_counters", "green");
    play.Add("the tokens' table drawn", nullptr, FramesPass(40));
    play.Add("the stacks", nullptr, [&](auto&) {
        before = TokenGlazeBox();
        return true;
    });
    play.Add(
        "the red tokens taken beside the cells",
        [](auto&) {
            const TokenCell tray = TokenStack(0);
            Send(kEventMouseMove, 0, tray.x, tray.y);
            Send(kEventLeftDown, 0, tray.x, tray.y);
            for (int step = 1; step <= 8; ++step)
                Send(kEventMouseMove, 0, tray.x + (840 - tray.x) * step / 8,
                     tray.y + (500 - tray.y) * step / 8);
        },
        FramesPass(10));
    play.Add("held there", nullptr, [&](auto&) {
        held = TokenGlazeBox();
        return true;
    });
    play.Add(
        "let go",
        [](auto&) {
            Send(kEventLeftUp, 0, 840, 500);
            Send(kEventMouseMove, 0, 900, 640);
        },
        FramesPass(10));
    play.Add("the stacks again", nullptr, [&](auto&) {
        after = TokenGlazeBox();
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=mg_counters"), Log());
    ASSERT_EQ(before.size(), 4u);
    EXPECT_GT(held[2], 760) << "the stack was not drawn beside the cells";
    EXPECT_EQ(after, before) << "the tokens let go lie where they were let go";
}

namespace {

// Whether a tile's side at the probe shows an arm of a wire: a strip along
// the side, 20 px out from the tile's middle, shows something else than the
// plain board the tile is made of.
bool ArmShown(int x, int y, int side)
{
    static const int kOut[4][2] = {{0, -20}, {-20, 0}, {0, 20}, {20, 0}};
    const bool across = side == 0 || side == 2;
    const int px = x + kOut[side][0], py = y + kOut[side][1];
    // The middle third of the side: the board's etched traces keep to the
    // corners.
    const std::vector<uint8_t> strip = across ? PixelsNow(px - 6, py, 13, 1) : PixelsNow(px, py - 6, 1, 13);
    for (size_t i = 0; i < strip.size(); i += 4)
        if (std::abs(strip[i] - 30) > 8 || std::abs(strip[i + 1] - 74) > 8 || std::abs(strip[i + 2] - 42) > 8)
            return true;
    return false;
}

} // namespace

// Every tile of the circuit draws an arm on each side one of its wires
// joins, and none on the others, as its turn shows it: a corner shows both
// its arms, so a path can be followed by eye.
TEST_F(SampleContent, EveryCircuitTileDrawsTheArmsItsWiresJoin)
{
    using Model = game::ElectricalCircuitModel;
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> wrong;
    int tiles = 0, corners = 0;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_circuit", "navy");
    play.Add("its tiles", nullptr, [&](auto&) {
        auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
        if (circuit == nullptr)
            return false;
        const Model& model = circuit->GetModel();
        for (int column = 0; column < Model::kSize; ++column)
            for (int row = 0; row < Model::kSize; ++row) {
                const int piece = model.GetGridPiece(column, row);
                if (piece == Model::kNoPiece)
                    continue;
                const Model::Piece& p = model.GetPieces()[size_t(piece)];
                bool joined[4] = {};
                for (const auto* wires : {&p.green, &p.red})
                    for (const Model::Wire& w : *wires)
                        joined[(w.from + p.turn) & 3] = joined[(w.to + p.turn) & 3] = true;
                ++tiles;
                corners += p.typeName == "corner" ? 1 : 0;
                const QL50::TVec2 at = model.GetCellCentre(column, row);
                const int x = int(at.x), y = int(at.y);
                for (int side = 0; side < 4; ++side)
                    if (ArmShown(x, y, side) != joined[side])
                        wrong.push_back(std::string(p.typeName.c_str()) + " at " + std::to_string(column) +
                                        "," + std::to_string(row) + " turned " + std::to_string(p.turn) +
                                        ": side " + std::to_string(side) +
                                        (joined[side] ? " shows no arm" : " shows an arm"));
            }
        return true;
    });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, 2000, "--start-surface=mg_circuit");
    CheckTheRun(played, Log());
    EXPECT_EQ(tiles, 25);
    EXPECT_GE(corners, 1);
    EXPECT_EQ(wrong, std::vector<std::string>());
}

// The circuit's board lies in the middle of the table's panel, as far from
// its left rim as from its right and from its top as from its bottom; at the
// right of each row the exit the current must reach is drawn, a brass
// terminal round a dark bulb, on the panel's cloth before the puzzle is
// solved.
TEST_F(SampleContent, TheCircuitsBoardLiesInTheMiddleOfItsPanelWithItsExitsAtTheRight)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    // The panel's brass rim runs round 112,84 to 912,584.
    constexpr int kPanelLeft = 112, kPanelRight = 912, kPanelTop = 84, kPanelBottom = 584;
    const auto copper = [](const Pixel& p) {
        return std::abs(p.r - 184) + std::abs(p.g - 116) + std::abs(p.b - 58) < 30;
    };
    int left = -1, right = -1, top = -1, bottom = -1;
    std::vector<std::string> exits;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_circuit", "navy");
    play.Add("its board", nullptr, [&](auto&) {
        auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
        if (circuit == nullptr)
            return false;
        // The tiles' copper rims, found along the first row's upper band,
        // above its bulbs, and along the first column's left band.
        const QL50::TVec2 first = circuit->GetModel().GetCellCentre(0, 0);
        const int row = int(first.y) - 22, column = int(first.x) - 22;
        for (int x = kPanelLeft + 4; x < kPanelRight - 4 && left < 0; ++x)
            left = copper(PixelNow(x, row)) ? x : -1;
        for (int x = kPanelRight - 4; x > kPanelLeft + 4 && right < 0; --x)
            right = copper(PixelNow(x, row)) ? x : -1;
        for (int y = kPanelTop + 4; y < kPanelBottom - 4 && top < 0; ++y)
            top = copper(PixelNow(column, y)) ? y : -1;
        for (int y = kPanelBottom - 4; y > kPanelTop + 4 && bottom < 0; --y)
            bottom = copper(PixelNow(column, y)) ? y : -1;
        for (int i = 0; i < game::ElectricalCircuitModel::kSize; ++i) {
            const QL50::TVec2 cell =
                circuit->GetModel().GetCellCentre(game::ElectricalCircuitModel::kSize - 1, i);
            // The terminal's brass beside the last column, its dark bulb in
            // the middle.
            const int x = int(cell.x) + 34 + 23, y = int(cell.y);
            const Pixel brass = PixelNow(x - 9, y), bulb = PixelNow(x, y + 2);
            if (!(brass.r > 150 && brass.g > 110 && brass.b < 100 && bulb.r < 60 && bulb.g < 60 &&
                  bulb.b < 60))
                exits.push_back("row " + std::to_string(i) + ": " + std::to_string(brass.r) + "," +
                                std::to_string(brass.g) + "," + std::to_string(brass.b) + " round " +
                                std::to_string(bulb.r) + "," + std::to_string(bulb.g) + "," +
                                std::to_string(bulb.b));
        }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 2000, "--start-surface=mg_circuit"), Log());
    ASSERT_GE(left, 0);
    ASSERT_GE(top, 0);
    EXPECT_NEAR(left - kPanelLeft, kPanelRight - right, 2) << "left " << left << ", right " << right;
    EXPECT_NEAR(top - kPanelTop, kPanelBottom - bottom, 2) << "top " << top << ", bottom " << bottom;
    EXPECT_EQ(exits, std::vector<std::string>()) << "no exit drawn at the right of these rows";
}

// The tangram shows its figure: the outline on the table is the union of
// the places of the seven pieces, each shaped as its piece lies there, and
// every piece is large enough for a hand to take.
TEST_F(SampleContent, TheTangramShowsItsFiguresOutlineWithAPlacePerPieceAndPiecesAHandTakes)
{
    using Model = game::TangramModel;
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> small, wrongInside, wrongOutside;
    int judgedInside = 0, insidePoints = 0;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_tangram", "teal");
    play.Add("its table", nullptr, [&](auto&) {
        game::TangramSurface* surface = ShownTangram();
        if (surface == nullptr || surface->GetModel().GetFirstFigure() == nullptr)
            return false;
        const Model& model = surface->GetModel();
        const Model::Figure& figure = *model.GetFirstFigure();
        const auto imageOf = [&](int piece) {
            const game::VisualItem* item = game::FirstItemOf(surface->GetPieceSet(piece));
            return item != nullptr ? item->GetImage() : nullptr;
        };
        // The sense in which an orientation step turns a piece's picture.
        float sense = 1.0f;
        for (int i = 0; i < Model::kPieces; ++i) {
            const int o = model.GetPieces()[size_t(i)].orientation & 7;
            const game::VisualItem* item = game::FirstItemOf(surface->GetPieceSet(i));
            if (item == nullptr || o % 4 == 0)
                continue;
            const float turns = item->GetRotation() / 6.2831853f;
            const float off = turns - float(o) / 8.0f;
            sense = std::abs(off - std::round(off)) < 0.01f ? 1.0f : -1.0f;
            break;
        }
        for (int i = 0; i < Model::kPieces; ++i) {
            const game::Image* image = imageOf(i);
            const QL50::TVec2 size = image != nullptr ? image->GetSize() : QL50::TVec2(0.0f, 0.0f);
            if (std::min(size.x, size.y) < 40.0f || std::max(size.x, size.y) < 56.0f)
                small.push_back("piece " + std::to_string(i) + " " + std::to_string(int(size.x)) + "x" +
                                std::to_string(int(size.y)));
        }
        // The place the point lies in (the slot's piece, the first of its
        // kind, as it lies there), or -1.
        const auto placeAt = [&](int x, int y) {
            for (int j = 0; j < Model::kPieces; ++j) {
                const Model::Slot& slot = figure.slots[size_t(j)];
                for (int i = 0; i < Model::kPieces; ++i) {
                    if (model.GetPieces()[size_t(i)].kind != slot.kind)
                        continue;
                    const game::Image* image = imageOf(i);
                    if (image != nullptr &&
                        image->HitTestAt(QL50::TVec2(1.0f, 1.0f),
                                         QL50::TVec2(slot.position.x + Model::kSlotToCentreX,
                                                     slot.position.y + Model::kSlotToCentreY),
                                         QL50::TPoint(x, y), 2, sense * float(slot.orientation) / 8.0f))
                        return j;
                    break;
                }
            }
            return -1;
        };
        const auto underAPiece = [&](int x, int y) {
            for (int i = 0; i < Model::kPieces; ++i) {
                game::VisualItemSet* set = surface->GetPieceSet(i);
                const game::VisualItem* item = game::FirstItemOf(set);
                const game::Image* image = item != nullptr ? item->GetImage() : nullptr;
                if (image != nullptr &&
                    image->HitTestAt(QL50::TVec2(1.0f, 1.0f), set->GetCenter(), QL50::TPoint(x, y), 2,
                                     item->GetRotation() / 6.2831853f))
                    return true;
            }
            return false;
        };
        float left = 1024, top = 768, right = 0, bottom = 0;
        for (const Model::Slot& slot : figure.slots) {
            left = std::min(left, slot.position.x + Model::kSlotToCentreX - 90);
            right = std::max(right, slot.position.x + Model::kSlotToCentreX + 90);
            top = std::min(top, slot.position.y + Model::kSlotToCentreY - 90);
            bottom = std::max(bottom, slot.position.y + Model::kSlotToCentreY + 90);
        }
        // The figure's own box, and a margin round it: the board's dark edge
        // further out is not the figure's.
        int x0 = kScreenWidth, y0 = kScreenHeight, x1 = 0, y1 = 0;
        for (int y = int(top); y <= int(bottom); y += 4)
            for (int x = int(left); x <= int(right); x += 4)
                if (placeAt(x, y) >= 0) {
                    ++insidePoints;
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        const std::vector<uint8_t> frame = PixelsNow(0, 0, kScreenWidth, kScreenHeight);
        for (int y = y0 - 12; y <= y1 + 12; y += 4)
            for (int x = x0 - 12; x <= x1 + 12; x += 4) {
                const int place = placeAt(x, y);
                const bool inside = place >= 0;
                // Only points clear of an edge (the outline's, or the line
                // between two places) and of every piece are judged.
                if (placeAt(x - 3, y) != place || placeAt(x + 3, y) != place || placeAt(x, y - 3) != place ||
                    placeAt(x, y + 3) != place || underAPiece(x, y) || underAPiece(x - 3, y) ||
                    underAPiece(x + 3, y) || underAPiece(x, y - 3) || underAPiece(x, y + 3))
                    continue;
                const size_t at = (size_t(y) * kScreenWidth + size_t(x)) * 4;
                const Pixel p{frame[at], frame[at + 1], frame[at + 2]};
                const bool sunk =
                    std::abs(p.r - 34) <= 10 && std::abs(p.g - 20) <= 10 && std::abs(p.b - 10) <= 10;
                const bool chalk = p.r > 110 && p.g > 100 && p.b > 80;
                const std::string where = std::to_string(x) + "," + std::to_string(y);
                if (inside) {
                    ++judgedInside;
                    if (!sunk && !chalk)
                        wrongInside.push_back(where);
                } else if (sunk) {
                    wrongOutside.push_back(where);
                }
            }
        return true;
    });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, 2000, "--start-surface=mg_tangram");
    CheckTheRun(played, Log());
    EXPECT_EQ(small, std::vector<std::string>()) << "pieces too small to take";
    EXPECT_GT(insidePoints, 0);
    EXPECT_GE(judgedInside * 4, insidePoints) << "too little of the figure in view to judge";
    EXPECT_EQ(wrongInside, std::vector<std::string>()) << "places not sunk into the board";
    EXPECT_EQ(wrongOutside, std::vector<std::string>()) << "the outline reaches beyond the places";
}

// The attic's tangram laid with each pair of like triangles the other way
// round from the level's slots (the green large triangle on the roof's
// left, the orange small one at the lower left), its pieces starting off
// the outline and apart: the finished house shows each triangle's colour
// where it was laid.
TEST_F(SampleContent, TheFinishedHouseShowsEachTriangleWhereItWasLaid)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    TangramPlayer player("mg_tangram_pairs_changed", KeepScreen, true);
    // The middle of each triangle's place on the finished board (its top
    // left at 392,210), and the lacquer it shows laid that way round.
    const struct
    {
        const char* place;
        int x, y;
        Pixel colour;
    } kPlaces[] = {{"roof's left", 480, 298, {47, 138, 74}},
                   {"roof's right", 544, 298, {200, 48, 48}},
                   {"upper right", 544, 346, {26, 138, 138}},
                   {"lower left", 496, 410, {232, 132, 28}}};
    std::vector<std::string> wrong;
    bool formed = false;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_tangram", "teal");
    play.Add("its pieces laid", nullptr, [&player](auto&) { return player.Frame(); });
    play.Limit(5000);
    play.Add("the house finished", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, "mg_tangram_done") != 5000)
            return false;
        formed = true;
        KeepScreen("mg_tangram_pairs_changed_formed");
        for (const auto& p : kPlaces) {
            const Pixel at = PixelNow(p.x, p.y);
            if (std::abs(at.r - p.colour.r) > 6 || std::abs(at.g - p.colour.g) > 6 ||
                std::abs(at.b - p.colour.b) > 6)
                wrong.push_back(std::string(p.place) + " " + std::to_string(at.r) + "," +
                                std::to_string(at.g) + "," + std::to_string(at.b));
        }
        return true;
    });
    CheckTheRun(
        PlayedToTheEnd(play, 8000, "--start-surface=mg_tangram", [&player] { return player.Stuck(); }),
        Log());
    EXPECT_TRUE(formed);
    EXPECT_EQ(player.Moved(), 0) << "pieces that started on the outline or on each other";
    EXPECT_EQ(wrong, std::vector<std::string>()) << "places of the finished house in another colour";
}

namespace {

// Where a puzzle's pieces stand, as text: what a Reset is judged by.
std::string Where(const std::vector<QL50::TVec2>& centres)
{
    std::string where;
    for (const QL50::TVec2& c : centres)
        where += std::to_string(int(std::lround(c.x))) + "," + std::to_string(int(std::lround(c.y))) + " ";
    return where;
}

// A mouse drag from one point to another, in steps, and the release.
void Drag(int fromX, int fromY, int toX, int toY)
{
    Send(kEventMouseMove, 0, fromX, fromY);
    Send(kEventLeftDown, 0, fromX, fromY);
    for (int step = 1; step <= 6; ++step)
        Send(kEventMouseMove, 0, fromX + (toX - fromX) * step / 6, fromY + (toY - fromY) * step / 6);
    Send(kEventLeftUp, 0, toX, toY);
    Send(kEventMouseMove, 0, 900, 640);
}

// A jewel board's position as its Reset is judged: the cells gilt and the
// points its game has made. A new game deals new jewels, but from no gold
// and no points.
std::string BoardPosition()
{
    auto* board = ShownMain<game::JBSurface>();
    if (board == nullptr)
        return std::string();
    std::string position;
    for (uint32_t row = 0; row < board->GetModel().GetRows(); ++row)
        for (uint32_t column = 0; column < board->GetModel().GetColumns(); ++column)
            position += board->GetModel().GetCell(int32_t(row), int32_t(column))->goldTile ? "g" : ".";
    return position + " points " + std::to_string(board->GetModel().GetBoardScore());
}

// The player's swap on a jewel board: the two cells of the swap that gilds
// the most, pressed one after the other.
void BoardSwapMove()
{
    auto* board = ShownMain<game::JBSurface>();
    if (board == nullptr)
        return;
    const BoardSwap swap = BestSwap(*board);
    if (swap.newGold < 0)
        return;
    for (const game::CellPos& cell : {swap.from, swap.to}) {
        const auto [x, y] = StudyBoardCentre(cell.x, cell.y);
        ClickAndMoveAway(x, y);
    }
}

// The study's board, whose level is its second visit's: from the study,
// the second visit set as the first one's end leaves it, through its gate.
void OpenTheStudysBoard(PlayThrough& play)
{
    play.Add("the study", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "the second visit",
        [](auto&) {
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString("SetLOState('ho_study_v2', 5000)");
        },
        FramesPass(5));
    auto tries = std::make_shared<int>(0);
    play.Add("the board through its gate", nullptr, [tries](game::PuzzleLogicalSequence& s) {
        if (ShownArea(s) == "jb_study" && SwatchName(PixelNow(8, 8)) == "green")
            return true;
        if (StudyShownWithTheRealHud(s) && ++*tries % 30 == 1)
            ClickAndMoveAway(660, 165);
        return false;
    });
}

// A jewel board ready for the player: its shop, which opens as each game
// starts, closed by its Close, and its jewels at rest for a move. Each
// board's row has its own, with its own count of tries.
std::function<bool()> BoardReady()
{
    auto tries = std::make_shared<int>(0);
    return [tries] {
        if (ShopShown()) {
            if (++*tries % 30 == 0)
                ClickAndMoveAway(512, 587);
            return false;
        }
        auto* board = ShownMain<game::JBSurface>();
        return board != nullptr && BoardRestsForThePlayer(*board);
    };
}

} // namespace

// The puzzles that show the HUD's Reset, a row each: a move changes the
// position, and Reset takes it back. A puzzle that keeps its level's deal
// shows its start position again (the tokens after the question's Yes,
// which keeps the deal); one whose Reset deals afresh (the tangram, the
// circuit, the arrows, the jigsaw, the rings, the pipes after their Yes)
// shows a new deal, the move's position gone. The jewel boards' Reset
// abandons the game and starts a new one after the shop: their start is
// back once the new game waits for the player.
TEST_F(SampleContent, ThePuzzlesThatShowResetTakeAMoveBackWithIt)
{
    struct Case
    {
        const char* area;
        const char* swatch;
        // The player's move.
        std::function<void()> move;
        // The pieces' position.
        std::function<std::string()> position;
        // Reset asks first; its Yes keeps the deal.
        bool asks;
        // Reset lays the level's start again, rather than a new deal.
        bool sameStart;
        // The puzzle ready for the player, when it has more to it than
        // fading in: what the player does until it is.
        std::function<bool()> ready = nullptr;
        // The way to it from the screen named, when it is not the puzzle's
        // own.
        const char* from = nullptr;
        std::function<void(PlayThrough&)> open = nullptr;
    };
    const Case cases[] = {
        // Atom 0 (bottom row, last cell) selected and slid left to atom 1.
        {"mg_molecule", "red",
         [] {
             ClickAndMoveAway(482, 390);
             Send(kEventMouseMove, 0, 422, 390);
             Click(422, 390);
         },
         [] {
             auto* atoms = ShownMain<game::AtomixSurface>();
             std::string codes;
             for (const auto& row :
                  atoms != nullptr ? atoms->GetBoard().GetBoard() : game::AtomixBoard::Grid())
                 for (int32_t code : row)
                     codes += std::to_string(code) + " ";
             return codes;
         },
         false, true},
        // Block 1 (the fourth column's upright one) drawn a cell down.
        {"mg_blocks", "orange", [] { Drag(525, 275, 525, 330); },
         [] {
             auto* blocks = ShownMain<game::UnblockMeSurface>();
             std::vector<QL50::TVec2> centres;
             if (blocks != nullptr)
                 for (const game::SlidingBlock& block : blocks->GetBoard().GetBlocks())
                     centres.push_back(block.centre);
             return Where(centres);
         },
         false, true},
        // The red stack drawn off the tray onto its cells (a kind let go
        // where it does not fit goes back to the tray).
        {"mg_counters", "green",
         [] {
             const TokenCell tray = TokenStack(0);
             Send(kEventMouseMove, 0, tray.x, tray.y);
             Send(kEventLeftDown, 0, tray.x, tray.y);
             auto* tokens = ShownMain<game::TokenSurface>();
             if (tokens == nullptr || tokens->GetSelectedKind() < 0)
                 return;
             const QL50::TVec2 cell = tokens->GetBoard().GetTargets(
                 uint32_t(tokens->GetSelectedKind()))[size_t(tokens->GetSelectedToken())];
             for (int step = 1; step <= 6; ++step)
                 Send(kEventMouseMove, 0, tray.x + (int(cell.x) - tray.x) * step / 6,
                      tray.y + (int(cell.y) - tray.y) * step / 6);
             Send(kEventLeftUp, 0, int(cell.x), int(cell.y));
             Send(kEventMouseMove, 0, 900, 640);
         },
         [] {
             auto* tokens = ShownMain<game::TokenSurface>();
             std::vector<QL50::TVec2> centres;
             if (tokens != nullptr)
                 for (uint32_t kind = 0; kind < tokens->GetBoard().GetKindCount(); ++kind)
                     for (game::VisualItemSet* token : tokens->GetTokens(kind))
                         centres.push_back(token->GetCenter());
             return Where(centres);
         },
         true, true},
        // The vase's difference found.
        {"mg_spotdiff", "purple", [] { ClickAndMoveAway(190, 240); },
         [] {
             auto* differences = ShownMain<game::DifferencesSurface>();
             return differences != nullptr ? std::to_string(differences->GetFoundCount()) : std::string();
         },
         false, true},
        // A piece taken and laid a little further on.
        {"mg_tangram", "teal",
         [] {
             game::TangramSurface* tangram = ShownTangram();
             if (tangram == nullptr)
                 return;
             const QL50::TVec2 c = tangram->GetModel().GetPieces()[0].centre;
             Drag(int(c.x), int(c.y), int(c.x) + 60, int(c.y) + 40);
         },
         [] {
             game::TangramSurface* tangram = ShownTangram();
             std::vector<QL50::TVec2> centres;
             if (tangram != nullptr)
                 for (const auto& piece : tangram->GetModel().GetPieces())
                     centres.push_back(piece.centre);
             return Where(centres);
         },
         false, false},
        // A tile of the path turned by a double click.
        {"mg_circuit", "navy",
         [] {
             auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
             if (circuit == nullptr || circuit->GetModel().GetPath().empty())
                 return;
             const auto& cell = circuit->GetModel().GetPath().front();
             const QL50::TVec2 at = circuit->GetModel().GetCellCentre(cell.column, cell.row);
             const int x = int(at.x), y = int(at.y);
             Click(x, y);
             Click(x, y);
             Send(kEventMouseMove, 0, 900, 640);
         },
         [] {
             auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
             std::string turns;
             if (circuit != nullptr)
                 for (const auto& piece : circuit->GetModel().GetPieces())
                     turns += std::to_string(piece.turn) + "@" + Where({piece.centre});
             return turns;
         },
         false, false},
        // A piece taken and laid a little further on; Reset deals anew.
        {"mg_arrows", "purple",
         [] {
             auto* arrows = ShownMain<game::ArrowPuzzleSurface>();
             if (arrows == nullptr || arrows->GetModel().GetPieces().empty())
                 return;
             const QL50::TVec2 c = arrows->GetModel().GetPieces()[0].centre;
             Drag(int(c.x), int(c.y), int(c.x) + 60, int(c.y) + 40);
         },
         [] {
             auto* arrows = ShownMain<game::ArrowPuzzleSurface>();
             std::string pieces;
             if (arrows != nullptr)
                 for (const auto& piece : arrows->GetModel().GetPieces())
                     pieces += std::to_string(piece.turn) + "@" + Where({piece.centre});
             return pieces;
         },
         false, false},
        // The jigsaw's piece drawn further from its tray; Reset scatters it
        // anew.
        {"mg_jigsaw", "teal",
         [] {
             auto* jigsaw = ShownMain<game::PuzzleSurface>();
             if (jigsaw == nullptr || jigsaw->GetModel().GetParts().empty())
                 return;
             const QL50::TVec2 c = jigsaw->GetModel().GetParts()[0].GetDisplayPosition();
             Drag(int(c.x), int(c.y), int(c.x) + (c.x < 512 ? -60 : 60), int(c.y) + (c.y < 320 ? -40 : 40));
         },
         [] {
             auto* jigsaw = ShownMain<game::PuzzleSurface>();
             std::string parts;
             if (jigsaw != nullptr)
                 for (const auto& part : jigsaw->GetModel().GetParts())
                     parts += std::to_string(part.quarterTurns) + "@" + Where({part.GetDisplayPosition()});
             return parts;
         },
         false, false},
        // The deck's first card drawn onto the table; Reset lays the deck
        // out again.
        {"mg_cards", "pink",
         [] {
             auto* cards = ShownMain<game::SymbolCardsSurface>();
             if (cards == nullptr)
                 return;
             const QL50::TVec2 c = cards->GetDeckPosition();
             Drag(int(c.x), int(c.y), 512, 300);
         },
         [] {
             auto* cards = ShownMain<game::SymbolCardsSurface>();
             std::string table;
             if (cards != nullptr) {
                 const game::SymbolCardTable& t = cards->GetTable();
                 for (const std::vector<int>* list : {&t.GetDeck(), &t.GetPlaced(), &t.GetLoose()}) {
                     for (int card : *list)
                         table += std::to_string(card) + ",";
                     table += "| ";
                 }
                 table += std::to_string(t.GetHeld());
             }
             return table;
         },
         false, true},
        // The first pipe turned a quarter; Reset's Yes turns every pipe
        // anew.
        {"mg_waterpipes", "blue",
         [] {
             auto* pipes = ShownMain<game::PipeSurface>();
             if (pipes == nullptr || pipes->GetBoard().GetPieces().empty())
                 return;
             const game::PipePiece& piece = *pipes->GetBoard().GetPieces().front();
             ClickAndMoveAway(piece.px, piece.py);
         },
         [] {
             auto* pipes = ShownMain<game::PipeSurface>();
             std::string turns;
             if (pipes != nullptr)
                 for (const game::PipePiece* piece : pipes->GetBoard().GetPieces())
                     turns += std::to_string(piece->shownRotation) + (piece->settled ? " " : "~ ");
             return turns;
         },
         true, false},
        // The outer ring turned a step; Reset deals the rings anew.
        {"mg_dials", "cyan", [] { ClickAndMoveAway(512 + 130, 384); },
         [] {
             auto* dials = ShownMain<game::RotationalSetSurface>();
             std::string rings;
             if (dials != nullptr)
                 for (const auto& ring : dials->GetSet().GetRings()) {
                     rings += std::to_string(ring.offset) + (ring.turning ? "~" : "") + ":";
                     for (int32_t item : ring.slots)
                         rings += std::to_string(item) + ",";
                     rings += " ";
                 }
             return rings;
         },
         false, false},
        // The copy's moon tile pressed.
        {"mg_grid", "grey", [] { ClickAndMoveAway(736, 336); },
         [] {
             auto* grid = ShownMain<game::GridDifferenceSurface>();
             const game::TileGrid* tiles = grid != nullptr ? grid->GetDiffGrid() : nullptr;
             std::string pushed;
             for (unsigned i = 0; tiles != nullptr && i < tiles->GetCount(); ++i)
                 pushed += tiles->GetState(i).pushed ? "1" : "0";
             return pushed;
         },
         false, true},
        // The study's board and the bonus board: a swap gilds the cells of
        // its line and scores.
        {"jb_study", "green", BoardSwapMove, BoardPosition, false, true, BoardReady(), "ho_study",
         OpenTheStudysBoard},
        {"jb_1_premium", "pink", BoardSwapMove, BoardPosition, false, true, BoardReady()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        if (&c != &cases[0]) {
            StartAnotherRun();
        }
        RegisterRealHud();
        SetSetting("sample", "scene");
        struct
        {
            bool resetShown = false;
            std::string start, moved, reset;
        } seen;
        PlayThrough play;
        play.LimitEach(1500);
        if (c.open)
            c.open(play);
        else
            OpenOnItsOwn(play, c.area, c.swatch);
        const auto ready = [&c](auto&) { return !c.ready || c.ready(); };
        play.Add("ready", nullptr, ready);
        play.Add("Reset shown", nullptr, [&](auto&) {
            seen.resetShown = HudButtonShown("reset");
            seen.start = c.position();
            return true;
        });
        play.Add(
            "the move", [&](auto&) { c.move(); },
            [&](auto&) {
                seen.moved = c.position();
                return seen.moved != seen.start;
            });
        play.Limit(300);
        play.Add("settled", nullptr, FramesPass(60));
        play.Add("ready again", nullptr, ready);
        play.Add(
            "Reset",
            [](auto&) {
                const auto at = HudButtonCentre("hud_pr_reset");
                ClickAndMoveAway(at.first, at.second);
            },
            FramesPass(30));
        if (c.asks) {
            play.Add("the question", nullptr, [](auto&) {
                const auto dialogue = GameDialogue();
                return dialogue &&
                       std::dynamic_pointer_cast<game::YesNoContent>(dialogue->GetCurrentContent());
            });
            play.Add("faded in", nullptr, FramesPass(40));
            play.Add(
                "its Yes", [](auto&) { ClickAndMoveAway(442, 429); }, FramesPass(40));
        }
        // A board's new game starts after its shop: its start is judged once
        // the game waits for the player.
        play.Add("taken back", nullptr, [&](auto& s) {
            if (!ready(s))
                return false;
            seen.reset = c.position();
            return c.sameStart ? seen.reset == seen.start : seen.reset != seen.moved;
        });
        play.Limit(c.ready ? 2500 : 300);
        const ::testing::AssertionResult played = PlayedToTheEnd(
            play, 4000, (std::string("--start-surface=") + (c.from ? c.from : c.area)).c_str());
        EXPECT_TRUE(played) << "start " << seen.start << "\nmoved " << seen.moved << "\nreset " << seen.reset;
        EXPECT_TRUE(seen.resetShown) << "no Reset shown";
    }
}

// The circuit asks the player to follow a winding path: its two walls of
// fixed tiles make every deal's path climb between them, bending at two
// corners or more (a deal that starts at the walls' open rows bends only
// there), over seven tiles or more, and the path is not laid as it starts.
TEST_F(SampleContent, TheCircuitsPathWindsRoundItsWallsAndStartsUnlaid)
{
    using Model = game::ElectricalCircuitModel;
    RegisterRealHud();
    SetSetting("sample", "scene");
    int tiles = 0, corners = 0, unjoined = 0;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_circuit", "navy");
    play.Add("its path", nullptr, [&](auto&) {
        auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
        if (circuit == nullptr || circuit->GetModel().GetPath().empty())
            return false;
        const Model& model = circuit->GetModel();
        for (const Model::PathCell& cell : model.GetPath()) {
            ++tiles;
            corners += (cell.entry - cell.exit) % 2 != 0 ? 1 : 0;
            const Model::Piece& p = model.GetPieces()[size_t(model.GetGridPiece(cell.column, cell.row))];
            bool joins = false;
            for (const Model::Wire& w : p.green) {
                const int a = (w.from + p.turn) & 3, b = (w.to + p.turn) & 3;
                joins = joins || (a == cell.entry && b == cell.exit) || (a == cell.exit && b == cell.entry);
            }
            unjoined += joins ? 0 : 1;
        }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 2000, "--start-surface=mg_circuit"), Log());
    EXPECT_GE(tiles, 7);
    EXPECT_GE(corners, 2);
    EXPECT_GE(unjoined, 1) << "the path laid from the start";
}

// The clockwork's three gears each fit only the axle whose ring is their
// size: the small one tried on the large axle comes back to the bar; laid
// on their own axles one by one, the clockwork runs only once all three
// are on.
TEST_F(SampleContent, TheClockworksGearsFitOnlyTheirOwnAxlesAndAllThreeRunIt)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const auto inBar = [](game::PuzzleLogicalSequence& s) {
        std::string states;
        for (const char* gear : {"mg_clockwork_gearsmall", "mg_clockwork_gearmiddle", "mg_clockwork_gear"})
            states += std::to_string(StateOf(s, gear)) + " ";
        return states;
    };
    std::vector<std::string> states;
    std::vector<int> done;
    PlayThrough play;
    play.LimitEach(1500);
    // From the attic, where the clockwork hands its gears over as it begins.
    OpenFromItsFace(play, 4, "right", "mg_clockwork", "yellow");
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    // The small gear on the large axle, then each on its own.
    const std::pair<int, int> drops[] = {{512, 334}, {624, 256}, {408, 412}, {512, 334}};
    for (const auto& [x, y] : drops) {
        const std::string where = std::to_string(x) + "," + std::to_string(y);
        play.Add(
            "a gear from the bar", [](auto&) { ClickAndMoveAway(568, 720); }, FramesPass(20));
        play.Add(
            "dropped at " + where, [x = x, y = y](auto&) { ClickAndMoveAway(x, y); }, FramesPass(30));
        play.Add("the gears then", nullptr, [&](game::PuzzleLogicalSequence& s) {
            states.push_back(inBar(s));
            done.push_back(int(StateOf(s, "mg_clockwork_done")));
            return true;
        });
    }
    CheckTheRun(PlayedToTheEnd(play, 4000, "--start-surface=ho_attic"), Log());
    // 1004 in the bar, 1000 on its axle.
    EXPECT_EQ(states, (std::vector<std::string>{"1004 1004 1004 ", "1000 1004 1004 ", "1000 1000 1004 ",
                                                "1000 1000 1000 "}));
    EXPECT_EQ(done, (std::vector<int>{4001, 4001, 4001, 5000}));
}

// The puzzles that hand their pieces to the bar hand them however they are
// entered: started straight in them (the developer start, which builds the
// puzzle before the scene's states exist), the pieces lie in the bar as
// they do when entered from the attic, and the bar shows them.
TEST_F(SampleContent, ThePuzzlesStartedStraightInThemHandTheirPiecesToTheBar)
{
    struct Case
    {
        const char* area;
        const char* swatch;
        std::vector<const char*> pieces;
    };
    const Case cases[] = {
        {"mg_clockwork",
         "yellow",
         {"mg_clockwork_gearsmall", "mg_clockwork_gearmiddle", "mg_clockwork_gear"}},
        {"rg_viper_pit", "light", {"rg_viper_pit_pipesmall", "rg_viper_pit_pipelarge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        if (&c != &cases[0]) {
            StartAnotherRun();
        }
        RegisterRealHud();
        SetSetting("sample", "scene");
        std::vector<std::string> inBar;
        bool barShown = false;
        int drawnInSlot = 0;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        OpenOnItsOwn(play, c.area, c.swatch);
        play.Add(
            "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
            [](game::PuzzleLogicalSequence&) {
                return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
            });
        play.Add("the bar out", nullptr, FramesPass(40));
        play.Add("its pieces", nullptr, [&](game::PuzzleLogicalSequence& s) {
            for (const char* piece : c.pieces)
                inBar.push_back(std::to_string(StateOf(s, piece)) + (EdithsEntry(piece) ? " listed" : ""));
            barShown = CurrentHud()->IsAdvHudVisible();
            // The first slot's well, and what is drawn in it.
            const std::vector<uint8_t> well = PixelsNow(538, 700, 60, 40);
            for (size_t at = 0; at < well.size(); at += 4)
                drawnInSlot +=
                    std::abs(well[at] - 37) + std::abs(well[at + 1] - 23) + std::abs(well[at + 2] - 15) > 24
                        ? 1
                        : 0;
            return true;
        });
        CheckTheRun(PlayedToTheEnd(play, 3000, (std::string("--start-surface=") + c.area).c_str()), Log());
        EXPECT_EQ(inBar, std::vector<std::string>(c.pieces.size(), "1004 listed"));
        EXPECT_TRUE(barShown);
        // An empty well shows its rim, about a twentieth of the box; a piece
        // in it covers a fifth or more.
        EXPECT_GT(drawnInSlot, 2400 / 8) << "the bar's first slot drawn empty";
    }
}

// The viper pit's rim lies under the HUD's score and place name, its gutter
// and the upper spouts' water below them: the band the words stand on shows
// neither the gutter's bronze nor the water's blue, as the pit starts nor
// when the upper spouts run at its end.
TEST_F(SampleContent, TheViperPitsGutterAndStreamsLieBelowTheHudsScoreAndPlaceName)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    // The score's and the place name's boxes, 412,8 to 612,62, and the rows
    // above them. The HUD's words are white, the rim grey: bronze is red well
    // over blue, the water blue well over red.
    const auto band = [] {
        const std::vector<uint8_t> p = PixelsNow(412, 0, 200, 64);
        int bronze = 0, water = 0;
        for (size_t at = 0; at < p.size(); at += 4) {
            bronze += p[at] - p[at + 2] > 24 ? 1 : 0;
            water += p[at + 2] - p[at] > 40 ? 1 : 0;
        }
        return "bronze " + std::to_string(bronze) + ", water " + std::to_string(water);
    };
    const std::string calm = "bronze 0, water 0";
    std::string atStart, atEnd;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "rg_viper_pit", "light");
    play.Add("its top band", nullptr, [&](auto&) {
        atStart = band();
        return true;
    });
    std::vector<std::string> water;
    LayThePitsPipes(play, water);
    play.Add("the upper spouts run", nullptr, [](auto&) {
        auto* pit = ShownPit();
        const game::VisualItemSet* upper =
            pit != nullptr ? pit->GetItemManager()->GetSet("WaterU1", true) : nullptr;
        return upper != nullptr && upper->IsEnabled();
    });
    play.Add("their water drawn", nullptr, FramesPass(10));
    play.Add("the top band then", nullptr, [&](auto&) {
        atEnd = band();
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=rg_viper_pit"), Log());
    EXPECT_EQ(atStart, calm) << "as the pit starts";
    EXPECT_EQ(atEnd, calm) << "with the upper spouts running";
}

// The viper pit as it opens: its first-open line on the HUD's status plate
// leaves the floor's two puddles in sight. The small pipe, an elbow in the
// bar, lies on its spout as an elbow, and the water each pipe leads into a
// pool is drawn running there from the pipe's open end.
TEST_F(SampleContent, TheViperPitsPuddlesClearItsStatusLineAndItsPipesPourIntoThePools)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string howTo;
        std::vector<std::string> hollows, puddlesAbove, pipes, jets;
    } seen;
    // The pipes' copper body, #c87533.
    const auto copper = [](int x, int y) { return IsNear(PixelNow(x, y), 200, 117, 51); };
    // The water's flat blue somewhere across a jet's width about the point.
    const auto blue = [](int x, int y) {
        for (int dx = -8; dx <= 8; ++dx)
            if (SwatchName(PixelNow(x + dx, y)) == "blue")
                return true;
        return false;
    };
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "rg_viper_pit", "light");
    play.Add("its first-open line", nullptr, [&seen](auto&) {
        game::VisualItemManager& hud = *CurrentHud()->GetItemManager();
        const game::VisualItem* line = game::GetFirstItemOfSet(hud, "hud_txt_status_message");
        if (line == nullptr || !hud.GetSet("hud_txt_status_message", false)->IsEnabled() ||
            line->GetText().IsEmpty())
            return false;
        seen.howTo = line->GetText().c_str();
        return true;
    });
    play.Add("the line drawn", nullptr, FramesPass(30));
    play.Add("the floor beside it", nullptr, [&seen](auto&) {
        KeepScreen("viper_pit_first_open");
        // The floor's hollows, dark stone, and the puddles' water, which
        // fills them, above the plate's top.
        for (const auto& [x, y] : {std::pair<int, int>{300, 596}, {724, 596}})
            seen.hollows.push_back(IsNear(PixelNow(x, y), 36, 39, 43) ? "hollow" : "covered");
        const TRect plate = CurrentHud()->GetItemManager()->GetSet("hud_ef_statusplate", false)->GetBounds();
        for (const char* puddle : {"WaterB", "WaterC"})
            seen.puddlesAbove.push_back(
                ShownPit()->GetItemManager()->GetSet(puddle, false)->GetBounds().bottom <= plate.top
                    ? "above"
                    : "under");
        return true;
    });
    std::vector<std::string> water;
    LayThePitsPipes(play, water, [&](const std::string& where) {
        KeepScreen(("viper_pit_" + where).c_str());
        if (where == "middle pool") {
            // The elbow's leg down from the spout's mouth and its leg to
            // the left; the jet halfway from its open end to the pool.
            seen.pipes.push_back(copper(860, 170) && copper(815, 206) ? "elbow" : "not an elbow");
            seen.jets.push_back(blue(691, 235) ? "poured" : "none");
        } else if (where == "lower pool") {
            seen.pipes.push_back(copper(230, 152) ? "over its spout, open to the right" : "elsewhere");
            seen.jets.push_back(blue(336, 250) ? "poured" : "none");
        }
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=rg_viper_pit"), Log());
    EXPECT_EQ(seen.howTo, "Lead the water to the balls: put the pipes from the bar below onto the spouts.");
    EXPECT_EQ(seen.hollows, (std::vector<std::string>{"hollow", "hollow"}));
    EXPECT_EQ(seen.puddlesAbove, (std::vector<std::string>{"above", "above"}));
    EXPECT_EQ(water, (std::vector<std::string>{"middle pool", "upper left spout", "lower pool"}));
    EXPECT_EQ(seen.pipes, (std::vector<std::string>{"elbow", "over its spout, open to the right"}));
    EXPECT_EQ(seen.jets, (std::vector<std::string>{"poured", "poured"}))
        << "into the middle, then the lower pool";
}

// The arrows' first entry: the piece its deal lays on the board the wrong
// way round wears red corners and a turning badge, a loose piece brass ones
// and a badge of four arrows, and the first-open line says what the red
// means; once the marked piece is taken its mark goes.
TEST_F(SampleContent, TheArrowsFirstDealMarksItsExamplePiecesUntilTheyAreTaken)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const auto near = [](const Pixel& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
    };
    const auto centre = [](const char* mark) {
        auto* arrows = ShownMain<game::ArrowPuzzleSurface>();
        const QL50::TVec2 c = arrows->GetItemManager()->GetSet(mark, false)->GetCenter();
        return std::pair<int, int>(int(std::lround(c.x)), int(std::lround(c.y)));
    };
    // A stretch of each mark's top-left corner, and the loose mark's brass
    // badge beside an arrow of its own.
    const auto wrongCorner = [&] {
        const auto [x, y] = centre("mg_secret_cave_rg_tutorialwrongitem");
        return near(PixelNow(x - 21, y - 29), 255, 90, 60);
    };
    const auto looseBadge = [&] {
        const auto [x, y] = centre("mg_secret_cave_rg_tutorialonepiece");
        return near(PixelNow(x + 18, y - 19), 201, 160, 64);
    };
    struct Seen
    {
        std::string howTo;
        bool wrongMarked = false, looseMarked = false, wrongOnBoard = false;
        bool wrongMarkAfter = true, looseMarkAfter = false;
    } seen;
    std::pair<int, int> wrongAt;
    PlayThrough play;
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_arrows", "purple");
    play.Add("its first-open line", nullptr, [&seen](auto&) {
        seen.howTo = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        return !seen.howTo.empty();
    });
    play.Add("the marks", nullptr, [&](auto&) {
        KeepScreen("arrows_first_deal");
        seen.wrongMarked = wrongCorner();
        seen.looseMarked = looseBadge();
        wrongAt = centre("mg_secret_cave_rg_tutorialwrongitem");
        const game::ArrowPuzzleModel& model = ShownMain<game::ArrowPuzzleSurface>()->GetModel();
        for (size_t piece = 0; piece < model.GetPieces().size(); ++piece)
            for (int half = 0; half < 2; ++half) {
                const QL50::TVec2 c = model.GetHalfCentre(piece, half);
                if (std::abs(c.x - float(wrongAt.first)) < 1.0f &&
                    std::abs(c.y - float(wrongAt.second)) < 1.0f)
                    seen.wrongOnBoard = model.GetPieces()[piece].halves[half].current.IsOnBoard();
            }
        return true;
    });
    play.Add(
        "the wrong piece taken off the board",
        [&wrongAt](auto&) { Drag(wrongAt.first, wrongAt.second, 300, 520); }, FramesPass(10));
    play.Add("the marks then", nullptr, [&](auto&) {
        KeepScreen("arrows_wrong_piece_taken");
        seen.wrongMarkAfter = wrongCorner();
        seen.looseMarkAfter = looseBadge();
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=mg_arrows"), Log());
    EXPECT_NE(seen.howTo.find("The piece marked red lies the wrong way round."), std::string::npos)
        << seen.howTo;
    EXPECT_TRUE(seen.wrongMarked) << "red corners round the wrong half";
    EXPECT_TRUE(seen.wrongOnBoard) << "on a half that lies on the board";
    EXPECT_TRUE(seen.looseMarked) << "the loose piece's brass badge";
    EXPECT_FALSE(seen.wrongMarkAfter) << "gone with its piece";
    EXPECT_TRUE(seen.looseMarkAfter) << "the other stays on its piece";
}

// The attic's cubes are drawn as the room is: each side face's inlay set
// along the face's slant inside the umber outline, not a flat square.
TEST_F(SampleContent, TheAtticsCubesShowOutlinedInlays)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> edges, insides;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the attic", nullptr, AtticShown);
    play.Add("its pictures still", nullptr, FramesPass(30));
    play.Add(
        "the cubes' inlays",
        [&](auto&) {
            // The sparkles drift over the lids; the inlays' lower halves
            // lie below them.
            for (int cube = 1; cube <= 5; ++cube) {
                const auto [x, y] = CubeCentre(cube);
                const Pixel edge = PixelNow(x - 50 + 20, y - 50 + 66);
                edges.push_back(IsNear(edge, 36, 24, 15) ? "umber" : "other");
                const Pixel inside = PixelNow(x - 50 + 26, y - 50 + 72);
                insides.push_back(IsNear(inside, 0x7e, 0x4c, 0x26) || IsNear(inside, 36, 24, 15) ? "wood"
                                                                                                 : "inlay");
            }
        },
        [](auto&) { return true; });
    ASSERT_TRUE(Played(play, 3000, "--start-surface=ho_attic"));
    EXPECT_EQ(edges, std::vector<std::string>(5, "umber")) << "outlined";
    EXPECT_EQ(insides, std::vector<std::string>(5, "inlay")) << "inlaid in the face's colour";
}

// A puzzle skipped shows its solution for a look before it ends, as the
// circuit, the pipes and the tangram do: the cards fill the ring's slots,
// still there once the box has opened among them; the dials turn to where
// every marker holds; the molecule's atoms stand bonded as its card shows.
TEST_F(SampleContent, ASkippedPuzzleShowsItsSolutionBeforeItEnds)
{
    struct Case
    {
        const char* area;
        const char* swatch;
        int cube;
        const char* face;
    };
    const Case cases[] = {
        {"mg_cards", "pink", 1, "right"}, {"mg_dials", "cyan", 4, "up"}, {"mg_molecule", "red", 3, "left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        if (&c != &cases[0]) {
            StartAnotherRun();
        }
        RegisterRealHud();
        SetSetting("sample", "scene");
        const std::string area = c.area;
        // The cards: the picture at each slot's middle, empty and then after
        // the skip; the slots that show something new.
        std::vector<Pixel> emptySlots;
        int slotsFilled = 0;
        std::vector<std::string> markers;
        std::vector<int> offsets;
        // The molecule: where its atoms lie on the board, and the pixels of
        // their colours drawn round each atom's cell.
        std::string atoms;
        int oxygenRed = 0, hydrogenWhite = 0;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        OpenFromItsFace(play, c.cube, c.face, c.area, c.swatch);
        auto slotCentre = [](int slot) {
            const auto main = MainItemSurface();
            const QL50::TRect r =
                game::GetFirstPictureOfSet(*main->GetItemManager(),
                                           ("mg_cards_pr_slot" + std::to_string(slot)).c_str())
                    .GetScreenRect();
            return std::make_pair((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        if (area == "mg_cards")
            play.Add("the empty ring", nullptr, [&](auto&) {
                for (int slot = 1; slot <= 12; ++slot)
                    emptySlots.push_back(PixelNow(slotCentre(slot).first, slotCentre(slot).second));
                return true;
            });
        auto tries = std::make_shared<int>(0);
        play.Add("the HUD's skip", nullptr, [tries](auto&) {
            if (SkipQuestionShown())
                return true;
            if (++*tries % 30 == 1) {
                const auto at = HudButtonCentre("hud_pr_skip");
                ClickAndMoveAway(at.first, at.second);
            }
            return false;
        });
        play.Add("the question shown", nullptr, FramesPass(20));
        play.Add(
            "Yes", [](auto&) { ClickAndMoveAway(442, 429); }, [](auto&) { return !SkipQuestionShown(); });
        // The box opens two seconds after the skip; the puzzle leaves after
        // about five.
        play.Add("the solution shown", nullptr, FramesPass(200));
        play.Add("its look", nullptr, [&](game::PuzzleLogicalSequence& s) {
            if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
                Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                    .SavePpm(std::string(folder) + "/" + area + "_skipped.ppm");
            EXPECT_EQ(ShownArea(s), area) << "left before its look";
            EXPECT_FALSE(HudButtonShown("skip") || HudButtonShown("reset")) << "skip or reset offered again";
            if (area == "mg_cards")
                for (int slot = 1; slot <= 12; ++slot) {
                    const Pixel now = PixelNow(slotCentre(slot).first, slotCentre(slot).second);
                    const Pixel& was = emptySlots[size_t(slot - 1)];
                    slotsFilled +=
                        std::abs(now.r - was.r) + std::abs(now.g - was.g) + std::abs(now.b - was.b) > 30 ? 1
                                                                                                         : 0;
                }
            if (auto* molecule = ShownMain<game::AtomixSurface>()) {
                const game::AtomixBoard& board = molecule->GetBoard();
                for (uint32_t r = 0; r < board.GetRowCount(); ++r)
                    for (uint32_t c = 0; c < board.GetColumnCount(); ++c) {
                        const int32_t code = board.GetCode(int32_t(r), int32_t(c));
                        if (code < 2)
                            continue;
                        atoms +=
                            std::to_string(code) + "@" + std::to_string(r) + "," + std::to_string(c) + " ";
                        const QL50::TVec2 at = molecule->GetCellSet(int32_t(r), int32_t(c))->GetCenter();
                        const std::vector<uint8_t> cell = PixelsNow(int(at.x) - 20, int(at.y) - 20, 40, 40);
                        for (size_t i = 0; i + 3 < cell.size(); i += 4) {
                            const Pixel p{cell[i], cell[i + 1], cell[i + 2]};
                            if (code == 2)
                                oxygenRed += p.r > 150 && p.g < 90 && p.b < 90 ? 1 : 0;
                            else
                                hydrogenWhite += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
                        }
                    }
            }
            if (auto* dials = ShownMain<game::RotationalSetSurface>()) {
                for (const auto& marker : dials->GetSet().GetMarkers())
                    markers.push_back(marker.state == game::RotationalSet::kCorrect ? "holds" : "wrong");
                for (const auto& ring : dials->GetSet().GetRings())
                    offsets.push_back(ring.offset);
            }
            return true;
        });
        CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"), Log());
        if (area == "mg_cards") {
            EXPECT_EQ(slotsFilled, 12) << "the ring's slots drawn empty after the skip";
        } else if (area == "mg_molecule") {
            // Oxygen beside hydrogen at the bottom row's left, as its card
            // shows them, both drawn there.
            EXPECT_EQ(atoms, "2@1,0 3@1,1 ") << "the molecule not put together";
            EXPECT_GT(oxygenRed, 200) << "no oxygen drawn on its cell";
            EXPECT_GT(hydrogenWhite, 200) << "no hydrogen drawn on its cell";
        } else {
            ASSERT_FALSE(markers.empty());
            EXPECT_EQ(markers, std::vector<std::string>(markers.size(), "holds"));
            EXPECT_EQ(offsets, std::vector<int>(offsets.size(), 0)) << "the rings left where they stood";
        }
    }
}

// The grid puzzle's copy: a differing tile clicked sinks into its gold
// hollow showing the original's picture there, not the copy's wrong one,
// and where it lies in the painting: through the hollow's opening it shows
// the painting pixel for pixel, joined to its neighbours (shrunk round its
// middle, the house's window showed twice, once each side of the seam).
TEST_F(SampleContent, TheGridsFoundTilesShowThePaintingsPictureInItsPlace)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<int> found;
    std::vector<long> apart;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_grid", "grey");
    play.Add(
        "the moon tile", [](auto&) { ClickAndMoveAway(736, 336); }, FramesPass(40));
    play.Add(
        "the door tile", [](auto&) { ClickAndMoveAway(800, 400); }, FramesPass(40));
    play.Add("their pictures", nullptr, [&](auto&) {
        auto* grid = ShownMain<game::GridDifferenceSurface>();
        if (grid == nullptr)
            return false;
        game::TileGrid& copy = *grid->GetDiffGrid();
        game::TileGrid& painting = *grid->GetBaseGrid();
        for (unsigned i = 0; i < copy.GetCount(); ++i) {
            if (!copy.GetState(i).pushed)
                continue;
            found.push_back(int(i));
            // The opening of a pushed tile is 0.8 of its 64 pixels: 24 each
            // side of its middle lie inside it.
            const QL50::TVec2 c = copy.GetOrigin() + copy.GetTilePosition(i);
            const QL50::TVec2 b = painting.GetOrigin() + painting.GetTilePosition(i);
            long sum = 0;
            for (int dy = -24; dy <= 24; dy += 2)
                for (int dx = -24; dx <= 24; dx += 2) {
                    const Pixel p = PixelNow(int(c.x) + dx, int(c.y) + dy);
                    const Pixel q = PixelNow(int(b.x) + dx, int(b.y) + dy);
                    sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
                }
            apart.push_back(sum);
        }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=mg_grid"), Log());
    EXPECT_EQ(found, (std::vector<int>{5, 10})) << "the moon's and the door's tiles pushed";
    // 625 probes each; a picture shrunk or out of place differs by far more
    // along the moon's, the roof's, the window's and the door's edges.
    for (long sum : apart)
        EXPECT_LT(sum, 625 * 3 * 2) << "the found tile does not show the painting in its place";
}

// The grid puzzle's copy shows no seams where its tiles meet, though its
// tiles are cut from a sheet on which other tiles lie beside them: where the
// copy's moonless sky tile meets the tile left of it, the copy looks as the
// painting does there, with no line of the hill drawn beside it on the
// sheet; and the tile of the house's right, shrunk under the pointer, keeps
// its sky along its right edge, where its neighbour on the sheet starts with
// the green hill.
TEST_F(SampleContent, TheGridsTilesShowNoSeamsOfTheirNeighboursOnTheSheet)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    // The copy's tile 5 is the sheet's tile 12, which lies there after a
    // tile of the hill; the copy's tile 7 is the sheet's tile 7, sky along
    // its right edge, followed on the sheet by tile 8, green from row 24.
    constexpr unsigned kJoined = 5, kShrunk = 7;
    const Pixel sky{29, 42, 85};
    std::vector<std::string> seams;
    int probed = 0;
    const auto seam = [&](const char* where, int x, int y, const Pixel& p, const Pixel& meant) {
        ++probed;
        if (std::abs(p.r - meant.r) + std::abs(p.g - meant.g) + std::abs(p.b - meant.b) > 6)
            seams.push_back(std::string(where) + " " + std::to_string(x) + "," + std::to_string(y) + ": " +
                            std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b));
    };
    const auto centreOf = [](const game::TileGrid& grid, unsigned tile) {
        return grid.GetOrigin() + grid.GetTilePosition(tile);
    };
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_grid", "grey");
    play.Add("the join at rest", nullptr, [&](auto&) {
        auto* grid = ShownMain<game::GridDifferenceSurface>();
        if (grid == nullptr)
            return false;
        // Both grids lie on the same half pixel: the painting's pixel at the
        // same offset from its tile is the one meant.
        const QL50::TVec2 c = centreOf(*grid->GetDiffGrid(), kJoined);
        const QL50::TVec2 b = centreOf(*grid->GetBaseGrid(), kJoined);
        for (int dx = -34; dx <= -30; ++dx)
            for (int dy = -30; dy <= 30; ++dy)
                seam("at rest", int(c.x) + dx, int(c.y) + dy, PixelNow(int(c.x) + dx, int(c.y) + dy),
                     PixelNow(int(b.x) + dx, int(b.y) + dy));
        return true;
    });
    play.Add(
        "the pointer over the house's right",
        [&](auto&) {
            const QL50::TVec2 c = centreOf(*ShownMain<game::GridDifferenceSurface>()->GetDiffGrid(), kShrunk);
            Send(kEventMouseMove, 0, int(c.x), int(c.y));
        },
        FramesPass(40));
    play.Add("its right edge", nullptr, [&](auto&) {
        game::TileGrid& copy = *ShownMain<game::GridDifferenceSurface>()->GetDiffGrid();
        if (!copy.GetState(kShrunk).hovered)
            return false;
        if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
            Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                .SavePpm(std::string(folder) + "/grid_hovered.ppm");
        const float scale = game::TileState::kHoverScale;
        const QL50::TVec2 c = centreOf(copy, kShrunk);
        // The last two columns whose pixel centres the shrunk tile covers.
        const int last = int(std::ceil(c.x + 32.0f * scale - 0.5f)) - 1;
        for (int x = last - 1; x <= last; ++x)
            for (int y = int(c.y - 32.0f * scale); y <= int(c.y + 32.0f * scale); ++y) {
                const float row = (float(y) + 0.5f - c.y) / scale + 32.0f;
                if (row >= 26.0f && row <= 62.0f)
                    seam("shrunk", x, y, PixelNow(x, y), sky);
            }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=mg_grid"), Log());
    EXPECT_GT(probed, 300);
    EXPECT_EQ(seams, std::vector<std::string>()) << "a neighbour's picture at a tile's edge";
}

// A cube's face opens its puzzle over the whole screen: from the frame the
// puzzle comes in, the cube's close-up is gone, not zooming out half faded
// over the puzzle; its yellow swatch at the close-up's corner shows in none
// of the frames of the puzzle's fade.
TEST_F(SampleContent, ACubesCloseUpIsGoneOnceThePuzzleItOpenedComesIn)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::weak_ptr<game::BasicSurface> closeUp;
    int frames = 0, lingering = 0, swatchShown = 0;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    AddCubeFace(play, 1, "left", [&](game::PuzzleLogicalSequence& s) {
        if (closeUp.expired() && ShownCube(s, 1) != nullptr)
            closeUp = GameZoomin();
        return ShownMain<game::ElectricalCircuitSurface>() != nullptr;
    });
    play.Add("the puzzle's fade", nullptr, [&](auto&) {
        auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
        if (const auto cube = closeUp.lock())
            lingering += cube->GetVisibleStatus() != game::ElementVisibility::kHidden ? 1 : 0;
        for (int y = 136; y < 156; y += 2)
            for (int x = 264; x < 284; x += 2) {
                const Pixel p = PixelNow(x, y);
                swatchShown += p.r > 150 && p.g > 120 && p.b < 90 ? 1 : 0;
            }
        if (const char* folder = std::getenv("VMR4_TEST_FRAMES"); folder != nullptr && frames < 30)
            Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                .SavePpm(std::string(folder) + "/cube_to_circuit_" + std::to_string(frames) + ".ppm");
        ++frames;
        return circuit->GetVisibleStatus() == game::ElementVisibility::kShown;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"), Log());
    EXPECT_GT(frames, 5);
    EXPECT_EQ(lingering, 0) << "frames of the puzzle's fade with the close-up still on show";
    EXPECT_EQ(swatchShown, 0) << "the close-up's swatch drawn over the puzzle";
}

// A close-up's title lies clear of its art: the pixels the title changes,
// read with the title shown and hidden, keep off the cube's lid in its
// slot and off the code lock's screws.
class CloseUpTitles : public SampleContent
{
protected:
    static constexpr int kLeft = 400, kTop = 120, kWidth = 224, kHeight = 80;

    static game::VisualItemSet* Title()
    {
        auto* border = dynamic_cast<game::BorderSurface*>(GameZoomin()->GetOverSurface().get());
        return border != nullptr ? border->GetItemManager()->GetSet("txtTitle", false) : nullptr;
    }

    // The frames of the close-up standing still without its title and with
    // it; then the bounds of what the title changes.
    void AddTheTitlesLook(PlayThrough& play)
    {
        play.Add("the close-up still", nullptr, FramesPass(40));
        play.Add(
            "its title hidden", [](auto&) { Title()->SetEnabled(false); }, FramesPass(3));
        play.Add("read without", nullptr, [this](auto&) {
            m_without = PixelsNow(kLeft, kTop, kWidth, kHeight);
            return true;
        });
        play.Add(
            "its title shown", [](auto&) { Title()->SetEnabled(true); }, FramesPass(3));
        play.Add("read with", nullptr, [this](auto&) {
            m_with = PixelsNow(kLeft, kTop, kWidth, kHeight);
            return true;
        });
    }

    // The screen rectangle of every pixel the title changes.
    QL50::TRect Footprint() const
    {
        QL50::TRect r(kLeft + kWidth, kTop + kHeight, kLeft, kTop);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y * kWidth + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(int(m_with[i + size_t(c)]) - int(m_without[i + size_t(c)]));
                if (d > 30)
                    r = QL50::TRect(std::min(int(r.left), kLeft + x), std::min(int(r.top), kTop + y),
                                    std::max(int(r.right), kLeft + x + 1),
                                    std::max(int(r.bottom), kTop + y + 1));
            }
        return r;
    }

    Pixel Without(int x, int y) const
    {
        const size_t i = size_t((y - kTop) * kWidth + (x - kLeft)) * 4;
        return {m_without[i], m_without[i + 1], m_without[i + 2]};
    }

    std::vector<uint8_t> m_without, m_with;
};

bool Meet(const QL50::TRect& a, const QL50::TRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(CloseUpTitles, TheCubesTitleLiesClearOfItsLid)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    QL50::TRect lid{};
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add(
        "cube 1", [](auto&) { ClickAndMoveAway(CubeCentre(1).first, CubeCentre(1).second); },
        [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 1) != nullptr; });
    AddTheTitlesLook(play);
    play.Add("the lid", nullptr, [&](auto&) {
        lid = game::GetFirstPictureOfSet(
                  *ShownCube(*game::GameWindow::GetInstance()->GetSequence(), 1)->GetItemManager(),
                  "ag_cube1_zoomin_pr_lid")
                  .GetScreenRect();
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"), Log());
    const QL50::TRect title = Footprint();
    ASSERT_LT(title.left, title.right) << "no title drawn";
    // The lid with the rim of its slot round it.
    const QL50::TRect slot(lid.left - 3, lid.top - 3, lid.right + 3, lid.bottom + 3);
    EXPECT_FALSE(Meet(title, slot)) << "title " << title.left << "," << title.top << " to " << title.right
                                    << "," << title.bottom << "; lid's slot " << slot.left << "," << slot.top
                                    << " to " << slot.right << "," << slot.bottom;
}

TEST_F(CloseUpTitles, TheCodeLocksTitleLiesClearOfItsScrews)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<std::string> covered;
    int screwPixels = 0;
    PlayThrough play;
    play.EndWhenDone();
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_codelock_zoomin" && GameZoomin() &&
                   GameZoomin()->GetVisibleStatus() == game::ElementVisibility::kShown;
        });
    AddTheTitlesLook(play);
    CheckTheRun(PlayedToTheEnd(play, 2400, "--start-surface=ho_study"), Log());
    const QL50::TRect title = Footprint();
    ASSERT_LT(title.left, title.right) << "no title drawn";
    // The screws' steel along the door's top, in the frame without the
    // title, and a pixel round each.
    for (int y = kTop; y < kTop + kHeight; ++y)
        for (int x = kLeft; x < kLeft + kWidth; ++x) {
            const Pixel p = Without(x, y);
            if (std::abs(p.r - 174) + std::abs(p.g - 180) + std::abs(p.b - 192) > 12)
                continue;
            ++screwPixels;
            if (Meet(title, QL50::TRect(x - 1, y - 1, x + 2, y + 2)))
                covered.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    EXPECT_GT(screwPixels, 0) << "no screw along the door's top";
    EXPECT_EQ(covered, std::vector<std::string>()) << "screws under the title";
}

// The code lock's nameplate, the tab its title is written on, shows whole
// below the frame's top edge: its brass rim round its dark middle on every
// side, and the title within that middle.
TEST_F(CloseUpTitles, TheCodeLocksNameplateShowsWholeBelowTheFrameWithTheTitleOnIt)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    int frameInside = -1;
    PlayThrough play;
    play.EndWhenDone();
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [&frameInside](game::PuzzleLogicalSequence& s) {
            if (s.GetCurrentZoomin() != "ag_codelock_zoomin" || !GameZoomin() ||
                GameZoomin()->GetVisibleStatus() != game::ElementVisibility::kShown)
                return false;
            // The frame is drawn centred on the rectangle's top line.
            auto* border = dynamic_cast<game::BorderSurface*>(GameZoomin()->GetOverSurface().get());
            const game::Image& top =
                game::GetFirstPictureOfSet(*border->GetItemManager(), "border_pr_bordertop");
            frameInside = border->GetFrameRect().top + int(top.GetSize().y) / 2;
            return true;
        });
    AddTheTitlesLook(play);
    CheckTheRun(PlayedToTheEnd(play, 2400, "--start-surface=ho_study"), Log());
    const QL50::TRect title = Footprint();
    ASSERT_LT(title.left, title.right) << "no title drawn";
    ASSERT_GT(frameInside, kTop);
    // The plate's dark middle and its rim (tools/sample_art/codelock.svg),
    // down a column beside the title's words and across the middle's
    // middle row.
    const auto dark = [this](int x, int y) { return IsNear(Without(x, y), 30, 36, 48); };
    const auto brass = [this](int x, int y) { return IsNear(Without(x, y), 201, 160, 64); };
    constexpr int kColumn = 446;
    int top = frameInside;
    while (top < kTop + kHeight - 1 && !dark(kColumn, top))
        ++top;
    int bottom = top;
    while (bottom + 1 < kTop + kHeight - 1 && dark(kColumn, bottom + 1))
        ++bottom;
    ASSERT_TRUE(dark(kColumn, top)) << "no nameplate below the frame";
    int rimTop = top - 1;
    while (rimTop > frameInside && brass(kColumn, rimTop - 1))
        --rimTop;
    EXPECT_TRUE(brass(kColumn, top - 1) && rimTop > frameInside)
        << "the plate's top rim, whole below the frame's edge at " << frameInside << ": the middle starts at "
        << top;
    EXPECT_TRUE(brass(kColumn, bottom + 1)) << "its bottom rim below " << bottom;
    const int row = (top + bottom) / 2;
    int left = kColumn, right = kColumn;
    while (left > kLeft + 1 && dark(left - 1, row))
        --left;
    while (right < kLeft + kWidth - 2 && dark(right + 1, row))
        ++right;
    EXPECT_TRUE(brass(left - 1, row) && brass(right + 1, row))
        << "its side rims at " << left << " and " << right;
    EXPECT_TRUE(title.left >= left && title.right <= right + 1 && title.top >= top &&
                title.bottom <= bottom + 1)
        << "title " << title.left << "," << title.top << " to " << title.right << "," << title.bottom
        << "; the plate's middle " << left << "," << top << " to " << right + 1 << "," << bottom + 1;
}

// A cube's lid stays shut until all three of its faces are done, whichever
// of them are: the third cube opened with none done, then with its right
// face done (and its up face not), then its left too, and last with all
// three, which opens the lid. Its plank is wood, the open lid's light
// yellow; the empty slot under both would show dark.
TEST_F(SampleContent, ACubesLidStaysShutUntilAllThreeOfItsFacesAreDone)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const struct
    {
        const char* done;
        const char* lid;
    } cases[] = {{"", "shut"},
                 {"mg_blocks_done", "shut"},
                 {"mg_molecule_done", "shut"},
                 {"mg_scrolling_done", "open"}};
    std::vector<std::string> lids;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    for (const auto& c : cases) {
        const std::string done = c.done;
        play.Add("the attic", nullptr, AtticShown);
        play.Add(
            "cube 3, " + (done.empty() ? std::string("none done") : done + " too"),
            [done](auto&) {
                if (!done.empty())
                    RunLua(("SetLOState('" + done + "', 5000)").c_str());
                ClickAndMoveAway(CubeCentre(3).first, CubeCentre(3).second);
            },
            [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 3) != nullptr; });
        play.Add("its lid", nullptr, [&lids](game::PuzzleLogicalSequence& s) {
            const QL50::TRect lid =
                game::GetFirstPictureOfSet(*ShownCube(s, 3)->GetItemManager(), "ag_cube3_zoomin_pr_lid")
                    .GetScreenRect();
            // The plank between its left hinge and its keyhole.
            const Pixel p = PixelNow(lid.left + 70, lid.top + 15);
            const auto near = [&p](int r, int g, int b) {
                return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
            };
            lids.push_back(near(0x8a, 0x55, 0x30)   ? "shut"
                           : near(0xf0, 0xd2, 0x28) ? "open"
                                                    : "(" + std::to_string(p.r) + ", " + std::to_string(p.g) +
                                                          ", " + std::to_string(p.b) + ")");
            return true;
        });
        play.Add(
            "its Close", [](auto&) { ClickAndMoveAway(512, 537); }, AtticShown);
    }
    CheckTheRun(PlayedToTheEnd(play, 4000, "--start-surface=ho_attic"), Log());
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.lid);
    EXPECT_EQ(lids, expected);
}

// The strategy guide's first page shows the grid puzzle as the puzzle draws
// it: the painting with its moon and its door shut, the copy without the
// moon and with its door open, a red ring round each of the copy's two
// differences, and none over the frames.
TEST_F(SampleContent, TheGuidesFirstPageShowsTheGridPuzzleWithItsDifferencesRinged)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::map<std::string, Pixel> seen;
    int redOnTheFrames = -1;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    // The guide's yellow swatch at its top-right corner.
    play.Add("the guide", nullptr, [](auto&) { return SwatchName(PixelNow(1015, 5)) == "yellow"; });
    play.Add("faded in", nullptr, FramesPass(60));
    play.Add("its first page", nullptr, [&](auto&) {
        // The painting at (128, 216), its copy at (640, 216), 256 x 192 each
        // (tools/sample_art/grid_tiles.svg's coordinates moved there).
        const struct
        {
            const char* name;
            int x, y;
        } probes[] = {{"the painting's moon", 128 + 80, 216 + 106},
                      {"the copy's sky there", 640 + 80, 216 + 106},
                      {"the painting's door", 128 + 170, 216 + 157},
                      {"the copy's open door", 640 + 174, 216 + 157},
                      {"the ring round the moon's place", 738 - 30, 322},
                      {"the ring round the door", 810 + 28, 373}};
        for (const auto& probe : probes)
            seen[probe.name] = PixelNow(probe.x, probe.y);
        const Frame frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
        redOnTheFrames = 0;
        for (int left : {112, 624})
            for (int y = 200; y < 424; ++y)
                for (int x = left; x < left + 288; ++x) {
                    const bool opening = x >= left + 16 && x < left + 272 && y >= 216 && y < 408;
                    const Pixel p = frame.At(x, y);
                    redOnTheFrames += !opening && p.r > 150 && p.g < 90 && p.b < 90 ? 1 : 0;
                }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ui_strategy_guide"), Log());
    const auto near = [&seen](const char* name, int r, int g, int b) -> ::testing::AssertionResult {
        const Pixel& p = seen[name];
        if (std::abs(p.r - r) <= 10 && std::abs(p.g - g) <= 10 && std::abs(p.b - b) <= 10)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << " is (" << p.r << ", " << p.g << ", " << p.b
                                             << "), not (" << r << ", " << g << ", " << b << ")";
    };
    EXPECT_TRUE(near("the painting's moon", 0xf4, 0xee, 0xc8));
    EXPECT_TRUE(near("the copy's sky there", 0x1d, 0x2a, 0x55));
    EXPECT_TRUE(near("the painting's door", 0x5a, 0x3a, 0x1c));
    EXPECT_TRUE(near("the copy's open door", 0x1a, 0x10, 0x08));
    EXPECT_TRUE(near("the ring round the moon's place", 0xc0, 0x2a, 0x2a));
    EXPECT_TRUE(near("the ring round the door", 0xc0, 0x2a, 0x2a));
    EXPECT_EQ(redOnTheFrames, 0) << "pixels of a ring over the frames";
}

// The strategy guide's second page shows the jewel board as the board
// draws it: its stone tiles and jewels on the left, and on the right the
// gold tiles the swap's line leaves (tools/sample_art/guide_page2.svg: the
// board's 332,168 at 96,160 and at 598,160, at eleven twelfths).
TEST_F(SampleContent, TheGuidesSecondPageShowsTheJewelBoardWithItsOwnTilesAndJewels)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    const auto onPage = [](int left, int boardX, int boardY) {
        return std::pair<int, int>(left + (boardX - 332) * 11 / 12, 160 + (boardY - 168) * 11 / 12);
    };
    struct Probe
    {
        const char* name;
        std::pair<int, int> at;
        int r, g, b;
    };
    // A corner of the second row's second cell's face, beside its jewel,
    // and the table of that cell's red jewel before the swap.
    const Probe probes[] = {{"a stone tile", onPage(96, 444, 262), 0x80, 0x80, 0x80},
                            {"a red jewel", onPage(96, 460, 278), 0xdc, 0x28, 0x28},
                            {"a gold tile", onPage(598, 444, 262), 0xf0, 0xd2, 0x28}};
    std::vector<std::string> seen;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    play.Add("the guide", nullptr, [](auto&) { return SwatchName(PixelNow(1015, 5)) == "yellow"; });
    play.Add("faded in", nullptr, FramesPass(60));
    play.Add(
        "Next", [](auto&) { ClickAndMoveAway(954, 725); },
        [](auto&) {
            auto guide = std::dynamic_pointer_cast<game::VisualItemSurface>(game::GetMainSurface());
            const game::VisualItem* counter =
                guide ? game::GetFirstItemOfSet(*guide->GetItemManager(), "txtCounter") : nullptr;
            return counter != nullptr && std::string(counter->GetText().c_str()) == "Page 2 of 2";
        });
    play.Add("its page drawn", nullptr, FramesPass(30));
    play.Add("its second page", nullptr, [&](auto&) {
        KeepScreen("strategy_guide_second_page");
        for (const Probe& probe : probes) {
            const Pixel p = PixelNow(probe.at.first, probe.at.second);
            const bool near = std::abs(p.r - probe.r) <= 12 && std::abs(p.g - probe.g) <= 12 &&
                              std::abs(p.b - probe.b) <= 12;
            seen.push_back(near ? probe.name
                                : std::string(probe.name) + " is (" + std::to_string(p.r) + ", " +
                                      std::to_string(p.g) + ", " + std::to_string(p.b) + ")");
        }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ui_strategy_guide"), Log());
    EXPECT_EQ(seen, (std::vector<std::string>{"a stone tile", "a red jewel", "a gold tile"}));
}

namespace {

// The fewest pushes, as a player makes them (an atom selected, pushed one
// way until it stops), from the molecule's start to the molecule; -1 when
// none is found within `most`.
int FewestPushes(const game::AtomixBoard& start, int most)
{
    std::vector<game::AtomixBoard> level = {start};
    std::set<game::AtomixBoard::Grid> seen = {start.GetBoard()};
    for (int pushes = 0; pushes <= most; ++pushes) {
        std::vector<game::AtomixBoard> next;
        for (const game::AtomixBoard& board : level) {
            if (board.MatchesGoal())
                return pushes;
            for (int32_t r = 0; r < int32_t(board.GetRowCount()); ++r)
                for (int32_t c = 0; c < int32_t(board.GetColumnCount()); ++c) {
                    if (board.GetCode(r, c) < 2)
                        continue;
                    for (int direction = 0; direction < game::AtomixBoard::kArrowCount; ++direction) {
                        game::AtomixBoard moved = board;
                        moved.Select({r, c});
                        // An arrow shows only where the atom can go.
                        if (!moved.GetArrow(direction).IsSet())
                            continue;
                        moved.StartMove(direction);
                        moved.FinishMove();
                        if (seen.insert(moved.GetBoard()).second)
                            next.push_back(moved);
                    }
                }
        }
        level = std::move(next);
    }
    return -1;
}

// Whether clicking the rings holds every marker within that many clicks.
bool RingsSolvedWithin(const game::RotationalSet& rings, int clicks)
{
    game::RotationalSet now = rings;
    if (now.CheckAllMarkers())
        return true;
    for (size_t r = 0; clicks > 0 && r < rings.GetRings().size(); ++r) {
        game::RotationalSet next = rings;
        if (next.Rotate(r, 0) != game::RotationalSet::Turn::Started)
            continue;
        next.Update(10 * next.GetStepMs());
        if (RingsSolvedWithin(next, clicks - 1))
            return true;
    }
    return false;
}

} // namespace

// The molecule and the rings start a few moves from their end, not one or
// two: the molecule's level takes five pushes at the least; the rings, as
// dealt, hold their markers after no fewer than three clicks.
TEST_F(SampleContent, TheMoleculeAndTheRingsStartMoreThanTwoMovesFromTheirEnd)
{
    const struct
    {
        const char* area;
        const char* swatch;
    } cases[] = {{"mg_molecule", "red"}, {"mg_dials", "cyan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        if (&c != &cases[0]) {
            StartAnotherRun();
        }
        RegisterRealHud();
        SetSetting("sample", "scene");
        int pushes = -2;
        bool ringsNear = true;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        OpenOnItsOwn(play, c.area, c.swatch);
        play.Add("its start", nullptr, [&](auto&) {
            if (auto* atoms = ShownMain<game::AtomixSurface>())
                pushes = FewestPushes(atoms->GetBoard(), 8);
            if (auto* dials = ShownMain<game::RotationalSetSurface>())
                ringsNear = RingsSolvedWithin(dials->GetSet(), 2);
            return true;
        });
        CheckTheRun(PlayedToTheEnd(play, 3000, (std::string("--start-surface=") + c.area).c_str()), Log());
        if (std::string(c.area) == "mg_molecule")
            EXPECT_EQ(pushes, 5);
        else
            EXPECT_FALSE(ringsNear) << "the rings' start is within two clicks of holding every marker";
    }
}

namespace {

// The twins' close-up on show in its slot, its white swatch at its corner.
bool TwinsShown(game::PuzzleLogicalSequence& sequence)
{
    return std::string(sequence.GetCurrentZoomin().c_str()) == "ag_similar_zoomin" &&
           SwatchName(PixelNow(270, 142)) == "white" && GameZoomin() &&
           GameZoomin()->GetVisibleStatus() == game::ElementVisibility::kShown;
}

// The pixels of the box round the pointer at the point that show the
// tweezers' steel or the arrow's cream.
struct PointerPixels
{
    int steel = 0, cream = 0;
};
PointerPixels PointerPixelsAt(int x, int y)
{
    PointerPixels seen;
    const int left = x - 8, top = y - 8, size = 48;
    const std::vector<uint8_t> box = PixelsNow(left, top, size, size);
    for (size_t i = 0; i + 3 < box.size(); i += 4) {
        const Pixel p{box[i], box[i + 1], box[i + 2]};
        const auto near = [&p](int r, int g, int b) {
            return std::abs(p.r - r) <= 14 && std::abs(p.g - g) <= 14 && std::abs(p.b - b) <= 14;
        };
        seen.steel += near(0xd8, 0xdd, 0xe2) ? 1 : 0;
        seen.cream += near(0xfb, 0xf3, 0xdc) ? 1 : 0;
    }
    return seen;
}

} // namespace

// Over the twins' desk, with nothing in hand, the pointer is the tweezers
// the close-up asks for: over the mat and over either case a pair of steel
// tweezers is drawn at the mouse, which is no arrow; holding a cup, the
// tweezers close. Outside the close-up the arrow is back.
TEST_F(SampleContent, TheTwinsCloseUpDrawsTheTweezersAsItsPointer)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Place
    {
        const char* what;
        int x, y;
        // The pointer's pixels there, and with the pointer gone from there.
        PointerPixels with, without;
        std::string pointer;
    };
    std::vector<Place> places = {{"the mat", 470, 420, {}, {}, ""},
                                 {"the left case", 572, 240, {}, {}, ""},
                                 {"the right case", 692, 340, {}, {}, ""}};
    Place holding{"the mat, a cup held", 470, 420, {}, {}, ""};
    Place outside{"the attic, outside the close-up", 150, 600, {}, {}, ""};
    // Where the pointer waits while a place is read without it.
    constexpr int kAwayX = 400, kAwayY = 480;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    AddCubeFace(play, 5, "left", TwinsShown);
    play.Add("settled", nullptr, FramesPass(20));
    const auto look = [&play, kAwayX, kAwayY](Place& place) {
        play.Add(
            std::string("the pointer over ") + place.what,
            [&place](auto&) { Send(kEventMouseMove, 0, place.x, place.y); }, FramesPass(3));
        play.Add(std::string("read over ") + place.what, nullptr, [&place](auto&) {
            place.with = PointerPixelsAt(place.x, place.y);
            place.pointer = game::Cursor::GetCursorClassName().c_str();
            return true;
        });
        play.Add(
            std::string("the pointer away from ") + place.what,
            [kAwayX, kAwayY](auto&) { Send(kEventMouseMove, 0, kAwayX, kAwayY); }, FramesPass(3));
        play.Add(std::string("read without it over ") + place.what, nullptr, [&place](auto&) {
            place.without = PointerPixelsAt(place.x, place.y);
            return true;
        });
    };
    for (Place& place : places)
        look(place);
    // The first cup taken with the tweezers.
    play.Add(
        "the cup taken", [](auto&) { Click(322, 214); },
        [](auto&) {
            auto* twins = dynamic_cast<game::SimilaritySurface*>(GameZoomin().get());
            return twins != nullptr && twins->GetHeld() != nullptr;
        });
    look(holding);
    play.Add(
        "the cup put back in its case", [](auto&) { Click(572, 244); },
        [](auto&) {
            auto* twins = dynamic_cast<game::SimilaritySurface*>(GameZoomin().get());
            return twins != nullptr && twins->GetHeld() == nullptr;
        });
    look(outside);
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"), Log());
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        EXPECT_EQ(place.pointer, "tweezer");
        EXPECT_GE(place.with.steel - place.without.steel, 20) << "no tweezers drawn at the mouse";
        EXPECT_LE(place.with.cream - place.without.cream, 2) << "an arrow drawn at the mouse";
    }
    EXPECT_EQ(holding.pointer, "tweezer_drag");
    EXPECT_GE(holding.with.steel - holding.without.steel, 20) << "no closed tweezers drawn holding the cup";
    EXPECT_EQ(outside.pointer, "default");
    EXPECT_GE(outside.with.cream - outside.without.cream, 20) << "no arrow outside the close-up";
    EXPECT_EQ(WarningsWith("CURSOR"), 0) << Log();
}

namespace {

// The attic with no close-up left on show, not even fading.
bool AtticAtRest(game::PuzzleLogicalSequence& sequence)
{
    const auto zoomin = GameZoomin();
    return AtticShown(sequence) &&
           (!zoomin || zoomin->GetVisibleStatus() == game::ElementVisibility::kHidden);
}

// A close-up's slot, where its frames are read as it comes and goes.
constexpr int kSlotLeft = 262, kSlotTop = 134, kSlotWidth = 500, kSlotHeight = 400;

// The share, in thousandths, of the slot's pixels that lie outside what
// the settled pictures show there, any mix of them: a close-up fading in
// or out over the attic keeps every pixel between the two, one drawn
// larger shows its parts where neither has them.
int StrayShare(const std::vector<uint8_t>& frame, const std::vector<std::vector<uint8_t>>& settled)
{
    constexpr int kTolerance = 24;
    int stray = 0, probed = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4 * 3) {
        ++probed;
        for (size_t c = 0; c < 3; ++c) {
            int low = 255, high = 0;
            for (const std::vector<uint8_t>& picture : settled) {
                low = std::min(low, int(picture[i + c]));
                high = std::max(high, int(picture[i + c]));
            }
            if (int(frame[i + c]) < low - kTolerance || int(frame[i + c]) > high + kTolerance) {
                ++stray;
                break;
            }
        }
    }
    return probed > 0 ? stray * 1000 / probed : 0;
}

// The slot's pixels as a picture of their own, when the run is asked to
// keep its frames.
void KeepSlot(const std::vector<uint8_t>& slot, const std::string& name)
{
    const char* folder = std::getenv("VMR4_TEST_FRAMES");
    if (folder == nullptr)
        return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << kSlotWidth << " " << kSlotHeight << "\n255\n";
    for (size_t i = 0; i + 3 < slot.size(); i += 4)
        out.write(reinterpret_cast<const char*>(&slot[i]), 3);
}

} // namespace

// The fifth cube's close-up and the twins' behind its left face come and
// go at their own size: every frame of their fades, opened and closed,
// shows in their slot only what the attic, the cube (its face lit or not)
// and the twins show there at rest, mixed; no frame shows their contents
// drawn larger and cut at the slot's edge.
TEST_F(SampleContent, TheCubesAndTheTwinsCloseUpsComeAndGoAtTheirOwnSize)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    std::vector<uint8_t> attic, cube, cubeLit, twins;
    std::map<std::string, std::vector<std::vector<uint8_t>>> fades;
    const auto slot = [] { return PixelsNow(kSlotLeft, kSlotTop, kSlotWidth, kSlotHeight); };
    // Every frame until the screen is at rest, as the player sees it.
    const auto fade = [&](const std::string& name, std::function<bool(game::PuzzleLogicalSequence&)> rest) {
        return [&fades, name, rest, slot](game::PuzzleLogicalSequence& s) {
            if (rest(s))
                return true;
            fades[name].push_back(slot());
            return false;
        };
    };
    const auto cubeShown = [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 5) != nullptr; };
    const auto closeTheCloseUp = [](auto&) {
        auto* border = dynamic_cast<game::BorderSurface*>(GameZoomin()->GetOverSurface().get());
        const TRect close = border->GetItemManager()->GetSet("border_pr_buttonclose", false)->GetBounds();
        ClickAndMoveAway((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    };
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add("the attic at rest", nullptr, FramesPass(30));
    play.Add("read the attic", nullptr, [&](auto&) {
        attic = slot();
        return true;
    });
    play.Add(
        "cube 5", [](auto&) { ClickAndMoveAway(CubeCentre(5).first, CubeCentre(5).second); },
        fade("the cube opening", cubeShown));
    play.Add("the cube at rest", nullptr, FramesPass(20));
    play.Add("read the cube", nullptr, [&](auto&) {
        cube = slot();
        return true;
    });
    // The face lights under the pointer; the cube goes with it lit.
    play.Add(
        "the pointer over its left face",
        [](auto&) { Send(kEventMouseMove, 0, FaceCentre("left").first, FaceCentre("left").second); },
        FramesPass(20));
    play.Add("read the cube, its face lit", nullptr, [&](auto&) {
        cubeLit = slot();
        return true;
    });
    play.Add(
        "its left face", [](auto&) { ClickAndMoveAway(FaceCentre("left").first, FaceCentre("left").second); },
        fade("the twins opening", TwinsShown));
    play.Add("the twins at rest", nullptr, FramesPass(20));
    play.Add("read the twins", nullptr, [&](auto&) {
        twins = slot();
        return true;
    });
    play.Add("the twins' Close", closeTheCloseUp, fade("the twins closing", AtticAtRest));
    play.Add("at rest again", nullptr, FramesPass(20));
    play.Add(
        "cube 5 again", [](auto&) { ClickAndMoveAway(CubeCentre(5).first, CubeCentre(5).second); },
        [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 5) != nullptr; });
    play.Add("the cube at rest again", nullptr, FramesPass(20));
    play.Add("the cube's Close", closeTheCloseUp, fade("the cube closing", AtticAtRest));
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=ho_attic"), Log());
    ASSERT_FALSE(attic.empty() || cube.empty() || cubeLit.empty() || twins.empty());
    for (const char* name :
         {"the cube opening", "the twins opening", "the twins closing", "the cube closing"}) {
        SCOPED_TRACE(name);
        const auto& frames = fades[name];
        EXPECT_GE(frames.size(), 5u) << "the fade not seen";
        std::vector<int> shares;
        int worst = 0;
        for (const auto& frame : frames) {
            const int share = StrayShare(frame, {attic, cube, cubeLit, twins});
            shares.push_back(share);
            if (share > worst)
                KeepSlot(frame, name);
            worst = std::max(worst, share);
        }
        // The attic's sparkles drift behind the slot: a few pixels stray.
        EXPECT_LT(worst, 40) << "a frame shows the close-up's contents out of place (thousandths per frame: "
                             << ::testing::PrintToString(shares) << ")";
    }
}

// The symbol cards' deck lies on the cloth as a row of whole cards, side by
// side: every card shows its symbols in its middle before it is picked, and
// under each card the cloth shows, not the table's frame or its planks.
TEST_F(SampleContent, TheSymbolCardsDeckShowsEveryCardWholeOnTheCloth)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Card
    {
        QL50::TRect rect;
        int symbolPixels = 0, clothBelow = 0;
    };
    std::vector<Card> deck;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    OpenOnItsOwn(play, "mg_cards", "pink");
    play.Add("the deck", nullptr, [&](auto&) {
        auto* cards = ShownMain<game::SymbolCardsSurface>();
        if (cards == nullptr)
            return false;
        KeepScreen("cards_deck");
        const Frame frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
        for (int card : cards->GetTable().GetDeck()) {
            Card seen;
            seen.rect = cards->GetCardVisuals(card).background->GetItem(0)->GetImage()->GetScreenRect();
            const QL50::TRect& r = seen.rect;
            const int middle = (r.left + r.right) / 2;
            for (int y = std::max(0, int(r.top)); y < std::min(kScreenHeight, int(r.bottom)); ++y)
                for (int x = middle - 10; x < middle + 10; ++x) {
                    const Pixel p = frame.At(x, y);
                    seen.symbolPixels += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80 ? 1 : 0;
                }
            const int below = r.bottom + 3;
            for (int x = r.left; x < r.right && below < kScreenHeight; ++x) {
                const Pixel p = frame.At(x, below);
                seen.clothBelow +=
                    std::abs(p.r - 0x1e) <= 12 && std::abs(p.g - 0x3a) <= 12 && std::abs(p.b - 0x34) <= 12
                        ? 1
                        : 0;
            }
            deck.push_back(seen);
        }
        return true;
    });
    CheckTheRun(PlayedToTheEnd(play, 3000, "--start-surface=mg_cards"), Log());
    ASSERT_EQ(deck.size(), 12u);
    for (size_t k = 0; k < deck.size(); ++k) {
        SCOPED_TRACE("deck card " + std::to_string(k));
        const QL50::TRect& r = deck[k].rect;
        if (k + 1 < deck.size()) {
            EXPECT_LE(r.right, deck[k + 1].rect.left) << "covered by the next card";
        }
        EXPECT_GE(deck[k].symbolPixels, 15) << "no symbol seen in the card's middle";
        EXPECT_EQ(deck[k].clothBelow, r.right - r.left) << "the card not whole on the cloth";
    }
}
