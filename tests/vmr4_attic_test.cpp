// The attic of "The Study", played as a player plays it: the second visit's
// list opens the study's door to the attic; each of the attic's five cubes
// opens close up, each face enters its puzzle, which is played to its end
// (by moves where they are few, else by the HUD's Skip and its question)
// and leads back; a cube whose three puzzles are done opens once; the
// attic's own list ends the game. Every input is a real click, key or drag
// at the point a player would use, one 16 ms frame after another.
#include "tests/sample_content_fixture.h"

#include "game/minigames_board/atomix_surface.h"
#include "game/minigames_board/minigame_cube_surface.h"
#include "game/minigames_board/unblock_me_surface.h"
#include "game/minigames_difference/similarity_surface.h"
#include "game/minigames_difference/viper_pit_surface.h"

namespace {

// The palette's sixteen swatches by name, as the content's kit names them.
std::string SwatchName(const Pixel& p)
{
    static const struct
    {
        const char* name;
        int r, g, b;
    } kSwatches[] = {
        {"black", 0, 0, 0},       {"white", 255, 255, 255}, {"grey", 128, 128, 128}, {"light", 200, 200, 200},
        {"dark", 64, 64, 64},     {"red", 220, 40, 40},     {"green", 40, 180, 60},  {"blue", 40, 80, 220},
        {"yellow", 240, 210, 40}, {"brown", 139, 69, 19},   {"navy", 20, 30, 90},    {"teal", 0, 128, 128},
        {"purple", 120, 40, 160}, {"orange", 240, 140, 20}, {"pink", 240, 120, 180}, {"cyan", 60, 200, 230}};
    for (const auto& s : kSwatches)
        if (std::abs(p.r - s.r) <= 2 && std::abs(p.g - s.g) <= 2 && std::abs(p.b - s.b) <= 2)
            return s.name;
    return "other";
}

std::string ShownArea(game::PuzzleLogicalSequence& sequence)
{
    return sequence.IsSceneReady() ? sequence.GetShownAreaName().c_str() : "";
}

bool AtticShown(game::PuzzleLogicalSequence& sequence)
{
    return ShownArea(sequence) == "ho_attic" && sequence.GetCurrentZoomin().IsEmpty() &&
           SwatchName(PixelNow(8, 8)) == "brown";
}

// The cube close up in the zoom-in slot, its yellow swatch at its corner.
game::MinigameCubeSurface* ShownCube(game::PuzzleLogicalSequence& sequence, int cube)
{
    const std::string name = "ag_cube" + std::to_string(cube) + "_zoomin";
    if (std::string(sequence.GetCurrentZoomin().c_str()) != name ||
        SwatchName(PixelNow(270, 142)) != "yellow")
        return nullptr;
    auto* surface = dynamic_cast<game::MinigameCubeSurface*>(GameZoomin().get());
    return surface != nullptr && surface->GetVisibleStatus() == game::ElementVisibility::kShown ? surface
                                                                                                : nullptr;
}

// A puzzle behind a face, how its screen shows and how the test ends it.
enum class Ending
{
    kSkip,   // the HUD's Skip, then Yes
    kClicks, // the clicks of the entry, one after another
};

// A click of the player's, then the frames until the next one.
struct Move
{
    int x, y;
    int frames = 20;
};

struct Puzzle
{
    int cube;
    const char* face;
    const char* area;
    // The screen-ID swatch: at (8, 8) for a full-screen puzzle, at the
    // close-up's corner for a close-up ((320, 142) for the code lock, else
    // (270, 142)).
    const char* swatch;
    bool closeUp;
    Ending ending;
    // The player's clicks: the moves, or after the skip's Yes.
    std::vector<Move> clicks;
};

const std::vector<Puzzle> kPuzzles = {
    {1, "up", "mg_arrows", "purple", false, Ending::kSkip, {}},
    {1, "left", "mg_circuit", "navy", false, Ending::kSkip, {}},
    {1, "right", "mg_cards", "pink", false, Ending::kSkip, {}},
    {2, "up", "mg_tangram", "teal", false, Ending::kSkip, {}},
    {2, "left", "mg_waterpipes", "blue", false, Ending::kSkip, {}},
    {2, "right", "mg_counters", "green", false, Ending::kSkip, {}},
    // The scrolling puzzle shows no skip: its lanterns, clicked as they
    // drift (PlayTheLanterns).
    {3, "up", "mg_scrolling", "dark", false, Ending::kClicks, {}},
    {3, "left", "mg_molecule", "red", false, Ending::kSkip, {}},
    {3, "right", "mg_blocks", "orange", false, Ending::kSkip, {}},
    {4, "up", "mg_dials", "cyan", false, Ending::kSkip, {}},
    // The copy's moon tile and door tile.
    {4, "left", "mg_grid", "grey", false, Ending::kClicks, {{736, 336}, {800, 400}}},
    // The clockwork has no skip: its gear, handed to the bar, is taken from
    // slot 1 and put on the axle.
    {4, "right", "mg_clockwork", "yellow", false, Ending::kClicks, {{568, 720}, {512, 334}}},
    // The viper pit shows no skip: the small pipe from the bar's first slot
    // onto the upper right spout; the water turns after the spout's pause
    // (1.2 s), the first ball drops and the water runs on from the upper
    // left spout once it has (4 s); the large pipe, now
    // first in the bar, onto that spout; the second ball drops and the pit
    // ends 6 s later.
    {5,
     "up",
     "rg_viper_pit",
     "light",
     false,
     Ending::kClicks,
     {{568, 720}, {860, 140, 420}, {568, 720}, {164, 140, 420}}},
    // Each "a" into a drawer's upper slot, each "b" into its lower one.
    {5,
     "left",
     "ag_similar_zoomin",
     "white",
     true,
     Ending::kClicks,
     {{322, 214}, {572, 244}, {422, 214}, {692, 244}, {322, 354}, {572, 344}, {422, 354}, {692, 344}}},
    {5, "right", "mg_spotdiff", "purple", false, Ending::kClicks, {{190, 240}, {852, 460}}},
};

// The screen centre of a face of a cube close up (scripts/attic.lua).
std::pair<int, int> FaceCentre(const std::string& face)
{
    if (face == "up")
        return {262 + 170 + 80, 134 + 60 + 60};
    if (face == "left")
        return {262 + 70 + 80, 134 + 200 + 60};
    return {262 + 270 + 80, 134 + 200 + 60};
}

// Where cube n stands in the attic: the centre of its picture.
std::pair<int, int> CubeCentre(int cube)
{
    static const int kSpots[5][2] = {{96, 380}, {282, 420}, {452, 372}, {640, 420}, {812, 380}};
    return {kSpots[cube - 1][0] + 50, kSpots[cube - 1][1] + 50};
}

bool PuzzleShown(game::PuzzleLogicalSequence& sequence, const Puzzle& puzzle)
{
    if (puzzle.closeUp)
        return std::string(sequence.GetCurrentZoomin().c_str()) == puzzle.area &&
               SwatchName(PixelNow(puzzle.area == std::string("ag_codelock_zoomin") ? 320 : 270, 142)) ==
                   puzzle.swatch &&
               GameZoomin() && GameZoomin()->GetVisibleStatus() == game::ElementVisibility::kShown;
    return ShownArea(sequence) == puzzle.area && SwatchName(PixelNow(8, 8)) == puzzle.swatch;
}

bool SkipQuestionShown()
{
    TWindow* top = GetWindowManager() != nullptr ? GetWindowManager()->GetTopModal() : nullptr;
    return top != nullptr && std::string(top->GetName().c_str()) == "scripts/really_skip_minigame.lua";
}

// The study's second visit: the first finished by Lua, the journal closed,
// the last two objects found, and the door to the attic taken.
void WalkIntoTheAttic(PlayThrough& play)
{
    OpenTheSecondVisitThroughTheJournal(play);
    play.Click("book", 382, 532, "list_book", 1000);
    play.Click("candle", 812, 332, "list_candle", 1000);
    play.Until("the door opens", nullptr, "gate_attic", 3000);
    play.Add(
        "the door", [](auto&) { ClickAndMoveAway(986, 485); }, AtticShown);
}

// The scrolling puzzle's lanterns (minigames/scrolling/scrolling_puzzle.lua):
// each drifts leftwards along its row in its own colour.
struct Lantern
{
    const char* item;
    const char* colour;
    int row;
};
const Lantern kLanterns[] = {{"mg_scrolling_lantern1", "yellow", 228},
                             {"mg_scrolling_lantern2", "orange", 448},
                             {"mg_scrolling_lantern3", "pink", 288},
                             {"mg_scrolling_lantern4", "cyan", 508},
                             {"mg_scrolling_lantern5", "green", 358}};

// Where the player sees the lantern: the middle of its colour along its
// row, once it lies whole on the screen; -1 while it does not.
int LanternSeenAt(const Lantern& lantern)
{
    const std::vector<uint8_t> row = PixelsNow(0, lantern.row, 1024, 1);
    int first = -1, last = -1;
    for (int x = 0; x < 1024; ++x) {
        const Pixel p{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        if (SwatchName(p) != lantern.colour)
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    return first > 0 && last < 1023 && last - first > 40 ? (first + last) / 2 : -1;
}

// The scrolling puzzle as a person plays it: once the curtain has gone
// and the river shows, each lantern clicked where it is seen, again until
// it counts.
void PlayTheLanterns(PlayThrough& play)
{
    play.Add("the curtain gone", nullptr, [](auto&) {
        // The curtain is red velvet; the river by night shows no red.
        const Pixel p = PixelNow(512, 170);
        const bool velvet = p.r > p.g + 40 && p.r > p.b + 40;
        return !velvet && SwatchName(p) != "black";
    });
    for (const Lantern& lantern : kLanterns) {
        auto tries = std::make_shared<int>(0);
        play.Add(std::string("the lantern ") + lantern.colour, nullptr,
                 [&lantern, tries](game::PuzzleLogicalSequence& s) {
                     if (StateOf(s, lantern.item) == 3)
                         return true;
                     if (++*tries % 20 != 1)
                         return false;
                     const int x = LanternSeenAt(lantern);
                     if (x >= 0)
                         ClickAndMoveAway(x, lantern.row);
                     return false;
                 });
    }
}

} // namespace

TEST_F(SampleContent, TheAtticsCubesLeadToEveryPuzzleWhichLeadsBackAndItsListEndsTheGame)
{
    constexpr int kFrames = 30000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> entered, done;
        std::vector<int> opened;
        std::vector<std::string> lids;
        bool completed = false;
        std::string last;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    WalkIntoTheAttic(play);
    for (const Puzzle& puzzle : kPuzzles) {
        const std::string area = puzzle.area;
        // Each puzzle leads back to the attic: its cube opens again.
        const int cube = puzzle.cube;
        play.Add(
            area + ": cube " + std::to_string(cube),
            [cube](auto&) {
                const auto at = CubeCentre(cube);
                ClickAndMoveAway(at.first, at.second);
            },
            [cube](game::PuzzleLogicalSequence& s) { return ShownCube(s, cube) != nullptr; });
        play.Add(
            area + " from its face",
            [&puzzle](auto&) {
                const auto at = FaceCentre(puzzle.face);
                ClickAndMoveAway(at.first, at.second);
            },
            [&puzzle, &seen](game::PuzzleLogicalSequence& s) {
                seen.last = std::string(s.GetShownAreaName().c_str()) + (s.IsSceneReady() ? " ready " : " ") +
                            s.GetCurrentZoomin().c_str() + " " + SwatchName(PixelNow(8, 8)) + " " +
                            SwatchName(PixelNow(270, 142));
                if (!PuzzleShown(s, puzzle))
                    return false;
                seen.entered.push_back(puzzle.area);
                return true;
            });
        // For a look at the pictures: each puzzle's screen, once it has
        // settled, kept in the folder that VMR4_TEST_FRAMES names.
        if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
            play.Add(area + ": kept", nullptr, [folder, area, frames = 0](auto&) mutable {
                if (++frames < 40)
                    return false;
                Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight))
                    .SavePpm(std::string(folder) + "/" + area + ".ppm");
                return true;
            });
        if (puzzle.ending == Ending::kSkip) {
            // The skip button shows once the puzzle runs: the player clicks
            // it again until the question comes.
            auto tries = std::make_shared<int>(0);
            play.Add(area + ": the HUD's skip", nullptr, [tries](auto&) {
                if (SkipQuestionShown())
                    return true;
                if (++*tries % 30 == 0)
                    ClickAndMoveAway(132, 32);
                return false;
            });
            play.Add(area + ": the question shown", nullptr, FramesPass(40));
            play.Add(
                area + ": Yes", [](auto&) { ClickAndMoveAway(442, 429); },
                [](auto&) { return !SkipQuestionShown(); });
            play.Add(area + ": skipped", nullptr, FramesPass(60));
        }
        if (area == "mg_clockwork" || area == "rg_viper_pit")
            play.Add(
                area + ": the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
                [](game::PuzzleLogicalSequence&) {
                    return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
                });
        if (area == "mg_scrolling")
            PlayTheLanterns(play);
        for (const Move& move : puzzle.clicks) {
            const int cx = move.x, cy = move.y;
            play.Add(
                area + ": a click at " + std::to_string(cx) + "," + std::to_string(cy),
                [cx, cy](auto&) { ClickAndMoveAway(cx, cy); }, FramesPass(move.frames));
        }
        const std::string done = area + (area == "mg_counters" ? "_toggle" : "_done");
        play.Add(area + ": done", nullptr,
                 [done](game::PuzzleLogicalSequence& s) { return StateOf(s, done.c_str()) == 5000; });
        play.Add(area + ": back", nullptr, [&puzzle, &seen](game::PuzzleLogicalSequence& s) {
            if (!AtticShown(s) && ShownCube(s, puzzle.cube) == nullptr)
                return false;
            seen.done.push_back(puzzle.area);
            return true;
        });
    }
    // Each cube, opened once more, finds its three done: its lid opens, it
    // chimes and writes its line in the journal, once; its Close.
    for (int cube = 1; cube <= 5; ++cube) {
        play.Add(
            "cube " + std::to_string(cube) + " with its three done",
            [cube](auto&) {
                const auto at = CubeCentre(cube);
                ClickAndMoveAway(at.first, at.second);
            },
            [cube, &seen](game::PuzzleLogicalSequence& s) {
                game::MinigameCubeSurface* shown = ShownCube(s, cube);
                if (shown == nullptr || StateOf(s, ("gate_cube" + std::to_string(cube)).c_str()) != 3001)
                    return false;
                seen.opened.push_back(cube);
                seen.lids.push_back(SwatchName(PixelNow(262 + 250, 134 + 32)));
                return true;
            });
        play.Add(
            "cube " + std::to_string(cube) + ": its Close", [](auto&) { ClickAndMoveAway(512, 537); },
            AtticShown);
    }
    // The attic's list ends the game: the act's tally, its Close, the title.
    play.Click("lantern", 182, 212, "list_lantern", 1000);
    play.Click("globe", 532, 232, "list_globe", 1000);
    play.Click("clock", 882, 202, "list_clock", 1000);
    play.Add("the game complete", nullptr, [&seen](auto&) {
        seen.completed = game::GetGameStateStore()->GameCompleted->Peek();
        return seen.completed;
    });
    play.Add("the tally shown", nullptr, [](auto&) { return GameDialogueShown(); });
    play.Add("the tally counted", nullptr, FramesPass(400));
    play.Add(
        "the tally's Close", [](auto&) { ClickAndMoveAway(512, 547); }, TitleScreenShown);
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << " (" << seen.last << ")\n" << Log();
    std::vector<std::string> entered;
    for (const Puzzle& puzzle : kPuzzles)
        entered.push_back(puzzle.area);
    EXPECT_EQ(seen.entered, entered);
    EXPECT_EQ(seen.done, entered);
    EXPECT_EQ(seen.opened, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.lids, std::vector<std::string>(5, "yellow")) << "the opened lids";
    EXPECT_TRUE(seen.completed);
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
    const QL50::TRect r = game::GetFirstPictureOfSet(*hud->GetHudItems(), name).GetScreenRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Whether the main surface's set lies clear of the HUD's picture: their
// screen rectangles do not overlap.
bool ClearOfTheHud(const char* set, const char* hudSet)
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    game::HudSurface* hud = CurrentHud();
    auto main = window != nullptr
                    ? std::dynamic_pointer_cast<game::VisualItemSurface>(
                          window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true))
                    : nullptr;
    if (!main || hud == nullptr)
        return false;
    const QL50::TRect a = game::GetFirstPictureOfSet(*main->GetItemManager(), set).GetScreenRect();
    const QL50::TRect b = game::GetFirstPictureOfSet(*hud->GetHudItems(), hudSet).GetScreenRect();
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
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
        bool deckClear = false, valveClear = false;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    WalkIntoTheAttic(play);
    for (const Puzzle& puzzle : kPuzzles) {
        const std::string area = puzzle.area;
        const int cube = puzzle.cube;
        play.Add(
            area + ": cube " + std::to_string(cube),
            [cube](auto&) {
                const auto at = CubeCentre(cube);
                ClickAndMoveAway(at.first, at.second);
            },
            [cube](game::PuzzleLogicalSequence& s) { return ShownCube(s, cube) != nullptr; });
        play.Add(
            area + " from its face",
            [&puzzle](auto&) {
                const auto at = FaceCentre(puzzle.face);
                ClickAndMoveAway(at.first, at.second);
            },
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
                                     ClearOfTheHud("mg_cards_rg_deckregion", "hud_rg_txtstatusmessage");
                if (puzzle.area == std::string("mg_waterpipes"))
                    seen.valveClear = ClearOfTheHud("mg_waterpipes_rg_valveregion", "hud_pr_charactersbg") &&
                                      ClearOfTheHud("mg_waterpipes_rg_valveregion", "hud_ef_band");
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
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    for (const std::string& way : seen.ways)
        EXPECT_EQ(way.find(" none"), std::string::npos) << way << ": no way out";
    EXPECT_EQ(seen.ways.size(), kPuzzles.size());
    EXPECT_TRUE(seen.deckClear) << "the cards' deck row under the HUD";
    EXPECT_TRUE(seen.valveClear) << "the pipes' valve under the HUD";
    EXPECT_EQ(seen.doneAfterBackOrClose, std::vector<std::string>()) << "left by Back or Close, yet done";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    for (const char* text : {"Lua error", "#####", "FATAL", "Can not locate"})
        EXPECT_EQ(CountOf(Log(), text), 0u) << text << "\n" << Log();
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
        int ballStage = -1;
        std::string last;
    } seen;
    // The water's colour where it shows: the upper right spout's stream, the
    // middle pool, the upper left spout's stream, the lower pool.
    const auto waterAt = [](int x, int y) { return SwatchName(PixelNow(x, y)); };
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add(
        "cube 5", [](auto&) { ClickAndMoveAway(CubeCentre(5).first, CubeCentre(5).second); },
        [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 5) != nullptr; });
    play.Add(
        "its up face", [](auto&) { ClickAndMoveAway(FaceCentre("up").first, FaceCentre("up").second); },
        [&](game::PuzzleLogicalSequence& s) {
            seen.last = ShownArea(s) + " " + SwatchName(PixelNow(8, 8));
            return ShownArea(s) == "rg_viper_pit" && SwatchName(PixelNow(8, 8)) == "light" &&
                   ShownPit() != nullptr;
        });
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    play.Add("the entry spout pours", nullptr, [&](auto&) { return waterAt(860, 200) == "blue"; });
    play.Add(
        "the small pipe taken", [](auto&) { ClickAndMoveAway(568, 720); }, FramesPass(20));
    play.Add(
        "onto the upper right spout", [](auto&) { ClickAndMoveAway(860, 140); },
        [&](auto&) {
            seen.ballStage = ShownPit() != nullptr ? ShownPit()->GetBallStage() : -1;
            return seen.ballStage == 1;
        });
    play.Add("the middle pool fills and the ball falls", nullptr, [&](auto&) {
        if (waterAt(430, 335) != "blue" || waterAt(860, 200) == "blue")
            return false;
        seen.water.push_back("middle pool");
        return true;
    });
    play.Add("the water runs on from the upper left spout", nullptr, [&](auto&) {
        if (waterAt(164, 200) != "blue" || waterAt(430, 335) == "blue")
            return false;
        seen.water.push_back("upper left spout");
        return true;
    });
    play.Add(
        "the large pipe taken", [](auto&) { ClickAndMoveAway(568, 720); }, FramesPass(20));
    play.Add(
        "onto the upper left spout", [](auto&) { ClickAndMoveAway(164, 140); },
        [&](auto&) { return ShownPit() != nullptr && ShownPit()->GetBallStage() == 2; });
    play.Add("the lower pool fills", nullptr, [&](auto&) {
        if (waterAt(430, 575) != "blue")
            return false;
        seen.water.push_back("lower pool");
        return true;
    });
    play.Add("the pit done", nullptr,
             [](game::PuzzleLogicalSequence& s) { return StateOf(s, "rg_viper_pit_done") == 5000; });
    play.Add("back at the cube", nullptr,
             [](game::PuzzleLogicalSequence& s) { return AtticShown(s) || ShownCube(s, 5) != nullptr; });
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(6000, "--start-surface=ho_attic"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << " (" << seen.last << ")\n" << Log();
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
    play.Add("the attic", nullptr, AtticShown);
    play.Add(
        "cube 3", [](auto&) { ClickAndMoveAway(CubeCentre(3).first, CubeCentre(3).second); },
        [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 3) != nullptr; });
    play.Add(
        "its up face", [](auto&) { ClickAndMoveAway(FaceCentre("up").first, FaceCentre("up").second); },
        [&](game::PuzzleLogicalSequence& s) {
            last = ShownArea(s) + " " + SwatchName(PixelNow(8, 8));
            return ShownArea(s) == "mg_scrolling" && SwatchName(PixelNow(8, 8)) == "dark";
        });
    PlayTheLanterns(play);
    play.Add("the puzzle done", nullptr,
             [](game::PuzzleLogicalSequence& s) { return StateOf(s, "mg_scrolling_done") == 5000; });
    play.Add("back at the cube", nullptr,
             [](game::PuzzleLogicalSequence& s) { return AtticShown(s) || ShownCube(s, 3) != nullptr; });
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(6000, "--start-surface=ho_attic"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << " (" << last << ")\n" << Log();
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
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(5000, "--start-surface=mg_scrolling"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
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

// The developer start opens the attic in the story's first visit, where the
// attic never stands in play; its puzzles' levels stand for every visit, so a
// face still opens its puzzle rather than stopping the game for want of one.
TEST_F(SampleContent, TheDeveloperStartsAtticOpensAPuzzleOutsideTheVisitItStandsIn)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the attic", nullptr, AtticShown);
    play.Add(
        "cube 1", [](auto&) { ClickAndMoveAway(CubeCentre(1).first, CubeCentre(1).second); },
        [](game::PuzzleLogicalSequence& s) { return ShownCube(s, 1) != nullptr; });
    play.Add(
        "its up face", [](auto&) { ClickAndMoveAway(FaceCentre("up").first, FaceCentre("up").second); },
        [](game::PuzzleLogicalSequence& s) { return ShownArea(s) == "mg_arrows"; });
    play.Add("the puzzle drawn", nullptr, FramesPass(30));
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(3000, "--start-surface=ho_attic"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "FATAL", "has no layout table"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

// The water pipes ask, when the water runs wrong, whether to turn the same
// pipes anew or lay new ones: the question speaks the sample's words, not
// the marks of a missing label.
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
    QuitWhenDone(play);
    g_run.afterFrame = [&](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    EXPECT_EQ(RunInProcessOnHandTime(3000, "--start-surface=mg_waterpipes"), 0);
    ASSERT_TRUE(play.Finished()) << "stuck at " << play.Stuck() << "\n" << Log();
    EXPECT_EQ(title, "Try again?");
    EXPECT_EQ(text, "The water missed the drain. Yes turns these pipes again, No lays new ones.");
    const std::string log = Log();
    for (const char* mark : {"Lua error", "#####", "FATAL"})
        EXPECT_EQ(CountOf(log, mark), 0u) << mark << "\n" << log;
}
