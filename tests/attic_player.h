// A player of the attic's cubes for the content cases: the cubes and their
// faces where they are drawn, each puzzle behind a face and how a person
// ends it (by moves where they are few, by reading the screen for the
// tokens, the circuit, the tangram and the lanterns, else by the HUD's Skip
// and its question), and every lid opened once its three are done.
#pragma once

#include "tests/sample_content_fixture.h"
#include "tests/tangram_player.h"

#include "game/minigames_board/minigame_cube_surface.h"
#include "game/minigames_board/token_surface.h"
#include "game/minigames_placement/electrical_circuit_surface.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The palette's sixteen swatches by name, as the content's kit names them.
inline std::string SwatchName(const Pixel& p)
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

inline bool AtticShown(game::PuzzleLogicalSequence& sequence)
{
    return ShownArea(sequence) == "ho_attic" && sequence.GetCurrentZoomin().IsEmpty() &&
           SwatchName(PixelNow(8, 8)) == "brown";
}

// The cube close up in the zoom-in slot, its yellow swatch at its corner.
inline game::MinigameCubeSurface* ShownCube(game::PuzzleLogicalSequence& sequence, int cube)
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
    kPlayed, // played to its end by the puzzle's own player below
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

inline const std::vector<Puzzle> kPuzzles = {
    {1, "up", "mg_arrows", "purple", false, Ending::kSkip, {}},
    // The circuit: its path's tiles turned by double clicks (PlayTheCircuit).
    {1, "left", "mg_circuit", "navy", false, Ending::kPlayed, {}},
    {1, "right", "mg_cards", "pink", false, Ending::kSkip, {}},
    // The tangram: its pieces turned and dragged onto the house (TangramPlayer).
    {2, "up", "mg_tangram", "teal", false, Ending::kPlayed, {}},
    {2, "left", "mg_waterpipes", "blue", false, Ending::kSkip, {}},
    // The tokens: the two stacks dragged onto their cells (PlayTheTokens).
    {2, "right", "mg_counters", "green", false, Ending::kPlayed, {}},
    // The scrolling puzzle shows no skip: its lanterns, clicked as they
    // drift (PlayTheLanterns).
    {3, "up", "mg_scrolling", "dark", false, Ending::kClicks, {}},
    {3, "left", "mg_molecule", "red", false, Ending::kSkip, {}},
    {3, "right", "mg_blocks", "orange", false, Ending::kSkip, {}},
    {4, "up", "mg_dials", "cyan", false, Ending::kSkip, {}},
    // The copy's moon tile and door tile.
    {4, "left", "mg_grid", "grey", false, Ending::kClicks, {{736, 336}, {800, 400}}},
    // The clockwork has no skip: its three gears, handed to the bar
    // smallest first, are each taken from slot 1 and put on the axle whose
    // ring fits them: the small one's at the top right, the middle one's at
    // the bottom left, the large one's in the middle.
    {4,
     "right",
     "mg_clockwork",
     "yellow",
     false,
     Ending::kClicks,
     {{568, 720}, {624, 256}, {568, 720}, {408, 412}, {568, 720}, {512, 334}}},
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
inline std::pair<int, int> FaceCentre(const std::string& face)
{
    if (face == "up")
        return {262 + 170 + 80, 134 + 60 + 60};
    if (face == "left")
        return {262 + 70 + 80, 134 + 200 + 60};
    return {262 + 270 + 80, 134 + 200 + 60};
}

// Where cube n stands in the attic: the centre of its picture.
inline std::pair<int, int> CubeCentre(int cube)
{
    static const int kSpots[5][2] = {{96, 380}, {282, 420}, {452, 372}, {640, 420}, {812, 380}};
    return {kSpots[cube - 1][0] + 50, kSpots[cube - 1][1] + 50};
}

// The cube clicked where it stands (in the attic, or already close up),
// then its face, whose step ends when `opened` says its puzzle is on show;
// the steps' names begin with the name given.
inline void AddCubeThenFace(PlayThrough& play, const std::string& name, int cube, const std::string& face,
                            const std::function<bool(game::PuzzleLogicalSequence&)>& opened)
{
    play.Add(
        name + "cube " + std::to_string(cube),
        [cube](auto&) { ClickAndMoveAway(CubeCentre(cube).first, CubeCentre(cube).second); },
        [cube](game::PuzzleLogicalSequence& s) { return ShownCube(s, cube) != nullptr; });
    play.Add(
        name + "its " + face + " face",
        [face](auto&) { ClickAndMoveAway(FaceCentre(face).first, FaceCentre(face).second); }, opened);
}

// The steps from the attic to a face of a cube, clicked as a player does;
// the face's step ends when `opened` says its puzzle is on show.
inline void AddCubeFace(PlayThrough& play, int cube, const std::string& face,
                        const std::function<bool(game::PuzzleLogicalSequence&)>& opened)
{
    play.Add("the attic", nullptr, AtticShown);
    AddCubeThenFace(play, "", cube, face, opened);
}

// The puzzle behind a cube's face, opened from the attic, its screen (its
// swatch at the top-left) faded in.
inline void OpenFromItsFace(PlayThrough& play, int cube, const std::string& face, const char* area,
                            const char* swatch)
{
    AddCubeFace(play, cube, face, [area, swatch](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == area && SwatchName(PixelNow(8, 8)) == swatch;
    });
    play.Add("faded in", nullptr, FramesPass(40));
}

inline bool PuzzleShown(game::PuzzleLogicalSequence& sequence, const Puzzle& puzzle)
{
    if (puzzle.closeUp)
        return std::string(sequence.GetCurrentZoomin().c_str()) == puzzle.area &&
               SwatchName(PixelNow(puzzle.area == std::string("ag_codelock_zoomin") ? 320 : 270, 142)) ==
                   puzzle.swatch &&
               GameZoomin() && GameZoomin()->GetVisibleStatus() == game::ElementVisibility::kShown;
    return ShownArea(sequence) == puzzle.area && SwatchName(PixelNow(8, 8)) == puzzle.swatch;
}

inline bool SkipQuestionShown()
{
    TWindow* top = GetWindowManager() != nullptr ? GetWindowManager()->GetTopModal() : nullptr;
    return top != nullptr && std::string(top->GetName().c_str()) == "scripts/really_skip_minigame.lua";
}

// The scrolling puzzle's lanterns (minigames/scrolling/scrolling_puzzle.lua):
// each drifts leftwards along its row in its own colour.
struct Lantern
{
    const char* item;
    const char* colour;
    int row;
};
inline const Lantern kLanterns[] = {{"mg_scrolling_lantern1", "yellow", 228},
                                    {"mg_scrolling_lantern2", "orange", 448},
                                    {"mg_scrolling_lantern3", "pink", 288},
                                    {"mg_scrolling_lantern4", "cyan", 508},
                                    {"mg_scrolling_lantern5", "green", 358}};

// Where the player sees the lantern: the middle of its colour along its
// row, once it lies whole on the screen; -1 while it does not.
inline int LanternSeenAt(const Lantern& lantern)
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
// and the river shows, whichever lantern is in sight clicked where it is
// seen, again until all five count.
inline void PlayTheLanterns(PlayThrough& play)
{
    play.Add("the curtain gone", nullptr, [](auto&) {
        // The curtain is red velvet; the river by night shows no red.
        const Pixel p = PixelNow(512, 170);
        const bool velvet = p.r > p.g + 40 && p.r > p.b + 40;
        return !velvet && SwatchName(p) != "black";
    });
    auto tries = std::make_shared<int>(0);
    play.Add("the lanterns", nullptr, [tries](game::PuzzleLogicalSequence& s) {
        bool all = true;
        for (const Lantern& lantern : kLanterns)
            all = all && StateOf(s, lantern.item) == 3;
        if (all)
            return true;
        if (++*tries % 20 != 1)
            return false;
        for (const Lantern& lantern : kLanterns) {
            if (StateOf(s, lantern.item) == 3)
                continue;
            const int x = LanternSeenAt(lantern);
            if (x < 0)
                continue;
            ClickAndMoveAway(x, lantern.row);
            break;
        }
        return false;
    });
    // A two-minute run at most.
    play.Limit(120000 / 16);
}

// The surface in the game window's main slot, of the kind asked, or null.
template <typename Surface> Surface* ShownMain()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    auto surface = window != nullptr
                       ? window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true)
                       : nullptr;
    return dynamic_cast<Surface*>(surface.get());
}

// The tokens' table as the content draws it: nine cells in three rows of
// four places, 50 px sockets 60 px apart, on the cloth laid over the
// table's planks; the red and the blue tokens on the cloth at the left, one
// kind above the other, each in the shape of its cells from the top left of
// its slot.
struct TokenCell
{
    int x, y;
};
constexpr TokenCell kTokenCells[] = {{422, 295}, {482, 295}, {602, 295}, {422, 355}, {482, 355},
                                     {542, 355}, {602, 355}, {482, 415}, {542, 415}};
constexpr TokenCell kTokenTray[] = {{150, 126}, {150, 326}};
constexpr TokenCell kClothTopLeft = {112, 84}, kClothBottomRight = {912, 584};

// Where a player takes a kind from the tray: its first token, where the
// puzzle lays it.
inline TokenCell TokenStack(uint32_t kind)
{
    auto* tokens = ShownMain<game::TokenSurface>();
    if (tokens == nullptr || kind >= tokens->GetBoard().GetKindCount() || tokens->GetTokens(kind).empty())
        return kTokenTray[kind];
    const QL50::TVec2 at = tokens->GetTokens(kind).front()->GetCenter();
    return {int(std::lround(at.x)), int(std::lround(at.y))};
}

// The kind whose glaze shows within 4 px of the point in the frame just
// drawn: 0 red, 1 blue, -1 neither.
inline int TokenGlazeAt(int x, int y)
{
    const std::vector<uint8_t> box = PixelsNow(x - 4, y - 4, 9, 9);
    const auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
    };
    for (size_t i = 0; i + 3 < box.size(); i += 4) {
        if (near(&box[i], 200, 48, 48))
            return 0;
        if (near(&box[i], 48, 88, 176))
            return 1;
    }
    return -1;
}

// The box around every pixel of the frame just drawn showing a token's red
// or blue glaze, as left, top, right, bottom; all -1 when none shows.
inline std::vector<int> TokenGlazeBox()
{
    const Frame frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
    const auto near = [](const Pixel& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
    };
    std::vector<int> box = {-1, -1, -1, -1};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const Pixel p = frame.At(x, y);
            if (!near(p, 200, 48, 48) && !near(p, 48, 88, 176))
                continue;
            if (box[0] < 0)
                box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

// A socket's dark hollow at its middle and its grey rim at a corner.
inline bool SocketDrawnAt(const TokenCell& cell)
{
    const Pixel hollow = PixelNow(cell.x, cell.y);
    const Pixel rim = PixelNow(cell.x - 21, cell.y - 21);
    return std::abs(hollow.r - 42) <= 6 && std::abs(hollow.g - 45) <= 6 && std::abs(hollow.b - 49) <= 6 &&
           std::abs(rim.r - 106) <= 6 && std::abs(rim.g - 110) <= 6 && std::abs(rim.b - 116) <= 6;
}

// The tokens as a person lays them, a kind at a time: taken from the tray,
// where it lies in the pattern of its cells, and drawn over the table; the
// pattern then moved to where it fits among the cells (the cells the deal
// gave that kind, as the board keeps them) and let go. The toggle's state
// after each kind laid goes to `afterEach`.
inline void PlayTheTokens(PlayThrough& play, std::shared_ptr<std::vector<int>> afterEach = nullptr)
{
    play.Add("the tokens' table drawn", nullptr, FramesPass(40));
    for (uint32_t kind = 0; kind < 2; ++kind) {
        auto tray = std::make_shared<TokenCell>();
        const std::string name = kind == 0 ? "the red tokens" : "the blue tokens";
        play.Add(
            name + " taken from the tray",
            [tray, kind](auto&) {
                *tray = TokenStack(kind);
                Send(kEventMouseMove, 0, tray->x, tray->y);
                Send(kEventLeftDown, 0, tray->x, tray->y);
            },
            FramesPass(5));
        play.Add(
            name + " drawn over the table",
            [tray](auto&) {
                for (int step = 1; step <= 8; ++step)
                    Send(kEventMouseMove, 0, tray->x + (482 - tray->x) * step / 8,
                         tray->y + (355 - tray->y) * step / 8);
            },
            FramesPass(10));
        play.Add(
            name + " laid where their pattern fits",
            [kind](auto&) {
                auto* tokens = ShownMain<game::TokenSurface>();
                int x = 482, y = 355;
                if (tokens != nullptr && tokens->GetSelectedKind() == int32_t(kind)) {
                    const QL50::TVec2 target =
                        tokens->GetBoard().GetTargets(kind)[size_t(tokens->GetSelectedToken())];
                    x = int(std::lround(target.x)), y = int(std::lround(target.y));
                }
                for (int step = 1; step <= 4; ++step)
                    Send(kEventMouseMove, 0, 482 + (x - 482) * step / 4, 355 + (y - 355) * step / 4);
                Send(kEventLeftUp, 0, x, y);
                Send(kEventMouseMove, 0, 900, 640);
            },
            FramesPass(10));
        if (afterEach)
            play.Add(name + ": the board then", nullptr, [afterEach](game::PuzzleLogicalSequence& s) {
                afterEach->push_back(int(StateOf(s, "mg_counters_toggle")));
                return true;
            });
    }
}

// The circuit as a person plays it: the tile of the path that does not yet
// join its neighbours is double-clicked, a quarter turn each time, until
// every tile along the path carries the current through.
inline void PlayTheCircuit(PlayThrough& play)
{
    using Model = game::ElectricalCircuitModel;
    auto wait = std::make_shared<int>(40);
    play.Add("the circuit's path turned", nullptr, [wait](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, "mg_circuit_done") == 5000)
            return true;
        if (--*wait > 0)
            return false;
        auto* circuit = ShownMain<game::ElectricalCircuitSurface>();
        if (circuit == nullptr || circuit->GetModel().GetTurning() != Model::kNoPiece)
            return false;
        const Model& model = circuit->GetModel();
        for (const Model::PathCell& cell : model.GetPath()) {
            const int piece = model.GetGridPiece(cell.column, cell.row);
            if (piece == Model::kNoPiece)
                continue;
            const Model::Piece& p = model.GetPieces()[size_t(piece)];
            bool joins = false;
            for (const Model::Wire& w : p.green) {
                const int a = (w.from + p.turn) & 3, b = (w.to + p.turn) & 3;
                joins = joins || (a == cell.entry && b == cell.exit) || (a == cell.exit && b == cell.entry);
            }
            if (joins)
                continue;
            const QL50::TVec2 at = model.GetCellCentre(cell.column, cell.row);
            const int x = int(at.x), y = int(at.y);
            Click(x, y);
            Click(x, y);
            Send(kEventMouseMove, 0, 900, 640);
            *wait = 30;
            return false;
        }
        return false;
    });
}

// What the attic's puzzles showed as they were played: the puzzles entered
// and done in turn, the cubes found open and their lids' colour, and where
// the play was last, for a stuck step's message.
struct AtticPlay
{
    std::vector<std::string> entered, done;
    std::vector<int> opened;
    std::vector<std::string> lids;
    std::string last;
};

// Every puzzle of the attic, from the attic shown: its cube clicked, its
// face, the puzzle played to its end, and the way back to the attic or the
// cube; but those done before, elsewhere.
inline void PlayEveryCubesPuzzles(PlayThrough& play, AtticPlay& seen,
                                  const std::vector<std::string>& doneBefore = {})
{
    play.LimitEach(1500);
    for (const Puzzle& puzzle : kPuzzles) {
        const std::string area = puzzle.area;
        if (std::find(doneBefore.begin(), doneBefore.end(), area) != doneBefore.end())
            continue;
        // Each puzzle leads back to the attic: its cube opens again.
        AddCubeThenFace(
            play, area + ": ", puzzle.cube, puzzle.face, [&puzzle, &seen](game::PuzzleLogicalSequence& s) {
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
        if (area == "mg_counters")
            PlayTheTokens(play);
        if (area == "mg_circuit")
            PlayTheCircuit(play);
        if (area == "mg_tangram") {
            auto player = std::make_shared<TangramPlayer>("mg_tangram_play", [](const char*) {});
            play.Add("the tangram's house laid", nullptr, [player](auto&) { return player->Frame(); });
            play.Limit(5000);
        }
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
}

// The names of the attic's puzzles in the order they are played.
inline std::vector<std::string> AtticPuzzleNames()
{
    std::vector<std::string> names;
    for (const Puzzle& puzzle : kPuzzles)
        names.push_back(puzzle.area);
    return names;
}
