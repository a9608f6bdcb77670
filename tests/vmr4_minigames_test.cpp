// The mini-games entered from the study: the jigsaw, spot the difference,
// the code lock, and the fixture puzzles the sample content does not ship
// (atoms, tokens, rings, pipes, sliding blocks, the mechanism).
#include "tests/sample_content_fixture.h"

// The jigsaw, opened from its gate in the study: the part scattered bluish,
// a skip shows the finished picture, and the next click ends the puzzle,
// which sets its gate done and returns to the study.
TEST_F(SampleContent, TheStudysJigsawGateOpensTheJigsawWhoseSkipAndClickLeadBack)
{
    // Enough for the whole path. A stage that does not come leaves its frame at -1, and the
    // asserts after the run then print the log.
    constexpr int kFrames = 500;
    constexpr int kGateX = 120, kGateY = 165;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        // The frames double as the state of the callback: -1 means the stage has not been reached,
        // and each branch waits for the one before it.
        int sceneFrame = -1, gateFrame = -1, jigsawFrame = -1, skipFrame = -1, clickFrame = -1,
            backFrame = -1;
        Pixel swatch{}, part{};
        float partX = 0, partY = 0;
        int phaseAfterSkip = 0;
        uint32_t gateState = 0;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        // The callback already runs in frames where there may be no window or no sequence; those
        // are passed over.
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr)
            return;
        const std::string shown = sequence->GetShownAreaName().c_str();
        const auto is = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
        if (seen.sceneFrame < 0) {
            // The area's name is not taken as proof that it can be clicked: the scene has to
            // report itself ready and its swatch has to be on the screen too.
            if (shown == "ho_study" && sequence->IsSceneReady() && is(PixelNow(8, 8), 240, 140, 20))
                seen.sceneFrame = frame;
            return;
        }
        if (seen.gateFrame < 0 && frame >= seen.sceneFrame + 2) {
            Click(kGateX, kGateY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.gateFrame = frame;
            return;
        }
        // Null while another kind of surface is the main one, as in the study, so the branches
        // that use it test it first.
        auto jigsaw = std::dynamic_pointer_cast<game::PuzzleSurface>(game::GetMainSurface());
        if (seen.gateFrame > 0 && seen.jigsawFrame < 0) {
            if (shown == "mg_jigsaw" && jigsaw && PaletteName(PixelNow(8, 8)) == "teal") {
                seen.jigsawFrame = frame;
                seen.swatch = PixelNow(8, 8);
                // The place is scattered anew by each deal, so it is read from the model here and
                // probed later, when the part has faded in.
                const QL50::TVec2 p = jigsaw->GetModel().GetParts()[0].GetDisplayPosition();
                seen.partX = p.x;
                seen.partY = p.y;
            }
            return;
        }
        if (seen.jigsawFrame > 0 && seen.skipFrame < 0 && frame >= seen.jigsawFrame + 40 && jigsaw) {
            // Faded in by now: the part's middle is its red under the free parts' tint.
            seen.part = PixelNow(int(seen.partX), int(seen.partY));
            // Calls the surface directly and reads the phase in the same frame, so the puzzle has
            // to be solved by the time Skip returns.
            jigsaw->Skip();
            seen.phaseAfterSkip = jigsaw->GetPhase();
            seen.skipFrame = frame;
            return;
        }
        // Five frames lie between the skip and the click, so the click meets a puzzle that has
        // already drawn its finished picture.
        if (seen.skipFrame > 0 && seen.clickFrame < 0 && frame >= seen.skipFrame + 5) {
            Click(512, 600);
            Send(kEventMouseMove, 0, 900, 700);
            seen.clickFrame = frame;
            return;
        }
        if (seen.clickFrame > 0 && seen.backFrame < 0 && shown == "ho_study") {
            seen.backFrame = frame;
            // If the item is not found, gateState keeps its 0 and the expectation of 3001 fails,
            // with no null pointer followed on the way.
            if (game::LogicalItem* gate = sequence->GetCurrentBlock()->FindItem("gate_jigsaw"))
                seen.gateState = gate->GetState();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    ASSERT_GT(seen.jigsawFrame, 0) << Log();
    EXPECT_TRUE(seen.partX >= 100 && seen.partX <= 924 && seen.partY >= 100 && seen.partY <= 514)
        << seen.partX << "," << seen.partY;
    // The free part's tint (0.6, 0.6, 1.0) scales red's channels.
    EXPECT_TRUE(IsNear(seen.part, 132, 24, 40)) << seen.part.r << "," << seen.part.g << "," << seen.part.b;
    ASSERT_GT(seen.skipFrame, 0);
    // Read before the finishing click was sent, so it tells what the skip alone did.
    EXPECT_EQ(seen.phaseAfterSkip, game::PuzzleSurface::kSolved);
    ASSERT_GT(seen.backFrame, 0) << Log();
    EXPECT_EQ(seen.gateState, 3001u);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The jigsaw's piece is dealt whole on the cloth wherever it falls: deal
// after deal, the cloth (or its tray) shows all round it, and it lies clear of the
// caption and the hint under it and of the HUD's buttons, counters and
// place name above.
TEST_F(SampleContent, TheJigsawsPieceIsDealtWholeOnTheClothClearOfTheTextsAndTheHud)
{
    constexpr int kDeals = 40;
    RegisterRealHud();
    SetSetting("sample", "scene");
    // Bad deals are gathered as text rather than failed one by one, so a single run names all the
    // places that went wrong.
    std::vector<std::string> faults;
    int dealsSeen = 0;
    // Looks the surface up at each call instead of keeping a pointer over the frames. It gives
    // null while the main surface is of another class.
    const auto jigsaw = [] { return dynamic_cast<game::PuzzleSurface*>(game::GetMainSurface().get()); };
    PlayThrough play;
    play.EndWhenDone();
    // Gives each step its own allowance of frames, besides the limit for the whole run.
    play.LimitEach(1500);
    play.Add("the jigsaw", nullptr, [&](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "mg_jigsaw" && PaletteName(PixelNow(8, 8)) == "teal" && jigsaw() != nullptr &&
               CurrentHud() != nullptr;
    });
    // The colours round the piece are read from the screen, so the fade has to be over before the
    // first deal is judged.
    play.Add("faded in", nullptr, FramesPass(60));
    for (int deal = 0; deal < kDeals; ++deal) {
        play.Add(
            "deal " + std::to_string(deal),
            [deal, jigsaw](auto&) {
                // Deal 0 is the one the puzzle opened with; the other 39 come from Restart. Two
                // frames then pass before the picture is read.
                if (deal > 0)
                    jigsaw()->Restart();
            },
            FramesPass(2));
        // The deal's number is captured by copy, since the loop has long ended when the steps are
        // played.
        play.Add("where deal " + std::to_string(deal) + " lies", nullptr, [&, deal](auto&) {
            game::PuzzleSurface* puzzle = jigsaw();
            // The rectangle comes from the picture on the screen, not from the model, so it is the
            // same one the pixels below belong to.
            const QL50::TRect part =
                game::GetFirstPictureOfSet(*puzzle->GetItemManager(), "mg_jigsaw_pr_part1").GetScreenRect();
            const std::string where = "deal " + std::to_string(deal) + " at " + std::to_string(part.left) +
                                      "," + std::to_string(part.top) + ": ";
            // The cloth's green, three pixels out from the piece all round,
            // or the tray the piece may be dealt beside, sunk in the cloth.
            const QL50::TRect slot =
                game::GetFirstPictureOfSet(*puzzle->GetItemManager(), "mg_jigsaw_rg_slot1").GetScreenRect();
            // The tray reaches 14 pixels beyond the slot on each side: a slot from 400 to 500
            // gives a tray from 386 to 514.
            const QL50::TRect tray(slot.left - 14, slot.top - 14, slot.right + 14, slot.bottom + 14);
            int offCloth = 0;
            // One copy of the whole screen serves all the probes of a deal, so they are sure to
            // belong to the same frame.
            const Frame frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
            const auto cloth = [&frame, &tray](int x, int y) {
                // Points off the screen count as not cloth. A piece dealt too near the edge is
                // thereby a fault, and the frame is not read out of its bounds.
                if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight)
                    return false;
                if (x >= tray.left && x < tray.right && y >= tray.top && y < tray.bottom)
                    return true;
                const Pixel p = frame.At(x, y);
                // Green has to stand out from both other channels: (60, 120, 70) is cloth, while a
                // grey or a brown is not, however bright it is.
                return p.g > p.r + 15 && p.g > p.b + 10;
            };
            // Right and bottom lie just outside the rectangle, so bottom + 2 is the third pixel
            // below the piece, as top - 3 is the third above. The four corners belong to both
            // loops and count twice, which matters only for the number in the message.
            for (int x = part.left - 3; x < part.right + 3; ++x)
                offCloth += (cloth(x, part.top - 3) ? 0 : 1) + (cloth(x, part.bottom + 2) ? 0 : 1);
            for (int y = part.top - 3; y < part.bottom + 3; ++y)
                offCloth += (cloth(part.left - 3, y) ? 0 : 1) + (cloth(part.right + 2, y) ? 0 : 1);
            if (offCloth > 0)
                faults.push_back(where + std::to_string(offCloth) + " pixels round it not the cloth");
            // Two rectangles that merely touch do not meet: a part ending at 300 and a text
            // starting at 300 are clear of each other.
            const auto meets = [&part](const QL50::TRect& r) {
                return part.left < r.right && r.left < part.right && part.top < r.bottom &&
                       r.top < part.bottom;
            };
            for (const char* text : {"txtLetter", "txtTurnHint"})
                if (meets(game::GetFirstItemOfSet(*puzzle->GetItemManager(), text)->GetTextRect()))
                    faults.push_back(where + "over " + text);
            // These sets belong to the HUD's own item manager, which is why the steps before had
            // to wait for CurrentHud().
            for (const char* set : {"hud_pr_reset", "hud_pr_skip", "hud_pr_back", "hud_rg_txtscorevalue",
                                    "hud_rg_txttimevalue", "hud_ef_statusplate", "hud_pr_charactersbg"})
                if (meets(game::GetFirstPictureOfSet(*CurrentHud()->GetItemManager(), set).GetScreenRect()))
                    faults.push_back(where + "over the HUD's " + set);
            ++dealsSeen;
            return true;
        });
    }
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=mg_jigsaw")) << StuckAt(play);
    // An empty list of faults would also come from a test that looked at nothing; this count shows
    // that each deal was judged.
    EXPECT_EQ(dealsSeen, kDeals);
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Spot the difference opened on its own: its counter, its markers, its pay
// and the completion message queued on its motions.
TEST_F(SampleContent, SpotTheDifferenceCountsItsFindsShowsTheirMarkersAndPaysOnce)
{
    constexpr int kFrames = 2600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        // The texts stay empty and the flags false until their step has run, so a step left out
        // shows up in the expectations.
        std::string first, second, shown, spawned;
        bool firstMarker = false, secondMarker = false, swatch = false;
        bool wordsOnTheRail = false, railUnderThePortraits = false;
        unsigned jewelsBefore = 0, jewelsAfter = 0;
        int completedAt = -1, spawnedAt = -1;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the puzzle shown", nullptr, [&](game::PuzzleLogicalSequence& s) {
        // The swatch is compared exactly, so a screen still fading in does not count as shown.
        game::DifferencesSurface* puzzle = ShownDifferences(s);
        if (puzzle == nullptr || !Exactly(PixelNow(8, 8), 120, 40, 160))
            return false;
        seen.shown = DifferencesStatus(*puzzle);
        // Below the pictures, from y 596, the frame's rail carries the
        // words, and the HUD's portraits (848 to 1008, 608 to 664) stand
        // on it, not on the right picture's table.
        const TRect rail(0, 596, 1024, 668);
        // Starts true and is narrowed by each of the two texts; one of them off the rail is enough
        // to make it false.
        seen.wordsOnTheRail = true;
        for (const char* words : {"txtTotal", "txtStatus"})
            seen.wordsOnTheRail = seen.wordsOnTheRail &&
                                  ItemTextPlace(*game::GetFirstItemOfSet(*puzzle->GetItemManager(), words),
                                                rail, 0) == "inside";
        // The probes stand four pixels right of the portraits' end at 1008 and eight left of their
        // start at 848, so they read the rail and not a portrait.
        seen.railUnderThePortraits =
            Exactly(PixelNow(1012, 620), 58, 36, 20) && Exactly(PixelNow(840, 660), 58, 36, 20);
        // Taken before the first click, so the difference at the end covers everything the puzzle
        // pays.
        seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
        // The completion message's spawn is written down instead.
        luaL_dostring(game::GetGameLuaState(),
                      "function SpawnParticles(x, y, n, p, a, b) "
                      "spawned = x .. ',' .. y .. ',' .. n .. ',' .. p .. ',' .. a .. ',' .. b end");
        return true;
    });
    play.Add(
        "the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || puzzle->GetFoundCount() != 1)
                return false;
            seen.first = DifferencesStatus(*puzzle);
            // The probe is 30 pixels left of and above the click, at (160, 210) for a click at
            // (190, 240). The second marker is probed in the same way.
            seen.firstMarker = Exactly(PixelNow(160, 210), 220, 40, 40);
            // The find is counted first and its marker may be drawn later, so the step goes on
            // polling until the marker's colour is there.
            return seen.firstMarker;
        });
    play.Add(
        "the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !puzzle->IsCompleted())
                return false;
            seen.second = DifferencesStatus(*puzzle);
            seen.secondMarker = Exactly(PixelNow(822, 430), 220, 40, 40);
            // Jewels and frame are written again on each poll until the marker shows, so the
            // second measured further down starts from that last poll.
            seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
            seen.completedAt = g_frame;
            return seen.secondMarker;
        });
    play.Add("the completion message", nullptr, [&](game::PuzzleLogicalSequence&) {
        lua_State* L = game::GetGameLuaState();
        // The global exists only after the replaced SpawnParticles has been called. Until then the
        // value is not a string, the text stays empty and the step waits.
        lua_getglobal(L, "spawned");
        seen.spawned = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        // Removes the value that lua_getglobal pushed. Without it each poll would leave one more
        // on the game's Lua stack.
        lua_pop(L, 1);
        seen.spawnedAt = g_frame;
        return !seen.spawned.empty();
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=mg_spotdiff"));
    EXPECT_EQ(seen.shown, "0/2") << "the differences found of those to find";
    EXPECT_TRUE(seen.wordsOnTheRail) << "off the pictures";
    EXPECT_TRUE(seen.railUnderThePortraits);
    EXPECT_EQ(seen.first, "1/2");
    EXPECT_TRUE(seen.firstMarker) << "the marker on the side clicked";
    EXPECT_EQ(seen.second, "2/2");
    EXPECT_TRUE(seen.secondMarker);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore + 25);
    // The replaced function's six arguments joined by commas: x, y, n, p, a and b.
    EXPECT_EQ(seen.spawned, "512,307,1,particles/message_puzzlecompleted.lua,4500,4500");
    // A second at 16 ms a frame.
    EXPECT_GE(seen.spawnedAt - seen.completedAt, 60);
    // A thousand milliseconds are 62.5 frames of 16, so the window from 60 to 66 leaves a few
    // frames for queueing on either side.
    EXPECT_LE(seen.spawnedAt - seen.completedAt, 66);
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// The sliding atoms, the token placing and the rotating rings, which the
// sample content does not ship: their fixture roots join a copy of it, with a
// map for the atoms to switch to, and each is entered from the study by Lua.
namespace {

// The fixture folder's surfaces, logical items and texts join the copy's:
// its surfaces.lua is appended to the surface list, the logic's table is
// renamed Blocks for its global_lo_additions.lua, which returns it, and its
// strings_rows.xml joins the string table.
void JoinFixtureSurfacesLogicAndTexts(const std::string& assets, const std::string& fixtures)
{
    // Opened for appending, as the copy's own surfaces must stay. The line break in front keeps
    // the addition apart even if the list's last line has none.
    std::ofstream(assets + "scripts/surfaces.lua", std::ios::app) << "\n"
                                                                  << ReadFile(fixtures + "surfaces.lua");
    std::string logic = ReadFile(assets + "scripts/global_lo_script.lua");
    // The final return has to go, because Lua allows return only as the last statement of a chunk
    // and more code is put after it.
    const size_t table = logic.find("\nreturn blocks\n");
    // A fatal assertion needs a function that returns void, as this one does. It leaves here with
    // the test marked failed, before a replace at npos could throw.
    ASSERT_NE(table, std::string::npos);
    // 15 is the length of the text searched for, with both line breaks: 1 + 6 + 1 + 6 + 1. A
    // change to that text needs the number changed too.
    logic.replace(table, 15, "\nlocal Blocks = blocks\n");
    // The unnamed stream truncates the file and closes it at the end of the statement, so the
    // script is complete on disk before anything reads it.
    std::ofstream(assets + "scripts/global_lo_script.lua") << logic << "\n"
                                                           << ReadFile(fixtures + "global_lo_additions.lua");
    std::string strings = ReadFile(assets + "strings.xml");
    const size_t end = strings.find("  </Table>");
    ASSERT_NE(end, std::string::npos);
    // Put in front of the closing tag, the new rows become part of the table instead of following
    // it.
    strings.insert(end, ReadFile(fixtures + "strings_rows.xml"));
    std::ofstream(assets + "strings.xml") << strings;
}

// Copies the fixture folders first and joins the lists afterwards. The copy overwrites existing
// files, so in the other order it could undo what was joined.
void AddBoardPuzzleFixtures(const std::string& assets)
{
    const std::string fixtures = std::string(VMR4_FIXTURES_DIR) + "/board_puzzles/";
    for (const char* folder : {"minigames", "scenes", "scripts"})
        std::filesystem::copy(fixtures + folder, assets + folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    JoinFixtureSurfacesLogicAndTexts(assets, fixtures);
    for (const char* root : {"minigames/atomix/", "minigames/tokens/", "minigames/rings/", "scenes/map/"}) {
        std::filesystem::create_directories(assets + root + "images");
        // Each new screen gets a palette picture of its own, borrowed from the spot the
        // difference. copy_file without options throws if the target exists, so the fixtures must
        // not bring a palette with these roots.
        std::filesystem::copy_file(assets + "minigames/spotdiff/images/palette.png",
                                   assets + root + "images/palette.png");
    }
}

// The main surface as the class, once its screen shows its swatch.
template <class S> S* ShownPuzzle(game::PuzzleLogicalSequence& sequence, const char* name, const char* swatch)
{
    // Name, readiness and swatch are tested before the cast, so a result other than null means the
    // screen can be probed and clicked. Null is also the answer when the main surface is of
    // another class.
    if (std::string(sequence.GetShownAreaName().c_str()) != name || !sequence.IsSceneReady() ||
        PaletteName(PixelNow(8, 8)) != swatch)
        return nullptr;
    return dynamic_cast<S*>(game::GetMainSurface().get());
}

} // namespace

// Two clicks solve the board, one that selects the atom and one that names where it slides to;
// after that nothing more is sent, and the map has to come by itself. The steps note the frame of
// the solution and of the map to measure the wait between them.
TEST_F(SampleContent, AnAtomSlidByClicksBuildsTheMoleculeAndTheGameSwitchesToTheMapThreeSecondsLater)
{
    constexpr int kFrames = 600;
    RegisterRealHud();
    SetSetting("sample", "scene");
    // Has to happen before the run, as the joined lists and scripts are files of the content
    // folder that the run is started on.
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string atom, selectedAtom;
        int solvedAt = -1, mapAt = -1;
        uint32_t jewelsBefore = 0, jewelsAfter = 0;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the atoms", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_atomix')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal") == nullptr)
                return false;
            // The colour is read before the click, and again after it in the next step, to know
            // the atom by it when it has moved.
            seen.atom = PaletteName(PixelNow(410, 330));
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    play.Add(
        "atom 1 selected", [](auto&) { ClickAndMoveAway(410, 330); },
        [&](game::PuzzleLogicalSequence& s) {
            auto* atoms = ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal");
            // Waits for the board's own word that the atom in cell {0, 3} is chosen, so the second
            // click cannot be sent too early and be taken as the first.
            if (atoms == nullptr || atoms->GetBoard().GetSelected() != game::AtomixBoard::Cell{0, 3})
                return false;
            seen.selectedAtom = PaletteName(PixelNow(410, 330));
            return true;
        });
    // The click goes 60 pixels left of the selected atom, from x 410 to 350 on the same row.
    play.Add(
        "the slide to atom 0", [](auto&) { ClickAndMoveAway(350, 330); },
        [&](game::PuzzleLogicalSequence& s) {
            auto* atoms = ShownPuzzle<game::AtomixSurface>(s, "mg_atomix", "teal");
            // Board and picture are both required: the three seconds are measured from the frame
            // in which the atom is seen in its new place.
            if (atoms == nullptr || !atoms->GetBoard().IsSolved() ||
                PaletteName(PixelNow(350, 330)) != "blue")
                return false;
            seen.solvedAt = g_frame;
            return true;
        });
    // No action: the switch has to follow from the solution alone, and a click here would hide it
    // if it did not.
    play.Add("the map", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (std::string(s.GetShownAreaName().c_str()) != "map" || PaletteName(PixelNow(8, 8)) != "yellow")
            return false;
        seen.mapAt = g_frame;
        seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
        return true;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(seen.atom, "blue");
    // Three seconds at 16 ms a frame, and no jewels for it.
    EXPECT_GE(seen.mapAt - seen.solvedAt, 180);
    // 3000 / 16 is 187.5 frames, and the window from 180 to 200 leaves room for the switch itself.
    EXPECT_LE(seen.mapAt - seen.solvedAt, 200);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Takes a kind of token from the tray and drops it on its cell by a real drag, then asks for a
// restart by key and answers the question with No. The board must first be solved and afterwards
// be dealt anew, with the input open again.
TEST_F(SampleContent, TokensDraggedOntoTheirCellsCompleteTheBoardAndTheResetQuestionDealsAnew)
{
    constexpr int kFrames = 300;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string tray, placed;
        // -1 cannot be mistaken for a result: the toggle is expected at 5000 and the sounds at 1.
        int toggle = -1, questionSounds = -1;
        bool redealt = false;
    } seen;
    // Null until the puzzle is the main surface and shows its pink swatch; the checks below test
    // for that before they use the board.
    const auto tokens = [](game::PuzzleLogicalSequence& s) {
        return ShownPuzzle<game::TokenSurface>(s, "mg_tokens", "pink");
    };
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the tokens", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_tokens')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (tokens(s) == nullptr)
                return false;
            seen.tray = PaletteName(PixelNow(80, 80));
            return true;
        });
    play.Add(
        "the kind taken",
        [](auto&) {
            Send(kEventMouseMove, 0, 80, 80);
            // The button is held from here to the end of the next step's action, which sends the
            // release.
            Send(kEventLeftDown, 0, 80, 80);
        },
        [&](game::PuzzleLogicalSequence& s) {
            return tokens(s) != nullptr && tokens(s)->GetSelectedKind() == 0;
        });
    play.Add(
        "the kind dropped on its cells",
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            // The drop goes to the target that belongs to the token in hand, as the board tells
            // it, so the test does not rely on which token of the kind was picked.
            const QL50::TVec2 cell = board->GetBoard().GetTargets(0)[size_t(board->GetSelectedToken())];
            // Moves in four equal stages from the tray, multiplying before dividing to lose no
            // pixels. A cell at (480, 280) gives (180, 130), (280, 180), (380, 230) and (480,
            // 280).
            for (int step = 1; step <= 4; ++step)
                Send(kEventMouseMove, 0, 80 + (int(cell.x) - 80) * step / 4,
                     80 + (int(cell.y) - 80) * step / 4);
            Send(kEventLeftUp, 0, int(cell.x), int(cell.y));
            // The cursor goes away from the probes.
            Send(kEventMouseMove, 0, 900, 700);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            if (board == nullptr || !board->IsSolved())
                return false;
            // Two cells are read after a single drop: one drag has to fill both places of the
            // kind.
            seen.placed = PaletteName(PixelNow(425, 325)) + " " + PaletteName(PixelNow(485, 325));
            seen.toggle = int(StateOf(s, "mg_tokens_toggle"));
            return true;
        });
    play.Add(
        "the reset question",
        [&](auto&) {
            // Counted right before and after the key within one action, so sounds that were
            // already playing drop out of the difference.
            const int playing = PlayingSounds();
            Send(kEventKeyDown, game::MiniGameSurface::kRestartKey, 0, 0);
            Send(kEventKeyUp, game::MiniGameSurface::kRestartKey, 0, 0);
            seen.questionSounds = PlayingSounds() - playing;
        },
        [](auto&) { return GameDialogueShown(); });
    play.Add(
        "No", [](auto&) { ClickAndMoveAway(592, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            game::TokenSurface* board = tokens(s);
            // Three things have to come together: the dialogue gone, the surface shown again and
            // the board no longer solved. Otherwise the old, finished board could be taken for the
            // new deal.
            if (board == nullptr || !GameDialogueHidden() || board->IsSolved())
                return false;
            // A new deal means the input is open, kind 0 is off its cells and its token is back in
            // the tray at (80, 80).
            seen.redealt = !board->IsInputLocked() && !board->GetBoard().IsPlaced(0) &&
                           PaletteName(PixelNow(80, 80)) == "red";
            return true;
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(seen.tray, "red");
    EXPECT_EQ(seen.placed, "red red");
    EXPECT_EQ(seen.toggle, 5000);
    EXPECT_EQ(seen.questionSounds, 1) << "\"dialog_in\" once";
    EXPECT_TRUE(seen.redealt);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The skip key finishes the rings without a question in between, and the jewels are compared only
// after the finishing animation has come to its end, so a late reward would still be caught.
TEST_F(SampleContent, TheRingsFinishedByTheSkipKeyCompleteWithoutAReward)
{
    constexpr int kFrames = 300;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddBoardPuzzleFixtures(Assets());
    struct Seen
    {
        std::string ring;
        uint32_t jewelsBefore = 0, jewelsAfter = 0;
        bool finished = false;
    } seen;
    // Null unless the rings' screen is up with its cyan swatch, which keeps the checks from using
    // a surface that has left.
    const auto rings = [](game::PuzzleLogicalSequence& s) {
        return ShownPuzzle<game::RotationalSetSurface>(s, "mg_rings", "cyan");
    };
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study", nullptr, [](game::PuzzleLogicalSequence& s) {
        return std::string(s.GetShownAreaName().c_str()) == "ho_study" && s.IsSceneReady();
    });
    play.Add(
        "the rings", [](auto&) { RunLua("PrecacheAndSwitchTo('mg_rings')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (rings(s) == nullptr)
                return false;
            // The outer ring's picture where no item stands.
            seen.ring = PaletteName(PixelNow(512, 234));
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    // The key down alone is the trigger; the step passes once the surface calls itself skipped.
    play.Add(
        "the skip", [](auto&) { Send(kEventKeyDown, game::MiniGameSurface::kSkipKey, 0, 0); },
        [&](game::PuzzleLogicalSequence& s) { return rings(s) != nullptr && rings(s)->IsSkipped(); });
    play.Add("the finish", nullptr, [&](game::PuzzleLogicalSequence&) {
        // The animation is looked up on each frame and may not be there yet, so a missing one
        // means waiting, not failure.
        auto finish = game::GetAnimationManager()->GetAnimation("RotationalSetFinish", true);
        if (!finish || !finish->GetSequencer()->IsAtEnd())
            return false;
        seen.finished = true;
        seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
        return true;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(seen.ring, "blue");
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The pipe puzzle and the sliding-block puzzle of the test fixtures, added
// to a copy of the content and entered from the study by Lua. A real click
// turns a pipe piece and a real drag moves a block; the rest of the turns and
// drags are played by the surfaces' own tests.
namespace {

// The path climbs out of the content folder to the tests' fixtures beside it, so this needs the
// source tree's layout.
std::string BoardFixture(const std::string& file)
{
    return ReadFile(std::string(VMR4_CONTENT_DIR) + "/../tests/fixtures/minigames/" + file);
}

// Creates the folders on the way, which lets the callers write into roots the content does not
// have. The binary mode keeps line ends as they were read.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Works on the running game's Lua state, so it belongs in a step's action and not in the
// preparation before the run.
void RunGameLua(const char* code)
{
    luaL_dostring(game::GetGameLuaState(), code);
}

// Like ShownPuzzle but without a swatch test: it says that the area is ready, not that its colours
// are drawn, so the callers wait for the pixels they need themselves.
template <class S> S* Shown(game::PuzzleLogicalSequence& sequence, const char* area)
{
    if (std::string(sequence.GetShownAreaName().c_str()) != area || !sequence.IsSceneReady())
        return nullptr;
    return dynamic_cast<S*>(game::GetMainSurface().get());
}

// Shared by the first step and by both returns, so leaving a puzzle is judged by the same measure
// as the start.
bool BackInTheStudy(game::PuzzleLogicalSequence& sequence)
{
    return std::string(sequence.GetShownAreaName().c_str()) == "ho_study" && sequence.IsSceneReady();
}

} // namespace

// One run plays both puzzles: the pipes by four real clicks and a set solution, then the blocks by
// two real drags and the skip key. Both are expected to lead back to the study by themselves,
// which the steps without an action check.
TEST_F(SampleContent, ThePipesAndTheSlidingBlocksArePlayedFromTheStudyAndLeadBack)
{
    constexpr int kFrames = 1200;
    RegisterRealHud();
    SetSetting("sample", "scene");
    for (const char* root : {"pipes", "unblock_me"})
        for (const char* file : {"surface_info.lua", "visual_item_surface.lua"})
            WriteFile(Assets() + "minigames/" + root + "/" + file,
                      BoardFixture(std::string(root) + "/" + file));
    for (const char* root : {"pipes", "unblock_me"}) {
        std::filesystem::create_directories(Assets() + "minigames/" + root + "/images");
        std::filesystem::copy_file(Assets() + "minigames/jigsaw/images/palette.png",
                                   Assets() + "minigames/" + root + "/images/palette.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    WriteFile(Assets() + "scripts/surfaces/pipe_surface.lua",
              BoardFixture("scripts/surfaces/pipe_surface.lua"));
    std::string blocks = BoardFixture("scripts/surfaces/unblock_me_surface.lua");
    // The fixture's own script counts its endings. In the copy the hook leaves for the study
    // instead, which the last step waits for.
    const std::string ended = "lua_on_end = \"unblock_ended = (unblock_ended or 0) + 1\"";
    // If the fixture's text no longer holds this hook, find gives npos and replace throws, so the
    // test stops here instead of playing on with the wrong ending.
    blocks.replace(blocks.find(ended), ended.size(), "lua_on_end = \"LeaveBackFrom('mg_unblock')\"");
    WriteFile(Assets() + "scripts/surfaces/unblock_me_surface.lua", blocks);
    std::string surfaces = ReadFile(Assets() + "scripts/surfaces.lua");
    // The last closing brace ends the surface list, so the two rows are added inside it, behind
    // the existing ones.
    surfaces.insert(surfaces.rfind('}'), "  { name = \"mg_pipes\", root = \"minigames/pipes/\" },\n"
                                         "  { name = \"mg_unblock\", root = \"minigames/unblock_me/\" },\n");
    WriteFile(Assets() + "scripts/surfaces.lua", surfaces);
    // Screens the scene logic knows, so the player can be in them.
    std::string logic = ReadFile(Assets() + "scripts/global_lo_script.lua");
    const std::string anchor = "{ item = \"mg_spotdiff\", states = { { state = 3500 } } },";
    // The rows go right after the anchor, inside the same block, and get the same shape and state
    // as the puzzle named there.
    logic.insert(logic.find(anchor) + anchor.size(),
                 "\n      { item = \"mg_pipes\", states = { { state = 3500 } } },"
                 "\n      { item = \"mg_unblock\", states = { { state = 3500 } } },");
    WriteFile(Assets() + "scripts/global_lo_script.lua", logic);

    struct Seen
    {
        std::string pieceColour, blockColour;
        int solvedAt = -1, pipesLeftAt = -1;
        int turnedFrom = -1, turns = 0;
        bool skipped = false;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("in the study", nullptr, [](game::PuzzleLogicalSequence& s) { return BackInTheStudy(s); });
    play.Add(
        "the pipes shown", [](auto&) { RunGameLua("PrecacheAndSwitchTo('mg_pipes')"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            if (pipes == nullptr || pipes->GetBoard().GetPieces().empty())
                return false;
            // The first piece stands for all in this test: its colour, its fading in and its turns
            // are what the next steps look at.
            const game::PipePiece* piece = pipes->GetBoard().GetPieces().front();
            seen.pieceColour = PaletteName(PixelNow(piece->px, piece->py));
            // The screen can be ready before the piece is drawn. A colour outside the palette
            // means waiting for another frame.
            return seen.pieceColour != "other";
        });
    // The pieces fade in from nothing: until their drawn alpha reaches the
    // pictures' threshold a press goes through them.
    play.Add("the pieces faded in", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
        // Reads the alpha with which the item's sprite is drawn, the value a press is tested
        // against.
        game::Image* image = pipes->GetBoard().GetPieces().front()->set->GetItem(0)->GetImage();
        return image->GetSprite()->GetParams().alpha >= 1.0f;
    });
    // Four clicks take the piece once round, through the turn's last key.
    for (int click = 0; click < 4; ++click)
        play.Add(
            "a click turns a piece a quarter",
            [&](game::PuzzleLogicalSequence& s) {
                const game::PipePiece* piece =
                    Shown<game::PipeSurface>(s, "mg_pipes")->GetBoard().GetPieces().front();
                // Kept before the click, because the check needs the rotation the turn started
                // from.
                seen.turnedFrom = piece->shownRotation;
                ClickAndMoveAway(piece->px, piece->py);
            },
            [&](game::PuzzleLogicalSequence& s) {
                const game::PipePiece* piece =
                    Shown<game::PipeSurface>(s, "mg_pipes")->GetBoard().GetPieces().front();
                // One quarter on, with 3 followed by 0. Without the test for settled the step
                // would pass in the middle of the turn, and the drawn angle would not fit yet.
                if (piece->shownRotation != (seen.turnedFrom + 1) % 4 || !piece->settled)
                    return false;
                // Key k of the turn stands at -90k degrees: the item is
                // drawn at a full turn plus k quarters.
                const float drawn = piece->set->GetItem(0)->GetRotation();
                // Rotation 1 has to be drawn at 2.5 pi, about 7.854, and rotation 3 at 3.5 pi,
                // about 10.996. The small tolerance is for float rounding only.
                if (std::fabs(drawn - float(M_PI) * (2.0f + 0.5f * float(piece->shownRotation))) > 1e-3f)
                    return false;
                ++seen.turns;
                return true;
            });
    play.Add(
        "the water reaches the outlet",
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            // The pieces on the path are set to their solution directly, as turning by hand was
            // shown above; the click after the loop is the part left to the mouse.
            for (game::PipePiece* piece : pipes->GetBoard().GetPath())
                piece->SetShownRotation(piece->solutionRotation);
            ClickAndMoveAway(920, 600);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PipeSurface* pipes = Shown<game::PipeSurface>(s, "mg_pipes");
            if (pipes == nullptr || !pipes->IsSolved())
                return false;
            seen.solvedAt = g_frame;
            return true;
        });
    play.Add("back from the pipes", nullptr, [&](game::PuzzleLogicalSequence& s) {
        // Nothing is sent between the solution and this frame, so the difference between the two
        // stamps is the puzzle's own delay.
        if (!BackInTheStudy(s))
            return false;
        seen.pipesLeftAt = g_frame;
        return true;
    });
    play.Add(
        "the blocks shown", [](auto&) { RunGameLua("PrecacheAndSwitchTo('mg_unblock')"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (Shown<game::UnblockMeSurface>(s, "mg_unblock") == nullptr)
                return false;
            // The area alone says nothing about the blocks, so the step waits until red stands at
            // a point inside one.
            seen.blockColour = PaletteName(PixelNow(250, 225));
            return seen.blockColour == "red";
        });
    // Block 1 stands in column 3 on rows 0 to 2 of the 50-pixel board at
    // (200, 100); it is dragged three cells down and back up.
    const auto drag = [](const TVec2& from, int dy) {
        Send(kEventMouseMove, 0, int(from.x), int(from.y));
        Send(kEventLeftDown, 0, int(from.x), int(from.y));
        // Ten moves of a tenth each: with dy 150 the pointer goes down 15 pixels at a time. The
        // multiplication comes first, so the last move lands exactly on dy.
        for (int step = 1; step <= 10; ++step)
            Send(kEventMouseMove, 0, int(from.x), int(from.y) + dy * step / 10);
        Send(kEventLeftUp, 0, int(from.x), int(from.y) + dy);
    };
    const auto blockTop = [](game::PuzzleLogicalSequence& s) {
        game::UnblockMeSurface* puzzle = Shown<game::UnblockMeSurface>(s, "mg_unblock");
        const game::SlidingBlock& block = puzzle->GetBoard().GetBlocks()[1];
        // Larger than the rows used here, so the first cell replaces it. The top row is the
        // smallest row among the block's cells.
        int top = 99;
        for (const game::BlockCell& cell : block.cells)
            top = std::min(top, cell.row);
        return top;
    };
    play.Add(
        "a drag moves a block down",
        [&](game::PuzzleLogicalSequence& s) {
            // The centre is read when the step is played, so the drag back up starts from where
            // the block then is. 150 pixels are three cells of 50, which takes the top row from 0
            // to 3.
            drag(Shown<game::UnblockMeSurface>(s, "mg_unblock")->GetBoard().GetBlocks()[1].centre, 150);
        },
        [&](game::PuzzleLogicalSequence& s) { return blockTop(s) == 3; });
    play.Add(
        "and back up",
        [&](game::PuzzleLogicalSequence& s) {
            drag(Shown<game::UnblockMeSurface>(s, "mg_unblock")->GetBoard().GetBlocks()[1].centre, -150);
        },
        [&](game::PuzzleLogicalSequence& s) { return blockTop(s) == 0; });
    play.Add(
        "the cheat's skip replays the solution",
        [](auto&) {
            Send(kEventKeyDown, 'S', 0, 0);
            Send(kEventKeyUp, 'S', 0, 0);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::UnblockMeSurface* puzzle = Shown<game::UnblockMeSurface>(s, "mg_unblock");
            // Once seen as finished, the puzzle counts as skipped, and a surface that is not there
            // is tolerated instead of being followed.
            seen.skipped = seen.skipped || (puzzle != nullptr && puzzle->IsFinished());
            return seen.skipped;
        });
    play.Add("back from the blocks", nullptr,
             [](game::PuzzleLogicalSequence& s) { return BackInTheStudy(s); });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    // The leave is queued 5000 ms after the solution: 313 frames of 16 ms.
    EXPECT_GE(seen.pipesLeftAt - seen.solvedAt, 300);
    EXPECT_EQ(seen.turns, 4);
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

namespace {

// The points of the jigsaw's hint line (262, 576, 500 x 22) drawn in its
// pale ink.
int HintInkPoints()
{
    // Comes as four bytes a pixel, 11000 pixels in all, which the loop steps through by four.
    const std::vector<uint8_t> line = PixelsNow(262, 576, 500, 22);
    int ink = 0;
    // All three limits have to be passed: (230, 215, 180) is counted, while a strong red such as
    // (220, 40, 40) is not.
    for (size_t at = 0; at < line.size(); at += 4)
        ink += line[at] > 170 && line[at + 1] > 150 && line[at + 2] > 100 ? 1 : 0;
    return ink;
}

} // namespace

// The jigsaw's skip from the HUD: its question's Yes shows the finished
// picture, without the line that tells how a piece is laid, and after a
// short look the study comes back with the gate done.
TEST_F(SampleContent, TheHudsSkipOnTheJigsawAsksAndYesFinishesIt)
{
    constexpr int kFrames = 1500;
    RegisterRealHud();
    SetSetting("sample", "scene");
    size_t modals = 0;
    int phaseAfterYes = -1;
    // 0 is the result wanted over the finished picture, so that count starts at -1, and a step
    // that was not played cannot look like a success.
    int hintWhilePlaying = 0, hintOverThePicture = -1;
    uint32_t gate = 0;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "jigsaw gate", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownJigsaw(s) == nullptr || !HudButtonShown("skip"))
                return false;
            // The number of modal windows before the question is kept and compared with, so the
            // test does not assume that the stack is empty while playing.
            modals = GetWindowManager()->GetModalStack().size();
            return true;
        });
    play.Add("the hint line", nullptr, [&](auto&) {
        hintWhilePlaying = HintInkPoints();
        return hintWhilePlaying > 0;
    });
    play.Add(
        "the HUD's skip", [](auto&) { ClickAndMoveAway(132, 32); },
        [&](game::PuzzleLogicalSequence&) {
            // Exactly one more than before: the question is open, and nothing else has come up
            // with it.
            return GetWindowManager()->GetModalStack().size() == modals + 1;
        });
    // The question's panel comes in before its buttons take clicks.
    int askedAt = 0;
    play.Add(
        "the question shown", [&](auto&) { askedAt = g_run.frames; },
        [&](game::PuzzleLogicalSequence&) { return g_run.frames >= askedAt + 40; });
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(442, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            // The phase and the closed question are checked one after the other, and the step
            // passes when both hold in the same frame.
            if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
                return false;
            phaseAfterYes = jigsaw->GetPhase();
            return GetWindowManager()->GetModalStack().size() == modals;
        });
    // The question's panel fades out over the picture first.
    play.Add("the question gone", nullptr, FramesPass(40));
    play.Add("the finished picture's look", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::PuzzleSurface* jigsaw = ShownJigsaw(s);
        // The look lasts only a while. Asking for the solved phase again makes sure that the count
        // is taken from the finished picture and not from the screen after it.
        if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
            return false;
        hintOverThePicture = HintInkPoints();
        return true;
    });
    // Nothing asks the player for a click: after a short look at the
    // finished picture the study comes back by itself.
    play.Add("the study again, unasked", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        gate = StateOf(s, "gate_jigsaw");
        return true;
    });
    // The look's milliseconds turned into frames of 16, with 300 frames added for the way back to
    // the study.
    play.Limit(int(game::PuzzleSurface::kLookMs / 16) + 300);
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(phaseAfterYes, game::PuzzleSurface::kSolved);
    EXPECT_GT(hintWhilePlaying, 200) << "the hint line read while the piece is loose";
    EXPECT_EQ(hintOverThePicture, 0) << "the hint line over the finished picture";
    EXPECT_EQ(gate, 3001u);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Run 2's code lock: the gate of the second visit opens it over the study,
// "64127" lights the stars one by one and gives out the name card, which
// marks the gate done and lies in the bar; Close returns to the study.
TEST_F(SampleContent, TheSecondVisitsCodeLockOpensOnItsCodeAndPutsTheNameCardInTheBar)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> starsBefore;
        // One entry for each digit, in the order of the presses, so the expectation can name five
        // stars at once.
        std::vector<std::string> lit;
        bool open = false, entry = false, onBar = false;
        uint32_t gate = 0;
        std::map<std::string, uint32_t> characters;
        QL50::TRect zero{}, closePlate{}, door{};
    } seen;
    // The stars stand 70 pixels apart, counted from 1: star 1 is probed at x 372 and star 5 at
    // 652.
    const auto star = [](int i) { return PaletteName(PixelNow(372 + 70 * (i - 1), 184)); };
    // Null while there is no close-up or while it is something other than the lock, so the checks
    // test it before they ask it anything.
    const auto lock = []() { return dynamic_cast<game::CodeSurface*>(GameZoomin().get()); };
    PlayThrough play;
    play.EndWhenDone();
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            // The close-up's name can be set before its picture is drawn, so a pixel of it is
            // waited for as well.
            if (s.GetCurrentZoomin() != "ag_codelock_zoomin" || lock() == nullptr ||
                !Exactly(PixelNow(320, 142), 240, 210, 40))
                return false;
            // Taken before the first digit, as proof that the yellow seen later comes from the
            // presses.
            for (int i = 1; i <= 5; ++i)
                seen.starsBefore.push_back(star(i));
            return true;
        });
    // The keys for 6, 4, 1, 2 and 7 in this order, on a pad whose columns are 100 pixels apart and
    // whose rows are 90: 1 is at (402, 285), 2 to its right and 4 below it.
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (int i = 1; i <= 5; ++i) {
        const auto [x, y] = digits[i - 1];
        play.Add(
            "digit " + std::to_string(i), [x, y](auto&) { ClickAndMoveAway(x, y); },
            [&, i](game::PuzzleLogicalSequence&) {
                // The number of digits entered tells that this press was taken and not the one
                // before. An open lock is accepted too, so the last press passes whether or not
                // the entry is kept.
                if (lock() == nullptr || (lock()->GetEntered().Length() != i && !lock()->IsOpen()))
                    return false;
                seen.lit.push_back(star(i));
                return true;
            });
    }
    play.Until("the card given out", nullptr, "finamecardvic1", 1004, [&](game::PuzzleLogicalSequence& s) {
        seen.open = lock() != nullptr && lock()->IsOpen();
        const auto entry = EdithsEntry("finamecardvic1");
        // The entry is tested before it is passed on, so a card that is missing gives false values
        // and no null pointer.
        seen.entry = entry != nullptr;
        seen.onBar = entry != nullptr && CurrentSceneHud()->HasInventoryDrawer(entry.get());
        seen.gate = StateOf(s, "gate_codelock");
        // The close-up stands at its full size by now.
        if (auto* border = dynamic_cast<game::BorderSurface*>(GameZoomin()->GetOverSurface().get())) {
            // Both rectangles are taken from the screen in the same frame, and compared after the
            // run to see that neither the frame nor its plate covers the key.
            seen.zero = game::GetFirstPictureOfSet(*lock()->GetItemManager(), "codelock_pr_button0na")
                            .GetScreenRect();
            seen.closePlate =
                game::GetFirstPictureOfSet(*border->GetItemManager(), "border_ef_buttonbackground")
                    .GetScreenRect();
            seen.door = GameZoomin()->GetRect();
        }
    });
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [&](game::PuzzleLogicalSequence& s) {
            // Two conditions, since the study lies under the close-up and can look shown while the
            // lock is still open.
            if (!s.GetCurrentZoomin().IsEmpty() || !StudyShownWithTheRealHud(s))
                return false;
            // The owners are copied into plain strings and numbers, as the sequence is not to be
            // asked after the run.
            for (const auto& [name, character] : s.GetItemCharacters())
                seen.characters[name.c_str()] = character;
            return true;
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    // Only the difference from yellow is asked for, so the test does not depend on how an unlit
    // star looks.
    for (const std::string& before : seen.starsBefore)
        EXPECT_NE(before, "yellow") << "every star off";
    // The 0 key, the lowest, stands whole above the frame's lower edge (the
    // frame's half-width, 8 pixels, inside the door) and the Close plate.
    EXPECT_LE(seen.zero.bottom, seen.door.bottom - 8) << seen.zero.bottom << " " << seen.door.bottom;
    EXPECT_LE(seen.zero.bottom, seen.closePlate.top) << seen.closePlate.top;
    EXPECT_EQ(seen.lit, (std::vector<std::string>(5, "yellow"))) << "each press lights its star";
    EXPECT_TRUE(seen.open);
    EXPECT_TRUE(seen.entry) << "the card is in edith's container";
    EXPECT_TRUE(seen.onBar) << "and shows in the bar";
    EXPECT_EQ(seen.gate, 3001u);
    // The gate's state alone does not say who set it; the log line shows that it came from the
    // lock's callback.
    EXPECT_NE(Log().find("Callback[codelock_opened, 5000]: SetLOState('gate_codelock', 3001)"),
              std::string::npos);
    EXPECT_EQ(seen.characters["finamecardvic1"], 1u) << "the card belongs to edith";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Run 2's spot the difference, from its gate in the second visit: both
// differences found pay 25 jewels, and the puzzle leads back to the study
// with its gate done.
TEST_F(SampleContent, TheSecondVisitsSpotTheDifferencePaysAndLeadsBackToTheStudy)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string shown, first, second;
        unsigned jewelsBefore = 0, jewelsAfter = 0;
        int completedAt = -1, backAt = -1;
        uint32_t gate = 0;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    // Adds the steps that lead to the second visit, so it has to come before the steps of this
    // test.
    OpenTheSecondVisitThroughTheJournal(play);
    play.Add(
        "spot-the-difference gate", [](auto&) { ClickAndMoveAway(380, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !Exactly(PixelNow(8, 8), 120, 40, 160))
                return false;
            seen.shown = DifferencesStatus(*puzzle);
            // Taken in the puzzle, before the first find, so what the way here may have paid is
            // not counted.
            seen.jewelsBefore = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    play.Add(
        "the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || puzzle->GetFoundCount() != 1)
                return false;
            seen.first = DifferencesStatus(*puzzle);
            return true;
        });
    play.Add(
        "the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&](game::PuzzleLogicalSequence& s) {
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            // Completion is the signal here, without waiting for the marker as the test of the
            // puzzle on its own does. The stamp is therefore the first frame in which the puzzle
            // says it is done.
            if (puzzle == nullptr || !puzzle->IsCompleted())
                return false;
            seen.second = DifferencesStatus(*puzzle);
            seen.jewelsAfter = game::GetGameStateStore()->Jewels->Peek();
            seen.completedAt = g_frame;
            return true;
        });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        // The limit of 7500 / 16 is 468 whole frames: completed at frame 1000, the study has to be
        // back by 1468.
        seen.backAt = g_frame;
        seen.gate = StateOf(s, "gate_spotdiff");
        return true;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(seen.shown, "0/2") << "the differences found of those to find";
    EXPECT_EQ(seen.first, "1/2");
    EXPECT_EQ(seen.second, "2/2");
    EXPECT_EQ(seen.jewelsAfter, seen.jewelsBefore + 25);
    EXPECT_EQ(seen.gate, 3001u);
    // The end script's delayed leave (5.3 s), then the switch's fades.
    EXPECT_LE(seen.backAt - seen.completedAt, 7500 / 16)
        << "back in the study within seven and a half seconds";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The mechanism puzzle, which the sample content does not ship: its fixture
// joins a copy of it as an area of the study's block, with its targets, its
// door and the two parts the inventory carries, and is entered by Lua.
namespace {

// Puts the puzzle together from two places: the level and its type script from the upper fixture
// folder, and the area, logic, texts and sounds from its in_game folder. The folder copy runs
// first, as the single files go into directories that it and the next line provide.
void AddMechanismFixtures(const std::string& assets)
{
    const std::string level = std::string(VMR4_FIXTURES_DIR) + "/mechanical_puzzle/";
    const std::string fixtures = level + "in_game/";
    std::filesystem::copy(fixtures + "minigames", assets + "minigames",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(assets + "minigames/mech/images");
    std::filesystem::copy_file(assets + "minigames/spotdiff/images/palette.png",
                               assets + "minigames/mech/images/palette.png");
    // The level and its type script are the surface tests' own.
    std::filesystem::copy_file(level + "mechanical_puzzle_surface.lua",
                               assets + "minigames/mech/mechanical_puzzle_surface.lua");
    std::filesystem::copy_file(level + "type_script.lua",
                               assets + "scripts/surfaces/mechanical_puzzle_surface.lua",
                               std::filesystem::copy_options::overwrite_existing);
    JoinFixtureSurfacesLogicAndTexts(assets, fixtures);
    std::string sounds = ReadFile(assets + "scripts/common_sounds.lua");
    const size_t actions = sounds.find("action_sounds = {\n");
    ASSERT_NE(actions, std::string::npos);
    // 18 is the length of the text searched for, with its line break: the rows become the first
    // entries of the table. The assertion before it rules out an insert at npos.
    sounds.insert(actions + 18, ReadFile(fixtures + "sound_rows.lua"));
    std::ofstream(assets + "scripts/common_sounds.lua") << sounds;
    // Both inventory parts borrow the picture of an existing key icon, under the names that the
    // mechanism's items have.
    for (const char* part : {"gear", "key"})
        std::filesystem::copy_file(assets + "icons/images/icons_pr_inv_key.png",
                                   assets + "icons/images/icons_pr_mech_inv_" + part + ".png");
}

// The name, swatch and class of the mechanism in one place; null means that the screen is not up
// yet or has left.
game::MechanicalPuzzleSurface* ShownMechanism(game::PuzzleLogicalSequence& sequence)
{
    return ShownPuzzle<game::MechanicalPuzzleSurface>(sequence, "mech", "yellow");
}

// The puzzle's store 5 files in the user data folder, by name.
std::map<std::string, std::string> MechanismStores(const std::string& userData)
{
    // A map sorts by name, so the order in which the folder is listed does not matter.
    std::map<std::string, std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(userData)) {
        const std::string name = file.path().filename().string();
        // Each store's good copy beside it (".dat.good") is not a store.
        if (name.find("_5mech_visit") != std::string::npos && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".dat") == 0)
            files[name] = ReadFile(file.path().string());
    }
    return files;
}

} // namespace

// The gear is carried from the inventory bar to its target by clicks: it
// shows there, its own code starts the mechanism, which fails without the
// key and comes back to rest two seconds later; Lua resets it with the gear
// kept and makes it succeed, once. Store 5 holds the gear after the exit, and
// the next run shows it on its target again without running its code.
TEST_F(SampleContent, AGearCarriedFromTheBarToItsTargetRunsTheMechanismAndIsOnItAgainNextRun)
{
    constexpr int kFrames = 900;
    RegisterRealHud();
    SetSetting("sample", "scene");
    AddMechanismFixtures(Assets());
    struct Seen
    {
        std::string targetBefore, lever, targetAfter, afterReset;
        bool onBar = false, held = false, gearPlaced = false, busy = false;
        uint32_t gearState = 0, target = 0;
        // The initial value says nothing; the field is filled in the frame where the gear is first
        // seen on its target.
        game::MechanicalPuzzleSurface::MechanismStage stageAfterDrop{};
        int placedAt = -1, idleAt = -1, solvedCount = -1;
    } seen;
    // Asked from the statistics rather than from the surface, because the double call further down
    // is about how often the success is counted.
    const auto solved = []() {
        return game::GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(
            game::MechanicalPuzzleSurface::kSolvedMechanismStatistic);
    };
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "the mechanism with the gear in the bar",
        [](auto&) { RunLua("SetLOState('mech_inv_gear', 1004) PrecacheAndSwitchTo('mech')"); },
        [&](game::PuzzleLogicalSequence& s) {
            const auto entry = EdithsEntry("mech_inv_gear");
            // All three are waited for, as the entry and the HUD are both used right below and may
            // come in different frames.
            if (ShownMechanism(s) == nullptr || entry == nullptr || CurrentHud() == nullptr)
                return false;
            seen.onBar = CurrentSceneHud()->HasInventoryDrawer(entry.get());
            // The pixel where the gear will be dropped is read while it is empty, so the red seen
            // later must be the gear.
            seen.targetBefore = PaletteName(PixelNow(350, 350));
            seen.lever = PaletteName(PixelNow(550, 350));
            return true;
        });
    // The bar is in; the mouse over its place brings it out over the puzzle.
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    play.Click("the gear in slot 1", 568, 720, "mech_inv_gear", 1003, [&](game::PuzzleLogicalSequence&) {
        const auto entry = EdithsEntry("mech_inv_gear");
        // Compares the entry itself with what the window holds, so another item on the mouse does
        // not pass.
        seen.held = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
    });
    play.Add(
        "the gear on its target", [](auto&) { ClickAndMoveAway(350, 350); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr || PaletteName(PixelNow(350, 350)) != "red")
                return false;
            seen.targetAfter = "red";
            seen.gearPlaced = puzzle->IsMechanicalItemPlaced("gear");
            seen.gearState = StateOf(s, "mech_inv_gear");
            seen.target = StateOf(s, "mech_lo_gearplace");
            // Read in the first frame in which the gear is drawn, when the mechanism has to be
            // running already. The same frame starts the measure of its two seconds.
            seen.stageAfterDrop = puzzle->GetStage();
            seen.placedAt = g_frame;
            return true;
        });
    play.Add("the failure's end", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
        // Nothing is sent here: the mechanism has to come back to rest by itself, and the first
        // idle frame is kept.
        if (puzzle == nullptr || puzzle->GetStage() != game::MechanicalPuzzleSurface::MechanismStage::Idle)
            return false;
        seen.idleAt = g_frame;
        return true;
    });
    play.Add(
        "the reset", [](auto&) { RunLua("MechanismReset()"); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ShownMechanism(s) == nullptr)
                return false;
            // The same point is read again, to see that the reset did not take the gear off.
            seen.afterReset = PaletteName(PixelNow(350, 350));
            return true;
        });
    // Both calls run in one piece of Lua, with no frame between them, so the second meets the
    // mechanism just after the first success.
    play.Add(
        "the success, twice", [](auto&) { RunLua("MechanismSucceeded() MechanismSucceeded()"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr || !puzzle->IsBusy())
                return false;
            seen.busy = true;
            seen.solvedCount = solved();
            return true;
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(seen.onBar);
    EXPECT_EQ(seen.targetBefore, "other") << "the target's region is not drawn";
    EXPECT_EQ(seen.lever, "green") << "the lever is in place from the start";
    EXPECT_TRUE(seen.held) << "slot 1's gear hangs on the mouse";
    EXPECT_EQ(seen.targetAfter, "red");
    EXPECT_TRUE(seen.gearPlaced);
    EXPECT_EQ(seen.gearState, 1000u) << "the gear is used up";
    EXPECT_EQ(seen.target, 2u) << "its target is taken";
    EXPECT_EQ(seen.stageAfterDrop, game::MechanicalPuzzleSurface::MechanismStage::Running)
        << "the gear's own code started the mechanism";
    // The failed effect's two seconds at 16 ms a frame.
    EXPECT_GE(seen.idleAt - seen.placedAt, 2000 / 16 - 2);
    // 2000 / 16 is 125 frames, so the way back to rest may take from 123 to 135.
    EXPECT_LE(seen.idleAt - seen.placedAt, 2000 / 16 + 10);
    EXPECT_EQ(seen.afterReset, "red") << "a reset keeps the saved gear";
    EXPECT_TRUE(seen.busy) << "the success callback ran";
    EXPECT_EQ(seen.solvedCount, 1) << "one solved mechanism counted, though asked twice";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    const std::map<std::string, std::string> stores = MechanismStores(UserData());
    ASSERT_EQ(stores.size(), 1u) << "one store 5 file for the puzzle's visit";
    // The profile's number, then the store, the surface and the visit.
    const std::string name = stores.begin()->first;
    // The position of the first character that is not a digit has to be where the ending begins,
    // so the name is digits and then the ending. In "12_5mech_visit1.dat" both are 2.
    EXPECT_EQ(name.find_first_not_of("0123456789"), name.find("_5mech_visit1.dat")) << name;
    // One record: "gear" placed (3) on "gearplace"; the lever that is in
    // place from the start is not kept.
    const std::string gear("\x01\0\0\0"
                           "\x05\0\0\0"
                           "gear\0"
                           "\x03\0\0\0"
                           "\x0a\0\0\0"
                           "gearplace\0",
                           31);
    // The length 31 is given to the constructor, which would otherwise stop at the first zero
    // byte. It is made of 4 for the count, 4 + 5 for "gear" with its zero, 4 for the state and 4 +
    // 10 for "gearplace"; the string lengths 5 and 10 include that zero.
    EXPECT_EQ(stores.begin()->second, gear);

    // The next start reads store 5 back when the puzzle opens: the gear is on
    // its target without its code, and not in the bar.
    EngineServices() = TEngineServices();
    ClearSettings();
    // Callbacks of the first run refer to that run's locals, so the old object is dropped before
    // the second one is set up.
    g_run = TestRun();
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct SecondRun
    {
        std::string target;
        // inBar starts true and is expected false, so the check fails if the step did not run.
        bool placed = false, inBar = true;
        uint32_t gearState = 0;
        game::MechanicalPuzzleSurface::MechanismStage stage{};
    } two;
    // The fixtures are not added again, as the files of the first run are still in the folder, and
    // so is the store to be read.
    PlayThrough again;
    again.EndWhenDone();
    again.Add("the study", nullptr, StudyShownWithTheRealHud);
    // The Lua only switches the screen this time and sets no state, so a gear on the target can
    // have come from the store alone.
    again.Add(
        "the mechanism", [](auto&) { RunLua("PrecacheAndSwitchTo('mech')"); },
        [&](game::PuzzleLogicalSequence& s) {
            game::MechanicalPuzzleSurface* puzzle = ShownMechanism(s);
            if (puzzle == nullptr)
                return false;
            two.target = PaletteName(PixelNow(350, 350));
            two.placed = puzzle->IsMechanicalItemPlaced("gear");
            two.stage = puzzle->GetStage();
            two.gearState = StateOf(s, "mech_inv_gear");
            two.inBar = EdithsEntry("mech_inv_gear") != nullptr;
            return true;
        });
    ASSERT_TRUE(Played(again, 300, "--start-surface=ho_study"));
    EXPECT_EQ(two.target, "red") << "the saved gear snaps back onto its target";
    EXPECT_TRUE(two.placed);
    EXPECT_EQ(two.stage, game::MechanicalPuzzleSurface::MechanismStage::Idle) << "without running its code";
    EXPECT_EQ(two.gearState, 1000u);
    EXPECT_FALSE(two.inBar);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// The looks of a study gate that its pictures show, "open", "done" or
// "locked", joined by "+"; "none" when none shows.
std::string GateLook(const std::string& gate)
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    // Searches the window's container by name and not the main surface. The cast gives null both
    // when the study is not there and when it is of another class.
    const auto study = std::dynamic_pointer_cast<game::VisualItemSurface>(
        window->GetSurfaceContainer().FindSurface("ho_study"));
    if (!study)
        return "no study";
    std::string shown;
    // The open look has no ending of its own, so the empty entry stands for it and the others are
    // shown without their underscore.
    for (const std::string look : {"", "_done", "_locked"}) {
        game::VisualItemSet* set =
            study->GetItemManager()->GetSet(("ho_study_pr_" + gate + look).c_str(), true);
        // More than one look can be enabled at once, which then reads "open+done" and does not
        // equal a single look. A set that does not exist is skipped.
        if (set != nullptr && set->IsEnabled())
            shown += (shown.empty() ? "" : "+") + (look.empty() ? std::string("open") : look.substr(1));
    }
    return shown.empty() ? "none" : shown;
}

} // namespace

// A puzzle ended behind one of the study's gates: back in the study the gate
// shows its done look at once, no longer the open one that invites, and
// draws no sparkles, not even those it gave off before the puzzle.
TEST_F(SampleContent, AGateShowsItsPuzzleDoneAsSoonAsThePlayerIsBack)
{
    struct Case
    {
        // The short name serves three ends: the trace, the "gate_" item and the names of the
        // study's pictures.
        const char* gate;
        int x, y;
        const char* area;
        // The visit whose end script marks the gate done.
        int visit;
    };
    const Case cases[] = {
        {"jigsaw", 120, 165, "mg_jigsaw", 1},
        {"spotdiff", 380, 165, "mg_spotdiff", 2},
        {"board", 660, 165, "jb_study", 2},
    };
    for (const Case& c : cases) {
        // Adds the gate's name to each failure inside the loop, as the three cases share the same
        // expectations.
        SCOPED_TRACE(c.gate);
        // Each case begins with a folder of its own, so the progress saved by the case before does
        // not mark gates done in advance.
        FreshProgramFolder();
        // The last case's callbacks point to variables of an iteration that is over, so the object
        // is replaced before it is used again.
        g_run = TestRun();
        RegisterRealHud();
        SetSetting("sample", "scene");
        std::string before, back;
        Pixel openFrame{}, backFrame{};
        // Starts on the failing side, in case the step that reads it is not reached.
        bool sparkles = true;
        // The gate and the air above it, where its sparkles rise, on the
        // first frames back, and once any sparkle would have died out.
        const auto gateAndAbove = [&c] { return PixelsNow(c.x - 70, c.y - 100, 140, 160); };
        // Each entry is a strip of 140 by 160 pixels; for the jigsaw it goes from (50, 65) to
        // (190, 225).
        std::vector<std::vector<uint8_t>> firstFramesBack;
        std::vector<uint8_t> settled;
        const std::string gate = std::string("gate_") + c.gate;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
        play.Add(
            "the visit",
            [&c](auto&) {
                // The run starts in the first visit, so the jigsaw needs no preparation; its step
                // just waits for the gate to be open.
                if (c.visit == 1)
                    return;
                // The second visit is set up directly, without playing the first: the episode is
                // written to the store, then the visit's state is set by Lua. The check waits
                // until the gate has followed with 3000.
                game::GetGameStateStore()->CurrentEpisode->Get() = 1;
                RunLua("SetLOState('ho_study_v2', 5000)");
            },
            [&](auto&) { return LOState(gate.c_str()) == 3000; });
        play.Add("the gate open", nullptr, FramesPass(60));
        play.Add(
            "the gate",
            [&](auto&) {
                // The look and the colour are read before the click in the same action, while the
                // study still shows the open gate.
                before = GateLook(c.gate);
                // 56 pixels left of the middle, so the probe meets the gate's frame and not its
                // picture. The same point is read again after the puzzle.
                openFrame = PixelNow(c.x - 56, c.y);
                ClickAndMoveAway(c.x, c.y);
            },
            [&](game::PuzzleLogicalSequence& s) { return ShownArea(s) == c.area && s.IsSceneReady(); });
        play.Add("the puzzle in place", nullptr, FramesPass(60));
        play.Add(
            "its skip", [](auto&) { dynamic_cast<game::MiniGameSurface&>(*game::GetMainSurface()).Skip(); },
            [&](game::PuzzleLogicalSequence& s) {
                // The shop may come up on the way back. It is clicked away on each frame in which
                // it shows, so the check works with or without it.
                if (ShopShown())
                    ClickAndMoveAway(512, 587);
                // Both are asked for, as the state can change before the study is on the screen
                // again.
                return StudyShownWithTheRealHud(s) && LOState(gate.c_str()) == 3001;
            });
        // The study's pictures stand still while a puzzle covers it: back,
        // it first fades the gate's open look into the done one (18 steps).
        play.Add("the gate's look faded over", nullptr, FramesPass(18));
        play.Add("the first frames back", nullptr, [&](auto&) {
            firstFramesBack.push_back(gateAndAbove());
            // One strip is added on each poll, so twelve frames in a row are kept.
            return firstFramesBack.size() == 12;
        });
        play.Add(
            "the gate's look",
            [&](game::PuzzleLogicalSequence& s) {
                back = GateLook(c.gate);
                backFrame = PixelNow(c.x - 56, c.y);
                const game::LogicalItem* item = s.GetCurrentBlock()->FindItem(gate.c_str());
                // An item that cannot be found counts as sparkling, so its absence makes the test
                // fail instead of passing.
                sparkles = item == nullptr || item->IsInteresting();
            },
            [](auto&) { return true; });
        // A sparkle lives a second at most; the effect gives them off for
        // two.
        play.Add("any sparkle died out", nullptr, FramesPass(240));
        // Taken last, as the still picture with which the first frames are compared.
        play.Add(
            "the gate settled", [&](auto&) { settled = gateAndAbove(); }, [](auto&) { return true; });
        // Leaving here on a stuck run also keeps the comparison below from reading a settled
        // picture that was not taken.
        ASSERT_TRUE(Played(play, 6000, "--start-surface=ho_study"));
        EXPECT_EQ(before, "open");
        EXPECT_EQ(back, "done");
        EXPECT_FALSE(sparkles);
        // Sparkles add light: points brighter than the settled picture.
        std::vector<int> sparkled;
        // Strips and settled picture are cut from the same rectangle, so one index names the same
        // point in both.
        for (const std::vector<uint8_t>& frame : firstFramesBack) {
            // A point counts when its three channels together are more than 60 brighter than
            // later: against a settled sum of 300 it takes 361. Small changes in the drawing stay
            // below that.
            int lit = 0;
            for (size_t at = 0; at < frame.size(); at += 4)
                lit += frame[at] + frame[at + 1] + frame[at + 2] >
                               settled[at] + settled[at + 1] + settled[at + 2] + 60
                           ? 1
                           : 0;
            sparkled.push_back(lit);
        }
        // Compares with as many zeros as there are frames, so a failure shows in which of them
        // there was light and how much.
        EXPECT_EQ(sparkled, std::vector<int>(firstFramesBack.size(), 0))
            << "sparkle points on the first frames back";
        // The names of the looks come from the items; this one asks the screen and would catch a
        // done look that is enabled but not drawn.
        EXPECT_FALSE(Exactly(backFrame, openFrame.r, openFrame.g, openFrame.b))
            << "the frame drawn in the done look's grey, not the open look's colour";
    }
}
