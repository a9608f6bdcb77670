// The logical sequence: reading the global scene script, store 1 and its
// replay, the screen a load starts on, the looped sounds after a load, and
// the periodic highlights.
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/sequence_test_support.h"

#include "game/core/session.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zandor_interactive {
namespace {

using test::FatalMessageOf;
using test::SavedNumber;
using test::SavedText;

// The lamp belongs to ho_study and hums in state 2001 at volume 0.6. The sound distances give the
// same hum 0.6 in the study, 0.15 in the zoom-in and no entry for the menu. Item b is in no area's
// list, and the script has no item called ghost, which the replay test relies on.
constexpr const char* kStudyScript = R"(return {{
    LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'ho_study', items = {'lamp'}, states = {{state = 3500}}},
        {item = 'lamp', states = {{state = 2000}, {state = 2001, looped_sound = 'hum', sound_volume = 0.6},
                                  {state = 3}}},
        {item = 'b', states = {{state = 2000}, {state = 6}}},
        {item = 'ag_study_box_zoomin', states = {{state = 3501}}},
    },
    SoundDistances = {{sound_name = 'hum', areas = {{area_name = 'ho_study', sound_volume = 0.6},
                                                    {area_name = 'ag_study_box_zoomin', sound_volume = 0.15}}}},
}})";

using SequenceTest = test::SequenceTest;

// Each script breaks at a different depth: the script itself, the list of blocks, one block, and
// one replacement. Running into an error and returning a number end in the same message, since
// neither makes a table.
TEST_F(SequenceTest, BadGlobalScriptsEndTheGameNamingTheFile)
{
    const struct
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"error('broken')",
         "Global scene script scripts/global_lo_script.lua did not make a table of blocks"},
        {"return 5", "Global scene script scripts/global_lo_script.lua did not make a table of blocks"},
        {"return {}", "Global scene script scripts/global_lo_script.lua has no blocks"},
        {"return {7}", "Empty entry within table found"},
        {"return {{}}", "Block 1 of scripts/global_lo_script.lua has no LogicalItems table"},
        {"return {{LogicalItems = {}, OptionalReplacements = {{{item = 'a', states = {{state = 2000}}}}}}}",
         "A replacement in scripts/global_lo_script.lua names no block 10000"},
        {"return {{LogicalItems = {}, OptionalReplacements = {{block_to_replace = -1}}}}",
         "A replacement in scripts/global_lo_script.lua names no block -1"},
        {"return {{LogicalItems = {}, OptionalReplacements = {5}}}", "Empty entry within table found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FatalMessageOf([&] { Load(c.script); }), c.message) << c.script;
        // The sequence of the failed load is dropped here, so the next script starts without
        // blocks left from this one.
        sequence.reset();
    }
}

// Both replacements stand in the second block but name the first. The number 0.9 is cut down to 0,
// so the state 4001 version of a lands in block 0. Item c is not there yet and is added at the
// end, which makes three items.
TEST_F(SequenceTest, ReplacementsReachTheBlockTheyName)
{
    Load(R"(return {
        {LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}, {item = 'a', states = {{state = 2000}}}}},
        {LogicalItems = {}, OptionalReplacements = {
            {block_to_replace = 0.9, {item = 'a', states = {{state = 4001}}}},
            {block_to_replace = 0, {item = 'c', states = {{state = 2000}}}},
        }},
    })");
    const auto& items = sequence->GetBlocks()[0]->GetItems();
    ASSERT_EQ(items.size(), 3u);
    // Position 1 is the place a had in the script, so a replacement must not move the item or add
    // a second one.
    EXPECT_TRUE(items[1]->IsOfKind(kStateVirtual)) << "replaced in place";
    EXPECT_EQ(items[2]->GetName(), "c");
    EXPECT_TRUE(sequence->GetBlocks()[1]->GetItems().empty());
}

TEST_F(SequenceTest, OneClickInAFreshProfileSavesTheGoldenFile)
{
    Load(R"(return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}},
                                     {item = 's', states = {{state = 3500}}},
                                     {item = 'x', states = {{state = 2000}}}}}})");
    sequence->Start();
    // This has to follow Start, which publishes the scene functions to Lua. The change comes after
    // the block's setup and so belongs in the log.
    ASSERT_TRUE(Lua("SetLOState('x', 2000)"));
    // The scene is set directly and not through a switch, so no window or surface is needed for
    // the value to reach the file.
    sequence->SetCurrentScene("s");
    ASSERT_TRUE(sequence->GetStore().SaveIfDirty());

    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    std::ifstream golden(std::string(fixtures) + "/scene_logic/store1_one_click.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << golden.rdbuf();
    // The size is checked separately, so a fixture that is missing or cut short fails here and is
    // not mistaken for a fault in the saved bytes.
    EXPECT_EQ(bytes.str().size(), 29u);
    EXPECT_EQ(ReadStoreFile(), bytes.str());
}

// The log replays in order: the lamp goes to 2000, b to 6, ghost has no item to change, and the
// lamp then goes to 3. The later entry for the lamp wins.
TEST_F(SequenceTest, TheReplayRestoresStatesWithoutLoggingThemAgain)
{
    // The store is laid out as the scene, the zoom-in, the number of log entries with a name and a
    // state for each, and the number of item characters, here 0.
    WriteStoreFile(SavedText("ho_study") + SavedText("") + SavedNumber(4) + SavedText("lamp") +
                   SavedNumber(2000) + SavedText("b") + SavedNumber(6) + SavedText("ghost") + SavedNumber(2) +
                   SavedText("lamp") + SavedNumber(3) + SavedNumber(0));
    Load(kStudyScript);
    sequence->Start();
    EXPECT_EQ(Item("lamp")->GetState(), 3u);
    EXPECT_EQ(Item("b")->GetState(), 6u);
    // Still the four saved entries: a replay that logged its own changes would make the list grow
    // with every load. The entry for ghost stays although nothing answers to it.
    EXPECT_EQ(sequence->GetStateLog().size(), 4u);
    EXPECT_FALSE(sequence->DuringInit());
    EXPECT_EQ(sequence->GetCurrentScene(), "ho_study");
    // The loaded scene alone is expected, because no gate leads out of the study in this script.
    EXPECT_EQ(sequence->GetPrecacheSurfaces(), (std::vector<QL50::str>{"ho_study"}));

    // The counterpart of the replay: with the setup over, the same kind of change adds a fifth
    // entry at the end.
    ASSERT_TRUE(Lua("SetLOState('lamp', 2000)"));
    ASSERT_EQ(sequence->GetStateLog().size(), 5u) << "a change after the load is logged";
    EXPECT_EQ(sequence->GetStateLog().back(), std::make_pair(QL50::str("lamp"), uint32_t(2000)));
}

// The session's start surface competes with the saved scene. A start surface of ui_menu does not
// displace a saved ho_study, but another name does, even one that does not exist: no_such_screen
// then falls back to the menu with a warning instead of to the saved study.
TEST_F(SequenceTest, TheScreenALoadStartsOn)
{
    const struct
    {
        const char* saved;
        const char* argument;
        const char* expected;
        bool warns;
    } cases[] = {
        {"", "", "ui_menu", false},
        {"ho_study", "", "ho_study", false},
        {"ho_study", "ui_menu", "ho_study", false},
        {"", "ag_study_box_zoomin", "ag_study_box_zoomin", false},
        {"gone_scene", "", "ui_menu", true},
        {"ho_study", "no_such_screen", "ui_menu", true},
    };
    // One session serves all cases; each case sets its own start surface on it before loading.
    CreateSession();
    for (const auto& c : cases) {
        WriteStoreFile(SavedText(c.saved) + SavedText("") + SavedNumber(0) + SavedNumber(0));
        GetSession()->SetStartSurfaceName(c.argument);
        // The log keeps growing through the loop, so only the difference across this case's load
        // tells whether it warned.
        const int warnings = LogCount("is no area of the scene script");
        Load(kStudyScript);
        sequence->Start();
        EXPECT_EQ(sequence->GetCurrentScene(), c.expected) << c.saved << " / " << c.argument;
        EXPECT_EQ(LogCount("is no area of the scene script") - warnings, c.warns ? 1 : 0) << c.saved;
        // The history starts at the menu whatever screen the load chose, so the first GoBack has
        // somewhere to go.
        EXPECT_EQ(sequence->previousScreen, "ui_menu");
        sequence.reset();
    }
}

// Of the three saved characters only 2 is in range. The 7 and the 0xFFFFFFFF are dropped with one
// log line each, which leaves the key alone in the map.
TEST_F(SequenceTest, ItemCharactersKeepTheFirstAndDropSavedOnesOutOfRange)
{
    WriteStoreFile(SavedText("") + SavedText("") + SavedNumber(0) + SavedNumber(3) + SavedText("coin") +
                   SavedNumber(7) + SavedText("key") + SavedNumber(2) + SavedText("map") +
                   SavedNumber(0xFFFFFFFF));
    Load(kStudyScript);
    sequence->Start();
    EXPECT_EQ(sequence->GetItemCharacters().size(), 1u);
    EXPECT_EQ(sequence->GetItemCharacter("key"), Character::Silas);
    EXPECT_EQ(sequence->GetItemCharacter("coin"), Character::None);
    EXPECT_EQ(LogCount("is saved with character"), 2);
    // A second character for the same name is ignored, and this holds for an entry that came from
    // the file as well.
    sequence->SetItemCharacter("key", Character::Roland);
    EXPECT_EQ(sequence->GetItemCharacter("key"), Character::Silas);
}

// The scene is complete and survives. The log claims 0xFFFFFFF0 entries but ends after one name
// without a state, so no entry is whole and the log must stay empty. Reserving memory by the
// claimed count would fail the test's purpose.
TEST_F(SequenceTest, ADamagedStoreKeepsWhatIsWholeAndAllocatesNothingMore)
{
    // A count of four thousand million entries in a file of a few bytes.
    WriteStoreFile(SavedText("ho_study") + SavedText("") + SavedNumber(0xFFFFFFF0) + SavedText("lamp"));
    Load(kStudyScript);
    sequence->Start();
    EXPECT_EQ(sequence->GetCurrentScene(), "ho_study");
    EXPECT_TRUE(sequence->GetStateLog().empty());
    EXPECT_EQ(LogCount("is damaged or short"), 1);
}

// The volume follows the screen that shows and not the saved scene, which is ho_study in all three
// cases. The zoom-in's 0.15 wins over the 0.6 of the study beneath it. On the menu the sound still
// exists, but at volume 0.
TEST_F(SequenceTest, TheLampHumsAfterALoadOnlyWhileItsSceneShows)
{
    const struct
    {
        const char* shown;
        int slot;
        float volume;
    } cases[] = {
        {"ho_study", 1, 0.6f},
        {"ag_study_box_zoomin", 3, 0.15f},
        {"ui_menu", 1, 0.0f},
    };
    for (const auto& c : cases) {
        WriteStoreFile(SavedText("ho_study") + SavedText("") + SavedNumber(1) + SavedText("lamp") +
                       SavedNumber(2001) + SavedNumber(0));
        // Each case gets a new window before the load, because Start works out the volumes from
        // what is on screen at that time.
        window = std::make_unique<test::TestSceneWindow>();
        // A zoom-in lies over a scene, so its case first shows the study in slot 1 and then the
        // zoom-in in slot 3.
        Show(c.slot == 3 ? "ho_study" : c.shown, 1, {2, 25});
        if (c.slot == 3)
            Show(c.shown, 3, {2, 3});
        Load(kStudyScript);
        sequence->Start();
        auto& lamp = static_cast<LogicalClickableItem&>(*Item("lamp"));
        ASSERT_NE(lamp.GetLoopedSound(), nullptr) << c.shown;
        EXPECT_FLOAT_EQ(lamp.GetLoopedSound()->volume, c.volume) << c.shown;
        // A profile switch loads again on the same screen.
        sequence->GetStore().Reload();
        // The lamp reference was taken before the reload and is used after it, so a reload has to
        // set the same item up again and not replace it with a new one.
        ASSERT_NE(lamp.GetLoopedSound(), nullptr);
        EXPECT_FLOAT_EQ(lamp.GetLoopedSound()->volume, c.volume) << c.shown << " after another load";
        sequence.reset();
    }
}

// The table is shared by all blocks and not merged: only the second block's attic is left, and the
// hall of the first is gone.
TEST_F(SequenceTest, ALaterBlocksSoundDistancesReplaceAnEarlierOnes)
{
    Load(R"(return {
        {LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}},
         SoundDistances = {{sound_name = 'hum', areas = {{area_name = 'hall'}}}}},
        {LogicalItems = {}, SoundDistances = {{sound_name = 'wind', areas = {{area_name = 'attic'}}}}},
    })");
    sequence->Start();
    const auto& areas = SoundAreaTable::Instance().GetAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas.begin()->first, "attic");
}

// The callback reads the area's state through a scene function, so it can only give 3500 if it
// runs after both the functions and the state are there. Run too early, it would leave entered
// unset.
TEST_F(SequenceTest, AnAreaEnteredBeforeTheStartRunsItsCallbackOnceTheFunctionsExist)
{
    Load(R"lua(return {{LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'hall', lua_callback_on_enter = "entered = GetLOState('hall')", states = {{state = 3500}}}}}})lua");
    sequence->RunAreaCallback("hall", "lua_callback_on_enter");
    EXPECT_EQ(LuaString("entered"), "nil") << "the window opened straight on the hall";
    sequence->Start();
    EXPECT_EQ(LuaString("entered"), "3500");
    EXPECT_EQ(LogCount("Callback[hall, 3500]: entered = GetLOState('hall')"), 1);
    // With the sequence started there is nothing to wait for, so the same request runs at once and
    // the log count goes from 1 to 2.
    sequence->RunAreaCallback("hall", "lua_callback_on_enter");
    EXPECT_EQ(LogCount("Callback[hall, 3500]"), 2) << "once started, at once";
    EXPECT_EQ(LogCount("Lua error"), 0);
}

// Each counter falls by one per frame and, on reaching 0, takes its next length within the same
// frame. The first is refilled with 550, the second with 50 and the third with 75.
TEST_F(SequenceTest, InterestCountersRunOutAfter150And50And150FramesThen550And50And75)
{
    Load(kStudyScript);
    sequence->Start();
    auto counters = [&] {
        const uint32_t* c = sequence->GetInterestCounters();
        return std::vector<uint32_t>{c[0], c[1], c[2]};
    };
    EXPECT_EQ(counters(), (std::vector<uint32_t>{150, 50, 150}));
    sequence->Update();
    EXPECT_EQ(counters(), (std::vector<uint32_t>{150, 50, 150})) << "nothing before the scene is ready";
    sequence->SetSceneReady(true);
    // The loop makes 49 updates, so the counters stand at 150 - 49 = 101, 50 - 49 = 1 and 101. The
    // next update brings the second to 0, and it shows 50 again at once.
    for (int frame = 1; frame < 50; ++frame)
        sequence->Update();
    EXPECT_EQ(counters(), (std::vector<uint32_t>{101, 1, 101}));
    sequence->Update();
    EXPECT_EQ(counters(), (std::vector<uint32_t>{100, 50, 100})) << "the 50th frame";
    // Another 100 frames bring the first and third from 100 to 0, so they show their new lengths.
    // The second runs out at frames 100 and 150 and stands at 50 once more.
    for (int frame = 51; frame <= 150; ++frame)
        sequence->Update();
    EXPECT_EQ(counters(), (std::vector<uint32_t>{550, 50, 75})) << "the 150th frame";
}

// The real content script is run against made-up pictures, then saved and loaded twice: by a new
// sequence and by a reload of the running one.
TEST_F(SequenceTest, TheContentsScriptLoadsAndRoundTripsStoreOne)
{
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    std::ifstream file(std::string(fixtures) + "/../../content/scripts/global_lo_script.lua");
    std::stringstream script;
    script << file.rdbuf();
    // A file that cannot be opened reads as empty text, so this stops the test with a clear cause
    // before the script is run.
    ASSERT_FALSE(script.str().empty());
    // The pictures the content's items show, as hit regions.
    std::string sets;
    for (const char* name :
         {"cup",           "quill",           "book",         "candle",        "key_a",          "key_b",
          "lock",          "lock_open",       "box",          "box_open",      "lamp_off",       "lamp_on",
          "board",         "board_done",      "board_locked", "jigsaw",        "jigsaw_done",    "spotdiff",
          "spotdiff_done", "spotdiff_locked", "codelock",     "codelock_done", "codelock_locked"})
        sets += std::string("{name = 'ho_study_pr_") + name +
                "', hit_test_region = {x = 0, y = 0, width = 4, height = 4}},";
    for (const char* name : {"atticdoor", "atticdoor_done", "atticdoor_locked"})
        sets += std::string("{name = 'ho_study_pr_") + name +
                "', hit_test_region = {x = 0, y = 0, width = 4, height = 4}},";
    for (const char* name : {"lantern", "globe", "clock", "cube1", "cube2", "cube3", "cube4", "cube5",
                             "cube1open", "cube2open", "cube3open", "cube4open", "cube5open"})
        sets += std::string("{name = 'ho_attic_pr_") + name +
                "', hit_test_region = {x = 0, y = 0, width = 4, height = 4}},";
    sets += "{name = 'ag_study_box_zoomin_pr_gem', hit_test_region = {x = 0, y = 0, width = 4, height = 4}},";
    // All the made-up sets go into one surface script, under the full names that the content's
    // items refer to. A picture added to the content needs its name in the lists above.
    AddFile("scripts/surfaces/visual_item_surface.lua",
            "surface = {surface_items = {Items = {" + sets + "}}}");
    // The attic's part of the logic, the scrolling puzzle's and the kit they
    // build on, which the script reads from their own files.
    for (const char* name :
         {"scripts/attic.lua", "scripts/kit.lua", "minigames/scrolling/scrolling_puzzle.lua"}) {
        std::ifstream part(std::string(fixtures) + "/../../content/" + name);
        std::stringstream text;
        text << part.rdbuf();
        ASSERT_FALSE(text.str().empty()) << name;
        AddFile(name, text.str());
    }
    Load(script.str());
    sequence->Start();
    for (const char* area : {"ui_menu", "ui_journal", "ho_study", "ag_study_box_zoomin"})
        EXPECT_NE(sequence->GetCurrentBlock()->FindArea(area), nullptr) << area;
    EXPECT_EQ(Item("ho_study")->GetParents().size(), 1u);
    EXPECT_EQ(Item("ag_study_box_zoomin")->GetState(), 3501u);
    const auto& groups = sequence->GetCurrentBlock()->FindArea("ho_study")->GetItemGroups();
    // The groups show what the first visit deals: the first of the two holds the cup and the
    // quill, in that order.
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0]->GetName(), "list_cup") << "the first visit deals cup and quill";
    EXPECT_EQ(groups[0][1]->GetName(), "list_quill");
    EXPECT_EQ(GetGateTarget(Item("gate_box")), Item("ag_study_box_zoomin"));
    // The gate already knows its target while it is still closed, so target and state are checked
    // separately.
    EXPECT_EQ(Item("gate_box")->GetState(), 6u) << "the box waits for the lock";
    EXPECT_EQ(GetGateTarget(Item("gate_spotdiff")), Item("mg_spotdiff"));
    EXPECT_EQ(Item("gate_spotdiff")->GetState(), 6u) << "spot the difference waits for the second visit";
    EXPECT_EQ(GetGateTarget(Item("gate_codelock")), Item("ag_codelock_zoomin"));
    EXPECT_EQ(Item("gate_codelock")->GetState(), 6u) << "the code lock waits for the second visit";
    EXPECT_EQ(Item("ag_codelock_zoomin")->GetState(), 3501u) << "opened over the study";
    EXPECT_EQ(Item("finamecardvic1")->GetState(), 1002u) << "the lock's reward is not given out yet";
    ASSERT_TRUE(Lua("SetLOState('study_lamp', 2001)"));
    sequence->SetCurrentScene("ho_study");
    ASSERT_TRUE(sequence->GetStore().SaveIfDirty());
    const std::string saved = ReadStoreFile();

    // The first sequence is destroyed before the second is loaded, so the lamp's state can only
    // come from the saved file.
    sequence.reset();
    Load(script.str());
    sequence->Start();
    EXPECT_EQ(Item("study_lamp")->GetState(), 2001u);
    EXPECT_EQ(sequence->GetCurrentScene(), "ho_study");
    sequence->GetStore().Reload();
    EXPECT_EQ(Item("study_lamp")->GetState(), 2001u);
    EXPECT_TRUE(sequence->GetStore().SaveIfDirty());
    // After two loads the file must match byte for byte. A replay that logged itself would
    // lengthen the log and show up here.
    EXPECT_EQ(ReadStoreFile(), saved);
}

} // namespace
} // namespace zandor_interactive
