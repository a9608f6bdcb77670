// The study's first visit played in-process: the lamp and its box, the
// list on the HUD, the objects, key and lock, the gem, the music and the
// guides.
#include "tests/sample_content_fixture.h"

#include "game/hud/hud_hints.h"

// The callback works as a small state machine: the frame numbers in seen tell which step is due,
// and each step returns so that the next one starts on a later frame. The order is scene ready,
// lamp clicked, close-up opened by script, close-up seen, Close clicked, study back.
TEST_F(SampleContent, TheStudyTakesTheLampsClickOpensItsBoxAndTheFramesCloseReturnsToIt)
{
    constexpr int kLampX = 70, kLampY = 430;
    constexpr int kCloseX = 512, kCloseY = 537;
    constexpr int kFrames = 2600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    // Frame numbers double as progress marks, with -1 for a step not reached. The hums start at -1
    // too, a value no expectation accepts.
    struct Seen
    {
        int sceneFrame = -1, lampFrame = -1, zoominFrame = -1, zoominShownFrame = -1, closeFrame = -1,
            backFrame = -1;
        Pixel scene{}, zoomin{};
        uint32_t lampState = 0;
        float humScene = -1, humZoomin = -1, humBack = -1;
        size_t playingBefore = 0, playingAfter = 0;
        std::string storeScene;
        std::vector<std::pair<std::string, uint32_t>> log;
        std::string id;
    } seen;
    // The callback captures the locals by reference. That holds because it runs inside
    // RunInProcessOnHandTime, called further down in this same function.
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr)
            return;
        // The id, the scene and the log are renewed at each frame, because they are compared after
        // the run, when the window and its sequence may no longer be there.
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        seen.storeScene = sequence->GetCurrentScene().c_str();
        // Without this, each frame would append the whole log once more.
        seen.log.clear();
        for (const auto& [name, state] : sequence->GetStateLog())
            seen.log.emplace_back(name.c_str(), state);
        const std::string shown = sequence->GetShownAreaName().c_str();
        // An exact match, not a near one: while a scene fades in the pixel is still a mix, so
        // equality also proves that the fade is over.
        const auto is = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
        if (seen.sceneFrame < 0) {
            // Shown, faded in and ready for input.
            if (shown == "ho_study" && sequence->IsSceneReady() && is(PixelNow(8, 8), 240, 140, 20))
                seen.sceneFrame = frame;
            return;
        }
        if (seen.lampFrame < 0 && frame >= seen.sceneFrame + 2) {
            seen.scene = PixelNow(8, 8);
            Click(kLampX, kLampY);
            // Takes the pointer off the lamp, so that nothing hovering brings up stays in the
            // picture.
            Send(kEventMouseMove, 0, 900, 700);
            seen.lampFrame = frame;
            return;
        }
        // Five frames give the lamp time to get from the click to its lit state. The close-up is
        // then opened by a Lua call, since the lock has not been played in this test and the box
        // has no open way in.
        if (seen.lampFrame > 0 && seen.zoominFrame < 0 && frame == seen.lampFrame + 5) {
            game::LogicalItem* lamp = sequence->GetCurrentBlock()->FindItem("study_lamp");
            seen.lampState = lamp != nullptr ? lamp->GetState() : 0;
            seen.humScene = LampHum(*sequence);
            // Counted directly before and after the one call, with no frame between, so a rise
            // comes from the sound that opening the close-up starts.
            seen.playingBefore = game::GetExtendedSoundManager()->GetPlayingCount();
            game::GetGameScript()->DoLuaString("EnterZoomin('ag_study_box_zoomin')");
            seen.playingAfter = game::GetExtendedSoundManager()->GetPlayingCount();
            seen.zoominFrame = frame;
            return;
        }
        // The close-up is recognised by its own colour at a point inside its frame. The hum is
        // read in the same frame, when it should already be lowered.
        if (seen.zoominFrame > 0 && seen.closeFrame < 0 && seen.zoominShownFrame < 0 &&
            is(PixelNow(270, 142), 240, 120, 180)) {
            seen.zoominShownFrame = frame;
            seen.zoomin = PixelNow(270, 142);
            seen.humZoomin = LampHum(*sequence);
            return;
        }
        if (seen.zoominShownFrame > 0 && seen.closeFrame < 0 && frame == seen.zoominShownFrame + 5) {
            Click(kCloseX, kCloseY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.closeFrame = frame;
            return;
        }
        // Back means two things at once: no close-up left and the study as the shown area. Ending
        // the run here skips the rest of the 2600 frames, which are just an upper bound.
        if (seen.closeFrame > 0 && seen.backFrame < 0 && shown == "ho_study" &&
            sequence->GetCurrentZoomin().IsEmpty()) {
            seen.backFrame = frame;
            seen.humBack = LampHum(*sequence);
            EndTheRun();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    // The frame marks are asserted and the values expected: if a step was not reached, the values
    // it would have filled have no meaning.
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.scene, 240, 140, 20)) << "orange, the study's swatch";
    ASSERT_GT(seen.lampFrame, 0);
    EXPECT_EQ(seen.lampState, 2001u) << "the lamp is lit";
    // An open close-up turns the hum down to a quarter, from 0.6 to 0.15, and closing it has to
    // bring back the full value.
    EXPECT_FLOAT_EQ(seen.humScene, 0.6f);
    ASSERT_GT(seen.zoominFrame, 0);
    EXPECT_GT(seen.playingAfter, seen.playingBefore) << "\"dialog_in\" plays";
    EXPECT_FLOAT_EQ(seen.humZoomin, 0.15f);
    ASSERT_GT(seen.closeFrame, 0);
    EXPECT_EQ(PaletteName(seen.zoomin), "pink") << "the box's swatch";
    EXPECT_FLOAT_EQ(seen.humBack, 0.6f) << "back in the study";
    EXPECT_EQ(seen.storeScene, "ho_study");
    EXPECT_NE(std::find(seen.log.begin(), seen.log.end(), std::make_pair(std::string("study_lamp"), 2001u)),
              seen.log.end());
    // Saved at the exit: the scene and the lamp's change with its state.
    ASSERT_FALSE(seen.id.empty());
    // Read after the run has ended, because the store is written at the exit. The user's
    // identificator is the first part of the file's name.
    const std::string store = ReadFile(UserData() + seen.id + "_1.dat");
    // Names are written with their length and closing zero, states as
    // 32-bit little-endian numbers.
    const auto saved = [](const char* name) { return std::string(name, std::strlen(name) + 1); };
    // The length counts the closing zero: eight letters and the zero give 9. The explicit 4 is
    // needed because a string built from the literal alone would stop at its first zero byte.
    // Position 0 means that nothing comes before the scene's name.
    EXPECT_EQ(store.find(std::string("\x09\0\0\0", 4) + saved("ho_study")), 0u)
        << "the current scene first: " << ::testing::PrintToString(store);
    // 2001 is 0x07D1, written low byte first as D1 07 00 00. Name and number are searched for as
    // one piece, so a match proves that the state belongs to this item.
    EXPECT_NE(store.find(saved("study_lamp") + std::string("\xD1\x07\0\0", 4)), std::string::npos)
        << ::testing::PrintToString(store);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Watches the study from the frame it is ready until it has fully faded in. The ready frame
// records the HUD's names and counts and the stored list; the frames after it click the cup once
// during the fade, then read the pixels and the cup's state when the fade is over.
TEST_F(SampleContent, TheStudysFirstVisitListsTheCupAndTheQuillOnTheHud)
{
    constexpr int kFrames = 200;
    RegisterTestHud();
    SetSetting("sample", "scene");
    int readyFrame = -1;
    std::vector<std::string> listed;
    std::vector<unsigned> counts;
    std::vector<std::string> stored;
    // The pictures of the dealt cup and quill once the study has faded in;
    // a click on the cup while it still fades in is kept out.
    int shownFrame = -1, earlyClickFrame = -1;
    Pixel cup{}, quill{};
    uint32_t cupWhenShown = 0;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        // shownFrame closes the recording: the frames after it run to the end of the 200 without
        // being looked at.
        if (sequence == nullptr || shownFrame > 0)
            return;
        // Ready comes before faded in, and this branch uses the gap. It stands above the ready
        // check and is entered from the frame after readyFrame on.
        if (readyFrame > 0) {
            const Pixel id = PixelNow(8, 8);
            if (id.r == 240 && id.g == 140 && id.b == 20) {
                shownFrame = frame;
                cup = PixelNow(232, 332);
                quill = PixelNow(632, 452);
                cupWhenShown = StateOf(*sequence, "cup");
            } else if (earlyClickFrame < 0) {
                // Sent once, in the first of these frames that does not show the full colour yet.
                // The cup has to stay at 1; a click that got through would take it on to 3.
                ClickAndMoveAway(232, 332);
                earlyClickFrame = frame;
            }
            return;
        }
        if (std::string(sequence->GetShownAreaName().c_str()) != "ho_study" || !sequence->IsSceneReady())
            return;
        game::SceneHud* hud = game::FindCurrentSceneHud();
        // The cast gives null while another HUD, or none, is current. The callback then returns
        // without setting readyFrame and tries again on the next frame.
        auto* test = dynamic_cast<TestHud*>(hud);
        if (test == nullptr)
            return;
        readyFrame = frame;
        listed = test->list->Names();
        for (const auto& entry : test->list->entries)
            counts.push_back(entry.second->count);
        // Read beside the HUD's list, because what is drawn and what is kept for the visit are
        // held in two places that have to agree.
        if (game::GameStateStore* store = game::GetGameStateStore())
            for (const QL50::str& name : store->GetAreaItemList("ho_study"))
                stored.emplace_back(name.c_str());
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(readyFrame, 0) << Log();
    EXPECT_EQ(listed, (std::vector<std::string>{"list_cup", "list_quill"}));
    EXPECT_EQ(counts, (std::vector<unsigned>{1u, 1u})) << "one object left on each line";
    EXPECT_EQ(stored, (std::vector<std::string>{"list_cup", "list_quill"})) << "the visit's list is kept";
    ASSERT_GT(shownFrame, 0) << "faded in";
    EXPECT_TRUE(IsNear(cup, 255, 255, 255)) << "the white cup is drawn";
    EXPECT_TRUE(IsNear(quill, 200, 200, 200)) << "the light quill is drawn";
    ASSERT_GT(earlyClickFrame, 0);
    EXPECT_EQ(cupWhenShown, 1u) << "the click during the fade-in reached nothing";
    // The log is a second witness that the early click was kept out: a set that takes a click has
    // its name written there.
    EXPECT_EQ(Log().find("Clicked on ho_study_pr_cup"), std::string::npos);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Plays the way to the open lock in one run, then starts the game a second time on the same user
// data and compares what comes back. The first run stops with the box still closed and its gate at
// 3000, so the second has the gem and the frame's Close left to do.
TEST_F(SampleContent, TheStudysObjectsKeyAndLockArePlayedAndTheNextStartOpensTheBoxForTheGem)
{
    constexpr int kFrames = 900;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct FirstRun
    {
        // The starting values are ones the expectations refuse, such as 9 for a count that should
        // be 0 and true for things that should be gone, so a callback that did not run cannot
        // pass.
        uint32_t listCup = 0, listQuill = 0, invKeyAfterHalf = 0, invKeyHeld = 0, invKeyPlaced = 0,
                 gateBox = 0;
        int cupStatus = -1, quillStatus = -1;
        unsigned cupCount = 9;
        uint32_t halfCollected = 0, halfRequired = 0, wholeCollected = 0;
        float hum = -1;
        bool held = false, heldAfter = true, entryAfter = true;
        int32_t heldDisplay = -1;
        std::vector<std::string> picks, flights;
    } one;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown", nullptr, StudyShown);
    // Click sends the click, waits until the named item is at the given state and then runs the
    // callback. The cup waits for its own state 3; the quill below waits for its line in the list,
    // list_quill, to reach 1000.
    play.Click("cup", 232, 332, "cup", 3, [&](game::PuzzleLogicalSequence& s) {
        one.listCup = StateOf(s, "list_cup");
        // The static cast holds because the list belongs to the test HUD, whose entries are of
        // type TestHud::Entry. A line that is not found gives null and leaves -1 and 9, which both
        // fail.
        const auto* entry = static_cast<TestHud::Entry*>(CurrentTestHud()->list->FindEntry("list_cup"));
        one.cupStatus = entry != nullptr ? entry->status : -1;
        one.cupCount = entry != nullptr ? entry->count : 9;
    });
    play.Click("quill", 632, 452, "list_quill", 1000, [&](game::PuzzleLogicalSequence&) {
        const auto* entry = static_cast<TestHud::Entry*>(CurrentTestHud()->list->FindEntry("list_quill"));
        one.quillStatus = entry != nullptr ? entry->status : -1;
    });
    // inv_key goes through four states in this test: 1002 with one half collected, 1004 with both,
    // 1003 while it is held and 1000 once the lock has used it. Its entry is in the bar from the
    // first half on, counting 1 of 2.
    play.Click("key_a", 144, 584, "key_a", 3, [&](game::PuzzleLogicalSequence& s) {
        one.invKeyAfterHalf = StateOf(s, "inv_key");
        if (auto entry = EdithsEntry("inv_key")) {
            one.halfCollected = entry->GetCollectedCount();
            one.halfRequired = entry->GetRequiredCount();
        }
    });
    play.Click("key_b", 904, 584, "inv_key", 1004, [&](game::PuzzleLogicalSequence&) {
        if (auto entry = EdithsEntry("inv_key"))
            one.wholeCollected = entry->GetCollectedCount();
    });
    play.Click("lamp", 70, 430, "study_lamp", 2001,
               [&](game::PuzzleLogicalSequence& s) { one.hum = LampHum(s); });
    // The pick goes through the test HUD's own ClickEntry and not through a point on the screen;
    // the test with the real HUD clicks the slot itself.
    play.Until(
        "the key picked from the bar", [](auto&) { CurrentTestHud()->ClickEntry(EdithsEntry("inv_key")); },
        "inv_key", 1003,
        [&](game::PuzzleLogicalSequence&) {
            const auto entry = EdithsEntry("inv_key");
            // The entry has to exist as well: with no entry and an empty hand two nulls would
            // compare equal and read as a held key.
            one.held = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
            one.heldDisplay = entry != nullptr ? entry->GetDisplayState() : -1;
        });
    // One click settles four things, read together once the lock is at 2: the key used up, the
    // gate open, the bar's entry gone and the hand empty. The picks and flights are copied here,
    // while the HUD that recorded them is still alive.
    play.Click("lock", 510, 260, "study_lock", 2, [&](game::PuzzleLogicalSequence& s) {
        one.invKeyPlaced = StateOf(s, "inv_key");
        one.gateBox = StateOf(s, "gate_box");
        one.entryAfter = EdithsEntry("inv_key") != nullptr;
        one.heldAfter = game::GameWindow::GetInstance()->GetHeldItem() != nullptr;
        one.picks = CurrentTestHud()->itemPicks;
        one.flights = CurrentTestHud()->inventoryFlights;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(one.listCup, 1000u) << "the cup's line is done";
    EXPECT_EQ(one.cupStatus, 1) << "and shown as found";
    EXPECT_EQ(one.cupCount, 0u);
    EXPECT_EQ(one.quillStatus, 1);
    EXPECT_EQ(one.invKeyAfterHalf, 1002u) << "half a key is still being collected";
    EXPECT_EQ(one.halfCollected, 1u);
    EXPECT_EQ(one.halfRequired, 2u) << "the bar counts 1/2";
    EXPECT_EQ(one.wholeCollected, 2u);
    EXPECT_FLOAT_EQ(one.hum, 0.6f);
    EXPECT_TRUE(one.held) << "the key hangs on the cursor";
    EXPECT_EQ(one.heldDisplay, 1) << "its place in the bar is shaded";
    EXPECT_EQ(one.invKeyPlaced, 1000u) << "the key is used up";
    EXPECT_FALSE(one.entryAfter) << "and gone from the bar";
    EXPECT_FALSE(one.heldAfter) << "and from the cursor";
    EXPECT_EQ(one.gateBox, 3000u) << "the lock opens the box";
    // Whole lists are compared, so the order counts and one pick too many fails as well. The
    // halves of the key are not on the study's list, so they are absent here and appear among the
    // flights into the bar instead.
    EXPECT_EQ(one.picks, (std::vector<std::string>{"ho_study_pr_cup", "ho_study_pr_quill"}))
        << "the listed objects fly to the list";
    EXPECT_EQ(one.flights,
              (std::vector<std::string>{"piece key_a", "fly inv_key", "piece key_b", "fly inv_key"}))
        << "each half of the key flies into the bar";
    std::string log = Log();
    // The lamp is clicked while it is still off, so the set named in the log is lamp_off.
    for (const char* set : {"cup", "quill", "key_a", "key_b", "lamp_off", "lock"})
        EXPECT_NE(log.find(std::string("WARNING (#LO): Clicked on ho_study_pr_") + set), std::string::npos)
            << set;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;

    // The next start reads the stores back and replays the study as it was
    // left; the box opens over it, its gem pays, and its frame closes.
    EngineServices() = TEngineServices();
    // Services, settings and the run's record are replaced together, so that what the second run
    // knows about the first has to come from the stores. The setting is made again after this;
    // made before, it would be cleared with the rest.
    ClearSettings();
    g_run = TestRun();
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct SecondRun
    {
        // logged is the saved log as it was read back, replayed the state each item has in the
        // running scene. They are compared apart, so that a log which is read but not applied to
        // the items is noticed.
        std::map<std::string, uint32_t> logged;
        std::map<std::string, uint32_t> replayed;
        std::map<std::string, uint32_t> characters;
        std::vector<std::string> list;
        std::vector<int> listStatus;
        int foundObjects = -1;
        size_t entries = 99;
        float humScene = -1, humZoomin = -1, humBack = -1;
        uint32_t gem = 0, gateBox = 0;
        bool empty = false;
    } two;
    PlayThrough again;
    again.EndWhenDone();
    // Nothing is recorded until the study is shown, and the check returns true right after
    // recording, so the lists are appended to just once.
    again.Add("the study replayed", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShown(s))
            return false;
        for (const auto& [name, state] : s.GetStateLog())
            two.logged[name.c_str()] = state;
        for (const char* name : {"cup", "quill", "key_a", "key_b", "inv_key", "list_cup", "list_quill",
                                 "study_lamp", "study_lock", "gate_box"})
            two.replayed[name] = StateOf(s, name);
        for (const auto& [name, character] : s.GetItemCharacters())
            two.characters[name.c_str()] = character;
        for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
            two.list.emplace_back(name.c_str());
        for (const auto& entry : CurrentTestHud()->list->entries)
            two.listStatus.push_back(entry.second->status);
        const auto& acts = game::GetStatisticsManager()->Acts->Peek();
        // at throws for a missing key, so the absence of act 1 is turned into -1, which cannot be
        // mistaken for the 4 that is expected.
        two.foundObjects = acts.count(1) != 0 ? acts.at(1).GetItemCount(6) : -1;
        // A missing container gives 99 and not 0, because 0 is the expected number of entries and
        // would hide that the container is not there.
        game::InventoryContainer* container = game::FindInventoryContainer(1);
        two.entries = container != nullptr ? container->GetEntries().size() : 99;
        two.humScene = LampHum(s);
        return true;
    });
    again.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [&](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            // Two pixels are needed: pink for the frame that is drawn and cyan for the gem lying
            // in it, so that the next click is not sent before the gem can be seen.
            if (s.GetCurrentZoomin() != "ag_study_box_zoomin" ||
                !exactly(PixelNow(270, 142), 240, 120, 180) || !exactly(PixelNow(512, 334), 60, 200, 230))
                return false;
            two.humZoomin = LampHum(s);
            return true;
        });
    // Taking the gem finishes the box: its callback moves gate_box from 3000 to 3001, and the
    // state is read once the gem itself is at 3.
    again.Click("gem", 512, 334, "gem", 3,
                [&](game::PuzzleLogicalSequence& s) { two.gateBox = StateOf(s, "gate_box"); });
    again.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || std::string(s.GetShownAreaName().c_str()) != "ho_study")
                return false;
            two.humBack = LampHum(s);
            // FindItem returns the general item type, and the cast picks out the area so that it
            // can be asked whether something is left to do in it. After the gem the jigsaw still
            // is.
            auto* study = dynamic_cast<game::LogicalAreaItem*>(s.GetCurrentBlock()->FindItem("ho_study"));
            two.empty = study != nullptr && study->IsEmpty();
            return true;
        });
    ASSERT_TRUE(Played(again, kFrames, "--start-surface=ho_study"));
    // The states at the end of the first run, before the gem is taken: gate_box therefore stands
    // at 3000 here, and its later 3001 is checked apart, in gateBox.
    const std::map<std::string, uint32_t> expected = {
        {"cup", 3},   {"list_cup", 1000}, {"quill", 3},         {"list_quill", 1000}, {"key_a", 3},
        {"key_b", 3}, {"inv_key", 1000},  {"study_lamp", 2001}, {"study_lock", 2},    {"gate_box", 3000}};
    for (const auto& [name, state] : expected) {
        // operator[] adds 0 for a name that was not recorded, so a missing item fails as a wrong
        // state.
        EXPECT_EQ(two.logged[name], state) << name << " as store 1 kept it";
        EXPECT_EQ(two.replayed[name], state) << name << " replayed";
    }
    EXPECT_EQ(two.characters, (std::map<std::string, uint32_t>{{"inv_key", 1}}));
    EXPECT_EQ(two.list, (std::vector<std::string>{"list_cup", "list_quill"}))
        << "store 2 kept the visit's list";
    EXPECT_EQ(two.listStatus, (std::vector<int>{1, 1})) << "both lines found";
    EXPECT_EQ(two.foundObjects, 4) << "store 7 counted the cup, the quill and the two halves";
    EXPECT_EQ(two.entries, 0u) << "the used key is not back in the bar";
    EXPECT_FLOAT_EQ(two.humScene, 0.6f) << "the lamp hums again";
    EXPECT_FLOAT_EQ(two.humZoomin, 0.15f);
    EXPECT_EQ(two.gateBox, 3001u);
    EXPECT_FLOAT_EQ(two.humBack, 0.6f);
    EXPECT_FALSE(two.empty) << "the jigsaw is left to do in the study";
    log = Log();
    // The gem passes through state 1, whose callback pays the jewels, and comes to rest at 3,
    // whose callback finishes the gate. Both lines have to be in the log.
    EXPECT_NE(log.find("Callback[gem, 1]: AddToJewels(100)"), std::string::npos) << log;
    EXPECT_NE(log.find("Callback[gem, 3]: SetLOState('gate_box', 3001)"), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// Two frames matter here. On the ready frame the music, the bar's delay and the countdown are read
// and the lock is set done by script. On the first later frame with the particles of the open ways
// the callback records where they are, and from then on it does nothing.
TEST_F(SampleContent, TheStudysEntryPlaysItsMusicKeepsTheBarOutAndTheOpenBoxShinesInItsTurn)
{
    constexpr int kFrames = 260;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int readyFrame = -1, shineFrame = -1;
        // The countdown of the open ways' shine: 150 updates of the ready
        // scene, then 75 again.
        uint32_t readyCountdown = 0, shineCountdown = 0;
        std::string music;
        std::vector<uint32_t> hideDelays;
        uint32_t gate = 0;
        std::vector<QL50::TVec2> shineAt;
        QL50::TVec2 boxCentre;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.shineFrame > 0)
            return;
        if (seen.readyFrame < 0) {
            if (std::string(sequence->GetShownAreaName().c_str()) != "ho_study" || !sequence->IsSceneReady())
                return;
            seen.readyFrame = frame;
            // Taken on the first ready frame the callback sees, when few updates have been counted
            // yet. The expectation therefore accepts 140 or more for a countdown that begins at
            // 150.
            seen.readyCountdown = sequence->GetInterestCounters()[2];
            if (game::ExtendedSoundManager* sounds = game::GetExtendedSoundManager())
                seen.music = sounds->GetCurrentMusicPackage().c_str();
            if (auto* hud = dynamic_cast<TestHud*>(game::FindCurrentSceneHud()))
                seen.hideDelays = hud->hideDelays;
            // The lock done, as the key would do it: the box opens its way in.
            game::GetGameScript()->DoLuaString("SetLOState('study_lock', 2)");
            // Read directly after the script call and in the same frame: the gate has to be open
            // by the time the call that sets the lock returns.
            seen.gate = sequence->GetCurrentBlock()->FindItem("gate_box")->GetState();
            return;
        }
        auto* scene = dynamic_cast<game::VisualItemSurface*>(
            sequence->GetContainer()->GetSurfaceByType(game::ContainerSlot::kMain, false).get());
        // Without a main surface of this type there are no particles to search, so the frame is
        // passed over and the next one tries again.
        if (scene == nullptr)
            return;
        // More than one way may shine in the same frame, so the positions of all their particles
        // are gathered. shineFrame is set inside the loop: a frame without particles leaves the
        // search open, and the first one that has some ends it.
        for (const game::ParticlesEffect* particles :
             ParticlesOf(*scene, "particles/interesting_zoomin.lua")) {
            seen.shineFrame = frame;
            seen.shineCountdown = sequence->GetInterestCounters()[2];
            seen.shineAt.push_back(particles->GetSourcePosition());
            seen.boxCentre = scene->GetItemManager()->GetSet("ho_study_pr_box", false)->GetCenter();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.readyFrame, 0) << Log();
    const std::string log = Log();
    const std::string entry =
        "WARNING (#LO): Callback[ho_study, 3500]: SetMusicPackage('study'); SetAdvHudStayDuration(600000)";
    EXPECT_NE(log.find(entry), std::string::npos) << log;
    // The same place for the first and the last match means that the line is there exactly once;
    // the expectation before this one rules out that both are npos.
    EXPECT_EQ(log.find(entry), log.rfind(entry)) << "once, on entry";
    EXPECT_EQ(seen.music, "study");
    EXPECT_EQ(seen.hideDelays, (std::vector<uint32_t>{600000u})) << "the bar stays out ten minutes";
    EXPECT_EQ(seen.gate, 3000u) << "the box gate is open";
    ASSERT_GT(seen.shineFrame, 0) << "the open way in shines";
    EXPECT_GE(seen.readyCountdown, 140u) << "the countdown runs with the ready scene";
    // The counter starts again at 75 when it has run out, and the shine is noticed within the next
    // few updates, hence the window from 65 to 75.
    EXPECT_LE(seen.shineCountdown, 75u) << "first seen right after its 150th update";
    EXPECT_GE(seen.shineCountdown, 65u);
    // Other ways may shine at the same time, so the box's centre is looked for among all the
    // positions instead of being compared with a single one. The match is exact: the particles
    // start at the very centre of the set.
    EXPECT_NE(std::find(seen.shineAt.begin(), seen.shineAt.end(), seen.boxCentre), seen.shineAt.end())
        << "the box shines among the open ways";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A short way to the gem: as soon as the scene is ready the close-up is opened by script, without
// the key, the lock or a click on the box. What remains to be tested is the click on the gem and
// what it pays.
TEST_F(SampleContent, TheGemInTheBoxCountsAHundredJewels)
{
    constexpr int kGemX = 512, kGemY = 334;
    constexpr int kFrames = 300;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int readyFrame = -1, zoominFrame = -1, clickFrame = -1, foundFrame = -1;
        std::string gemColour;
        unsigned jewels = 0;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.foundFrame > 0)
            return;
        if (seen.readyFrame < 0) {
            if (std::string(sequence->GetShownAreaName().c_str()) == "ho_study" && sequence->IsSceneReady()) {
                seen.readyFrame = frame;
                game::GetGameScript()->DoLuaString("EnterZoomin('ag_study_box_zoomin')");
            }
            return;
        }
        if (seen.zoominFrame < 0) {
            // The colour shows that the close-up is drawn and IsSceneReady that the scene is ready
            // again; the click waits for both.
            if (PaletteName(PixelNow(270, 142)) == "pink" && sequence->IsSceneReady())
                seen.zoominFrame = frame;
            return;
        }
        if (seen.clickFrame < 0 && frame >= seen.zoominFrame + 2) {
            // The colour is taken before the click, since afterwards the gem has been found and
            // its place no longer shows it.
            seen.gemColour = PaletteName(PixelNow(kGemX, kGemY));
            Click(kGemX, kGemY);
            Send(kEventMouseMove, 0, 900, 700);
            seen.clickFrame = frame;
            return;
        }
        // Looked up anew at each frame; null or another state just means that the test goes on
        // waiting.
        game::LogicalItem* gem = sequence->GetCurrentBlock()->FindItem("gem");
        if (seen.clickFrame > 0 && gem != nullptr && gem->GetState() == 3) {
            seen.foundFrame = frame;
            // State 3 comes after state 1, whose callback adds the jewels, so the sum read here
            // already includes them.
            seen.jewels = game::GetGameStateStore()->Jewels->Peek();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.zoominFrame, 0) << Log();
    EXPECT_EQ(seen.gemColour, "cyan");
    ASSERT_GT(seen.foundFrame, 0) << Log();
    EXPECT_EQ(seen.jewels, 100u);
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[gem, 1]: AddToJewels(100)"), std::string::npos) << log;
    EXPECT_NE(log.find("Callback[gem, 3]: SetLOState('gate_box', 3001)"), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The visit is played through points on the real HUD: the hint button at 972, 720, the journal
// button at 884, 720 and the first slot of the bar at 568, 720. It covers what the tests with the
// test HUD leave out, such as the score, the hint's stars, the drawn band and the bar that hides
// and comes back.
TEST_F(SampleContent, TheStudyIsPlayedWithTheRealHudItsCountersHintBarAndJournalButton)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::vector<std::string> listed;
        Pixel hudBand{}, hintButton{};
        int cupStatus = -1;
        std::string score;
        size_t stars = 0;
        int hintsAfterHint = -1;
        std::string hintTarget;
        bool keyOnBar = false;
        uint32_t keyCollected = 0, keyRequired = 0;
        bool keyHeld = false, keyAfter = true;
        int hintsAtEnd = -1;
        unsigned jewelsAtEnd = 0;
        std::vector<std::string> gateHintTargets;
        int hintsAfterGateHints = -1;
        QL50::TVec2 starOrigin;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown with the real HUD", nullptr, [&](game::PuzzleLogicalSequence& s) {
        const auto exactly = [](const Pixel& p, int r, int g, int b) {
            return p.r == r && p.g == g && p.b == b;
        };
        // The HUD has to exist as well as the study, since the lines after this check and the
        // callbacks of the next steps use it directly.
        if (std::string(s.GetShownAreaName().c_str()) != "ho_study" || !s.IsSceneReady() ||
            CurrentHud() == nullptr || !exactly(PixelNow(8, 8), 240, 140, 20))
            return false;
        std::shared_ptr<game::SceneHud::HoList> list = CurrentSceneHud()->GetHoList();
        // The lines are looked up by name, so listed follows the order of this loop and leaves out
        // a line that is missing.
        for (const char* name : {"list_cup", "list_quill"})
            if (list && list->FindEntry(name) != nullptr)
                seen.listed.emplace_back(name);
        seen.hudBand = PixelNow(820, 700);
        return true;
    });
    play.Click("cup", 232, 332, "cup", 3, [&](game::PuzzleLogicalSequence&) {
        seen.cupStatus = ListStatus("list_cup");
        seen.score = CurrentHud()->GetSetText("hud_txt_score_value").c_str();
    });
    // The hint is asked for between the cup and the quill, so the quill is the one listed object
    // still to be found and the target is known in advance.
    play.Add(
        "hint", [](auto&) { ClickAndMoveAway(972, 720); },
        [&](game::PuzzleLogicalSequence&) {
            game::HudSurface* hud = CurrentHud();
            if (hud == nullptr || hud->GetHints().GetHintEffects().empty())
                return false;
            // Taken on the first poll that finds stars, while they and the target they fly to are
            // still held by the HUD's hints.
            seen.stars = hud->GetHints().GetHintEffects().size();
            seen.hintsAfterHint = game::GetGameStateStore()->Hints->Peek();
            seen.hintTarget = hud->GetHints().GetHintTarget() != nullptr
                                  ? hud->GetHints().GetHintTarget()->GetName().c_str()
                                  : "";
            return true;
        });
    play.Click("quill", 632, 452, "list_quill", 1000);
    play.Click("key_a", 144, 584, "key_a", 3, [&](game::PuzzleLogicalSequence&) {
        if (auto entry = EdithsEntry("inv_key")) {
            seen.keyOnBar = CurrentSceneHud()->HasInventoryDrawer(entry.get());
            seen.keyCollected = entry->GetCollectedCount();
            seen.keyRequired = entry->GetRequiredCount();
        }
    });
    play.Click("key_b", 904, 584, "inv_key", 1004);
    // The bar hides after its delay once the mouse went away; the mouse over
    // its place brings it back.
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    // The click lands on the slot that the step before has brought into view.
    play.Click("the key in slot 1", 568, 720, "inv_key", 1003, [&](game::PuzzleLogicalSequence&) {
        const auto entry = EdithsEntry("inv_key");
        seen.keyHeld = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
    });
    play.Click("lock", 510, 260, "study_lock", 2,
               [&](game::PuzzleLogicalSequence&) { seen.keyAfter = EdithsEntry("inv_key") != nullptr; });
    play.Add(
        "journal", [](auto&) { ClickAndMoveAway(884, 720); },
        [](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            // The journal is an area of its own with its own colour in the corner, so it is
            // recognised as the study is, by name, readiness and pixel.
            return std::string(s.GetShownAreaName().c_str()) == "ui_journal" && s.IsSceneReady() &&
                   exactly(PixelNow(8, 8), 220, 40, 40);
        });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithAnyHud);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [](game::PuzzleLogicalSequence& s) {
            const auto exactly = [](const Pixel& p, int r, int g, int b) {
                return p.r == r && p.g == g && p.b == b;
            };
            return s.GetCurrentZoomin() == "ag_study_box_zoomin" &&
                   exactly(PixelNow(270, 142), 240, 120, 180) && exactly(PixelNow(512, 334), 60, 200, 230);
        });
    play.Click("gem", 512, 334, "gem", 3);
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || std::string(s.GetShownAreaName().c_str()) != "ho_study")
                return false;
            // Both are read before the hints at the gate are asked for, so hintsAtEnd reflects the
            // one hint at the quill and nothing after it.
            seen.hintsAtEnd = game::GetGameStateStore()->Hints->Peek();
            seen.jewelsAtEnd = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    // Two hints point at the jigsaw's gate, a passage: they are free, and
    // their stars leave from the hint button.
    play.Add("the study faded in", nullptr, StudyShownWithAnyHud);
    // The study takes hints once it has settled after the close-up.
    play.Add("a moment in the study", nullptr, FramesPass(60));
    // Done twice, so that a price or a change of target which shows only on a second hint is
    // noticed too.
    for (int i = 0; i < 2; ++i) {
        // The last hint's first star; a new hint's stars may take its place
        // in memory once it is gone.
        auto before = std::make_shared<std::weak_ptr<game::ZdEffect>>();
        // The action notes the first star that is there before the click, and the check waits for
        // a different one. They share the weak pointer through the shared_ptr, because each lambda
        // holds its own copy of what it captures. A star that has gone locks to null, which no
        // living star equals.
        play.Add(
            "a hint at the jigsaw's gate",
            [before](auto&) {
                const auto& effects = CurrentHud()->GetHints().GetHintEffects();
                *before = effects.empty() ? std::weak_ptr<game::ZdEffect>() : effects.front();
                ClickAndMoveAway(972, 720);
            },
            [&, before](game::PuzzleLogicalSequence&) {
                game::HudSurface* hud = CurrentHud();
                if (hud->GetHints().GetHintEffects().empty() ||
                    hud->GetHints().GetHintEffects().front() == before->lock())
                    return false;
                seen.gateHintTargets.push_back(hud->GetHints().GetHintTarget() != nullptr
                                                   ? hud->GetHints().GetHintTarget()->GetName().c_str()
                                                   : "");
                seen.hintsAfterGateHints = game::GetGameStateStore()->Hints->Peek();
                const auto* star =
                    dynamic_cast<const game::StarHint*>(hud->GetHints().GetHintEffects().front().get());
                // An effect that is not a StarHint gives -1, -1, which cannot be mistaken for the
                // hint button and fails the expectations on the origin.
                seen.starOrigin = star != nullptr ? star->GetOrigin() : QL50::TVec2(-1, -1);
                return true;
            });
        // Keeps the second hint from being asked for while the stars of the first are still on
        // their way.
        play.Add("the stars' flight", nullptr, FramesPass(60));
    }
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_EQ(seen.listed, (std::vector<std::string>{"list_cup", "list_quill"}));
    // The band is drawn wood: a dark warm brown, red over green over blue.
    EXPECT_TRUE(seen.hudBand.r > seen.hudBand.g && seen.hudBand.g > seen.hudBand.b && seen.hudBand.r >= 50 &&
                seen.hudBand.r <= 160)
        << "the HUD's wooden band is drawn: " << seen.hudBand.r << "," << seen.hudBand.g << ","
        << seen.hudBand.b;
    EXPECT_EQ(seen.cupStatus, 1) << "the cup's line shows as found";
    EXPECT_EQ(seen.score, "Score: 500");
    EXPECT_EQ(seen.stars, 12u);
    // Three readings belong together: 2 after the hint at the quill, still 2 when the box is
    // closed, and still 2 after the two hints at the gate.
    EXPECT_EQ(seen.hintsAfterHint, 2);
    EXPECT_EQ(seen.hintTarget, "ho_study_pr_quill") << "the first listed object still to find";
    EXPECT_TRUE(seen.keyOnBar) << "half a key lies on the bar";
    EXPECT_EQ(seen.keyCollected, 1u);
    EXPECT_EQ(seen.keyRequired, 2u);
    EXPECT_TRUE(seen.keyHeld) << "slot 1's key hangs on the mouse";
    EXPECT_FALSE(seen.keyAfter) << "the lock used the key up";
    EXPECT_EQ(seen.hintsAtEnd, 2);
    EXPECT_EQ(seen.jewelsAtEnd, 100u) << "the gem pays";
    EXPECT_EQ(seen.gateHintTargets, std::vector<std::string>(2, "ho_study_pr_jigsaw"));
    EXPECT_EQ(seen.hintsAfterGateHints, 2) << "a hint at a passage costs nothing";
    EXPECT_EQ(seen.starOrigin.x, 972.0f) << "the stars leave from the hint button";
    EXPECT_EQ(seen.starOrigin.y, 720.0f);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    const std::string store = ReadFile(UserData() + "default_2.dat");
    EXPECT_FALSE(store.empty()) << "the game state was saved at the exit";
}

// The study played with the real HUD and its guides: the lock with nothing in
// hand shows its balloon (the pieces to find, then the whole key to take
// from the bar), the lamp's click its status line and voice-over,
// which take the balloon away; then the key opens the lock, the journal opens
// and closes, and the box's gem pays.
TEST_F(SampleContent, TheStudysGuidesPointAtTheLockAndSpeakForTheLampOnTheWayToTheGem)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        std::string balloonKey, balloonWholeKey;
        // The starting values are on the failing side: the balloon as shown, the lock's guide as
        // active and the lamp's voice as silent. A callback that did not run therefore cannot
        // pass.
        game::ElementVisibility::Visibility balloonAfterLamp = game::ElementVisibility::kShown;
        bool lockEntryAfterLamp = true;
        bool lampEntryActive = false, lampVoicePlaying = false;
        std::string status;
        int balloonsShownAtLockOpen = 0;
        bool lockEntryAtLockOpen = true, lockEntryAtKey = true;
        std::string id;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    // The guides have to be there as well as the study and the HUD, since the later steps look up
    // their entries by name.
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr && Guides() != nullptr;
    });
    play.Click("cup", 232, 332, "cup", 3);
    play.Add(
        "hint", [](auto&) { ClickAndMoveAway(972, 720); },
        [](game::PuzzleLogicalSequence&) { return !CurrentHud()->GetHints().GetHintEffects().empty(); });
    play.Click("quill", 632, 452, "list_quill", 1000);
    play.Click("key_a", 144, 584, "key_a", 3);
    play.Add(
        "the lock with nothing in hand", [](auto&) { ClickAndMoveAway(510, 260); },
        [&](game::PuzzleLogicalSequence&) {
            // More than one balloon can be alive at a time, one fading while another comes up, so
            // the first that is fully shown is taken. Its text key tells which line the lock
            // brought up.
            for (const auto& balloon : LiveBalloons())
                if (balloon->GetVisibility() == game::ElementVisibility::kShown) {
                    seen.balloonKey = balloon->GetTextKey().c_str();
                    return true;
                }
            return false;
        });
    // The key made ends the guide that sends the player after its pieces.
    play.Click("key_b", 904, 584, "inv_key", 1004);
    // No action: making the key has to take the balloon away by itself. Being alive is not the
    // same as being shown, so a balloon that is on its way out does not hold the step back.
    play.Add("the balloon gone with the key made", nullptr, [&](game::PuzzleLogicalSequence&) {
        for (const auto& balloon : LiveBalloons())
            if (balloon->GetVisibility() == game::ElementVisibility::kShown)
                return false;
        seen.lockEntryAtKey = GuideEntry("ho_study", "sample@tlp@lock")->IsActive();
        return true;
    });
    // With the key whole in the bar, the lock sends the player to the bar,
    // not after the pieces.
    play.Add(
        "the lock with the key whole", [](auto&) { ClickAndMoveAway(510, 260); },
        [&](game::PuzzleLogicalSequence&) {
            for (const auto& balloon : LiveBalloons())
                if (balloon->GetVisibility() == game::ElementVisibility::kShown) {
                    // The same click now brings another text than before, sample@tlp@lock_key in
                    // place of sample@tlp@lock, because the key is whole.
                    seen.balloonWholeKey = balloon->GetTextKey().c_str();
                    return true;
                }
            return false;
        });
    play.Limit(120);
    play.Click("lamp", 70, 430, "study_lamp", 2001, [&](game::PuzzleLogicalSequence&) {
        const std::vector<std::shared_ptr<game::Balloon>> balloons = LiveBalloons();
        // No balloon left counts as hidden. One that is still alive may be fading at this moment,
        // so the expectation asks only that it is not fully shown.
        seen.balloonAfterLamp =
            balloons.empty() ? game::ElementVisibility::kHidden : balloons[0]->GetVisibility();
        game::BaseGuideEntry* lock = GuideEntry("ho_study", "sample@tlp@lock");
        // An entry that is missing is counted as active, so a guide that was not found fails the
        // expectation instead of passing for one that has ended.
        seen.lockEntryAfterLamp = lock == nullptr || lock->IsActive();
        if (game::BaseGuideEntry* lamp = GuideEntry("ho_study", "sample@tlp@lamp")) {
            seen.lampEntryActive = lamp->IsActive();
            seen.lampVoicePlaying = lamp->IsVoiceOverPlaying();
        }
    });
    // The step is itself the check: it passes on this exact text and on no other, so status is not
    // compared again after the run.
    play.Add("the lamp's status line", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.status = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        return seen.status == "The lamp hums as it lights the desk.";
    });
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) { return CurrentHud()->IsAdvHudVisible(); });
    play.Click("the key in slot 1", 568, 720, "inv_key", 1003);
    // With the key in hand the lock must open without advice. Balloons that are shown or just
    // appearing are counted and have to come to 0, and the lock's guide, ended when the key was
    // made, has to stay ended.
    play.Click("lock", 510, 260, "study_lock", 2, [&](game::PuzzleLogicalSequence&) {
        // One still fading out may be left of the balloon the lamp closed.
        for (const auto& balloon : LiveBalloons())
            seen.balloonsShownAtLockOpen +=
                balloon->GetVisibility() == game::ElementVisibility::kShown ||
                        balloon->GetVisibility() == game::ElementVisibility::kAppearing
                    ? 1
                    : 0;
        seen.lockEntryAtLockOpen = GuideEntry("ho_study", "sample@tlp@lock")->IsActive();
    });
    play.Add(
        "journal", [](auto&) { ClickAndMoveAway(884, 720); },
        [](game::PuzzleLogicalSequence& s) {
            return std::string(s.GetShownAreaName().c_str()) == "ui_journal" && s.IsSceneReady() &&
                   Exactly(PixelNow(8, 8), 220, 40, 40);
        });
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithAnyHud);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_study_box_zoomin" &&
                   Exactly(PixelNow(270, 142), 240, 120, 180) && Exactly(PixelNow(512, 334), 60, 200, 230);
        });
    play.Click("gem", 512, 334, "gem", 3);
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            // Renewed at each poll, so the id is known before the run ends and can name the stores
            // read below.
            seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            return s.GetCurrentZoomin().IsEmpty() && std::string(s.GetShownAreaName().c_str()) == "ho_study";
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));

    EXPECT_EQ(seen.balloonKey, "sample@tlp@lock");
    EXPECT_FALSE(seen.lockEntryAtKey) << "the key made ends the lock's guide";
    EXPECT_EQ(seen.balloonWholeKey, "sample@tlp@lock_key");
    EXPECT_NE(seen.balloonAfterLamp, game::ElementVisibility::kShown)
        << "the lamp's line took the balloon away";
    EXPECT_FALSE(seen.lockEntryAfterLamp);
    EXPECT_TRUE(seen.lampEntryActive);
    EXPECT_TRUE(seen.lampVoicePlaying) << "the lamp's voice-over speaks";
    EXPECT_EQ(seen.balloonsShownAtLockOpen, 0) << "the key's placement shows no balloon";
    EXPECT_FALSE(seen.lockEntryAtLockOpen);

    // Saved at the exit.
    ASSERT_FALSE(seen.id.empty());
    const std::string scenes = ReadFile(UserData() + seen.id + "_1.dat");
    // This play goes on to the gem, so gate_box is at 3001 and the gem at 3; the other items end
    // in the same states as in the test that stops at the open lock.
    const std::map<std::string, uint32_t> expected = {
        {"cup", 3},        {"list_cup", 1000}, {"quill", 3},      {"list_quill", 1000},
        {"key_a", 3},      {"key_b", 3},       {"inv_key", 1000}, {"study_lamp", 2001},
        {"study_lock", 2}, {"gate_box", 3001}, {"gem", 3}};
    // Not const, because operator[] below may add an entry: a name the file does not hold becomes
    // 0 and fails as a wrong state.
    std::map<std::string, uint32_t> logged = LoggedStates(scenes);
    for (const auto& [name, state] : expected)
        EXPECT_EQ(logged[name], state) << name << ": " << ::testing::PrintToString(scenes);
    // The game state: episode, spare count, jewels, coins, hints.
    const std::string state = ReadFile(UserData() + seen.id + "_2.dat");
    // The numbers take four bytes each, so the jewels, third in the row, begin at byte 8 and the
    // hints, fifth, at byte 16.
    EXPECT_EQ(NumberAt(state, 8), 100u) << "the gem's jewels";
    EXPECT_EQ(NumberAt(state, 16), 2u) << "one hint used";
    // The journal as its first page left it.
    EXPECT_EQ(ReadFile(UserData() + seen.id + "_4.dat"), JournalStoreAtTheFirstPage());
    const std::string log = Log();
    EXPECT_NE(log.find("Callback[study_lamp, 2000]: SetLOState('study_lamp', 2001)"), std::string::npos)
        << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// The flat study (tests/fixtures/flat_study: the study, the title screen and
// the HUD as palette boxes) is what the drawn sample is measured against
// (bench/bench_study_art), laid over a copy of the content. It must keep
// every picture the content's scripts name, or the measurement fails; these
// runs lay it over the content and play the title screen and the study with
// the real HUD to rest, and expect a clean exit with no fault logged.
class FlatStudyFixture : public SampleContent
{
protected:
    // Has to be called before the run starts, so that the flat pictures are in place when the game
    // loads its content.
    void LayTheFlatStudyOver()
    {
        // overwrite_existing is needed because the content already has files of these names, and a
        // copy onto an existing file would otherwise throw. Content files without a flat
        // counterpart stay as they are, so the scripts still find what the flat study does not
        // replace.
        for (const char* folder : {"scenes", "hud", "ui"})
            std::filesystem::copy(std::string(VMR4_FIXTURES_DIR) + "/flat_study/" + folder, Assets() + folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
    }
};

// The 120 frames after the study is shown give a fault that comes late, once the scene is already
// drawn, the time to reach the log before its error lines are compared with an empty list.
TEST_F(FlatStudyFixture, TheStudyWithTheRealHudComesToRestOnIt)
{
    LayTheFlatStudyOver();
    RegisterRealHud();
    SetSetting("sample", "scene");
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add("the study at rest", nullptr, FramesPass(120));
    ASSERT_TRUE(PlayedToTheEnd(play, 3000, "--start-surface=ho_study"));
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}

// The same check from the other entrance: with the sample set to title and no start surface named,
// the run opens on the title screen and stays there.
TEST_F(FlatStudyFixture, TheTitleScreenComesToRestOnIt)
{
    LayTheFlatStudyOver();
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add("the title screen at rest", nullptr, FramesPass(120));
    ASSERT_TRUE(PlayedToTheEnd(play, 3000));
    const std::string log = Log();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
}
