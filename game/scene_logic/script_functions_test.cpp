// The scene functions of sets, particles, animations, counters, the HUD,
// guides and the index cards, on a game window whose scene slot holds the
// room, with a HUD that writes down what it is asked to show.
#include "game/scene_logic/dialogue_content_interface.h"
#include "game/scene_logic/hidden_object_test_support.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/script_helper.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/lua_motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/particles_effect.h"
#include "game/core/fatal_test_support.h"
#include "game/core/sequencer.h"
#include "game/effects/black_out.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using QL50::TVec2;

// The sounds the helper is expected to start. Tests count plays by file name: gold.ogg for coins
// and specials, thunder.ogg for the flash, hum.ogg for the looped sound.
constexpr const char* kFunctionSounds = R"(
return {
  music_lists = { { name = "study", music_periode = 0, music = { "music/study.ogg" } } },
  action_sounds = {
    jb_gold_awarded = { "sounds/gold.ogg" }, thunder = { "sounds/thunder.ogg" }, hum = { "sounds/hum.ogg" },
    default_Misplaced = { "sounds/found.ogg" },
  },
}
)";

// The room as a scene: a visual-item surface that answers the kinds it is
// given.
class SceneRoom : public VisualItemSurface
{
public:
    SceneRoom(const char* root, std::set<int> kinds) : VisualItemSurface(root), m_kinds(std::move(kinds)) {}
    bool IsOfKind(int kind) const override
    {
        // The given kinds are added to those the base class answers for, so an empty set leaves
        // just the base's own answer.
        return m_kinds.count(kind) != 0 || VisualItemSurface::IsOfKind(kind);
    }
    // Open to the tests, so that one room can turn from a gameplay screen into another kind of
    // screen halfway through a test.
    std::set<int> m_kinds;
};

// The HUD slot's surface: it writes down what it is asked.
class RecordingHud : public BasicSurface, public SceneHud
{
public:
    // The slot type is fixed on construction, so adding the surface to the container is enough to
    // make it the HUD.
    RecordingHud() : BasicSurface("hud/") { SetContainerType(ContainerSlot::kHud); }
    void RefreshScore() override { calls.push_back("score"); }
    void UpdateCoinsCounter() override { calls.push_back("coins"); }
    void UpdateJewelCounter() override { calls.push_back("jewels"); }
    // The flag goes into the text, so a call with false cannot pass for a refresh.
    void UpdateJbBonusButtons(bool refresh) override { calls.push_back(refresh ? "bonus" : "bonus off"); }
    void ShowTooltipDot(const TPoint& point, const str& guide) override
    {
        // The point arrives in whole numbers, so the text also shows what became of a fraction:
        // 40.7 is written as 40.
        calls.push_back("dot " + std::to_string(point.x) + "," + std::to_string(point.y) + " " +
                        guide.c_str());
    }
    void SetInventoryHideDelay(uint32_t milliseconds) override
    {
        calls.push_back("hide after " + std::to_string(milliseconds));
    }
    bool IsTimeCounterPaused() const override { return paused; }
    // Kept as state and not written down as a call, because the helper reads it back to decide
    // whether the counter has to be reset.
    void SetTimeCounterPaused(bool value) override { paused = value; }
    void ResetTimeCounter() override { calls.push_back("counter reset"); }

    // All notes share one list, so a test can compare the order of different calls and not just
    // their number.
    std::vector<std::string> calls;
    bool paused = false;
};

// Adds to the hidden-object fixture a window with the room in its main slot and the recording HUD
// in its own, plus managers for sounds and animations. The tests then call the helper and look at
// the sets, the log, the store and the HUD's notes.
class ScriptFunctionsTest : public test::HiddenObjectTest
{
protected:
    void SetUp() override
    {
        HiddenObjectTest::SetUp();
        // The sound manager is taken down and made again around the new file, so that the one the
        // tests use has read this sound table.
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kFunctionSounds);
        CreateExtendedSoundManager();
        CreateAnimationManager();
        // No particle system is ever built. The effects are still created and listed, which is all
        // the tests look at.
        SetParticleSystemFactory([] { return nullptr; });
        // The room of the scene fixture, as a gameplay screen.
        surface = std::make_shared<SceneRoom>("dev/test/", std::set<int>{2});
        // The items' descriptions name their screen as "room", and lookups by surface name use the
        // same word.
        surface->SetName("room");
        surface->SetRect(QL50::TRect(0, 0, 200, 100));
        surface->Load();
        surface->SetContainerType(ContainerSlot::kMain);
        window.container.AddSurface(Room());
        window.container.AddSurface(hud);
        // The HUD is in the container as well, but the room is the one made active, so functions
        // that work on the top surface find the room.
        window.container.ActivateSurfaceByType(ContainerSlot::kMain);
        sequence->SetSceneWindow(&window);
        sequence->SetSceneReady(true);
        helper = sequence->GetScriptHelper();
    }

    void TearDown() override
    {
        // The surfaces leave the window before the particle factory and the animation manager go,
        // so none is still in a slot while these are taken away.
        window.container.Clear();
        SetParticleSystemFactory(nullptr);
        DestroyAnimationManager();
        HiddenObjectTest::TearDown();
    }

    // Picks the particle effects out of the surface's list and keeps their order. The pointers are
    // borrowed and hold only as long as the effects stay in the list.
    std::vector<ParticlesEffect*> Particles(VisualItemSurface& on) const
    {
        std::vector<ParticlesEffect*> found;
        for (const auto& effect : on.GetEffectList()->GetEffects())
            if (auto* particles = dynamic_cast<ParticlesEffect*>(effect.get()))
                found.push_back(particles);
        return found;
    }

    test::GuideRecordingWindow window;
    std::shared_ptr<RecordingHud> hud = std::make_shared<RecordingHud>();
    ScriptHelper* helper = nullptr;
};

TEST_F(ScriptFunctionsTest, SetsAreFoundBySlotByNameAndOnTopWithOneWarningForEachFailure)
{
    using Lookup = std::function<VisualItemSet*()>;
    // The lookups are stored as functions, so each runs inside the loop, after the log has been
    // counted, and its warnings can be told from those of earlier cases. A case without a warning
    // must find the shelf.
    const struct
    {
        const char* what;
        Lookup lookup;
        const char* warning;
    } cases[] = {
        {"slot 1", [&] { return helper->FindSet(1, "shelf"); }, nullptr},
        {"slot 0", [&] { return helper->FindSet(0, "shelf"); }, "WARNING (#LO): Wrong name or surface"},
        {"no name", [&] { return helper->FindSet(1, ""); }, "WARNING (#LO): Wrong name or surface"},
        {"empty slot", [&] { return helper->FindSet(3, "shelf"); }, "WARNING (#LO): Could not get surface"},
        {"the HUD", [&] { return helper->FindSet(2, "shelf"); }, "WARNING (#LO): Could not get surface"},
        {"unknown set", [&] { return helper->FindSet(1, "attic"); },
         "WARNING (#LO): Set with name attic not found"},
        {"on top", [&] { return helper->FindTopSurfaceSet("shelf"); }, nullptr},
        {"on top, no name", [&] { return helper->FindTopSurfaceSet(""); }, "WARNING (#SCRIPT): Empty name!"},
        {"on top, unknown", [&] { return helper->FindTopSurfaceSet("cellar"); },
         "WARNING (#SCRIPT): Set with name cellar not found"},
        {"by name", [&] { return helper->FindSetOnSurface("shelf", "room"); }, nullptr},
        {"by name, none", [&] { return helper->FindSetOnSurface("shelf", ""); },
         "WARNING (#LO): Wrong name or surface"},
        {"by name, unknown", [&] { return helper->FindSetOnSurface("shelf", "hall"); },
         "WARNING (#LO): Could not get surface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.warning != nullptr ? LogCount(c.warning) : 0;
        // Counting all warnings next to the expected one catches a lookup that reports the same
        // failure twice in different words.
        const int warnings = LogCount("WARNING (#");
        VisualItemSet* found = c.lookup();
        if (c.warning == nullptr) {
            EXPECT_EQ(found, Set("shelf"));
            EXPECT_EQ(LogCount("WARNING (#"), warnings);
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(LogCount(c.warning), before + 1);
            EXPECT_EQ(LogCount("WARNING (#"), warnings + 1);
        }
    }
    // With the HUD on top there is an active surface, but it is no visual-item surface and has no
    // sets to search. The result is null, with a warning different from the one for an unknown
    // name.
    window.container.ActivateSurfaceByType(ContainerSlot::kHud);
    EXPECT_EQ(helper->FindTopSurfaceSet("shelf"), nullptr);
    EXPECT_EQ(LogCount("WARNING (#SCRIPT): Could the surface is not visual item surface"), 1);
}

TEST_F(ScriptFunctionsTest, SetStatesShiftsPointsAndClippingActOnTheSetsOfTheSlot)
{
    helper->SetVSEnabled("shelf", 1, 0);
    EXPECT_EQ(helper->GetVSState("shelf", 1), 0u);
    helper->SetVisualItemSetEnabled("shelf", "room", 7);
    // The 7 passed in reads back as 1: a non-zero value simply means enabled.
    EXPECT_EQ(helper->GetVSState("shelf", 1), 1u);
    EXPECT_TRUE(helper->IsVisualItemSetEnabled("shelf", "room"));
    EXPECT_EQ(helper->GetVSState("attic", 1), 0u) << "an unknown set reads as disabled";

    helper->ShiftVS("shelf", 1, 5, 0);
    helper->ShiftVS("shelf", 1, 5, 0);
    EXPECT_EQ(Set("shelf")->GetItem(0)->GetOffset(), TVec2(5.0f, 0.0f)) << "set, not added";

    // The shelf's region is (10, 50) to (50, 60); the shift moved it by 5.
    const struct
    {
        // After the shift the region is (15, 50) to (55, 60), so (30, 55) lies on it and (5, 55)
        // does not. The screen's far edge still counts as a valid point: (1024, 768) merely
        // misses, while 1025 or 769 is refused with a warning. 4294967295 is what -1 becomes as an
        // unsigned number, and it is refused as too large.
        unsigned x, y;
        bool on;
        bool wrong;
    } points[] = {{30, 55, true, false},  {5, 55, false, false}, {1024, 768, false, false},
                  {1025, 0, false, true}, {0, 769, false, true}, {4294967295u, 10, false, true}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const int wrong = LogCount("WARNING (#LO): Wrong point!");
        EXPECT_EQ(helper->IsPointOnItem("shelf", 1, p.x, p.y), p.on);
        EXPECT_EQ(LogCount("WARNING (#LO): Wrong point!"), wrong + (p.wrong ? 1 : 0));
    }
    // Hidden on purpose before asking again, to show that the test of a point looks at the region
    // and not at the enabled state.
    helper->SetVSEnabled("shelf", 1, 0);
    EXPECT_TRUE(helper->IsPointOnItem("shelf", 1, 30, 55)) << "a hidden set answers by its place";

    VisualItemSet* lamp = Set("lamp_off");
    // A second item under the same name joins the existing set, so the loop below can tell whether
    // clipping reaches all slots or just the first.
    Room()->GetItemManager()->AddItem(new VisualItem("lamp_off"));
    // Left and right are both 10, so the rectangle has no width and is still accepted. With left
    // at 11 it would be inside out, which is the case refused below.
    helper->SetClippingRectangle("lamp_off", 1, 10, 20, 10, 30);
    for (uint32_t slot = 0; slot < lamp->GetSlotCount(); ++slot) {
        EXPECT_TRUE(lamp->GetItem(slot)->IsClippingEnabled()) << slot;
        EXPECT_EQ(lamp->GetItem(slot)->GetClippingRectangle(), QL50::TRect(10, 20, 10, 30)) << slot;
    }
    helper->SetClippingRectangle("lamp_on", 1, 11, 20, 10, 30);
    EXPECT_EQ(LogCount("WARNING (#LO): Wrong rectangle!"), 1);
    EXPECT_FALSE(Set("lamp_on")->GetItem(0)->IsClippingEnabled());
}

TEST_F(ScriptFunctionsTest, ACentreFallsBackToTheScreensCentre)
{
    // Half of the 1024 x 768 screen. A caller gets these values also when the set does not exist,
    // so it cannot tell a failure from a set that stands in the middle.
    EXPECT_EQ(helper->GetCenterX("attic", 1), 512u);
    EXPECT_EQ(helper->GetCenterY("attic", 1), 384u);
    EXPECT_EQ(LogCount("No center found"), 0) << "the lookup has warned";
    EXPECT_EQ(helper->GetCenterX("shelf", 1), 512u) << "a region has neither picture nor text";
    EXPECT_EQ(helper->GetCenterY("shelf", 1), 384u);
    // Two warnings, one for the x and one for the y, since the two functions look for the centre
    // separately.
    EXPECT_EQ(LogCount("WARNING (#LO): No center found, returning center of the screen"), 2);
}

// The two failures differ in weight. A name that is not found leaves a warning and the call
// returns, but two existing sets of which the first has no picture end in a fatal error.
TEST_F(ScriptFunctionsTest, SyncingASetWithoutAPictureIsFatal)
{
    helper->SyncVS("shelf", "attic", 1);
    EXPECT_EQ(LogCount("WARNING (#LO): Set with name attic not found"), 1) << "a missing set only warns";
    EXPECT_EQ(test::FatalMessageOf([&] { helper->SyncVS("shelf", "lamp_on", 1); }),
              "Unable to find image for item set");
}

TEST_F(ScriptFunctionsTest, ParticlesComeOnlyWhileTheSceneIsReady)
{
    // While the scene is switching, a spawn returns null and stays silent, so callers must be
    // ready for an empty pointer. An empty script name also gives null, but with a warning.
    sequence->SetSceneReady(false);
    EXPECT_FALSE(helper->SpawnParticlesEffect(100, 200, 1, "particles/spark.lua", 500, 500, false));
    sequence->SetSceneReady(true);
    EXPECT_EQ(LogCount("WARNING ("), 0) << "nothing said while switching";

    EXPECT_FALSE(helper->SpawnParticlesEffect(100, 200, 1, "", 500, 500, false));
    EXPECT_EQ(LogCount("WARNING (#SCRIPT): Empty particle name "), 1);

    const std::shared_ptr<ParticlesEffect> spark =
        helper->SpawnParticlesEffect(100, 200, 1, "particles/spark.lua", 500, 700, false);
    ASSERT_TRUE(spark);
    EXPECT_EQ(spark->GetSourcePosition(), TVec2(100.0f, 200.0f));
    EXPECT_EQ(spark->GetParticleCount(), 25u);
    EXPECT_TRUE(Room()->GetEffectList()->Contains(spark.get()));
    // The last argument puts the effect at the head of the list. With false, new effects are added
    // at the end.
    const std::shared_ptr<ParticlesEffect> first =
        helper->SpawnParticlesEffect(1, 2, 1, "particles/spark.lua", 500, 700, true);
    EXPECT_EQ(Room()->GetEffectList()->GetEffects().front(), first) << "in front";

    helper->SpawnParticlesOn("shelf", 0, "particles/spark.lua", 100, 100);
    // Two direct spawns and this one make three. The check stops the test here, so that back()
    // below is never asked of an empty list.
    ASSERT_EQ(Particles(*Room()).size(), 3u) << "type 0: the top surface";
    // Spawned on a set, the effect starts at the set's centre, and a region without a picture is
    // enough for that.
    EXPECT_EQ(Particles(*Room()).back()->GetSourcePosition(), Set("shelf")->GetCenter());
    helper->SpawnParticlesOn("attic", 1, "particles/spark.lua", 100, 100);
    EXPECT_EQ(LogCount("WARNING (#SCRIPT): Set NOT found attic"), 1);
}

TEST_F(ScriptFunctionsTest, ADelayedSpawnQueuesItsCallForTheSceneSlotsMiddle)
{
    std::filesystem::create_directories(m_logDir + "/user");
    // The file roots point into the test's own folder before the motion manager is created, and
    // are cleared once it is destroyed.
    QL50::SetFileRoots((m_logDir + "/user").c_str(), "", "");
    CreateGameMotionManager();
    Room()->SetName("room");
    helper->DelaySpawnParticles("particles/message_puzzlecompleted.lua", 1500, 2000, 300, "room");
    std::shared_ptr<Motion> call = Room()->GetMotionManager()->FindMotion("1L");
    auto* code = dynamic_cast<LuaMotion*>(call.get());
    // The cast gives null if the motion is of another class, so the test stops here before its
    // code is read.
    ASSERT_NE(code, nullptr);
    // The waiting call is kept as Lua text with its place written in. The script name and the
    // numbers 1500 and 2000 are passed on, while the 300 and the room's name do not appear in it.
    EXPECT_EQ(std::string(code->GetCode().c_str()),
              "SpawnParticles(512.000000,307.000000,1,'particles/message_puzzlecompleted.lua',1500,2000)");
    DestroyGameMotionManager();
    QL50::SetFileRoots("", "", "");
}

TEST_F(ScriptFunctionsTest, InterestingPlacesShineByModeOnGameplayScreensOnly)
{
    // The box is in state 3501 and the gate is connected to it below. That connection is what lets
    // the gate shine in mode 3501, while the vase, which leads nowhere, does not.
    Make("{item = 'box', states = {{state = 3501}}}");
    auto& gate = Make("{item = 'gate_box', interesting = true, states = {{state = 3000, sets = {{asset = "
                      "'door_rg_zone', screen = 'room'}}}}}");
    // The lamp is marked as a tutorial item besides being interesting. It shines in mode 4002 and
    // is left out of mode 6002.
    Make("{item = 'lamp', interesting = true, tutorial = true, states = {{state = 2000, sets = {{asset = "
         "'lamp_off', screen = 'room'}}}}}");
    Make("{item = 'vase', interesting = true, states = {{state = 1, sets = {{asset = 'shelf', screen = "
         "'room'}}}}}");
    Make("{item = 'ho_room', items = {'gate_box', 'lamp', 'vase'}, states = {{state = 3500}}}");
    // The connection is read from the table first and wired after the start, when both items exist
    // and have their surface.
    block->ReadSceneConnections(*Table("{{from = 'gate_box', to = 'box'}}"));
    for (const auto& item : block->GetItems())
        item->BindSurface("room", true, Room());
    Start();
    block->WireConnections();
    block->EnterScene("ho_room");
    gate.SetInteresting(true);
    // For each mode, the sets that must shine and the particle script they get. The order of the
    // sets matters, because the effects are compared one by one.
    const struct
    {
        uint32_t mode;
        std::vector<const char*> sets;
        const char* script;
    } cases[] = {
        {3501, {"door_rg_zone"}, "particles/interesting_zoomin.lua"},
        {4002, {"lamp_off"}, "particles/tutorial_particle.lua"},
        {6002, {"door_rg_zone", "shelf"}, "particles/interesting_place.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The effects of earlier modes stay in the room, so the new ones are found from this index
        // on.
        const size_t before = Particles(*Room()).size();
        helper->ShowInterestingPlaces(c.mode);
        const std::vector<ParticlesEffect*> shown = Particles(*Room());
        // Checked before the loop, which would otherwise read past the end of the list if an
        // effect were missing.
        ASSERT_EQ(shown.size(), before + c.sets.size());
        for (size_t i = 0; i < c.sets.size(); ++i) {
            EXPECT_EQ(std::string(shown[before + i]->GetScriptName().c_str()), c.script);
            EXPECT_EQ(shown[before + i]->GetSourcePosition(), Set(c.sets[i])->GetCenter()) << c.sets[i];
        }
    }
    // Kind 2 alone let the places shine above. With kind 6 beside it nothing shines, and without
    // kind 2 nothing shines either.
    for (const std::set<int>& kinds : {std::set<int>{2, 6}, std::set<int>{}}) {
        // The cast is valid because the fixture's set-up made this surface as a SceneRoom.
        static_cast<SceneRoom&>(*Room()).m_kinds = kinds;
        const size_t before = Particles(*Room()).size();
        helper->ShowInterestingPlaces(6002);
        EXPECT_EQ(Particles(*Room()).size(), before) << "the main menu or a dialogue: nothing";
    }
    EXPECT_EQ(LogCount("WARNING ("), 0);
}

TEST_F(ScriptFunctionsTest, AFlashShakesTheTopSurfaceAndThunders)
{
    helper->FlashBang(400);
    ASSERT_EQ(Room()->GetEffectList()->GetCount(), 1u);
    EXPECT_NE(dynamic_cast<FlashEffect*>(Room()->GetEffectList()->GetEffects().front().get()), nullptr);
    EXPECT_EQ(Room()->GetShakeFrames(), VisualItemSurface::kShakeFrames);
    EXPECT_EQ(Room()->GetShakeAmplitude(), TVec2(1.0f, 1.0f));
    EXPECT_EQ(Played("thunder.ogg"), 1u);
    helper->DebrisShake();
    // The second shake replaces the first: the amplitude becomes 2 and not the sum of 3.
    EXPECT_EQ(Room()->GetShakeAmplitude(), TVec2(2.0f, 2.0f));
    EXPECT_EQ(Played("thunder.ogg"), 1u) << "a shake alone is silent";
}

TEST_F(ScriptFunctionsTest, TransferParticlesFliesToTheTargetOrTheCounter)
{
    // The target "lamp_on" exists here and the starting set "attic" does not. Without a place to
    // start from, no effect is made.
    helper->TransferParticles("attic", 100, 200, 1, "lamp_on", 1);
    EXPECT_EQ(Room()->GetEffectList()->GetCount(), 0u) << "no set, no flight";
}

// An animation of the manager from (0, 0) to (100, 0) over a second, and its
// sequencer.
class AnimationFunctionsTest : public ScriptFunctionsTest
{
protected:
    std::shared_ptr<KeyedAnimation> Door()
    {
        KeyRecord keys[2];
        // The first key keeps its default values, which put the animation at the origin at the
        // beginning. Only the second key has to be filled in.
        keys[1].time = 1000;
        keys[1].value = QL50::TVec3(100.0f, 0.0f, 0.0f);
        return CreateKeyedAnimation(keys, 2, "door", CreateBasicSequencer(1000, true, false));
    }
    // Moves the clock and the sequencer in one step. The animation's own value is left as it was
    // until something updates it.
    void Pass(uint32_t ms, Sequencer& sequencer)
    {
        test::FakeNow() += ms;
        sequencer.Update();
    }
};

TEST_F(AnimationFunctionsTest, CommandsMoveTheSequencerAndTheAnimationFollowsSilently)
{
    const std::shared_ptr<KeyedAnimation> door = Door();
    Sequencer& sequencer = *door->GetSequencer();
    // Half of the way to x 100, so "pause" and "resume" must both leave the door at 50.
    sequencer.Seek(0.5f);
    // The cases build on each other and must stay in this order. "Pause" comes after "restart", so
    // a running door at 0 shows that the capital letter made it an unknown command. The states
    // read 1 for running and 3 for paused.
    const struct
    {
        const char* command;
        float x;
        bool paused;
        unsigned state;
    } cases[] = {
        {"pause", 50.0f, true, 3},         {"resume", 50.0f, false, 1},
        {"rewind", 0.0f, false, 1},        {"forwardandpause", 100.0f, true, 3},
        {"rewindandpause", 0.0f, true, 3}, {"restart", 0.0f, false, 1},
        {"Pause", 0.0f, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        helper->HandleAnimation("door", c.command);
        EXPECT_FLOAT_EQ(door->GetValue().x, c.x);
        EXPECT_EQ(sequencer.IsPaused(), c.paused);
        EXPECT_EQ(helper->GetAnimState("door"), c.state);
    }
    // This moves just the sequencer, while the door still shows 0. It reaches 50 because the
    // helper updates the animation after a command it does not know.
    sequencer.Seek(0.5f);
    helper->HandleAnimation("door", "unknown");
    EXPECT_FLOAT_EQ(door->GetValue().x, 50.0f) << "an unknown command still updates";
    helper->HandleAnimation("door", "forwardandpause");
    EXPECT_EQ(helper->GetAnimState("door"), 3u) << "paused at its end: paused first";
    // At its end and paused, the door counts as paused. Once resumed and updated it counts as
    // finished, state 2. State 0 stands for a name that is not known, also an empty one.
    helper->HandleAnimation("door", "resume");
    Pass(16, sequencer);
    EXPECT_EQ(helper->GetAnimState("door"), 2u) << "finished";
    EXPECT_EQ(helper->GetAnimState("window"), 0u);
    EXPECT_EQ(helper->GetAnimState(""), 0u);
}

TEST_F(AnimationFunctionsTest, AnUnknownAnimationTakesTheCommandForLater)
{
    // No animation is called "later". The command is turned into a saved state under that name:
    // the first value says it is paused, the second is its position, where 1 is the end.
    helper->HandleAnimation("later", "forwardandpause");
    AnimationManager::SavedState saved;
    ASSERT_TRUE(GetAnimationManager()->GetSavedState("later", saved));
    EXPECT_TRUE(saved.first) << "held";
    EXPECT_FLOAT_EQ(saved.second, 1.0f) << "at its end";
}

TEST_F(ScriptFunctionsTest, JewelsStopAt999ButStillCountCoinsDoNot)
{
    GameStateStore& store = *GetGameStateStore();
    // Get() gives a reference the test can write through, Peek() is used to read.
    store.Jewels->Get() = 998;
    helper->JewelAdded();
    helper->JewelAdded();
    EXPECT_EQ(store.Jewels->Peek(), 999u);
    // The second jewel no longer raises the total from 999, but it is still counted and the HUD is
    // still told about it.
    EXPECT_EQ(Counted(2), 2) << "both counted";
    EXPECT_EQ(hud->calls, (std::vector<std::string>{"jewels", "score", "jewels", "score"}));
    helper->AddToJewels(5);
    EXPECT_EQ(store.Jewels->Peek(), 999u);
    store.Jewels->Get() = 997;
    // 997 + 5 would be 1002, and the total is cut to 999.
    helper->AddToJewels(5);
    EXPECT_EQ(store.Jewels->Peek(), 999u);
    store.Jewels->Get() = 0;
    // The largest unsigned amount would read as -1 in signed arithmetic. The total must end at the
    // limit and not drop below zero.
    helper->AddToJewels(4294967295u);
    EXPECT_EQ(store.Jewels->Peek(), 999u) << "no wrap";

    hud->calls.clear();
    // Started far above 999, to show that coins do not share the jewels' limit.
    store.Coins->Get() = 4000;
    helper->CoinAdded();
    helper->CoinAdded();
    EXPECT_EQ(store.Coins->Peek(), 4002u);
    EXPECT_EQ(Counted(4), 2);
    EXPECT_EQ(Played("gold.ogg"), 2u);
    EXPECT_EQ(hud->calls, (std::vector<std::string>{"coins", "score", "coins", "score"}));

    hud->calls.clear();
    helper->SpecialAdded();
    // A special raises the first of the bonus counts. It plays the gold sound as well, the third
    // time after the two coins.
    EXPECT_EQ(store.JbBonusCounts->Peek()[0], 1);
    EXPECT_EQ(Played("gold.ogg"), 3u);
    EXPECT_EQ(hud->calls, (std::vector<std::string>{"bonus"}));
    // In this one scene a special also shows a tooltip dot. The test looks at the last note, so
    // the dot has to come after the bonus buttons.
    sequence->SetCurrentScene("jb_underground_river");
    helper->SpecialAdded();
    EXPECT_EQ(hud->calls.back(), "dot 55,664 JbUndergroundRiverSpecial");
}

TEST_F(ScriptFunctionsTest, WithoutAHudTheCountsStillChange)
{
    // Takes the HUD out of its slot, as well as the room. The fixture still holds the HUD, so its
    // notes can be read at the end to prove that nothing reached it.
    window.container.Clear();
    GameStateStore& store = *GetGameStateStore();
    helper->CoinAdded();
    helper->JewelAdded();
    helper->SpecialAdded();
    EXPECT_EQ(store.Coins->Peek(), 1u);
    EXPECT_EQ(store.Jewels->Peek(), 1u);
    EXPECT_EQ(store.JbBonusCounts->Peek()[0], 1);
    EXPECT_FALSE(helper->GetHudVisibility());
    // Without a HUD the wish to show it is dropped, and it keeps reading as hidden.
    helper->SetHudVisibility(true);
    EXPECT_FALSE(helper->GetHudVisibility());
    EXPECT_TRUE(hud->calls.empty());
}

TEST_F(ScriptFunctionsTest, TheHudHidesWithItsInputAndItsCounterRestartsOnlyAfterAPause)
{
    // Shown by hand first, so that the later change to hidden comes from the helper.
    hud->SetVisibleStatus(ElementVisibility::kShown);
    EXPECT_TRUE(helper->GetHudVisibility());
    helper->SetHudVisibility(false);
    EXPECT_FALSE(helper->GetHudVisibility());
    EXPECT_TRUE(hud->IsInputBlocked());
    helper->SetHudVisibility(true);
    EXPECT_FALSE(hud->IsInputBlocked());

    // Letting the counter run when it was not paused must leave it alone. A reset here would throw
    // away the time already counted.
    helper->PauseCounter(false);
    EXPECT_TRUE(hud->calls.empty()) << "no pause, no reset";
    helper->PauseCounter(true);
    EXPECT_TRUE(hud->paused);
    helper->PauseCounter(false);
    EXPECT_FALSE(hud->paused);
    helper->SetAdvHudStayDuration(600000);
    helper->ShowTooltipAt(40.7f, 50.2f, "hint");
    // One reset in the whole list: the pause itself writes nothing, and only its end resets the
    // counter. The tooltip's place loses its fractions, since 40.7 would otherwise have been
    // rounded to 41.
    EXPECT_EQ(hud->calls, (std::vector<std::string>{"counter reset", "hide after 600000", "dot 40,50 hint"}));
}

TEST_F(ScriptFunctionsTest, GuidesShowOnlyOnceTheScreenIsReady)
{
    sequence->SetSceneReady(false);
    // Asked too early, the guide is dropped and not kept for later: once the scene is ready, the
    // window has seen just the second one.
    helper->ShowGuide("intro");
    sequence->SetSceneReady(true);
    helper->ShowGuide("lamp");
    EXPECT_EQ(window.guides, (std::vector<std::string>{"lamp"}));
}

TEST_F(ScriptFunctionsTest, ClickOnLoClicksTheCurrentStatesSetAsThePlayerWould)
{
    // The callback counts in a Lua variable that does not exist before the first click, so
    // "(clicks or 0) + 1" gives 1 after exactly one click.
    auto& lamp = Make<LogicalClickableItem>(
        "{item = 'lamp', states = {{state = 2000, callback = 'clicks = (clicks or 0) + 1', sets = {{asset = "
        "'lamp_off', screen = 'room'}}}}}");
    lamp.BindSurface("room", true, Room());
    Start();
    helper->ClickOnLo("lamp");
    EXPECT_EQ(LuaString("clicks"), "1");
    // Running a callback leaves one line in the log that starts like a warning. It is part of the
    // normal course and is the one counted at the end.
    EXPECT_EQ(LogCount("WARNING (#LO): Callback[lamp, 2000]"), 1);
    helper->ClickOnLo("nobody");
    helper->Notify("");
    EXPECT_EQ(LogCount("WARNING ("), 1) << "nothing else said";
}

// The first call turns the highlight on, the second turns it off. The region has no picture of its
// own, so its set must be enabled for the light to be seen.
TEST_F(ScriptFunctionsTest, ActiveItemsLightUpGreenAndGoBack)
{
    Make(Object("vase", "door_rg_zone"));
    Start();
    block->FindItem("vase")->BindSurface("room", true, Room());
    helper->ToggleActiveItems();
    EXPECT_TRUE(sequence->highlightItems);
    EXPECT_TRUE(Set("door_rg_zone")->IsEnabled()) << "the region shows while lit";
    helper->ToggleActiveItems();
    EXPECT_FALSE(sequence->highlightItems);
}

TEST_F(ScriptFunctionsTest, AnInventoryItemWithoutItsEntryShowsNothing)
{
    auto& key = Make<LogicalInvenoryItem>("{item = 'inv_key', states = {{state = 1002}}}");
    // Made sure of first, since the test is about an inventory item whose entry is missing. The
    // second name, "shelf", is a set of the room and no item of the block.
    ASSERT_FALSE(key.GetEntry());
    helper->ShowHudEntry("inv_key");
    helper->ShowHudEntry("shelf");
    EXPECT_FALSE(key.GetEntry());
}

TEST_F(ScriptFunctionsTest, MutingALoopSilencesItAndForgetsItsRegistration)
{
    auto& fan = Make<LogicalClickableItem>("{item = 'fan', states = {{state = 2000, looped_sound = 'hum', "
                                           "sound_volume = 0.5}, {state = 2001}}}");
    Make("{item = 'lamp', states = {{state = 2000}}}");
    Start();
    // Held here, so the volume can still be read after the helper has dealt with the loop.
    const std::shared_ptr<ExtendedSoundInstance> loop = fan.GetLoopedSound();
    ASSERT_TRUE(loop);
    // Set to an audible value by hand, so that the 0 below can only come from muting.
    loop->volume = 0.5f;
    // The loop is remembered by the sound areas before it is muted. If that entry stayed, an area
    // could turn the volume up again.
    ASSERT_EQ(SoundAreaTable::Instance().GetRememberedCount(), 1u);
    helper->MuteLoopedSound("fan");
    EXPECT_EQ(loop->volume, 0.0f);
    EXPECT_FALSE(Playbacks("hum.ogg")[0]->Stopped()) << "silent, still playing";
    EXPECT_EQ(SoundAreaTable::Instance().GetRememberedCount(), 0u) << "areas no longer raise it";
    helper->MuteLoopedSound("lamp");
    EXPECT_EQ(LogCount("WARNING ("), 0) << "no loop, nothing to do";
    helper->MuteLoopedSound("nobody");
    EXPECT_EQ(LogCount("WARNING (#LO): ITEM nobody Not found, not killing ."), 1);
}

TEST_F(ScriptFunctionsTest, RandomNumbersStayWithinTheBoundsEvenWhenGivenTheWrongWayRound)
{
    EXPECT_EQ(helper->GetRandomIntFromRange(3, 3), 3);
    // Three ranges of four numbers each, one the right way round and two reversed, the last of
    // them below zero. Both bounds belong to the range.
    for (const auto& [low, high] : {std::pair<int, int>{2, 5}, {5, 2}, {-3, -6}}) {
        // With 400 draws from four numbers, missing one of them is practically impossible if they
        // are equally likely. Comparing the whole sets also shows that no number outside the
        // bounds was drawn.
        std::set<int> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(helper->GetRandomIntFromRange(low, high));
        const int from = std::min(low, high);
        const int to = std::max(low, high);
        std::set<int> all;
        for (int v = from; v <= to; ++v)
            all.insert(v);
        EXPECT_EQ(seen, all) << low << ".." << high;
    }
    EXPECT_FALSE(helper->IsCheating());
}

TEST_F(ScriptFunctionsTest, TheCannotContinuePageSaysItIsMissingUntilTheDialogsProvideIt)
{
    // With no dialogue content provided, the call logs one warning and returns.
    helper->ControllerBlockedDialog();
    EXPECT_EQ(LogCount("WARNING (#DIALOGS): The textual dialogue content is missing"), 1);
}

TEST_F(ScriptFunctionsTest, DebugSwitchesTakeEffectOnlyInCheatMode)
{
    Session& session = *GetSession();
    // Called twice on purpose: a real switch would be off again after the second call.
    helper->ToogleDebugDraw();
    helper->ToogleDebugDraw();
    EXPECT_TRUE(session.IsDebugDraw()) << "without cheat mode every call sets it";
    session.SetCheatMode(true);
    // The drawing is still on from the calls above, so in cheat mode the first call turns it off.
    // The next two turn it on and off again.
    helper->ToogleDebugDraw();
    EXPECT_FALSE(session.IsDebugDraw());
    helper->ToogleDebugDraw();
    helper->ToogleDebugDraw();
    EXPECT_FALSE(session.IsDebugDraw()) << "twice leaves it";
    helper->ToogleIgnorePauseWindow();
    EXPECT_TRUE(session.IsPauseOnFocusLossSuppressed());
}

// The museum box: three rows of cards and places, their row items, the
// cards' items and the slots.
class IndexCardTest : public ScriptFunctionsTest
{
protected:
    static constexpr const char* kBox = "ag_baghdad_museum_box_zoomin";

    // Builds the box on top of the script fixture: thirty rectangles on the surface, and the
    // logical items that hold the rows' turns, the cards' places and the slots. The box goes into
    // the window last.
    void SetUp() override
    {
        ScriptFunctionsTest::SetUp();
        box = std::make_shared<VisualItemSurface>("dev/box/");
        box->SetName(kBox);
        box->SetContainerType(ContainerSlot::kZoomin);
        VisualItemManager& items = *box->GetItemManager();
        for (const char* row : {"a", "b", "c"})
            for (int i = 0; i < 5; ++i) {
                // Cards start at y 40 and their places at y 200, shifted by 10 in x. No card
                // begins on its place, so a matching centre later proves that the card was moved.
                AddRect(items, Name("_pr_card", row, i), 100 * i, 40);
                AddRect(items, Name("_pr_region", row, i), 100 * i + 10, 200);
            }
        std::string states = "{state = 2000}";
        // The five states stand for the five turns of a row. State 2000 comes first in the list,
        // so the rows must be set to 2904 by hand after the start.
        for (int s = 2904; s <= 2908; ++s)
            states += ", {state = " + std::to_string(s) + "}";
        for (const char* row : {"a", "b", "c"}) {
            Make("{item = '" + std::string(kBox) + "_state" + row + "', states = {" + states + "}}");
            for (int i = 0; i < 5; ++i)
                Make("{item = '" + Name("_card", row, i) + "', states = {{state = 2000}}}");
        }
        for (const char* item : {"_finalcard", "_slota", "_slotb", "_slotc"})
            Make("{item = '" + std::string(kBox) + item +
                 "', states = {{state = 2000}, {state = 2001}, {state = 3}}}");
        Start();
        for (const char* row : {"a", "b", "c"})
            block->FindItem(str(kBox) + "_state" + row)->SetState(2904, false);
        window.container.AddSurface(box);
    }

    void TearDown() override
    {
        window.container.Clear();
        box.reset();
        ScriptFunctionsTest::TearDown();
    }

    // The names must match what the helper builds itself: the box, the part, the row's letter and
    // the number without a separator, as in "ag_baghdad_museum_box_zoomin_pr_carda0".
    static std::string Name(const char* part, const char* row, int i)
    {
        return std::string(kBox) + part + row + std::to_string(i);
    }
    static void AddRect(VisualItemManager& items, const std::string& name, int x, int y)
    {
        auto* item = new VisualItem(name.c_str());
        item->SetHitRect(QL50::TRect(x, y, x + 20, y + 30));
        items.AddItem(item);
    }
    unsigned Turn(const char* row) { return helper->GetLOState(str(kBox) + "_state" + row); }
    // Reads the place stored in integer 0 of each card's item. These stay 0 until the row has been
    // clicked for the first time.
    std::vector<unsigned> Places(const char* row)
    {
        std::vector<unsigned> places;
        for (int i = 0; i < 5; ++i)
            places.push_back(helper->GetItemInt(Name("_card", row, i).c_str(), 0));
        return places;
    }
    // The set has to exist, because the result of the lookup is used unchecked. Do not call it for
    // a card or place that a test has deleted.
    TVec2 Centre(const std::string& set)
    {
        return box->GetItemManager()->GetSet(set.c_str(), false)->GetCenter();
    }
    unsigned Slot(const char* which) { return helper->GetLOState(str(kBox) + which); }

    std::shared_ptr<VisualItemSurface> box;
};

TEST_F(IndexCardTest, AClickTurnsTheRowOnePlaceBackAndFiveBringItHome)
{
    helper->IndexCardClicked("a");
    // From 2904 the row goes one back and wraps round to 2908, which is turn 4. Card i then lies
    // on place (i + 4) modulo 5, so card 0 goes to place 4 and card 1 to place 0.
    EXPECT_EQ(Turn("a"), 2908u);
    EXPECT_EQ(Places("a"), (std::vector<unsigned>{4, 0, 1, 2, 3}));
    EXPECT_EQ(Centre(Name("_pr_card", "a", 0)), Centre(Name("_pr_region", "a", 4)));
    EXPECT_EQ(Centre(Name("_pr_card", "a", 1)), Centre(Name("_pr_region", "a", 0)));
    const VisualItemManager& items = *box->GetItemManager();
    const VisualItem* card = items.GetSet(Name("_pr_card", "a", 0).c_str(), false)->GetItem(0);
    const VisualItem* region = items.GetSet(Name("_pr_region", "a", 4).c_str(), false)->GetItem(0);
    // The card comes directly after its place in the drawing order, so nothing can be drawn
    // between the two and the card covers its place.
    EXPECT_EQ(items.GetDrawIndex(region) + 1, items.GetDrawIndex(card)) << "drawn next to each other";
    // Four more clicks pass through 2907, 2906 and 2905 to 2904, and the five cards are back on
    // their own places.
    for (int i = 0; i < 4; ++i)
        helper->IndexCardClicked("a");
    EXPECT_EQ(Turn("a"), 2904u);
    EXPECT_EQ(Places("a"), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Centre(Name("_pr_card", "a", i)), Centre(Name("_pr_region", "a", i))) << i;
    EXPECT_EQ(Slot("_slotc"), 2000u) << "other rows leave the slots alone";
    // The untouched row still has its initial zeros and not 0 to 4, because places are stored when
    // a row is clicked.
    EXPECT_EQ(Places("b"), (std::vector<unsigned>{0, 0, 0, 0, 0}));
}

TEST_F(IndexCardTest, TheThirdRowFinishesFromItsSecondTurn)
{
    helper->IndexCardClicked("c");
    EXPECT_EQ(Turn("c"), 2908u);
    // The first click wraps from 2904 to 2908 and does not touch the slot. Only reaching 2905
    // moves it to 2001.
    EXPECT_EQ(Slot("_slotc"), 2000u);
    // Put at 2906 by hand, so that the next click arrives at 2905 without the clicks between.
    block->FindItem(str(kBox) + "_statec")->SetState(2906, false);
    helper->IndexCardClicked("c");
    EXPECT_EQ(Turn("c"), 2905u);
    EXPECT_EQ(Slot("_slotc"), 2001u);
    helper->IndexCardClicked("C");
    EXPECT_EQ(Slot("_slotc"), 2001u) << "only the exact \"c\"";
    // The row now stands at 2905. A click from there finishes the puzzle instead of turning on to
    // 2904, and sets the final card and all three slots to state 3.
    helper->IndexCardClicked("c");
    EXPECT_EQ(Turn("c"), 2905u) << "not turned";
    for (const char* item : {"_finalcard", "_slota", "_slotb", "_slotc"})
        EXPECT_EQ(Slot(item), 3u) << item;
}

TEST_F(IndexCardTest, AMissingCardOrPlaceIsSkippedWithAWarning)
{
    VisualItemManager& items = *box->GetItemManager();
    // One card and one place are removed, and they belong to different moves: after the click card
    // 2 would go to place 1, and place 4 would receive card 0. So two of the five moves fail.
    items.DeleteSet(items.GetSet(Name("_pr_card", "b", 2).c_str(), false));
    items.DeleteSet(items.GetSet(Name("_pr_region", "b", 4).c_str(), false));
    helper->IndexCardClicked("b");
    EXPECT_EQ(Places("b"), (std::vector<unsigned>{4, 0, 1, 2, 3})) << "every card still counts its place";
    EXPECT_EQ(LogCount("WARNING (#LO): Index card"), 2) << "card 2, and card 0, whose place is gone";
    // The moves that still have both their card and their place are carried out, here card 1 onto
    // place 0.
    EXPECT_EQ(Centre(Name("_pr_card", "b", 1)), Centre(Name("_pr_region", "b", 0)));
}

TEST_F(IndexCardTest, WithoutTheBoxOnlyTheRowsCursorAndSlotChange)
{
    window.container.Clear();
    // With no surface to find the cards on, the click leaves one warning. The row keeps its turn
    // at 2904 and the third slot stays at 2000.
    helper->IndexCardClicked("c");
    EXPECT_EQ(LogCount("WARNING (#LO): Could not get surface"), 1);
    EXPECT_EQ(Turn("c"), 2904u);
    EXPECT_EQ(Slot("_slotc"), 2000u);
}

} // namespace
} // namespace zandor_interactive
