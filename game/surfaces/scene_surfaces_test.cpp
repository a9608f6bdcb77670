/*
 * Puts scenes through activation, drawing, updates and presses against the fixture's HUD, scene
 * logic and window, then compares what was recorded with literal lists. Take() hands over the
 * calls logged so far and starts afresh, so calling it just before a step confines the next
 * comparison to that step. The HUD's control switches are kept apart, in m_hud->controls, and pile
 * up until a test clears them.
 */
#include "game/surfaces/scene_surfaces.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/small_surfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using Strings = std::vector<std::string>;

// What the scenes' activation asks of the HUD after the playing surface's
// own refresh.
const Strings kSceneHud = {"hud shown",
                           "hud base state",
                           "hud adventure on",
                           "hud scene interaction on",
                           "hud jewel counter shown",
                           "hud score counter",
                           "hud coins 101",
                           "hud hint button shown"};

class SceneSurfacesTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        // HideSceneHud() finds these two by name, so the names must match there; the pointers kept
        // here let a test ask which half shows.
        m_score = Animation("ScoreCounterVisibility", 1000);
        m_shards = Animation("JBShardCounterVisibility", 1000);
    }

    // A mini-game leaves the counters, coins and hint button hidden.
    void HideSceneHud()
    {
        Manager().PatternHalfAnimHide("ScoreCounterVisibility");
        Manager().PatternHalfAnimHide("JBShardCounterVisibility");
        for (const char* name : test::kHudSceneSets)
            m_hud->items.GetSet(name, false)->SetEnabled(false);
    }

    std::shared_ptr<KeyedAnimation> m_score;
    std::shared_ptr<KeyedAnimation> m_shards;
};

TEST_F(SceneSurfacesTest, ScenesSetTheHudUpForPlayAfterTheGameplayRefresh)
{
    auto adventure = Make<AdventureGameplaySurface>("adventure");
    auto objects = Make<HiddenObjectGameplaySurface>("objects");
    auto closeUp = Make<ZoominAdvGameplaySurface>("close-up");
    struct Case
    {
        GameplaySurface* scene;
        Strings before; // what the scene does first
    } const cases[] = {
        {adventure.get(), {}},
        {objects.get(), {}},
        {closeUp.get(), {"guides finished 3"}},
    };
    for (const Case& c : cases) {
        GameplaySurface* scene = c.scene;
        SCOPED_TRACE(scene->GetName().c_str());
        // Twice: as after a mini-game that hid the counters.
        for (int entry = 0; entry < 2; ++entry) {
            SCOPED_TRACE(entry);
            HideSceneHud();
            // Without this check the later expectation could pass on an animation that had been
            // showing all along.
            ASSERT_FALSE(ShowsHalf(*m_score));
            // Drops what hiding the HUD and the previous pass's Deactivate() may have logged, so
            // the comparison starts at Activate().
            Take();
            scene->Activate();
            Strings expected = c.before;
            expected.insert(expected.end(), kSceneHud.begin(), kSceneHud.end());
            EXPECT_EQ(Take(), expected);
            EXPECT_TRUE(ShowsHalf(*m_score));
            EXPECT_TRUE(ShowsHalf(*m_shards));
            for (const char* name : test::kHudSceneSets)
                EXPECT_TRUE(m_hud->IsSetEnabled(name)) << name;
            scene->Deactivate();
        }
        EXPECT_TRUE(m_hud->controls.empty()) << "no active area item";
    }
}

TEST_F(SceneSurfacesTest, AHiddenObjectSceneHandsTheHudItsListAtActivationAndAfterItsFirstDrawing)
{
    int list = 0;
    struct Case
    {
        const char* label;
        // Three states: a control, an area item whose control is null, and no area item. A null
        // pointer still counts as a switch, so the HUD is given it; an empty optional leaves the
        // HUD alone.
        std::optional<std::shared_ptr<IControl>> control;
        size_t switches; // per activation, and again after the first drawing
    } const cases[] = {
        {"an active area item with its list", test::FakeControl(list), 1},
        {"an active area item without a list", std::shared_ptr<IControl>(), 1},
        {"no active area item", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_logic->activeAreaControl = c.control;
        m_hud->controls.clear();
        auto scene = Make<HiddenObjectGameplaySurface>("scene");
        for (int entry = 0; entry < 2; ++entry) {
            SCOPED_TRACE(entry);
            // Lets the second entry have a first drawing of its own, as the expected fourth switch
            // needs.
            scene->ResetStart();
            scene->Activate();
            // The controls are not cleared between entries: with one switch at a time the count
            // goes 1, 2, then 3, 4; with none it stays 0.
            ASSERT_EQ(m_hud->controls.size(), (2 * entry + 1) * c.switches);
            Draw(*scene);
            // Two updates follow the one drawing and must bring just one more switch between them.
            scene->Update();
            scene->Update();
            ASSERT_EQ(m_hud->controls.size(), (2 * entry + 2) * c.switches);
            scene->Deactivate();
        }
        // With no area item the list is empty, so the empty optional is not dereferenced.
        for (const std::shared_ptr<IControl>& control : m_hud->controls)
            EXPECT_EQ(control, *c.control) << "the scene logic's own control";
    }
    // The adventure scene has no list.
    m_logic->activeAreaControl = test::FakeControl(list);
    m_hud->controls.clear();
    auto adventure = Make<AdventureGameplaySurface>("adventure");
    adventure->Activate();
    Draw(*adventure);
    adventure->Update();
    EXPECT_TRUE(m_hud->controls.empty());
}

TEST_F(SceneSurfacesTest, APressOnNothingInEitherSceneAnswersWithTheEmptyClickSound)
{
    auto adventure = Make<AdventureGameplaySurface>("adventure");
    auto objects = Make<HiddenObjectGameplaySurface>("objects");
    for (GameplaySurface* scene :
         {static_cast<GameplaySurface*>(adventure.get()), static_cast<GameplaySurface*>(objects.get())}) {
        SCOPED_TRACE(scene->GetName().c_str());
        scene->Activate();
        for (bool holding : {false, true}) {
            // A held item changes the answer from the empty click to the not-here sound; the press
            // counts as handled either way.
            m_window->holding = holding;
            bool handled = false;
            scene->OnMouseDown(TPoint(150, 150), handled);
            EXPECT_TRUE(handled);
            EXPECT_EQ(TakeSounds(), Strings{holding ? "sounds/not_here.ogg" : "sounds/empty_click.ogg"});
        }
        scene->Deactivate();
    }
}

} // namespace
} // namespace zandor_interactive
