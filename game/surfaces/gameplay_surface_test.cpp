/*
 * Drives gameplay surfaces by hand and compares what they asked of the HUD, the scene logic and
 * the sounds with the expected record. The fixture's window, HUD and logic write down the calls,
 * and Take and TakeSounds hand over what has gathered since they were last called. That is why
 * several tests call Take once before they begin, to drop what making the surfaces left behind.
 * The last two tests look instead at motions that outlive their surface and at the kinds of the
 * surfaces that the factory makes.
 */
#include "game/surfaces/gameplay_surface.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"

#include "game/animation/motion_manager.h"
#include "game/core/ambient_sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using Strings = std::vector<std::string>;

// Differs from the plain surface only in its answer to IsHiddenObjectScene, which is all that a
// miss needs to make a sound.
class HiddenObjectScene : public GameplaySurface
{
public:
    using GameplaySurface::GameplaySurface;
    bool IsHiddenObjectScene() const override { return true; }
};

class GameplaySurfaceTest : public test::PlayingSurfaceTest
{
};

TEST_F(GameplaySurfaceTest, APressInsideIsAlwaysHandledAndAMissInAHiddenObjectSceneAnswersWithASound)
{
    // The points probe the half-open rectangle: (100, 100) and (299, 299) are inside, while x 300,
    // y 300 and x 99 are outside. The last row comes in already handled and stays so, which shows
    // that a press outside leaves the flag alone rather than clearing it.
    struct Case
    {
        TPoint point; // the surface covers (100, 100) to (300, 300)
        bool hiddenObjects;
        bool holding;
        bool handledBefore;
        bool handled;
        Strings sounds;
    } const cases[] = {
        {TPoint(100, 100), false, false, false, true, {}},
        {TPoint(299, 299), true, false, false, true, {"sounds/empty_click.ogg"}},
        {TPoint(150, 150), true, true, false, true, {"sounds/not_here.ogg"}},
        {TPoint(150, 150), true, false, true, true, {}}, // taken by an item or a surface above
        {TPoint(300, 150), true, false, false, false, {}},
        {TPoint(150, 300), true, false, false, false, {}},
        {TPoint(99, 150), true, false, false, false, {}},
        {TPoint(300, 150), true, false, true, true, {}},
    };
    auto plain = Make<GameplaySurface>("plain");
    auto scene = Make<HiddenObjectScene>("scene");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.point.x << "," << c.point.y << (c.hiddenObjects ? " hidden objects" : "")
                     << (c.holding ? " holding" : "") << (c.handledBefore ? " handled" : ""));
        // Held or not, the item only changes which sound answers a miss; the press is handled
        // either way.
        m_window->holding = c.holding;
        bool handled = c.handledBefore;
        (c.hiddenObjects ? static_cast<GameplaySurface&>(*scene) : *plain).OnMouseDown(c.point, handled);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(TakeSounds(), c.sounds);
    }
}

TEST_F(GameplaySurfaceTest, EachEntryRunsTheEnterCallbackAndTheFirstRenderOneAfterItsFirstDrawing)
{
    m_logic->areas = {"scene"};
    auto scene = Make<GameplaySurface>("scene");
    // It goes through the same steps as the scene, so a callback run for a name without an area
    // would turn up in the record.
    auto other = Make<GameplaySurface>("elsewhere"); // no area of its name
    Take();
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        scene->ResetStart();
        other->ResetStart();
        EXPECT_EQ(Take(), Strings{"scene lua_callback_on_enter"});
        // An update alone must not count as the first render; the callback waits for a drawing and
        // comes with the update after it.
        scene->Update();
        EXPECT_EQ(Take(), Strings{}) << "not drawn yet";
        Draw(*scene);
        Draw(*other);
        scene->Update();
        other->Update();
        EXPECT_EQ(Take(), Strings{"scene lua_callback_on_first_render"});
        Draw(*scene);
        scene->Update();
        EXPECT_EQ(Take(), Strings{}) << "once per entry";
    }
}

TEST_F(GameplaySurfaceTest, TheHudFollowsTheSurfaceAndAmbientSoundsRunExactlyWhileItIsActive)
{
    auto scene = Make<GameplaySurface>("scene");
    AmbientSoundManager& ambient = *scene->GetAmbientSounds();
    EXPECT_TRUE(ambient.IsPaused());
    Take();
    // The second round shows that leaving puts everything back, so that a surface can be activated
    // again with the same result.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        scene->Activate();
        // The order matters here: the HUD is shown while the base class activates, and reset only
        // after that.
        EXPECT_EQ(Take(), (Strings{"hud shown", "hud base state"}));
        EXPECT_FALSE(ambient.IsPaused());
        scene->Deactivate();
        EXPECT_EQ(Take(), Strings{"hud hint target cleared"});
        EXPECT_TRUE(ambient.IsPaused());
    }
}

TEST_F(GameplaySurfaceTest, WithoutAHudActivatingOrLeavingEndsTheGame)
{
    auto scene = Make<GameplaySurface>("scene");
    // Both ways of having no HUD must end alike. In the first the container does hold one, but the
    // window is closed; in the second the window is open and its container empty.
    struct Case
    {
        const char* label;
        bool open;
        bool hud;
    } const cases[] = {
        {"no game window", false, true},
        {"a game window without a HUD", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_window->open = c.open;
        // Emptied for each case, so that the HUD added for the first does not carry over into the
        // second.
        m_window->container.Clear();
        if (c.hud)
            m_window->container.AddSurface(m_hud);
        // Activate fails inside the base class, through OnActivating, before its own last step is
        // reached. Deactivate fails after the base class has finished.
        EXPECT_EQ(test::FatalMessageOf([&] { scene->Activate(); }), "Can not locate surface by type");
        EXPECT_EQ(test::FatalMessageOf([&] { scene->Deactivate(); }), "Can not locate surface by type");
    }
}

TEST_F(GameplaySurfaceTest, ASurfaceMadeAgainFindsItsMotionsAsTheyWere)
{
    // The plain visual-item surface is the counterpart: it does not make its motion manager
    // persistent, so the same steps must lose the motion.
    struct Case
    {
        bool gameplay;
        bool found;
    } const cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameplay ? "gameplay surface" : "visual-item surface");
        auto make = [&]() -> std::shared_ptr<VisualItemSurface> {
            if (c.gameplay)
                return Make<GameplaySurface>("scene");
            return Make<VisualItemSurface>("scene");
        };
        std::shared_ptr<VisualItemSurface> scene = make();
        auto chain = Chain({Delay("wait", 1, 1000), Call("after", 1, "Mark('after')")});
        scene->GetMotionManager()->AddMotion(chain);
        // Stops while the delay is still running, so there is a state halfway through the chain to
        // be found again.
        Run(*scene->GetMotionManager(), 10);
        // The first surface has to be gone before the second is made, or the motion could be found
        // in a manager that never went away.
        scene.reset();
        scene = make();
        EXPECT_EQ(scene->GetMotionManager()->FindMotion("wait") != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(Names(scene->GetMotionManager()->GetRunning()), "wait");
        }
        scene.reset();
        // Kept motions live in the game's motion manager, beyond any surface. A new one keeps the
        // first case's "wait" from being found in the second, which uses the same surface name.
        DestroyGameMotionManager();
        CreateGameMotionManager();
    }
}

TEST_F(GameplaySurfaceTest, TheFactoryMakesThePlayingSurfacesByTypeName)
{
    // The registered types are shared between tests, so they are cleared before and after to keep
    // this test apart from others.
    ClearSurfaceTypes();
    RegisterGameSurfaceTypes();
    AddFile("scripts/surfaces.lua", "Surfaces = {}");
    // A surface answers to its own kind and to those of its base classes, which is why 0, 1 and 2
    // stand in each row. The second list holds kinds of sibling surfaces that must be refused; a
    // kind in neither list is not checked.
    struct Case
    {
        const char* type;
        std::vector<int> kinds;
        std::vector<int> notKinds;
    } const cases[] = {
        {"gameplay_surface", {0, 1, 2}, {3, 18, 21}},
        {"paralax_surface", {0, 1, 2, 18}, {3, 21}},
        {"zoomin_surface", {0, 1, 2, 3}, {5, 18, 21}},
        {"adventure_gameplay_surface", {0, 1, 2, 18, 39}, {3, 25, 37}},
        {"ho_gameplay_surface", {0, 1, 2, 18, 25}, {3, 37, 39}},
        {"zoomin_adv_gameplay_surface", {0, 1, 2, 18, 39}, {3, 25}},
        {"act_hub_surface", {0, 1, 2, 37}, {18, 25, 39}},
        {"empty_zoomin_surface", {0, 1, 2, 3}, {18, 39}},
        {"survey_surface", {0, 1, 2}, {3, 18, 39}},
    };
    SurfaceFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::shared_ptr<BasicSurface> surface = factory.CreateSurface(c.type, "scene/");
        ASSERT_TRUE(surface);
        for (int kind : c.kinds)
            EXPECT_TRUE(surface->IsOfKind(kind)) << kind;
        for (int kind : c.notKinds)
            EXPECT_FALSE(surface->IsOfKind(kind)) << kind;
    }
    ClearSurfaceTypes();
}

} // namespace
} // namespace zandor_interactive
