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
    std::vector<std::pair<int, int>> clicks;
};

const std::vector<Puzzle> kPuzzles = {
    {1, "up", "mg_arrows", "purple", false, Ending::kSkip, {}},
    {1, "left", "mg_circuit", "navy", false, Ending::kSkip, {}},
    {1, "right", "mg_cards", "pink", false, Ending::kSkip, {}},
    {2, "up", "mg_tangram", "teal", false, Ending::kSkip, {}},
    {2, "left", "mg_waterpipes", "blue", false, Ending::kSkip, {}},
    {2, "right", "mg_counters", "green", false, Ending::kSkip, {}},
    // The jigsaw, skipped, waits for a click on its finished picture.
    {3, "up", "mg_jigsaw", "teal", false, Ending::kSkip, {{512, 600}}},
    {3, "left", "mg_molecule", "red", false, Ending::kSkip, {}},
    {3, "right", "mg_blocks", "orange", false, Ending::kSkip, {}},
    {4, "up", "mg_dials", "cyan", false, Ending::kSkip, {}},
    // The copy's moon tile and door tile.
    {4, "left", "mg_grid", "grey", false, Ending::kClicks, {{736, 336}, {800, 400}}},
    // The clockwork has no skip: its gear, handed to the bar, is taken from
    // slot 1 and put on the axle.
    {4, "right", "mg_clockwork", "yellow", false, Ending::kClicks, {{568, 720}, {512, 334}}},
    // The code "64127", then the frame's Close.
    {5,
     "up",
     "ag_codelock_zoomin",
     "yellow",
     true,
     Ending::kClicks,
     {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}, {512, 597}}},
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
        if (area == "mg_clockwork")
            play.Add(
                area + ": the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
                [](game::PuzzleLogicalSequence&) {
                    return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
                });
        for (const auto& [x, y] : puzzle.clicks) {
            const int cx = x, cy = y;
            play.Add(
                area + ": a click at " + std::to_string(cx) + "," + std::to_string(cy),
                [cx, cy](auto&) { ClickAndMoveAway(cx, cy); }, FramesPass(20));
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
