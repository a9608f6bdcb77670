// The journal: its first page, the index and its store, and the journal that
// ends the first visit and opens the second.
#include "tests/attic_player.h"
#include "tests/sample_content_fixture.h"

// Runs the program in process and checks the journal as a player meets it: on its pages and in its
// saved store, between the two visits to the study, and in the lines it gives the attic's cubes.
// The first test is a small state machine in an after-frame callback, the second a list of steps
// handed to a PlayThrough, and the third reads article records without looking at the screen. In
// each, the callbacks copy what they see into locals of the test, and the expectations read those
// locals after the run has returned. HUD, settings and callbacks have to be in place before the
// run starts.
TEST_F(SampleContent, TheJournalOpensAtEdithsFirstPageTurnsToTheIndexAndBackAndKeepsItInStoreFour)
{
    // The callback ends the run itself once the way back from the index is seen, so this number
    // counts only when a stage fails to come; the frame left at -1 then tells which one.
    constexpr int kFrames = 2600;
    constexpr int kIndexX = 840, kIndexY = 65;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct
    {
        // A frame number of -1 means "not reached yet". These fields are the state of the callback
        // below as well as its results: each stage asks for the one before it to be set and its
        // own to be unset.
        int openFrame = -1, indexClickFrame = -1, indexFrame = -1, linkClickFrame = -1, backFrame = -1;
        std::string swatch, opened, back;
        bool text = false;
        int lonelyCaptions = 0;
        std::vector<int> ruledRows;
        Pixel picture{};
        size_t links = 0;
        std::string id;
    } seen;
    // Whether a pixel of the rectangle is dark, as the pages' text is.
    const auto hasDarkPixel = [](const TRect& r) {
        // PixelsNow takes a corner with a width and a height, so the rectangle's right and bottom
        // are turned into extents here.
        const std::vector<uint8_t> pixels = PixelsNow(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Four bytes make a pixel and the fourth is not looked at. An empty rectangle gives no
        // bytes, so the answer for it is false.
        for (size_t i = 0; i + 2 < pixels.size(); i += 4)
            if (pixels[i] < 60 && pixels[i + 1] < 60 && pixels[i + 2] < 60)
                return true;
        return false;
    };
    // At most one stage is handled in a frame: each branch returns after its work, so a click and
    // the check of its effect do not fall into the same call.
    g_run.afterFrame = [&](int frame) {
        // Fetched anew on each frame, since the journal may not exist yet in the early ones. The
        // test below also makes sure of the drawers, which every later stage reads.
        const std::shared_ptr<game::JournalSurface> journal = game::GetJournalSurface();
        if (!journal || journal->GetVisibleStatus() != game::ElementVisibility::kShown ||
            !journal->GetDrawers())
            return;
        // Copied into a std::string while the game runs, because the name of the store's file is
        // put together from it after the run is over.
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        const std::string shown = journal->GetShownArticleName().c_str();
        const auto& left = journal->GetDrawers()->left.drawers;
        if (seen.openFrame < 0) {
            seen.openFrame = frame;
            seen.swatch = PaletteName(PixelNow(8, 8));
            // Just right of each page's text, down the page: plain paper, no
            // rule that would run through the lines of text beside it.
            for (const int x : {494, 914}) {
                // The pixel at y 130 is the measure for its whole column. With 240 there, 237
                // still counts as plain and 236 as a rule. Both columns report into one list, so a
                // row ruled across both pages shows up twice.
                const Pixel top = PixelNow(x, 130);
                for (int y = 131; y < 586; ++y) {
                    const Pixel p = PixelNow(x, y);
                    if (std::abs(p.r - top.r) > 3 || std::abs(p.g - top.g) > 3 || std::abs(p.b - top.b) > 3)
                        seen.ruledRows.push_back(y);
                }
            }
            seen.opened = shown;
            // Text drawers without height are passed over, and one dark pixel in one of the others
            // is enough. For pictures the middle is probed; were there several on the page, the
            // last would be the one recorded.
            for (const auto& drawer : left) {
                const TRect r = drawer->GetRect();
                if (drawer->GetType() == game::JournalManager::rtText && r.bottom > r.top)
                    seen.text = seen.text || hasDarkPixel(r);
                if (drawer->GetType() == game::JournalManager::rtImage)
                    seen.picture = PixelNow((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
            return;
        }
        // Opened at frame 10, the journal is clicked at frame 13 at the earliest.
        if (seen.indexClickFrame < 0 && frame >= seen.openFrame + 3) {
            Click(kIndexX, kIndexY);
            // Parks the pointer away from the page before the next probes and before the click on
            // the link.
            Send(kEventMouseMove, 0, 1000, 700);
            seen.indexClickFrame = frame;
            return;
        }
        // Until the article's name turns to the index, the callback falls through and tries again
        // on the next frame.
        if (seen.indexClickFrame > 0 && seen.indexFrame < 0 && shown == "index1") {
            seen.indexFrame = frame;
            // The index: no tab to turn either way, and no caption of one
            // left standing on the binding.
            for (const char* caption : {"ui_journal_txt_navigationleft", "ui_journal_txt_navigationright"})
                seen.lonelyCaptions += journal->GetItemManager()->GetSet(caption, false)->IsEnabled() ? 1 : 0;
            for (const auto& drawer : left)
                seen.links += drawer->GetType() == game::JournalManager::rtIndexLink ? 1 : 0;
            return;
        }
        if (seen.indexFrame > 0 && seen.linkClickFrame < 0 && frame >= seen.indexFrame + 2) {
            // The search does not stop at the first link, so two links would mean two clicks; the
            // later check for exactly one link covers that. With no link drawn yet, linkClickFrame
            // stays -1 and the search is repeated on the next frame.
            for (const auto& drawer : left) {
                if (drawer->GetType() != game::JournalManager::rtIndexLink)
                    continue;
                const TRect r = drawer->GetRect();
                Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                Send(kEventMouseMove, 0, 1000, 700);
                seen.linkClickFrame = frame;
            }
            return;
        }
        // Whichever article replaces the index ends the run. A wrong page is therefore reported by
        // its name in the expectation instead of as a run that timed out.
        if (seen.linkClickFrame > 0 && seen.backFrame < 0 && shown != "index1") {
            seen.backFrame = frame;
            seen.back = shown;
            EndTheRun();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ui_journal"), 0);
    // Asserted first: if the journal did not open, the values after this are just their defaults
    // and would bury the real reason.
    ASSERT_GT(seen.openFrame, 0) << Log();
    EXPECT_EQ(seen.swatch, "red") << "the journal's swatch";
    EXPECT_EQ(seen.opened, "study_intro") << "edith's default page";
    EXPECT_EQ(seen.lonelyCaptions, 0) << "Back and Next go with their tabs";
    EXPECT_TRUE(seen.text) << "the first text stands on the left page";
    EXPECT_EQ(seen.ruledRows, std::vector<int>()) << "the pages are plain beside the text";
    EXPECT_TRUE(IsNear(seen.picture, 30, 160, 90)) << "the study's picture on the left page";
    ASSERT_GT(seen.indexFrame, 0) << "the index after the exchange key";
    EXPECT_EQ(seen.links, 1u);
    ASSERT_GT(seen.linkClickFrame, 0);
    EXPECT_EQ(seen.back, "study_intro");
    // Saved at the exit: the available pages, edith's page, the back button
    // going back, no scene.
    ASSERT_FALSE(seen.id.empty());
    // The file is compared whole, so a field added to the store or written in another order fails
    // here too. The id has to be known by now, as it begins the file's name.
    EXPECT_EQ(ReadFile(UserData() + seen.id + "_4.dat"), JournalStoreAtTheFirstPage());
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The second half of the play-through: the first visit played to its end
// with the real HUD, the jigsaw by hand, the journal that opens the second
// visit, and the second visit's code lock and spot the difference.
// Run 2 from the jigsaw gate to the journal: the part turned by double
// clicks and dragged onto its slot, the finishing click back to the study,
// whose emptiness ends the first visit; the second opens in the journal with
// the first visit's list gone from the saved game, and the journal's Close
// leads to the study's second visit.
TEST_F(SampleContent, TheJigsawPlayedByHandEndsTheFirstVisitAndTheJournalOpensTheSecond)
{
    constexpr int kFrames = 4000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool reset = false, skip = false, back = false;
        Pixel part{};
        int turnsNeeded = -1, turnsAfter = -1;
        float partX = 0, partY = 0;
        Pixel finished{};
        std::string cursor;
        // Starts on the failing side, like storedList and the episode's 99 below: a step that did
        // not record its finding cannot pass by its default.
        bool buttonsAfterSolve = true;
        uint32_t gateJigsaw = 0;
        unsigned jewelsBack = 0;
        int endedAt = -1, journalAt = -1;
        unsigned episode = 99;
        uint32_t timekeeper = 0, visitTwo = 0, codelock = 0, spotdiff = 0, board = 0;
        bool storedList = true;
        std::string store;
        std::vector<std::string> storedAfter;
        Pixel codelockGate{}, spotdiffGate{}, boardGate{};
        std::vector<std::string> hudListBack, storedBack, hudListAfter;
    } seen;
    // Steps are played in the order they are added. Each has a name for the failure message, an
    // action or nullptr for none, and a check that is asked again frame after frame until it
    // returns true.
    PlayThrough play;
    play.EndWhenDone();
    PlayTheFirstVisitUpToTheJigsaw(play);
    play.Add(
        "jigsaw gate", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            // The surface is looked up again in each check, and an empty part list is waited out,
            // because the code below takes part 0 without a further test.
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetModel().GetParts().empty())
                return false;
            seen.reset = HudButtonShown("reset");
            seen.skip = HudButtonShown("skip");
            seen.back = HudButtonShown("back");
            const game::JigsawModel::Part& part = jigsaw->GetModel().GetParts()[0];
            // The place where the part was dealt is kept for the following steps, which double
            // click and grab it there.
            seen.partX = part.GetDisplayPosition().x;
            seen.partY = part.GetDisplayPosition().y;
            seen.part = PixelNow(int(seen.partX), int(seen.partY));
            // Quarter turns still missing to upright: a part at 1 needs 3, one at 3 needs 1. The
            // outer modulo turns the 4 that an upright part would give into 0.
            seen.turnsNeeded = (4 - part.quarterTurns % 4) % 4;
            return true;
        });
    // Each double click turns the part a quarter on; the turn takes its time.
    for (int turn = 1; turn <= 3; ++turn)
        play.Add(
            "turn " + std::to_string(turn),
            [&, turn](auto&) {
                // How many turns the deal needs is not known when the steps are laid out, so three
                // are always added and the spare ones do nothing. With two needed, steps 1 and 2
                // double click and step 3 passes as soon as no component is turning.
                if (turn > seen.turnsNeeded)
                    return;
                const int x = int(seen.partX), y = int(seen.partY);
                DoubleClick(x, y);
            },
            [](game::PuzzleLogicalSequence& s) {
                game::PuzzleSurface* jigsaw = ShownJigsaw(s);
                return jigsaw != nullptr && jigsaw->GetModel().GetTurningComponent() == nullptr;
            });
    play.Add(
        "the part taken",
        [&](auto&) {
            Send(kEventMouseMove, 0, int(seen.partX), int(seen.partY));
            // The button stays down at the end of this step; the next one moves the pointer and
            // lets go.
            Send(kEventLeftDown, 0, int(seen.partX), int(seen.partY));
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr)
                return false;
            // Written on each poll before the test for the held component, so the value kept is
            // the one from the frame in which the part was taken up.
            seen.turnsAfter = jigsaw->GetModel().GetParts()[0].quarterTurns % 4;
            return jigsaw->GetModel().GetHeldComponent() != nullptr;
        });
    play.Add(
        "the part dropped on its slot",
        [](auto&) {
            // The move comes before the release, so the part is carried to the slot and dropped
            // there, not where it was picked up.
            Send(kEventMouseMove, 0, 512, 320);
            Send(kEventLeftUp, 0, 512, 320);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
                return false;
            // Beside the pointer, which stays on the slot.
            seen.finished = PixelNow(470, 370);
            seen.cursor = game::Cursor::GetSecondaryName().c_str();
            return true;
        });
    // The picture fades away over a hundred updates, and the HUD's buttons
    // with it.
    int solvedAt = 0;
    play.Add(
        "the finished picture faded", [&](auto&) { solvedAt = g_run.frames; },
        [&](game::PuzzleLogicalSequence&) {
            // The hundred updates of the fade and ten to spare, counted from this step's start:
            // begun at frame 900, it cannot pass before 1010. The other two buttons are sampled
            // once, after the skip button has gone.
            if (g_run.frames < solvedAt + 110 || HudButtonShown("skip"))
                return false;
            seen.buttonsAfterSolve = HudButtonShown("reset") || HudButtonShown("back");
            return true;
        });
    play.Add(
        "the finishing click", [](auto&) { ClickAndMoveAway(512, 600); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            seen.gateJigsaw = StateOf(s, "gate_jigsaw");
            seen.jewelsBack = game::GetGameStateStore()->Jewels->Peek();
            // The stored list is kept to be compared with the one the HUD shows, which the
            // after-frame callback below gathers.
            for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
                seen.storedBack.emplace_back(name.c_str());
            return true;
        });
    play.Add("the first visit's end", nullptr, [&](game::PuzzleLogicalSequence&) {
        // The visit's end has nothing of its own to probe on screen, so its line in the log is
        // taken as the event and stamps the frame.
        if (Log().find("Callback[ho_study, 3500]: Sample_EndVisit1()") == std::string::npos)
            return false;
        seen.endedAt = g_frame;
        return true;
    });
    play.Add("the journal first", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!JournalShown(s))
            return false;
        seen.journalAt = g_frame;
        game::GameStateStore* store = game::GetGameStateStore();
        seen.episode = store->CurrentEpisode->Peek();
        // Asked while the journal is open, before the study comes back and gets a list again.
        seen.storedList = store->HasAreaItemList("ho_study");
        seen.timekeeper = StateOf(s, "ho_study_timekeeper");
        seen.visitTwo = StateOf(s, "ho_study_v2");
        seen.codelock = StateOf(s, "gate_codelock");
        seen.spotdiff = StateOf(s, "gate_spotdiff");
        seen.board = StateOf(s, "gate_board");
        const std::string id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        // Read from the disk during the run, not after it, so it shows what had been saved by the
        // time the journal opened and not what the exit writes.
        seen.store = ReadFile(UserData() + id + "_2.dat");
        return true;
    });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    play.Add("the second visit's gates", nullptr, [&](game::PuzzleLogicalSequence&) {
        // Corners of the gates, beside the sparkles over their middles; the
        // open pictures fade in.
        seen.codelockGate = PixelNow(855, 125);
        seen.spotdiffGate = PixelNow(325, 125);
        seen.boardGate = PixelNow(605, 125);
        // The three pixels are taken again on each poll until all of them match, so a gate still
        // fading in delays the step instead of failing it.
        if (PaletteName(seen.codelockGate) != "yellow" || PaletteName(seen.spotdiffGate) != "purple" ||
            PaletteName(seen.boardGate) != "green")
            return false;
        for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
            seen.storedAfter.emplace_back(name.c_str());
        return true;
    });
    // The HUD shows the second visit's list, not the first's nor none.
    play.Add("the second visit's list in the HUD", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.hudListAfter = HudListNames();
        return !seen.hudListAfter.empty();
    });
    g_run.afterFrame = [&](int frame) {
        // Set before the steps are played, so that a step which stamps g_frame gets the number of
        // the frame it is looking at.
        g_frame = frame;
        play.Frame(frame);
        // Back from the jigsaw the study's first drawing shows its list
        // again, until the journal covers it.
        if (seen.endedAt >= 0 && seen.journalAt < 0 && seen.hudListBack.empty())
            seen.hudListBack = HudListNames();
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    // A stuck step is named here, ahead of the expectations that would fail only because it was
    // not reached.
    ASSERT_TRUE(play.Finished()) << StuckAt(play);
    EXPECT_TRUE(seen.reset && seen.skip && seen.back) << "the HUD's mini-game buttons";
    EXPECT_TRUE(seen.partX >= 100 && seen.partX <= 924 && seen.partY >= 100 && seen.partY <= 514)
        << seen.partX << "," << seen.partY;
    // The palette's red (220, 40, 40) times the tint (0.6, 0.6, 1.0) gives these numbers.
    EXPECT_TRUE(IsNear(seen.part, 132, 24, 40)) << "red under the free parts' bluish tint";
    EXPECT_EQ(seen.turnsAfter, 0) << "turned upright by " << seen.turnsNeeded << " double clicks";
    EXPECT_TRUE(IsGreen(seen.finished)) << "the finished picture on the slot: " << seen.finished.r << ","
                                        << seen.finished.g << "," << seen.finished.b;
    EXPECT_EQ(seen.cursor, "") << "the finished picture asks for nothing: the pointer keeps no mark";
    EXPECT_FALSE(seen.buttonsAfterSolve) << "the HUD's mini-game buttons go";
    EXPECT_EQ(seen.gateJigsaw, 3001u);
    EXPECT_EQ(seen.jewelsBack, 100u) << "the gem's hundred; the jigsaw pays none";
    EXPECT_FALSE(seen.storedBack.empty());
    EXPECT_EQ(seen.hudListBack, seen.storedBack) << "the study shows its list again after the jigsaw";
    // 3000 / 16 is 187 in whole numbers: an end seen at frame 1000 allows the journal from frame
    // 1187 on.
    EXPECT_GE(seen.journalAt - seen.endedAt, 3000 / 16) << "the episode's finish waits its three seconds";
    EXPECT_EQ(seen.episode, 1u);
    EXPECT_EQ(seen.timekeeper, 4002u);
    EXPECT_EQ(seen.visitTwo, 5000u);
    EXPECT_EQ(seen.codelock, 3000u);
    EXPECT_EQ(seen.spotdiff, 3000u);
    EXPECT_EQ(seen.board, 3000u);
    EXPECT_FALSE(seen.storedList) << "the first visit's list is dropped";
    EXPECT_FALSE(seen.store.empty()) << "the game state was saved";
    EXPECT_EQ(seen.store.find("list_cup"), std::string::npos) << "and keeps no list of the study";
    EXPECT_EQ(seen.storedAfter, (std::vector<std::string>{"list_book", "list_candle"}))
        << "the second visit's list";
    EXPECT_EQ(seen.hudListAfter, seen.storedAfter) << "the HUD's list after the journal";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Each cube's line in the journal names the three puzzles on its faces (as
// the attic's player finds them behind the faces), and no puzzle of another
// cube.
TEST_F(SampleContent, EachCubesJournalLineNamesThePuzzlesOnItsFaces)
{
    RegisterTestHud();
    SetSetting("sample", "scene");
    // Pairs each puzzle with a word that stands for it in the journal. The word is expected where
    // the puzzle is on the cube and must be absent elsewhere, so a new line of text may not use
    // another cube's word in passing.
    const struct
    {
        const char* puzzle;
        const char* word;
    } kWords[] = {{"mg_arrows", "arrows"},      {"mg_circuit", "wires"},
                  {"mg_cards", "cards"},        {"mg_tangram", "shapes"},
                  {"mg_waterpipes", "pipes"},   {"mg_counters", "tokens"},
                  {"mg_scrolling", "lanterns"}, {"mg_molecule", "molecule"},
                  {"mg_blocks", "blocks"},      {"mg_dials", "dials"},
                  {"mg_grid", "grid"},          {"mg_clockwork", "clockwork"},
                  {"rg_viper_pit", "snakes"},   {"ag_similar_zoomin", "twins"},
                  {"mg_spotdiff", "pictures"}};
    // Both are indexed by cube number less one, as the cubes are counted from 1 in the articles
    // and in kPuzzles.
    std::vector<std::string> lines(5), faces(5);
    g_run.afterUpdate = [&](int frame) {
        // A single frame does the reading, since the texts are appended: a second pass would
        // double each line. The run of four frames gets past it.
        if (frame != 2)
            return;
        for (int cube = 1; cube <= 5; ++cube) {
            const std::string name = "attic_cube" + std::to_string(cube);
            for (const auto& record :
                 game::GetJournalManager()->FindArticle(name.c_str(), false)->GetRecords())
                if (record->GetType() == game::JournalManager::rtText)
                    lines[size_t(cube - 1)] +=
                        static_cast<const game::JournalManager::TextRecord&>(*record).text.c_str();
        }
    };
    for (const Puzzle& puzzle : kPuzzles)
        faces[size_t(puzzle.cube - 1)] += std::string(puzzle.area) + " ";
    ASSERT_EQ(RunInProcess(4, "--start-surface=ho_attic"), 0) << Log();
    for (size_t cube = 0; cube < 5; ++cube)
        for (const auto& w : kWords) {
            const bool onItsFaces = faces[cube].find(std::string(w.puzzle) + " ") != std::string::npos;
            // Compares both ways: a missing word fails on the puzzle's own cube, and a stray one
            // on another's. Five cubes and fifteen words make 75 comparisons.
            EXPECT_EQ(lines[cube].find(w.word) != std::string::npos, onItsFaces)
                << "cube " << cube + 1 << " (" << faces[cube] << "): \"" << lines[cube] << "\" and "
                << w.word;
        }
}
