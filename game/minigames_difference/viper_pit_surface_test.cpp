/*
 * Drives a built pit through its mouse, key and Lua entry points and checks what that leaves in
 * its records, pictures, saved store, jewels and scene requests. A recording scene stands in for
 * the real one: delayed work the pit asks for is written to a log and not carried out, so a test
 * runs the queued Lua text itself when its turn comes. The level files must be registered before a
 * pit is made. After that, drops and clicks act at once, while water held by the spout's pause
 * needs frames to be stepped. Reading the log empties it, so a test that checks several lines
 * keeps the list it got.
 */
#include "game/minigames_difference/viper_pit_surface.h"

#include "game/minigames_difference/mechanism_scene_test_support.h"
#include "game/minigames_difference/viper_pit_scene.h"

#include "game/core/fatal_test_support.h"
#include "game/core/game_state_store.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/surfaces/image.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/renderer/renderer_test_support.h"
#include "core/script/texture_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using Strings = std::vector<std::string>;
using Pit = ViperPitSurface;
using Stage = ViperPitSurface::MechanismStage;
using State = ViperPitSurface::ItemState;
using Size = ViperPitSurface::PipeSize;

// A file of tests/fixtures/viper_pit/.
std::string PitFixture(const std::string& file)
{
    // std::string must not be built from a null pointer, so an unset variable becomes an empty
    // folder name. The open then fails, the text stays empty, and the check below reports the file
    // by name.
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures != nullptr ? fixtures : "") + "/viper_pit/" + file,
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file;
    return bytes.str();
}

// The recording scene with the pit's own requests.
class RecordingPitScene : public test::RecordingSceneOf<ViperPitScene>
{
public:
    using RecordingSceneOf::RecordingSceneOf;

    // Nothing is scheduled here. The code of a queued call is kept in the line, and a test that
    // wants its effect runs that text through Lua, as with RepickableResumeWater().
    void QueueDelayedLuaCallOn(const str& code, int delayMs, const str& surface) override
    {
        Write("after " + std::to_string(delayMs) + " on " + surface.c_str() + ": " + code.c_str());
    }
    // The command comes first, so such a line reads "restart BallAnim1 after 1500" and does not
    // start with "after", unlike a queued Lua call.
    void DelayHandleAnimation(const str& name, const str& command, int delayMs) override
    {
        Write(std::string(command.c_str()) + " " + name.c_str() + " after " + std::to_string(delayMs));
    }
    // The set is left as it is: after a delayed show the log has "show rg_viper_pit/WaterB after
    // 1200", but the picture does not change by itself.
    void DelaySetSetEnabled(const str& set, const str& surface, bool enabled, int delayMs) override
    {
        Write(std::string(enabled ? "show " : "hide ") + surface.c_str() + "/" + set.c_str() + " after " +
              std::to_string(delayMs));
    }
    void StartParticleGeneration(const str& set) override
    {
        Write(std::string("particles on ") + set.c_str());
    }
    void StopParticleGeneration(const str& set) override
    {
        Write(std::string("particles off ") + set.c_str());
    }
    // The position is cut to whole pixels so that it can be compared as text, giving lines such as
    // "512,307 2000/2000".
    void SpawnParticles(const str& script, float x, float y, int durationMs, int stayMs) override
    {
        Write(std::string("spawn ") + script.c_str() + " " + std::to_string(int(x)) + "," +
              std::to_string(int(y)) + " " + std::to_string(durationMs) + "/" + std::to_string(stayMs));
    }
};

// Records the pictures drawn, by texture name, with " tinted" when their
// colour is not plain white.
class DrawRecorder : public QL50::TTextureDrawing
{
public:
    // The recorder puts itself in the one global drawing slot, and its destructor clears the slot
    // instead of restoring what was there. Keep one alive at a time, as a local of the test that
    // draws.
    DrawRecorder() { QL50::SetTextureDrawing(this); }
    ~DrawRecorder() override { QL50::SetTextureDrawing(nullptr); }

    bool Draw(QL50::TTexture& texture, const QL50::TDrawParams& params) override
    {
        // The comparison with 1.0f is exact, so the slightest tint marks the picture. A test that
        // expects bare texture names therefore also proves that the parts were drawn in plain
        // white.
        const QL50::TColor& c = params.colour;
        const bool white = c.r == 1.0f && c.g == 1.0f && c.b == 1.0f;
        drawn.push_back(std::string(texture.GetName().c_str()) + (white ? "" : " tinted"));
        return true;
    }
    std::shared_ptr<QL50::TTexture> CreateRenderTarget(int, int) override { return nullptr; }
    bool ReadAlpha(QL50::TTexture&, int, int, uint8_t*) override { return false; }

    std::vector<std::string> drawn;
};

// Spout centres of the fixture's pictures.
const TPoint kRs2(830, 130);
// The numbers in the spout names are not the points of the water. The entry, point 1, is
// rightspout2placement at kRs2; point 2 is rightspout1placement here at kRs1; point 5 is
// leftspout1placement at kLs1.
const TPoint kRs1(830, 330);
const TPoint kLs1(130, 130);
const TPoint kLs2(130, 330);
const TPoint kLs3(130, 530);

// The pits are held in m_pits, so the references MakePit returns stay good until that list is
// cleared. m_scene is a bare pointer to the scene owned by the pit made last, and it is stale from
// the moment that pit goes until MakePit sets it again.
class ViperPitSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        for (const char* file : {"sounds/puzzle_done.ogg"})
            AddFile(file, "");
        SetGameScriptForTests(m_script.get());
        CreateStatisticsManager();
        ViperPitSurface::PublishLuaFunctions();
        // The level's code and the queued calls read these globals. LeftOpen decides whether
        // leftspout2placement is open, and EnumViperPit.UpperSpouts is the point handed to
        // RepickableResumeWater after the second ball, here 10.
        ASSERT_TRUE(Lua("LeftOpen = true EnumViperPit = {UpperSpouts = 10}"));
        Level(PitFixture("mechanical_puzzle_surface.lua"));
        AddFile("scripts/surfaces/mechanical_puzzle_surface.lua", PitFixture("type_script.lua"));
        AddFile("scripts/surfaces/visual_item_surface.lua", PitFixture("visual_items.lua"));
    }
    void TearDown() override
    {
        // The pits go first, while the Lua names, the statistics and the game script they may use
        // still exist. The rest is undone in the reverse order of SetUp.
        m_pits.clear();
        ViperPitSurface::WithdrawLuaFunctions();
        DestroyStatisticsManager();
        SetGameScriptForTests(nullptr);
        test::PlayingSurfaceTest::TearDown();
    }

    void Level(const std::string& text) { AddFile("scene/mechanical_puzzle_surface.lua", text); }
    // The fixture level with one text replaced.
    void LevelWith(const std::string& from, const std::string& to)
    {
        // Each call starts again from the untouched fixture, so replacements do not add up. The
        // first match alone is replaced. If the text is not found, the assertion leaves this
        // helper without writing a level, and the one registered before stays in use.
        std::string text = PitFixture("mechanical_puzzle_surface.lua");
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        Level(text.replace(at, from.size(), to));
    }

    // A built pit over the recording scene.
    Pit& MakePit()
    {
        auto pit = std::make_shared<ViperPitSurface>("scene/");
        pit->SetName("rg_viper_pit");
        pit->SetRect(QL50::TRect(0, 0, 1024, 768));
        pit->Load();
        // The pit takes ownership of the scene, so the raw pointer is taken before the move. The
        // recording scene is in place before ResetStart, and the Take below throws away what the
        // start logged, so a test sees just the lines of its own actions. Marks are kept apart
        // from that log: "begin" can still be read afterwards.
        auto scene = std::make_unique<RecordingPitScene>(&log);
        m_scene = scene.get();
        pit->SetScene(std::move(scene));
        pit->ResetStart();
        m_pits.push_back(pit);
        Take();
        return *pit;
    }

    static void Frames(Pit& pit, int frames)
    {
        // Time moves before the pit updates, so every update sees a new moment. The tests find the
        // 1200 ms pause still running after 74 frames and over after 76, which puts a step at
        // about 16 ms (75 x 16 = 1200).
        for (int i = 0; i < frames; ++i) {
            Step();
            pit.Update();
        }
    }
    static void Click(Pit& pit, const TPoint& point)
    {
        bool handled = false;
        pit.OnMouseDown(point, handled);
    }
    void Drop(Pit& pit, const char* item, const TPoint& point)
    {
        // The held item is what makes the press a drop. It is cleared afterwards whether the pit
        // took the part or not, so the next Click is a bare one and can pick a placed part up
        // again.
        m_scene->held = item;
        Click(pit, point);
        m_scene->held.clear();
    }
    // Drops the part and lets the water settle after the spout's pause.
    void Lay(Pit& pit, const char* item, const TPoint& point)
    {
        Drop(pit, item, point);
        // 80 frames leave a small margin over the 76 after which the pause is known to have ended.
        Frames(pit, 80);
    }
    // The name must be one of the level's parts, because the pointer from FindItem is used without
    // a check. The reference is to the live record, so it shows the state at the time it is read.
    static const Pit::ViperPitItem& Part(Pit& pit, const char* name) { return *pit.FindItem(name); }
    static const Pit::Placement& Spout(Pit& pit, const char* name) { return pit.FindPlacement(name); }
    static VisualItemSet* Set(Pit& pit, const char* name)
    {
        return pit.GetItemManager()->GetSet(name, false);
    }
    // The spouts with water, by placement name.
    static Strings Flowing(Pit& pit)
    {
        // Just the spouts are listed, in the order of the level. Water at a point without a
        // placement, such as 4 or 9, gives an empty list even though it is running, so those
        // points are checked by their pictures or logical items.
        Strings on;
        for (const Pit::Placement& p : pit.GetPlacements())
            if (p.water_active)
                on.push_back(p.name.c_str());
        return on;
    }
    Strings SceneLines()
    {
        // Take empties the log, so lines without the "scene " prefix are lost here too, and a
        // second call returns what was logged since the first. The prefix is six characters long,
        // hence substr(6). The "hud" lines have to be read with Take itself.
        Strings lines;
        for (const std::string& line : Take())
            if (line.rfind("scene ", 0) == 0)
                lines.push_back(line.substr(6));
        return lines;
    }
    static bool Has(const Strings& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static size_t Count(const Strings& lines, const std::string& prefix)
    {
        // rfind with position 0 can match at the very start alone, which makes this a "starts
        // with" test. Counting "after" therefore counts queued Lua calls and leaves out lines that
        // merely end in a delay.
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    static std::string Saved(Pit& pit, const char* item)
    {
        // Tells a part that was never saved ("none") from one that was taken off again, whose
        // record stays with state 0 and an empty placement and reads "0 " with the space at the
        // end.
        const auto& states = pit.GetItemStates().Peek();
        auto found = states.find(item);
        return found == states.end()
                   ? "none"
                   : std::to_string(found->second.state) + " " + found->second.placement.c_str();
    }
    unsigned Jewels() { return Store().Jewels->Peek(); }

    RecordingPitScene* m_scene = nullptr;
    std::vector<std::shared_ptr<ViperPitSurface>> m_pits;
};

TEST_F(ViperPitSurfaceTest, BadContentEndsTheGameNamingWhatIsWrong)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* message;
    } const cases[] = {
        {"name = \"rightspout2placement\", ", "", "Can't read 'name' attribute in table"},
        {"name = \"rightspout2placement\", ", "name = '', ", "Can't read 'name' attribute in table"},
        {"item = \"rg_viper_pit_rs2\", ", "", "Can't read 'item' attribute in table"},
        {"set = \"rg_viper_pit_rg_rs2\"", "set = ''", "Can't read 'set' attribute in table"},
        {"set = \"rg_viper_pit_rg_rs2\"", "set = 'gone'", "Set with name 'gone' not found"},
        {"basic_set = \"rg_viper_pit_pr_pipesmall\", ", "", "Can't read 'basic_set' attribute in table"},
        {"{placement = \"rightspout2placement\", set = \"rg_viper_pit_pr_pipesmall_old\"}",
         "{set = \"rg_viper_pit_pr_pipesmall_old\"}", "Attribute 'placement' not defined"},
        {"{placement = \"rightspout2placement\", set = \"rg_viper_pit_pr_pipesmall_old\"}",
         "{placement = \"rightspout2placement\"}", "Attribute 'set' not defined"},
        // A special picture for a spot that is not there.
        {"{placement = \"rightspout2placement\", set = \"rg_viper_pit_pr_pipesmall_old\"}",
         "{placement = \"nowhere\", set = \"rg_viper_pit_pr_pipesmall_old\"}", "Placement nowhere not found"},
        {"placable_on = {\"leftspout2placement\", \"leftspout3placement\"}, ", "",
         "Can't read 'placable_on' table"},
        {"correct_placement = {\"leftspout3placement\"}", "", "Can't read 'correct_placement' table"},
        {"correct_placement = {\"leftspout3placement\"}", "correct_placement = {{rotation = 1}}",
         "Can't read placement entry of configuration."},
        {"correct_placement = {\"leftspout3placement\"}", "correct_placement = {'x'}",
         "Placement x not found"},
        // One of the five spouts missing: fatal as the level is read.
        {"name = \"leftspout3placement\"", "name = \"leftspout4placement\"",
         "Placement leftspout3placement not found"},
        {"reset_animations = {},", "", "Can't read 'reset_animations' entries"},
        {"    placements = {", "    places = {", "Viper pit rg_viper_pit has no 'placements'"},
        {"    items = {", "    parts = {", "Viper pit rg_viper_pit has no 'items'"},
        {"return {configuration_table", "return {tables",
         "Viper pit rg_viper_pit has no 'configuration_table'"},
    };
    // The whole message is compared, so a case also fails when a different check stops the level
    // first. The replaced text is printed with a failure, because several cases share the same
    // message.
    for (const Case& c : cases) {
        LevelWith(c.from, c.to);
        EXPECT_EQ(test::FatalMessageOf([&] { MakePit(); }), c.message) << c.from << " -> " << c.to;
    }
}

// The pit has no skip and no reset: Back is the player's way out.
TEST_F(ViperPitSurfaceTest, ActivationHidesSkipAndResetAndShowsBack)
{
    Pit& pit = MakePit();
    pit.SetContainerType(ContainerSlot::kMain);
    pit.Activate();
    const Strings lines = Take();
    for (const char* line : {"hud reset hidden", "hud skip hidden", "hud back shown"})
        EXPECT_TRUE(Has(lines, line)) << line;
    // The pit's own word comes after every puzzle's.
    const auto skip = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const std::string& line) { return line.rfind("hud skip ", 0) == 0; });
    // The search runs from the end to find the last word on the skip button, since an earlier
    // "hidden" followed by "shown" would pass the loop above. The assertion must come before the
    // iterator is read.
    ASSERT_NE(skip, lines.rend());
    EXPECT_EQ(*skip, "hud skip hidden");
}

TEST_F(ViperPitSurfaceTest, TheLevelBuildsItsRecords)
{
    Pit& pit = MakePit();
    EXPECT_TRUE(pit.IsOfKind(38) && pit.IsOfKind(21) && pit.IsOfKind(2) && pit.IsOfKind(1) &&
                pit.IsOfKind(0));
    EXPECT_FALSE(pit.IsOfKind(29));
    EXPECT_EQ(pit.GetTypeName(), str("mechanical_puzzle_surface"));
    EXPECT_TRUE(pit.GetResetAnimations().empty());
    // Sizes from the words of the names, case and all.
    const std::pair<const char*, Size> sizes[] = {
        {"pipe_small", Size::Small},   {"small_and_middle", Size::Small},
        {"pipe_middle", Size::Middle}, {"valve_Small", Size::Large},
        {"pipe", Size::Large},
    };
    // "small" is looked for before "middle", so small_and_middle is Small. The match minds
    // capitals, so valve_Small does not count as small, and a name with neither word falls back to
    // Large.
    for (const auto& [name, size] : sizes)
        EXPECT_EQ(Pit::SizeFromName(name), size) << name;
    EXPECT_EQ(Part(pit, "valve_Small").size, Size::Large);
    // Snap defaults to the pivot; rotations truncate; bare names get 5.
    EXPECT_EQ(Part(pit, "pipe_small").snap, QL50::TVec2(12, 4));
    EXPECT_EQ(Part(pit, "pipe_middle").correct_placement.at(0).rotation, -2);
    EXPECT_EQ(Part(pit, "pipe_small").correct_placement.at(0).rotation, 5);
    EXPECT_EQ(Spout(pit, "rightspout1placement").small_pipe, 3);
    // A particle set that does not exist stays null.
    EXPECT_EQ(Spout(pit, "rightspout1placement").raising_water_particle, nullptr);
    EXPECT_NE(Spout(pit, "rightspout2placement").raising_water_particle, nullptr);
    // The later special picture for a spot wins; both are hidden.
    EXPECT_EQ(Part(pit, "pipe_small").special_sets.at("rightspout2placement"),
              Set(pit, "rg_viper_pit_pr_pipesmall_rs2"));
    EXPECT_FALSE(Set(pit, "rg_viper_pit_pr_pipesmall_old")->IsEnabled());
    EXPECT_FALSE(Set(pit, "rg_viper_pit_rg_movingpartsrenderlayer")->IsEnabled());
    EXPECT_EQ(pit.GetCurrentActiveSpout(), 1u);
    EXPECT_EQ(Flowing(pit), Strings{"rightspout2placement"});
    // The level's initial code, which marks "start", has not run at this point. That mark appears
    // when Lua calls RepickableProcessInitialCallback, and after a skip.
    EXPECT_EQ(Marks(), "begin");

    // Saved parts are kept in name order.
    pit.SavedState("b") = {2, "x"};
    pit.SavedState("a") = {0, ""};
    EXPECT_EQ(pit.GetItemStates().Peek().begin()->first, str("a"));
}

TEST_F(ViperPitSurfaceTest, PlainPicturesOfWaterSplashesAndTheSecondBallWaitHiddenUntilTheirTurn)
{
    Pit& pit = MakePit();
    // The level's pictures are plain boxes, no particles: shown from the
    // start they would pour water where none runs yet. The water runs out
    // of the entry spout.
    for (const char* name :
         {"WaterB", "CirclesB", "WaterC", "CirclesC", "WaterD", "CirclesD", "WaterF", "CirclesF", "WaterU1",
          "WaterU6", "WaterDSplash", "WaterFSplash", "rg_viper_pit_pr_animball2"})
        EXPECT_FALSE(Set(pit, name)->IsEnabled()) << name;
    EXPECT_TRUE(Set(pit, "rg_viper_pit_pr_animball1")->IsEnabled());
    EXPECT_TRUE(Set(pit, "rg_viper_pit_pr_rs2water")->IsEnabled());
    // Each shows when its turn comes, and goes with the water.
    pit.SetPoint(4);
    // SetPoint moves the water at once, without the spout's pause, so no frames are needed. Point
    // 4 is the D pool: its water and splash appear and the pictures of the entry spout go in the
    // same call.
    EXPECT_TRUE(Set(pit, "WaterD")->IsEnabled());
    EXPECT_TRUE(Set(pit, "WaterDSplash")->IsEnabled());
    EXPECT_FALSE(Set(pit, "rg_viper_pit_pr_rs2water")->IsEnabled());
    EXPECT_FALSE(Set(pit, "rg_viper_pit_pr_rs2circles")->IsEnabled());
}

TEST_F(ViperPitSurfaceTest, TheWaterFollowsThePipesAndDropsEachBallOnce)
{
    Pit& pit = MakePit();
    // A small pipe on the entry spout leads the water to point 2, but only
    // after the spout's pause; until then all water is off.
    Drop(pit, "inv_pipe_small", kRs2);
    EXPECT_EQ(Part(pit, "pipe_small").state, State::PlacedDefinitely);
    EXPECT_EQ(Part(pit, "pipe_small").current_set, Set(pit, "rg_viper_pit_pr_pipesmall_rs2"));
    // The route is worked out from the pipes as they lie now, so it already gives 2. The water
    // shown lags behind: it is off, and point 2 waits as the pending point until the pause ends.
    EXPECT_EQ(pit.GetCurrentActiveSpout(), 2u);
    EXPECT_TRUE(Flowing(pit).empty());
    EXPECT_EQ(pit.GetPendingPoint(), 2);
    Frames(pit, 74);
    EXPECT_TRUE(Flowing(pit).empty());
    Frames(pit, 2);
    EXPECT_EQ(Flowing(pit), Strings{"rightspout1placement"});
    EXPECT_EQ(Marks(), "beginsmall");

    // On to point 4: the first ball drops, once.
    Take();
    // The middle pipe leads from point 2 to point 4. The ball starts after 1500 ms, the call that
    // lets the water on is queued for 4000 ms, and the pit stays busy in between.
    Lay(pit, "inv_pipe_middle", kRs1);
    EXPECT_EQ(pit.GetBallStage(), 1);
    EXPECT_TRUE(pit.IsBusy());
    Strings lines = SceneLines();
    EXPECT_TRUE(Has(lines, "restart BallAnim1 after 1500"));
    EXPECT_TRUE(Has(lines, "after 4000 on rg_viper_pit: RepickableResumeWater()"));
    EXPECT_TRUE(Has(lines, "rg_viper_pit_ballc 3"));
    EXPECT_TRUE(Has(lines, "rg_viper_pit_d 3"));
    EXPECT_TRUE(Set(pit, "WaterDSplash")->IsEnabled());
    EXPECT_TRUE(Set(pit, "WaterD")->IsEnabled());
    // The ball stage is already 1, so reaching point 4 again queues no second drop. SceneLines
    // above emptied the log, so a count of 0 speaks for this call alone.
    pit.SetPoint(4);
    EXPECT_EQ(Count(SceneLines(), "after 4000"), 0u);

    // The ball gone, the water passes point 4 on to the free spout 5.
    ASSERT_TRUE(Lua("RepickableResumeWater()"));
    EXPECT_FALSE(pit.IsBusy());
    EXPECT_EQ(pit.GetCurrentActiveSpout(), 5u);
    EXPECT_EQ(Flowing(pit), Strings{"leftspout1placement"});
    // The pool's water pictures are plain ones, no particles that could
    // fade: they go with the water.
    EXPECT_FALSE(Set(pit, "WaterD")->IsEnabled());
    EXPECT_FALSE(Set(pit, "CirclesD")->IsEnabled());
    EXPECT_FALSE(Has(SceneLines(), "particles off WaterD"));

    // A large pipe there reaches point 9: the second ball and the end queued.
    Take();
    Lay(pit, "inv_pipe_large", kLs1);
    lines = SceneLines();
    EXPECT_EQ(pit.GetBallStage(), 2);
    EXPECT_TRUE(Has(lines, "restart BallAnim2 after 1500"));
    EXPECT_TRUE(Has(lines, "after 4000 on rg_viper_pit: RepickableResumeWater(EnumViperPit.UpperSpouts)"));
    // Success is queued at 6000 ms and the upper spouts at 4000 ms, so the player sees the water
    // run from the top before the puzzle completes.
    EXPECT_TRUE(Has(lines, "after 6000 on rg_viper_pit: RepickableMechanismSucceeded()"));
    EXPECT_FALSE(Set(pit, "rg_viper_pit_pr_animball1")->IsEnabled());
    EXPECT_TRUE(Set(pit, "rg_viper_pit_pr_animball2")->IsEnabled());

    ASSERT_TRUE(Lua("RepickableResumeWater(EnumViperPit.UpperSpouts)"));
    lines = SceneLines();
    EXPECT_TRUE(Has(lines, "particles on WaterU6"));
    EXPECT_TRUE(Has(lines, "rg_viper_pit_u 3"));
    EXPECT_TRUE(Set(pit, "WaterU1")->IsEnabled());

    // Success pays once; a later solve does not complete again.
    const unsigned before = Jewels();
    // Jewels are paid on the first success: 25 more than before. Calling it again, and then
    // OnSolved, must leave both the sum and the "win" and "end" marks as they are.
    ASSERT_TRUE(Lua("RepickableMechanismSucceeded()"));
    EXPECT_EQ(Jewels(), before + 25);
    EXPECT_TRUE(Has(SceneLines(), "spawn particles/message_complete.lua 512,307 2000/2000"));
    ASSERT_TRUE(Lua("RepickableMechanismSucceeded()"));
    EXPECT_TRUE(pit.OnSolved(true));
    EXPECT_EQ(Jewels(), before + 25);
    EXPECT_EQ(Marks(), "beginsmalllargewinend");
    EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(7), 1);
    EXPECT_EQ(pit.GetStage(), Stage::Solved);
}

TEST_F(ViperPitSurfaceTest, PointsWithoutABallAndTheLuaFunctions)
{
    Pit& pit = MakePit();
    // Point 9 before the first ball: water there, no ball.
    pit.SetPoint(9);
    Strings lines = SceneLines();
    EXPECT_TRUE(Has(lines, "rg_viper_pit_f 3"));
    // The second ball drops only if the first has gone before it. With the stage at 0, water at
    // point 9 shows its logical item on (3), but no drop and no success are queued.
    EXPECT_EQ(Count(lines, "after"), 0u);
    EXPECT_EQ(pit.GetBallStage(), 0);
    EXPECT_TRUE(Flowing(pit).empty());

    struct Case
    {
        const char* code;
        std::string value;
    } const cases[] = {
        {"RepickableCondition(0)", "1"},         {"RepickableCondition(nil)", "0"},
        {"RepickableCondition(false)", "0"},     {"RepickableIsBusy()", "false"},
        {"RepickableGetCurrentPlacement()", ""}, {"GetCurrentActiveSpout()", "1"},
    };
    // RepickableCondition follows Lua's idea of truth, where 0 counts as true and just nil and
    // false do not. Hence 0 gives 1, the reverse of what a C++ reader expects.
    for (const Case& c : cases)
        EXPECT_EQ(LuaString(c.code), c.value) << c.code;
    // Whole points, truncated toward zero.
    ASSERT_TRUE(Lua("SetPoint(3.9)"));
    EXPECT_TRUE(Has(SceneLines(), "rg_viper_pit_b 3"));
    // -0.5 becomes 0, where rounding down would give -1. The 3.9 above became 3 and switched item
    // b on (3); point 0 switches it off again (1) and leaves every spout dry.
    ASSERT_TRUE(Lua("SetPoint(-0.5)"));
    lines = SceneLines();
    EXPECT_TRUE(Has(lines, "rg_viper_pit_b 1"));
    EXPECT_TRUE(Flowing(pit).empty());
    ASSERT_TRUE(Lua("SetPoint(2)"));
    EXPECT_EQ(Flowing(pit), Strings{"rightspout1placement"});
    ASSERT_TRUE(Lua("RepickableSetBusy(1)"));
    EXPECT_EQ(LuaString("RepickableIsBusy()"), "true");
    ASSERT_TRUE(Lua("RepickableProcessInitialCallback()"));
    EXPECT_EQ(Marks(), "beginstart");
}

TEST_F(ViperPitSurfaceTest, ASpoutSwitchedOnWaitsItsPauseAndOffAtOnce)
{
    Pit& pit = MakePit();
    // Both sets start hidden, so they are shown by hand first. Otherwise the switch-off below
    // would have nothing to change and the checks would prove nothing.
    Set(pit, "WaterB")->SetEnabled(true);
    Set(pit, "CirclesB")->SetEnabled(true);
    ASSERT_TRUE(Lua("SetSpoutEnabled('B', false)"));
    EXPECT_FALSE(Set(pit, "WaterB")->IsEnabled());
    EXPECT_FALSE(Set(pit, "CirclesB")->IsEnabled());
    // A suffix with no sets of its own is passed over.
    ASSERT_TRUE(Lua("SetSpoutEnabled('Z', false)"));

    // Switching on is left to two delayed requests to the scene, while the pit stays busy through
    // its own pause of the same 1200 ms. The recording scene does not carry the requests out, so
    // the log is checked and not the pictures.
    ASSERT_TRUE(Lua("SetSpoutEnabled('B', true)"));
    const Strings lines = SceneLines();
    EXPECT_TRUE(Has(lines, "show rg_viper_pit/WaterB after 1200"));
    EXPECT_TRUE(Has(lines, "show rg_viper_pit/CirclesB after 1200"));
    EXPECT_TRUE(pit.IsBusy());
    Frames(pit, 74);
    EXPECT_TRUE(pit.IsBusy());
    // Busy, a press does nothing.
    Drop(pit, "inv_pipe_small", kRs2);
    EXPECT_EQ(Part(pit, "pipe_small").state, State::NotOnBoard);
    Frames(pit, 2);
    EXPECT_FALSE(pit.IsBusy());
    // No drop set a point: all water off.
    EXPECT_TRUE(Flowing(pit).empty());
}

TEST_F(ViperPitSurfaceTest, PipesLeadingBackToASpoutStopTheWaterThereWithAWarning)
{
    Pit& pit = MakePit();
    Lay(pit, "inv_pipe_small", kRs2);
    // The large pipe is taken anywhere; on the second right spout it leads
    // back to the entry.
    Lay(pit, "inv_pipe_large", kRs1);
    // The small pipe leads 1 to 2 and the large one 2 back to 1. Following the pipes would not end
    // by itself, so the walk stops at the point it meets again and returns 1. Lying on a wrong
    // spout, the large pipe is Placed and not PlacedDefinitely, so it can be taken off to break
    // the circle.
    EXPECT_EQ(Part(pit, "pipe_large").state, State::Placed);
    EXPECT_EQ(pit.GetCurrentActiveSpout(), 1u);
    EXPECT_EQ(Flowing(pit), Strings{"rightspout2placement"});
    EXPECT_TRUE(Logged("the pipes lead the water back to point 1"));
}

TEST_F(ViperPitSurfaceTest, DropsAreAcceptedOrRefusedAndPlacedPartsPickedBack)
{
    Pit& pit = MakePit();
    // A wrong spout for a part that must lie right: refused, back to the
    // inventory, the spout marked.
    Drop(pit, "inv_pipe_small", kLs3);
    Strings lines = SceneLines();
    EXPECT_TRUE(Has(lines, "rg_viper_pit_ls3 6"));
    EXPECT_TRUE(Has(lines, "held back inv_pipe_small"));
    // In these states 1004 is a part back in the inventory, 1000 one that has been used, and 1003
    // one just picked up from the pit.
    EXPECT_EQ(m_scene->states["inv_pipe_small"], 1004);
    EXPECT_FALSE(Spout(pit, "leftspout3placement").occupied);
    EXPECT_EQ(Saved(pit, "pipe_small"), "none");
    EXPECT_EQ(Marks(), "beginwrong");
    // Nowhere near a spout: refused without a mark.
    Drop(pit, "inv_pipe_middle", TPoint(500, 500));
    EXPECT_EQ(m_scene->states["inv_pipe_middle"], 1004);

    // Right: placed loose (it does not snap for good), saved, used.
    Drop(pit, "inv_pipe_middle", kRs1);
    EXPECT_EQ(Part(pit, "pipe_middle").state, State::Placed);
    EXPECT_EQ(Saved(pit, "pipe_middle"), "2 rightspout1placement");
    EXPECT_EQ(m_scene->states["inv_pipe_middle"], 1000);
    EXPECT_EQ(m_scene->states["rg_viper_pit_rs1"], 2);
    EXPECT_EQ(Set(pit, "rg_viper_pit_pr_pipemiddle")->GetCenter(), QL50::TVec2(830, 330));
    EXPECT_EQ(pit.GetPlacedLayer(), std::list<VisualItemSet*>{Set(pit, "rg_viper_pit_pr_pipemiddle")});
    EXPECT_TRUE(Has(SceneLines(), "cursor default"));

    // A click on it takes it back onto the cursor.
    Take();
    Click(pit, kRs1);
    EXPECT_EQ(Part(pit, "pipe_middle").state, State::NotOnBoard);
    lines = SceneLines();
    // The order of the two writes matters: the part first returns to the inventory (1004) and is
    // then marked as picked from the pit (1003), which must be the value that remains.
    const auto back = std::find(lines.begin(), lines.end(), "inv_pipe_middle 1004");
    ASSERT_NE(back, lines.end());
    EXPECT_EQ(*(back + 1), "inv_pipe_middle 1003");
    EXPECT_EQ(Saved(pit, "pipe_middle"), "0 ");
    EXPECT_FALSE(Spout(pit, "rightspout1placement").occupied);
    EXPECT_TRUE(pit.GetPlacedLayer().empty());
    EXPECT_EQ(Marks(), "beginwrongunplaced");

    // A part whose pick action is not 0 swallows the click and stays.
    Drop(pit, "inv_valve", kLs3);
    ASSERT_EQ(Part(pit, "valve_Small").state, State::Placed);
    Click(pit, kLs3);
    EXPECT_EQ(Part(pit, "valve_Small").state, State::Placed);

    // A closed spout takes nothing.
    ASSERT_TRUE(Lua("LeftOpen = false"));
    // Conditions are not watched. A change of LeftOpen takes effect when UpdatePlacements
    // evaluates them again, and a closed spout then shows the same logical state, 2, as a taken
    // one.
    pit.UpdatePlacements();
    EXPECT_FALSE(Spout(pit, "leftspout2placement").enabled);
    EXPECT_EQ(m_scene->states["rg_viper_pit_ls2"], 2);
}

TEST_F(ViperPitSurfaceTest, OfTwoOverlappingPlacedPartsTheFirstPlacedIsTakenBack)
{
    Pit& pit = MakePit();
    Drop(pit, "inv_pipe_middle", kRs1);
    Drop(pit, "inv_pipe_large", kLs3);
    ASSERT_EQ(Part(pit, "pipe_middle").state, State::Placed);
    ASSERT_EQ(Part(pit, "pipe_large").state, State::Placed);
    // The large pipe's picture pushed over the middle one's.
    VisualItemSet* large = Set(pit, "rg_viper_pit_pr_pipelarge");
    // Move takes an offset, so the difference of the two centres lays one picture exactly on the
    // other. The large pipe still belongs to the third left spout; the second click finds it at
    // kRs1 because picking goes by the picture and not by the spout.
    large->Move(Set(pit, "rg_viper_pit_pr_pipemiddle")->GetCenter() - large->GetCenter());
    Click(pit, kRs1);
    EXPECT_EQ(Part(pit, "pipe_middle").state, State::NotOnBoard);
    EXPECT_EQ(Part(pit, "pipe_large").state, State::Placed);
    Click(pit, kRs1);
    EXPECT_EQ(Part(pit, "pipe_large").state, State::NotOnBoard);
}

TEST_F(ViperPitSurfaceTest, TheLayersDrawTheirPartsUntintedFixedFirstAlsoAfterARestart)
{
    Pit& pit = MakePit();
    DrawRecorder recorder;
    for (const char* name :
         {"rg_viper_pit_pr_pipesmall_rs2", "rg_viper_pit_pr_pipemiddle", "rg_viper_pit_pr_valve"}) {
        VisualItem* item = Set(pit, name)->GetItem(0);
        // Each texture bears the name of its set, so the recorder's list reads as set names. The
        // grey tint would add " tinted" to a name if the layer let it through.
        item->SetImage(new Image(std::make_shared<QL50::FakeTexture>(name, 40, 40)));
        item->SetTint(QL50::TColor(0.5f, 0.5f, 0.5f, 1.0f));
    }
    // Drawn by the layers alone, disabled as they are, on layer 1 only.
    Set(pit, "rg_viper_pit_pr_valve")->GetItem(0)->SetVisibilityLayers(2);
    Drop(pit, "inv_pipe_middle", kRs1);
    Drop(pit, "inv_valve", kLs3);
    Lay(pit, "inv_pipe_small", kRs2);
    ASSERT_EQ(Part(pit, "pipe_small").state, State::PlacedDefinitely);
    // The small pipe is laid last but expected first: it snapped for good and lies in the fixed
    // layer, which is drawn before the placed one. The valve is missing because its visibility
    // mask keeps it off the layer drawn.
    const Strings expected{"rg_viper_pit_pr_pipesmall_rs2", "rg_viper_pit_pr_pipemiddle"};
    Draw(pit);
    EXPECT_EQ(recorder.drawn, expected);

    recorder.drawn.clear();
    pit.Restart();
    Draw(pit);
    EXPECT_EQ(recorder.drawn, expected) << "the restored parts are drawn as before";
}

TEST_F(ViperPitSurfaceTest, ARestartLaysTheSavedPartsAgainAndTheWaterFollows)
{
    Pit& pit = MakePit();
    Lay(pit, "inv_pipe_small", kRs2);
    Lay(pit, "inv_pipe_large", kRs1);
    ASSERT_EQ(Part(pit, "pipe_large").state, State::Placed);
    ASSERT_EQ(Marks(), "beginsmall");
    Take();
    pit.Restart();
    // Both parts lie where they were, drawn, their spouts held once each.
    EXPECT_EQ(Part(pit, "pipe_small").state, State::PlacedDefinitely);
    EXPECT_EQ(pit.GetFixedLayer(), std::list<VisualItemSet*>{Set(pit, "rg_viper_pit_pr_pipesmall_rs2")});
    EXPECT_TRUE(Spout(pit, "rightspout2placement").occupied);
    // The wrong pipe comes back as wrong: loose, and its right-place code
    // does not run.
    EXPECT_EQ(Part(pit, "pipe_large").state, State::Placed);
    EXPECT_EQ(pit.GetPlacedLayer(), std::list<VisualItemSet*>{Set(pit, "rg_viper_pit_pr_pipelarge")});
    // The second "beginsmall" comes from the restart: the start code runs again, and so does the
    // right-place code of the small pipe as it is laid from the store.
    EXPECT_EQ(Marks(), "beginsmallbeginsmall");
    EXPECT_EQ(Flowing(pit), Strings{"rightspout2placement"});
    // It can still be taken back.
    Click(pit, kRs1);
    EXPECT_EQ(Part(pit, "pipe_large").state, State::NotOnBoard);
    EXPECT_EQ(pit.GetCurrentActiveSpout(), 2u);

    // A second pit of the visit reads the store the first saved.
    m_pits.clear();
    Pit& again = MakePit();
    EXPECT_EQ(Part(again, "pipe_small").state, State::PlacedDefinitely);
    // The large pipe was picked up after the restart, so its saved state is 0 and it is not laid
    // again. The water therefore stands at point 2, and does so without a frame being stepped.
    EXPECT_EQ(Part(again, "pipe_large").state, State::NotOnBoard);
    EXPECT_EQ(Flowing(again), Strings{"rightspout1placement"});
    // A taken spout refuses a second pipe.
    Drop(again, "inv_pipe_middle", kRs2);
    EXPECT_EQ(Part(again, "pipe_middle").state, State::NotOnBoard);
}

TEST_F(ViperPitSurfaceTest, SkipLaysEveryPartRightAndPaysNothing)
{
    Pit& pit = MakePit();
    // The large pipe starts on a wrong spout, so the skip has to move it to its right one and not
    // just fill the empty spouts.
    Lay(pit, "inv_pipe_large", kRs1);
    Take();
    pit.Skip();
    for (const char* name : {"pipe_small", "pipe_middle", "pipe_large", "valve_Small"})
        EXPECT_EQ(Part(pit, name).state, State::PlacedDefinitely) << name;
    // The store has 2 although the part itself is in state 3. Whether a part is fixed is settled
    // again when it is laid from the store.
    EXPECT_EQ(Saved(pit, "pipe_large"), "2 leftspout1placement");
    EXPECT_EQ(pit.GetFixedLayer().size(), 4u);
    EXPECT_TRUE(pit.GetPlacedLayer().empty());
    const Strings lines = SceneLines();
    EXPECT_TRUE(Has(lines, "used by skip inv_pipe_small"));
    // There is no "small" or "large" here: a skip lays the parts without running their right-place
    // code. The stage is still Running afterwards, because the puzzle completes when the mechanism
    // reports its success.
    EXPECT_EQ(Marks(), "beginskipstart");
    EXPECT_EQ(pit.GetStage(), Stage::Running);
    // Skipped: the mechanism's success completes without jewels, once.
    const unsigned before = Jewels();
    ASSERT_TRUE(Lua("RepickableMechanismSucceeded()"));
    EXPECT_EQ(Jewels(), before);
    pit.OnSolved(true);
    EXPECT_EQ(Marks(), "beginskipstartwinend");
    // Past Idle a second skip does nothing.
    pit.Skip();
    EXPECT_EQ(Marks(), "beginskipstartwinend");
}

TEST_F(ViperPitSurfaceTest, TheCheatKeyHandsOutThePartsNotOnThePit)
{
    Pit& pit = MakePit();
    GetSession()->SetCheatMode(true);
    Lay(pit, "inv_pipe_small", kRs2);
    // The large pipe is marked as used without lying on the pit. The key must leave it at 1000, as
    // it does the small one that does lie there, and hand out just the middle pipe and the valve.
    m_scene->states["inv_pipe_large"] = 1000;
    bool handled = false;
    pit.OnKeyDown(Pit::kHandOutKey, 0, handled);
    EXPECT_EQ(m_scene->states["inv_pipe_middle"], 1004);
    EXPECT_EQ(m_scene->states["inv_valve"], 1004);
    EXPECT_EQ(m_scene->states["inv_pipe_small"], 1000);
    EXPECT_EQ(m_scene->states["inv_pipe_large"], 1000);
    GetSession()->SetCheatMode(false);
}

} // namespace
} // namespace zandor_interactive
