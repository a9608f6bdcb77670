/*
 * Builds mechanical puzzles from Lua text, plays presses, Lua calls and frames on them and checks
 * what comes out. The content has to be written, mostly through Script(), and m_states filled
 * before Puzzle() is called, since that call loads the one and copies the other into a scene that
 * records what it is asked to do. Results are read from the scene's log, the sounds played, the
 * marks left by the content's callbacks and the saved states. Reading the log or the sounds
 * empties them, while the marks pile up through a test, so the expected marks grow from step to
 * step.
 */
#include "game/minigames_difference/mechanical_puzzle_surface.h"

#include "game/minigames_difference/mechanical_puzzle_names.h"
#include "game/minigames_difference/mechanism_scene.h"
#include "game/minigames_difference/mechanism_scene_test_support.h"

#include "game/animation/keyed_animation.h"
#include "game/core/fatal_test_support.h"
#include "game/core/profile_manager.h"
#include "game/core/statistics_manager.h"
#include "game/core/storage_manager.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using Strings = std::vector<std::string>;
using Stage = MechanicalPuzzleSurface::MechanismStage;
using namespace mechanical_puzzle_names;

// A file of tests/fixtures/mechanical_puzzle/.
std::string MechanismFixture(const std::string& file)
{
    // A std::string can't be made from a null pointer, so an unset variable becomes an empty
    // prefix. A file that can't be opened then reads as empty text; the expectation names it but
    // does not stop the test, and the empty text is still returned.
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures != nullptr ? fixtures : "") + "/mechanical_puzzle/" + file,
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file;
    return bytes.str();
}

using RecordingScene = test::RecordingSceneOf<MechanismScene>;

// One entry of the Lua item list, with its own trailing comma so that calls can be joined with +.
// A part's centre follows from the box: x 300, y 300, size 100 gives (350, 350), the point the
// tests press to hit that target.
std::string MechanismBox(const char* name, int x, int y, int size)
{
    return std::string("{name = '") + name + "', hit_test_region = {x = " + std::to_string(x) +
           ", y = " + std::to_string(y) + ", width = " + std::to_string(size) +
           ", height = " + std::to_string(size) + "}},\n";
}

// Two targets side by side, the second open while Door() gives a positive
// number; a gear that goes on the first, a key that opens the mechanism from
// the second without showing, and a wheel.
const char* const kPlacements = R"(
    {name = 'gearplace', item = 'lo_gearplace', set = 'mech_rg_gearplace', sparkling = true},
    {name = 'wheelplace', item = 'lo_wheelplace', set = 'mech_rg_wheelplace', condition = 'Door()'},
)";
// The wrong target stands first in placable_on, so a drop there shows that being allowed on a
// target and being correct on it are judged apart. The raw string needs the lua delimiter because
// the callbacks contain a bracket followed by a quote, which would end a plain one.
const char* const kGear = R"lua(
    {name = 'gear', set = 'mech_pr_gear', inventory_item = 'inv_gear', placable_on = {'wheelplace', 'gearplace'},
     correct_placement = {'gearplace'}, correct_placement_callback = "Mark('ok')",
     incorrect_placement_callback = "Mark('wrong')"},
)lua";
// With no callbacks of its own, the key adds nothing to the marks, so they can be compared without
// regard to it.
const char* const kKey = R"(
    {name = 'key', set = 'mech_pr_key', inventory_item = 'inv_key', do_not_place = true,
     placable_on = {'wheelplace'}, correct_placement = {'wheelplace'}},
)";
// Turning back_to_inventory off, which is on by default, changes two things the tests look at: a
// refused wheel stays on the cursor, and a wheel taken off its target keeps its saved state.
const char* const kWheel = R"(
    {name = 'wheel', set = 'mech_pr_wheel', inventory_item = 'inv_wheel', back_to_inventory = false,
     placable_on = {'wheelplace'}, correct_placement = {'wheelplace'}},
)";

// Holds the puzzles of a test and the scene of the newest one. Tests that need the surface gone
// destroy it through m_puzzles, so no other shared pointer to a puzzle should be kept.
class MechanicalPuzzleSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be up before its sound manager is swapped for one that reads the
        // sound groups of sounds.lua. The sound files themselves can be empty, because the tests
        // look at which files play and not at their contents.
        test::PlayingSurfaceTest::SetUp();
        DestroyExtendedSoundManager();
        MakeManager(MechanismFixture("sounds.lua"));
        for (const char* file : {"sounds/empty_click.ogg", "sounds/puzzle_done.ogg",
                                 "sounds/default_place.ogg", "sounds/default_action.ogg",
                                 "sounds/gear_place.ogg", "sounds/gear_action.ogg", "sounds/gear_loop.ogg"})
            AddFile(file, "");
        SetGameScriptForTests(m_script.get());
        CreateStatisticsManager();
        MechanicalPuzzleSurface::PublishLuaFunctions();
        // Door() is the condition of the wheelplace target, so a test opens or closes that target
        // by assigning the Lua variable door.
        ASSERT_TRUE(Lua("door = 1 function Door() return door end"));
    }
    void TearDown() override
    {
        // The teardown runs against the order of SetUp. The puzzles go first, because destroying
        // them saves their stores and they should still find the Lua names, the statistics and the
        // script in place.
        m_puzzles.clear();
        MechanicalPuzzleSurface::WithdrawLuaFunctions();
        DestroyStatisticsManager();
        SetGameScriptForTests(nullptr);
        test::PlayingSurfaceTest::TearDown();
    }

    // Writes the type script with a single visit and the visual items it refers to. The extra text
    // is pasted after the last key of the visit, so it must begin with a comma; the bad content
    // test uses it to give initial_code a second time and expects the later value to count.
    void Script(const std::string& items, const std::string& extra = "",
                const std::string& placements = kPlacements)
    {
        AddFile("scripts/surfaces/mechanical_puzzle_surface.lua",
                "surface = {configuration_table = {reset_animations = {}, visit1 = {placements = {" +
                    placements + "}, items = {" + items +
                    "}, initial_code = \"Mark('start')\", lua_on_begin = \"Mark('begin')\", "
                    "mechanism_succeeded_callback = \"Mark('win')\", mechanism_failed_callback = "
                    "\"Mark('fail')\", "
                    "skip_callback = \"Mark('skip')\", lua_on_end = \"Mark('end')\"" +
                    extra + "}}}");
        // The boxes of the targets and of the parts' home positions do not overlap, so a press
        // hits one thing at most. The last box is the dial picture, which the castle tests turn.
        AddFile("scripts/surfaces/visual_item_surface.lua",
                "surface = {surface_items = {Items = {" + MechanismBox("mech_rg_gearplace", 300, 300, 100) +
                    MechanismBox("mech_rg_wheelplace", 500, 300, 100) +
                    MechanismBox("mech_pr_gear", 20, 20, 40) + MechanismBox("mech_pr_key", 80, 20, 40) +
                    MechanismBox("mech_pr_wheel", 140, 20, 40) +
                    MechanismBox("rg_ottoman_castle_pr_metalbrasssun", 700, 500, 60) + "}}}");
    }

    // A built puzzle over the recording scene.
    MechanicalPuzzleSurface& Puzzle(const char* name = "mech")
    {
        // The order matters: the name is set before Load, so that messages about bad content can
        // carry it, and the scene is in place before ResetStart, which opens the targets and runs
        // lua_on_begin. The final Take drops the log of the building, so a test sees just what it
        // causes itself. The mark of lua_on_begin stays, which is why the expected marks start
        // with "begin".
        auto puzzle = std::make_shared<MechanicalPuzzleSurface>("scene/");
        puzzle->SetName(name);
        puzzle->SetRect(QL50::TRect(0, 0, 1024, 768));
        puzzle->Load();
        auto scene = std::make_unique<RecordingScene>(&log);
        m_scene = scene.get();
        m_scene->states = m_states;
        puzzle->SetScene(std::move(scene));
        puzzle->ResetStart();
        m_puzzles.push_back(puzzle);
        Take();
        return *puzzle;
    }

    // Frames of 16 ms of the surface.
    static void Frames(MechanicalPuzzleSurface& puzzle, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            puzzle.Update();
        }
    }
    // The playings of the sound file, whatever its group.
    std::vector<std::shared_ptr<test::FakePlaybackState>> Playings(const std::string& file) const
    {
        // The result keeps the order of playing, so index 0 is the oldest. The search from
        // position 0 matches the start of the name alone, which leaves room for whatever follows
        // the file name.
        std::vector<std::shared_ptr<test::FakePlaybackState>> found;
        for (const auto& playback : engine->playbacks)
            if (playback->sound.rfind(file, 0) == 0)
                found.push_back(playback);
        return found;
    }
    static void Click(MechanicalPuzzleSurface& puzzle, int x, int y)
    {
        bool handled = false;
        puzzle.OnMouseDown(TPoint(x, y), handled);
    }
    // A press with the inventory item on the cursor.
    void Drop(MechanicalPuzzleSurface& puzzle, const char* item, int x, int y)
    {
        m_scene->held = item;
        Click(puzzle, x, y);
    }
    static bool Shown(MechanicalPuzzleSurface& puzzle, const char* set)
    {
        return puzzle.GetItemManager()->GetSet(set, false)->IsEnabled();
    }
    static const MechanicalPuzzleSurface::MechanicalItem& Item(MechanicalPuzzleSurface& puzzle,
                                                               const char* name)
    {
        // The part must be in the configuration: FindItem gives a pointer and it is dereferenced
        // unchecked.
        return *puzzle.FindItem(name);
    }
    static const MechanicalPuzzleSurface::Placement& Target(MechanicalPuzzleSurface& puzzle, const char* name)
    {
        return puzzle.FindPlacement(name);
    }
    // Takes the whole log, so lines of other kinds, such as those of the HUD, are lost after this
    // call. The kept lines lose the six characters of their prefix.
    Strings SceneLines()
    {
        Strings lines;
        for (const std::string& line : Take())
            if (line.rfind("scene ", 0) == 0)
                lines.push_back(line.substr(6));
        return lines;
    }
    // The state and the target's name, as in "3 gearplace". "none" means that the store has no
    // entry for the part, which differs from "0 ", an entry that says not placed. The count before
    // the at keeps the look-up from adding an entry.
    static std::string Saved(MechanicalPuzzleSurface& puzzle, const char* item)
    {
        const ItemPersistentState* saved =
            puzzle.GetItemStates().Peek().count(item) ? &puzzle.GetItemStates().Peek().at(item) : nullptr;
        return saved ? std::to_string(saved->state) + " " + saved->placement.c_str() : "none";
    }
    // Destroys the puzzles, which saves their stores.
    void Leave() { m_puzzles.clear(); }

    // Owned by the puzzle built last. It points nowhere once that puzzle is destroyed, and a
    // second Puzzle() call moves it to the new scene.
    RecordingScene* m_scene = nullptr;
    // Copied into each new scene. What a puzzle changes in its scene's states does not come back
    // here, so the next puzzle starts from these values again.
    std::map<std::string, int> m_states;
    std::vector<std::shared_ptr<MechanicalPuzzleSurface>> m_puzzles;
};

TEST_F(MechanicalPuzzleSurfaceTest, BadContentEndsTheGameNamingWhatIsWrong)
{
    struct Case
    {
        std::string placements;
        std::string items;
        std::string extra;
        const char* message;
    } const cases[] = {
        {"{item = 'i', set = 'mech_rg_gearplace'}", "", "", "Can't read 'name' attribute in table"},
        {"{name = '', item = 'i', set = 'mech_rg_gearplace'}", "", "",
         "Can't read 'name' attribute in table"},
        {"{name = 'p', set = 'mech_rg_gearplace'}", "", "", "Can't read 'item' attribute in table"},
        {"{name = 'p', item = 'i', set = ''}", "", "", "Can't read 'set' attribute in table"},
        {"{name = 'p', item = 'i', set = 'nothing'}", "", "", "Set with name 'nothing' not found"},
        {kPlacements, "{name = 'g', set = 'mech_pr_gear', correct_placement = {}}", "",
         "Can't read 'placable_on' table"},
        {kPlacements, "{name = 'g', set = 'mech_pr_gear', placable_on = {}}", "",
         "Can't read 'correct_placement' table"},
        {kPlacements, "{name = 'g', set = 'mech_pr_gear', placable_on = {'x'}, correct_placement = {}}", "",
         "Placement x not found"},
        {kPlacements,
         "{name = 'g', set = 'mech_pr_gear', placable_on = {{rotation = 1}}, correct_placement = {}}", "",
         "Can't read placement entry of configuration."},
        {kPlacements, "", ", initial_code = ''", "Initial code not defined"},
        // The set look-ups come first.
        {kPlacements, "{name = 'g', set = 'gone', placable_on = {}, correct_placement = {}}",
         ", initial_code = ''", "Set with name 'gone' not found"},
    };
    // Each row breaks one thing in otherwise readable content, except the last, which has two
    // faults to show which is reported. The single tables after the loop go one level deeper each
    // time, from no configuration table to a visit without items.
    for (const Case& c : cases) {
        Script(c.items, c.extra, c.placements);
        EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), c.message) << c.placements << c.items;
    }
    AddFile("scripts/surfaces/mechanical_puzzle_surface.lua", "surface = {}");
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), "Mechanical puzzle mech has no 'configuration_table'");
    AddFile("scripts/surfaces/mechanical_puzzle_surface.lua", "surface = {configuration_table = {}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), "Can't read 'reset_animations' entries");
    AddFile("scripts/surfaces/mechanical_puzzle_surface.lua",
            "surface = {configuration_table = {reset_animations = {}, visit1 = {items = {}}}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), "Mechanical puzzle mech has no 'placements'");
    AddFile("scripts/surfaces/mechanical_puzzle_surface.lua",
            "surface = {configuration_table = {reset_animations = {}, visit1 = {placements = {}}}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), "Mechanical puzzle mech has no 'items'");
}

TEST_F(MechanicalPuzzleSurfaceTest, TheConfigurationBuildsTheRecordsAndTheStartOpensTheTargets)
{
    Script(std::string(kGear) + kKey);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    ASSERT_EQ(puzzle.GetPlacements().size(), 2u);
    ASSERT_EQ(puzzle.GetItems().size(), 2u);
    // The surface also answers to the kinds it is built upon, here 21 and 0, but not to a
    // neighbouring number.
    EXPECT_TRUE(puzzle.IsOfKind(29) && puzzle.IsOfKind(21) && puzzle.IsOfKind(0) && !puzzle.IsOfKind(30));
    EXPECT_FALSE(puzzle.ItemAnimationFlag());
    // A target given as a plain name, without a table of its own, gets the rotation 5 in
    // placable_on. The home position is the centre of the gear's box: 20 + 40 / 2 = 40 on both
    // axes.
    EXPECT_EQ(Item(puzzle, "gear").placable_on.at(0).rotation, 5);
    EXPECT_EQ(Item(puzzle, "gear").home_position, QL50::TVec2(40, 40));
    EXPECT_FALSE(Shown(puzzle, "mech_pr_gear"));
    EXPECT_FALSE(Shown(puzzle, "mech_rg_gearplace"));
    // Both targets are open for different reasons: gearplace has no condition, and the condition
    // of wheelplace returns 1.
    EXPECT_TRUE(Target(puzzle, "gearplace").enabled && Target(puzzle, "wheelplace").enabled);
    EXPECT_EQ(Marks(), "begin");
    EXPECT_EQ(puzzle.GetStage(), Stage::Idle);
}

TEST_F(MechanicalPuzzleSurfaceTest, DropsAreJudgedByTheFirstOpenFreeTargetUnderThePart)
{
    Script(std::string(kGear) + kKey);
    MechanicalPuzzleSurface& puzzle = Puzzle();

    // Wrong target first in the list: refused, left free, the callback runs,
    // the item goes back to the inventory.
    Drop(puzzle, "inv_gear", 550, 350);
    // The point lies in the wheelplace box, 500 to 600 by 300 to 400. The target's item passes
    // through kTargetUnavailable and then kTargetRefused before it is shown plain again, and the
    // gear goes back last.
    EXPECT_EQ(SceneLines(),
              (Strings{"lo_wheelplace 2", "lo_wheelplace 6", "lo_wheelplace plain", "held back inv_gear"}));
    EXPECT_EQ(Marks(), "beginwrong");
    EXPECT_FALSE(Target(puzzle, "wheelplace").occupied);
    EXPECT_FALSE(Item(puzzle, "gear").placed);
    EXPECT_EQ(Saved(puzzle, "gear"), "none");

    // The right one: placed, shown, saved, its sound.
    TakeSounds();
    Drop(puzzle, "inv_gear", 350, 350);
    EXPECT_TRUE(Item(puzzle, "gear").placed);
    EXPECT_TRUE(Shown(puzzle, "mech_pr_gear"));
    // The part is moved from its home at (40, 40) to the centre of the target's box, 300 + 100 /
    // 2.
    EXPECT_EQ(puzzle.GetItemManager()->GetSet("mech_pr_gear", false)->GetCenter(), QL50::TVec2(350, 350));
    EXPECT_EQ(Saved(puzzle, "gear"), "3 gearplace");
    EXPECT_EQ(m_scene->states["inv_gear"], 1000);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/gear_place.ogg"});
    const Strings lines = SceneLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "cursor default"), lines.end());
    EXPECT_EQ(Marks(), "beginwrongok");

    // Occupied now: skipped without a guide; nothing else lies there.
    Drop(puzzle, "inv_gear", 350, 350);
    EXPECT_EQ(SceneLines(), (Strings{"held back inv_gear"}));

    // Nowhere: the held item not ours falls through to the empty click.
    TakeSounds();
    Drop(puzzle, "inv_other", 900, 700);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/empty_click.ogg"});
}

TEST_F(MechanicalPuzzleSurfaceTest, ADisabledTargetShowsItsGuideAndAPartForThePuzzleOnlyIsUsedUnseen)
{
    Script(std::string(kGear) + kKey + kWheel);
    // The Lua value true is not a positive number, so it leaves the target closed although Lua
    // itself would count it as true.
    ASSERT_TRUE(Lua("door = true"));
    MechanicalPuzzleSurface& puzzle = Puzzle();
    EXPECT_FALSE(Target(puzzle, "wheelplace").enabled);

    // The wheel stays on the cursor without back_to_inventory.
    Drop(puzzle, "inv_wheel", 550, 350);
    EXPECT_EQ(SceneLines(), (Strings{"guide wheelplace_disabled"}));
    EXPECT_EQ(m_scene->held, "inv_wheel");

    ASSERT_TRUE(Lua("door = 2"));
    // The enabled flag is stored in the target, so after door changes the conditions are evaluated
    // again before the next drop.
    puzzle.UpdatePlacements();
    Take();
    Drop(puzzle, "inv_key", 550, 350);
    // A part with do_not_place counts as placed and occupies its target, yet its picture stays
    // hidden and nothing is saved for it. Its inventory item ends in kItemUsedUnplaced, 1003,
    // where the shown gear ends in 1000.
    EXPECT_TRUE(Item(puzzle, "key").placed);
    EXPECT_FALSE(Shown(puzzle, "mech_pr_key"));
    EXPECT_EQ(m_scene->states["inv_key"], 1003);
    EXPECT_EQ(Saved(puzzle, "key"), "none");
    EXPECT_TRUE(Target(puzzle, "wheelplace").occupied);
    EXPECT_EQ(m_scene->states["lo_wheelplace"], 2);

    // A failing condition closes the target instead of keeping 2.
    ASSERT_TRUE(Lua("door = nil function Door() error('broken') end"));
    // The second argument is the target's item, lo_wheelplace, and not its name, wheelplace.
    // Freeing the target evaluates its condition again, and here that raises a Lua error.
    puzzle.UnplaceItem("key", "lo_wheelplace");
    EXPECT_FALSE(Target(puzzle, "wheelplace").enabled);
}

TEST_F(MechanicalPuzzleSurfaceTest, SavedPartsSnapBackAfterLeavingAndAReturnedPartDoesNot)
{
    Script(std::string(kGear) + kKey + kWheel);
    {
        MechanicalPuzzleSurface& puzzle = Puzzle();
        Drop(puzzle, "inv_gear", 350, 350);
        Drop(puzzle, "inv_wheel", 550, 350);
        EXPECT_EQ(Saved(puzzle, "wheel"), "3 wheelplace");
        // The wheel given back through "socha": saved as not placed, key kept.
        ASSERT_TRUE(Lua("UnplaceItem('wheel', 'socha')"));
        EXPECT_EQ(Saved(puzzle, "wheel"), "0 ");
        EXPECT_EQ(m_scene->states["inv_wheel"], 1004);
        Leave();
    }
    Take();
    MechanicalPuzzleSurface& again = Puzzle();
    // There is no second "ok": putting a saved part back does not run the placement callback
    // again, or the content would react to the same placement at each visit.
    EXPECT_EQ(Marks(), "beginokbegin");
    EXPECT_TRUE(Item(again, "gear").placed);
    EXPECT_TRUE(Shown(again, "mech_pr_gear"));
    EXPECT_TRUE(Target(again, "gearplace").occupied);
    EXPECT_FALSE(Item(again, "wheel").placed);
    EXPECT_FALSE(Shown(again, "mech_pr_wheel"));

    // Without back_to_inventory or "socha" the saved state stays placed.
    Drop(again, "inv_wheel", 550, 350);
    again.UnplaceItem("wheel", "lo_wheelplace");
    EXPECT_EQ(Saved(again, "wheel"), "3 wheelplace");
    // The restart shows what the kept state is for: the wheel was taken off its target a moment
    // ago, but the saved entry still names wheelplace and brings it back.
    again.Restart();
    EXPECT_TRUE(Item(again, "wheel").placed);
}

TEST_F(MechanicalPuzzleSurfaceTest, APuzzleStillOpenAtExitIsSavedWithTheOtherStores)
{
    // The settings and both managers are set up before the puzzle is built, and the puzzle is
    // destroyed before them at the end, because its destructor saves its store.
    QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Tests0123456");
    QL50::SetSetting("defaultfullscreen", "0");
    GetSession()->SetScreenModeApplied(true);
    CreateProfileManager();
    CreateStorageManager();
    Script(kGear);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    Drop(puzzle, "inv_gear", 350, 350);
    GetStorageManager()->SaveAll();
    EXPECT_FALSE(puzzle.GetStore().IsDirty());
    // The file name joins the store number 5, the puzzle's name and the visit, so puzzles with
    // different names do not share a file.
    std::ifstream in(m_userDir + "/default_5mech_visit1.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The length is given because the text contains zero bytes; without it the string would stop
    // after its first byte.
    EXPECT_EQ(bytes.str(), std::string("\x01\0\0\0\x05\0\0\0gear\0\x03\0\0\0\x0a\0\0\0gearplace\0", 31));
    m_puzzles.clear();
    DestroyStorageManager();
    DestroyProfileManager();
    QL50::ClearSettings();
}

TEST_F(MechanicalPuzzleSurfaceTest, APartSavedOnATargetClosedAtTheRestartShowsButHoldsNothing)
{
    Script(kWheel);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    Drop(puzzle, "inv_wheel", 550, 350);
    ASSERT_EQ(Saved(puzzle, "wheel"), "3 wheelplace");
    ASSERT_TRUE(Lua("door = 0"));
    Take();
    // The target's condition is read again before the saved wheel is put back. With door at 0 the
    // target refuses it and shows the same guide as for a drop, but the wheel's picture and its
    // placed flag are kept.
    puzzle.Restart();
    EXPECT_TRUE(Item(puzzle, "wheel").placed);
    EXPECT_TRUE(Shown(puzzle, "mech_pr_wheel"));
    EXPECT_FALSE(Target(puzzle, "wheelplace").occupied);
    const Strings lines = SceneLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "guide wheelplace_disabled"), lines.end());
}

TEST_F(MechanicalPuzzleSurfaceTest, ASavedTargetThatIsGoneIsSkippedWithAWarning)
{
    Script(kGear);
    {
        MechanicalPuzzleSurface& puzzle = Puzzle();
        // Writes a saved entry straight into the store, as if the content had once had such a
        // target. The entry is met twice: by Restart on this puzzle and by the start of a new one
        // after leaving.
        puzzle.SavedState("gear") = {3, "oldplace"};
        puzzle.Restart();
        EXPECT_FALSE(Item(puzzle, "gear").placed);
        Leave();
    }
    MechanicalPuzzleSurface& again = Puzzle();
    EXPECT_FALSE(Item(again, "gear").placed);
}

TEST_F(MechanicalPuzzleSurfaceTest, APartPlacedByDefaultHoldsItsTargetUnlinked)
{
    Script(std::string(kGear) + R"({name = 'wheel', set = 'mech_pr_wheel', defaultly_placed = true,
        placable_on = {'wheelplace'}, correct_placement = {'wheelplace'}},)");
    MechanicalPuzzleSurface& puzzle = Puzzle();
    EXPECT_TRUE(Item(puzzle, "wheel").placed);
    EXPECT_TRUE(Shown(puzzle, "mech_pr_wheel"));
    EXPECT_TRUE(Target(puzzle, "wheelplace").occupied);
    // With no link from the part to its target, UnplaceItem clears the part's placed flag and
    // leaves the target occupied.
    EXPECT_EQ(Item(puzzle, "wheel").current_placement, nullptr);
    puzzle.UnplaceItem("wheel", "lo_wheelplace");
    EXPECT_FALSE(Item(puzzle, "wheel").placed);
    EXPECT_TRUE(Target(puzzle, "wheelplace").occupied);
}

TEST_F(MechanicalPuzzleSurfaceTest, TheMechanismRunsFailsAndSucceedsOnceThroughLua)
{
    Script(kGear);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    ASSERT_TRUE(Lua("StartMechanism()"));
    EXPECT_EQ(puzzle.GetStage(), Stage::Running);
    // No drops while running.
    Drop(puzzle, "inv_gear", 350, 350);
    EXPECT_FALSE(Item(puzzle, "gear").placed);

    // A failed mechanism can't be started again until its effect has ended, so the second start
    // leaves no mark. The scene records the delayed call of kFailedEffectMs without running it;
    // the test makes that call itself.
    ASSERT_TRUE(Lua("MechanismFailed() StartMechanism()"));
    EXPECT_EQ(SceneLines(), (Strings{"after 2000: OnMechanismFailedEffectEnd()"}));
    EXPECT_EQ(Marks(), "beginstartfail");
    ASSERT_TRUE(Lua("OnMechanismFailedEffectEnd()"));
    EXPECT_EQ(puzzle.GetStage(), Stage::Idle);

    // The reset runs lua_on_begin again but does not forget the success, so the second one adds
    // neither a "win" mark nor a count to the statistics.
    ASSERT_TRUE(Lua("MechanismSucceeded() MechanismReset() MechanismSucceeded()"));
    EXPECT_EQ(Marks(), "beginstartfailwinbegin");
    EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(7), 1);

    ASSERT_TRUE(Lua("SetBusy(1) busy = IsBusy() where = GetCurrentPlacement()"));
    EXPECT_EQ(LuaString("busy"), "true");
    EXPECT_EQ(LuaString("where"), "");
    EXPECT_EQ(LuaString("IsMechanicalItemPlaced('gear')"), "false");
    // Asking about an unknown part ends the game, while starting or stopping the sounds of an
    // unknown part is let through.
    EXPECT_EQ(test::FatalMessageOf([&] { puzzle.IsMechanicalItemPlaced("none"); }),
              "Mechanical item not found");

    // Solved once: the second end pays nothing and runs no end text.
    EXPECT_TRUE(puzzle.OnSolved(false));
    EXPECT_TRUE(puzzle.OnSolved(false));
    EXPECT_EQ(Marks(), "beginstartfailwinbeginend");
    EXPECT_EQ(puzzle.GetStage(), Stage::Solved);
}

TEST_F(MechanicalPuzzleSurfaceTest, ItemSoundsLoopOncePerPartAndHushWhileTheSurfaceIsAway)
{
    Script(kGear);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    TakeSounds();
    // A second start replaces the running loop instead of adding another, so a part never has two
    // loops sounding at once. The action sound plays both times.
    ASSERT_TRUE(Lua("StartUsingItem('gear') StartUsingItem('gear')"));
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/gear_action.ogg", "sounds/gear_loop.ogg",
                                     "sounds/gear_action.ogg", "sounds/gear_loop.ogg"}));
    const auto loops = Playings("sounds/gear_loop.ogg");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_TRUE(loops[0]->Stopped());
    EXPECT_FALSE(loops[1]->Stopped());

    // Leaving the surface turns the loop down to zero but does not stop it, so the same playing
    // can be heard again after Activate.
    puzzle.Deactivate();
    EXPECT_EQ(loops[1]->Volume(), 0.0f);
    Take();
    puzzle.SetContainerType(ContainerSlot::kMain);
    puzzle.Activate();
    EXPECT_GT(loops[1]->Volume(), 0.0f);
    // What the HUD shows at the end: the puzzle's own word after every
    // puzzle's.
    const Strings hud = Take();
    // Walks the log from its end, since a button may be set several times and the latest line is
    // what the player sees. The space after the name keeps a button from matching a longer name; a
    // button never set gives an empty string.
    const auto last = [&hud](const std::string& button) {
        for (auto line = hud.rbegin(); line != hud.rend(); ++line)
            if (line->rfind("hud " + button + " ", 0) == 0)
                return *line;
        return std::string();
    };
    EXPECT_EQ(last("reset"), "hud reset hidden");
    EXPECT_EQ(last("skip"), "hud skip hidden");
    EXPECT_EQ(last("back"), "hud back shown") << "the way out";

    ASSERT_TRUE(Lua("StopUsingAllItems()"));
    EXPECT_TRUE(loops[1]->Stopped());
    ASSERT_TRUE(Lua("StartUsingItem('nothing') StopUsingItem('nothing')"));
}

TEST_F(MechanicalPuzzleSurfaceTest, SkipPlacesEverythingSavesAndStartsOnlyFromIdle)
{
    Script(std::string(kGear) + kKey);
    MechanicalPuzzleSurface& puzzle = Puzzle();
    puzzle.Skip();
    // The gear's "ok" is missing from the marks: a skip places the parts without their callbacks.
    // The skip text runs before the mechanism is started.
    EXPECT_EQ(Marks(), "beginskipstart");
    EXPECT_EQ(puzzle.GetStage(), Stage::Running);
    EXPECT_TRUE(Item(puzzle, "gear").placed && Item(puzzle, "key").placed);
    EXPECT_TRUE(Shown(puzzle, "mech_pr_gear"));
    EXPECT_FALSE(Shown(puzzle, "mech_pr_key"));
    EXPECT_EQ(Saved(puzzle, "gear"), "3 gearplace");
    EXPECT_EQ(Saved(puzzle, "key"), "none");
    // The skip writes the store at once and does not wait for the surface to be destroyed.
    EXPECT_FALSE(puzzle.GetStore().IsDirty());
    const Strings lines = SceneLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "used by skip inv_key"), lines.end());
    puzzle.Skip();
    EXPECT_EQ(Marks(), "beginskipstart");
}

TEST_F(MechanicalPuzzleSurfaceTest, TheDialTurnsForFiveSecondsAndOpensTheSecretAtItsEnd)
{
    Script(kGear);
    m_states = {{kStoryItem, 3}, {kJewelBoardSecret, 1}, {kMiniGameSecret, 1}};
    MechanicalPuzzleSurface& puzzle = Puzzle(kCastle);
    EXPECT_EQ(LuaString("RotationInProgress()"), "false");
    // The angle is kept within a full circle, 510 - 360 = 150, and the dial reports this end angle
    // from the start of the turn, not the angle it is passing.
    ASSERT_TRUE(Lua("ChangeAngle(510)"));
    EXPECT_EQ(LuaString("RotationInProgress()"), "true");
    EXPECT_EQ(puzzle.GetDial().GetAngle(), 150);
    // A drop on a closed target meanwhile.
    ASSERT_TRUE(Lua("door = 0"));
    puzzle.UpdatePlacements();
    Take();
    Drop(puzzle, "inv_gear", 550, 350);
    const Strings lines = SceneLines();
    // While the dial turns, a drop on a closed target is answered by the guide about the turn.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "guide RotationInProgress"), lines.end());

    Frames(puzzle, 311); // 4976 ms
    EXPECT_EQ(LuaString("RotationInProgress()"), "true");
    EXPECT_EQ(m_scene->states[kJewelBoardSecret], 1);
    // After 313 frames 5008 ms have passed, which is beyond kTurnMs; 312 frames would give 4992
    // ms. The secret changes at the end of the turn and not at ChangeAngle, and the other secret
    // keeps its state.
    Frames(puzzle, 2);
    EXPECT_EQ(LuaString("RotationInProgress()"), "false");
    EXPECT_EQ(m_scene->states[kJewelBoardSecret], 3);
    EXPECT_EQ(m_scene->states[kJewelBoardSwitch], 3);
    EXPECT_EQ(m_scene->states[kMiniGameSecret], 1);
    EXPECT_EQ(LuaString("IsFinished()"), "false");
    VisualItemSet* dial = puzzle.GetItemManager()->GetSet(kDialSet, false);
    EXPECT_EQ(dial->CountAnimations(kAnimationRotation), 1u);
}

TEST_F(MechanicalPuzzleSurfaceTest, TheDigSiteShowsABackButtonAndSkipUntilTheGameIsComplete)
{
    Script(kGear);
    MechanicalPuzzleSurface& puzzle = Puzzle(kDigSite);
    puzzle.SetContainerType(ContainerSlot::kMain);
    puzzle.Activate();
    Strings hud;
    for (const std::string& line : Take())
        if (line.rfind("hud ", 0) == 0)
            hud.push_back(line.substr(4));
    // Every puzzle's buttons, then the dig site's own.
    EXPECT_EQ(hud, (Strings{"shown", "base state", "score counter", "reset shown", "skip shown", "back shown",
                            "reset hidden", "skip shown", "scene interaction on"}));
}

TEST_F(MechanicalPuzzleSurfaceTest, TheSandClockStaysSilentAtItsStage)
{
    // The condition '0' keeps the target closed, so an ordinary target would answer this drop with
    // its disabled guide. The name of the target, the castle scene and the story item's state
    // together make the exception.
    Script(
        R"({name = 'gear', set = 'mech_pr_gear', inventory_item = 'inv_gear',
        placable_on = {'sandclock3placement'}, correct_placement = {'sandclock3placement'}},)",
        "",
        R"({name = 'sandclock3placement', item = 'lo_sand', set = 'mech_rg_wheelplace', condition = '0'},)");
    m_states = {{kStoryItem, 5000}};
    MechanicalPuzzleSurface& puzzle = Puzzle(kCastle);
    Drop(puzzle, "inv_gear", 550, 350);
    const Strings lines = SceneLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "guide sandclock3placement_disabled"), lines.end());
}

TEST_F(MechanicalPuzzleSurfaceTest, TheNamesFollowTheShownPuzzleAndWarnWhenNoneIs)
{
    Script(kGear);
    MechanicalPuzzleSurface& first = Puzzle();
    MechanicalPuzzleSurface& second = Puzzle();
    // The puzzle built last takes the Lua names, and Activate moves them to the puzzle being
    // shown. Addresses are compared here, and second must not be used once it is erased below.
    EXPECT_EQ(MechanicalPuzzleSurface::GetBound(), &second);
    first.Activate();
    EXPECT_EQ(MechanicalPuzzleSurface::GetBound(), &first);
    // The cached one going away leaves the shown one bound.
    m_puzzles.erase(m_puzzles.begin() + 1);
    EXPECT_EQ(MechanicalPuzzleSurface::GetBound(), &first);
    m_puzzles.clear();
    EXPECT_EQ(MechanicalPuzzleSurface::GetBound(), nullptr);
    EXPECT_TRUE(Lua("StartMechanism() x = IsBusy()"));
    EXPECT_EQ(LuaString("x"), "false");
}

TEST_F(MechanicalPuzzleSurfaceTest, TheHandOutKeyGivesMissingPartsToTheInventory)
{
    Script(std::string(kGear) + kKey);
    // The key already has a state, so it is left alone. The gear has none and is given 1004, the
    // state a part has when it is handed back to the inventory.
    m_states = {{"inv_key", 1000}};
    MechanicalPuzzleSurface& puzzle = Puzzle();
    GetSession()->SetCheatMode(true);
    bool handled = false;
    puzzle.OnKeyDown(72, 0, handled);
    GetSession()->SetCheatMode(false);
    EXPECT_EQ(SceneLines(), (Strings{"inv_gear 1004"}));
}

TEST_F(MechanicalPuzzleSurfaceTest, TheFixtureLevelDrivesItsMechanismFromItsOwnCode)
{
    AddFile("scripts/surfaces/mechanical_puzzle_surface.lua", MechanismFixture("type_script.lua"));
    AddFile("scene/mechanical_puzzle_surface.lua", MechanismFixture("mechanical_puzzle_surface.lua"));
    AddFile("scripts/surfaces/visual_item_surface.lua", MechanismFixture("visual_items.lua"));
    // Gives the level's scripts a GetLOState to call; a name not yet in los counts as state 0.
    ASSERT_TRUE(Lua("los = {} function GetLOState(name) return los[name] or 0 end"));
    MechanicalPuzzleSurface& puzzle = Puzzle();
    EXPECT_TRUE(Item(puzzle, "lever").placed);
    EXPECT_TRUE(Target(puzzle, "leverplace").occupied);
    EXPECT_EQ(Item(puzzle, "key").correct_placement.at(0).rotation, 0);

    // The gear's own code starts the mechanism, which fails without the key
    // and stops the gear's loop.
    TakeSounds();
    Drop(puzzle, "mech_inv_gear", 350, 350);
    // The mechanism has already failed by now, as the stopped loop and the delayed call below
    // show. The stage stays Running until the end of the effect sets it to Idle.
    EXPECT_EQ(puzzle.GetStage(), Stage::Running);
    // The gear's code runs before its place sound.
    EXPECT_EQ(TakeSounds(),
              (Strings{"sounds/gear_action.ogg", "sounds/gear_loop.ogg", "sounds/gear_place.ogg"}));
    EXPECT_TRUE(Playings("sounds/gear_loop.ogg").at(0)->Stopped());
    const Strings lines = SceneLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "after 2000: OnMechanismFailedEffectEnd()"), lines.end());
    ASSERT_TRUE(Lua("OnMechanismFailedEffectEnd()"));
    EXPECT_EQ(puzzle.GetStage(), Stage::Idle);

    // A reset keeps the saved gear; a skip brings the key and succeeds.
    ASSERT_TRUE(Lua("MechanismReset()"));
    EXPECT_TRUE(Item(puzzle, "gear").placed);
    puzzle.Skip();
    // Success does not return the stage to Idle either: the puzzle stays Running and busy. The
    // count of 1 shows that the earlier failed run added nothing.
    EXPECT_EQ(puzzle.GetStage(), Stage::Running);
    EXPECT_TRUE(puzzle.IsBusy());
    EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(7), 1);
}

} // namespace
} // namespace zandor_interactive
