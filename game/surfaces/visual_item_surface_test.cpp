#include "game/surfaces/visual_item_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/animation/motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/zd_effect.h"

#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// A box set "box" that reacts to hover and click, and a particle item
// "sparks"; positions are relative to the surface.
constexpr const char* kScript = R"lua(surface = {
    surface_items = {Items = {
        {name = "box", selectable = true, hit_test_region = {x = 10, y = 10, width = 20, height = 20}},
        {name = "sparks", particles = "function Update(s) end", particles_x = 40, particles_y = 50},
    }},
    activity_stack = {{item = "box", activityType = 3}},
})lua";

// The surface's set events as "kind:set", each checked to carry the surface.
struct SetWatcher
{
    // The flag stays false after a single event with the wrong surface, so one check at the end
    // covers all events so far.
    void Note(const char* kind, std::shared_ptr<BasicSurface> surface, VisualItemSet* set)
    {
        events.push_back(std::string(kind) + ":" + set->GetName().c_str());
        sameSurface = sameSurface && surface.get() == expected;
    }
    void OnPressed(std::shared_ptr<BasicSurface> s, VisualItemSet* set) { Note("press", s, set); }
    void OnReleased(std::shared_ptr<BasicSurface> s, VisualItemSet* set) { Note("release", s, set); }
    void OnEntered(std::shared_ptr<BasicSurface> s, VisualItemSet* set) { Note("enter", s, set); }
    void OnMovedOver(std::shared_ptr<BasicSurface> s, VisualItemSet* set) { Note("move", s, set); }
    void OnLeft(std::shared_ptr<BasicSurface> s, VisualItemSet* set) { Note("leave", s, set); }

    void Watch(VisualItemSurface& surface)
    {
        using Handler = Parametric2Handler<SetWatcher, std::shared_ptr<BasicSurface>, VisualItemSet*>;
        // Set before subscribing, so that the first event already has a surface to be compared
        // with.
        expected = &surface;
        Subscribe(new Handler(this, &SetWatcher::OnPressed), surface.SetPressedEvent);
        Subscribe(new Handler(this, &SetWatcher::OnReleased), surface.SetReleasedEvent);
        Subscribe(new Handler(this, &SetWatcher::OnEntered), surface.SetEnteredEvent);
        Subscribe(new Handler(this, &SetWatcher::OnMovedOver), surface.SetMovedOverEvent);
        Subscribe(new Handler(this, &SetWatcher::OnLeft), surface.SetLeftEvent);
    }

    // Empties the log by swapping, so each check sees only the events since the last one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    BasicSurface* expected = nullptr;
    bool sameSurface = true;
    std::vector<std::string> events;
};

// Keeps every cursor name it is given, so a test can see both the value and the number of calls.
class RecordingDialogs : public GameWindowInterface
{
public:
    void SetSecondaryCursor(const QL50::str& name) override { cursors.push_back(name.c_str()); }
    std::vector<std::string> cursors;
};

// Each writes its part's name into the log when the surface updates it.
class OrderParticles : public QL50::TLuaParticleSystem
{
public:
    explicit OrderParticles(std::vector<std::string>* log) : m_log(log) {}
    void Update(unsigned) override { m_log->push_back("items"); }

private:
    std::vector<std::string>* m_log;
};

class OrderEffect : public ZdEffect
{
public:
    explicit OrderEffect(std::vector<std::string>* log) : ZdEffect(0, false, QL50::str(), 0), m_log(log) {}
    bool Update() override
    {
        m_log->push_back("effects");
        return true;
    }
    // Draws nothing; only the update is of interest here.
    void DrawContent() override {}

private:
    std::vector<std::string>* m_log;
};

class OrderMotion : public Motion
{
public:
    explicit OrderMotion(std::vector<std::string>* log) : Motion("order", 0, 0), m_log(log) {}
    // Starting logs the same word as a tick, so the test has to clear the log after it has started
    // the motion.
    void Start() override { m_log->push_back("motions"); }
    void Tick() override { m_log->push_back("motions"); }

private:
    std::vector<std::string>* m_log;
};

class VisualItemSurfaceTest : public test::SurfaceTest
{
protected:
    void SetUp() override
    {
        test::SurfaceTest::SetUp();
        // The file carries the name that LoadConfig asks for, "visual_item_surface", so that Load
        // finds this script.
        AddFile("scripts/surfaces/visual_item_surface.lua", kScript);
    }

    // Loaded at the rectangle's top-left.
    std::shared_ptr<VisualItemSurface> Make(const TRect& rect)
    {
        // Has to be a shared_ptr, because firing a set event calls shared_from_this.
        auto surface = std::make_shared<VisualItemSurface>("dev/test/");
        surface->SetName("test");
        // Name and rectangle come before Load, which uses the name for sounds and motion states
        // and moves the new items to the rectangle.
        surface->SetRect(rect);
        surface->Load();
        return surface;
    }

    // The set must exist, as the result is used unchecked. The script gives no index, and its
    // items are found in slot 0.
    static VisualItem* Item(VisualItemSurface& surface, const char* set)
    {
        return surface.GetItemManager()->GetSet(set, false)->GetItem(0);
    }
};

// With no further rectangle the box stands at (10 + 100, 10 + 50) = (110, 60). That first case
// also shows that the rectangle set before loading and again during it counts once.
TEST_F(VisualItemSurfaceTest, ItemsFollowTheRectangleWithoutAddingUp)
{
    struct Case
    {
        std::vector<TRect> rects; // after loading at (100, 50)
        TRect box;
    };
    const Case cases[] = {
        {{}, TRect(110, 60, 130, 80)},
        {{TRect(100, 50, 300, 300)}, TRect(110, 60, 130, 80)},
        // What drawing into a texture does: to the origin and back.
        {{TRect(0, 0, 200, 250), TRect(100, 50, 300, 300)}, TRect(110, 60, 130, 80)},
        {{TRect(7, 8, 100, 100), TRect(-3, 2, 100, 100)}, TRect(7, 12, 27, 32)},
    };
    for (const Case& c : cases) {
        auto surface = Make(TRect(100, 50, 300, 300));
        // In the last case only the final corner (-3, 2) matters: 10 - 3 = 7 and 10 + 2 = 12,
        // whatever came in between.
        for (const TRect& rect : c.rects)
            surface->SetRect(rect);
        EXPECT_EQ(Item(*surface, "box")->GetHitRect(), c.box) << c.rects.size();
        EXPECT_EQ(surface->GetImagesPath(), "dev/test/images/");
    }
}

TEST_F(VisualItemSurfaceTest, ShakesLastFiftyFramesPerCallAndAddUp)
{
    auto surface = Make(TRect(0, 0, 200, 200));
    // Kind 1 is the surface's own; kind 0 is answered by the base class.
    EXPECT_TRUE(surface->IsOfKind(1));
    EXPECT_TRUE(surface->IsOfKind(0));
    // A shake without amplitude moves nothing but still uses up its 50 frames, so the count can be
    // tested alone.
    surface->AddShake(TVec2(0, 0));
    EXPECT_EQ(surface->GetShakeFrames(), 50u);
    for (int frame = 0; frame < 49; ++frame)
        surface->DrawContent();
    EXPECT_EQ(surface->GetShakeFrames(), 1u);
    surface->DrawContent();
    EXPECT_EQ(surface->GetShakeFrames(), 0u);
    // One more draw at zero must leave the unsigned count at zero and not wrap it round.
    surface->DrawContent();
    EXPECT_EQ(surface->GetShakeFrames(), 0u);

    // The second shake comes while the first is under way: 50 + 50 frames, and amplitudes of 3 + 1
    // and 4 + 2.
    surface->AddShake(TVec2(3, 4));
    surface->AddShake(TVec2(1, 2));
    EXPECT_EQ(surface->GetShakeFrames(), 100u);
    EXPECT_FLOAT_EQ(surface->GetShakeAmplitude().x, 4.0f);
    EXPECT_FLOAT_EQ(surface->GetShakeAmplitude().y, 6.0f);
    // The first frame shrinks the amplitude after using it: 4 * 0.99 = 3.96.
    surface->DrawContent();
    EXPECT_FLOAT_EQ(surface->GetShakeAmplitude().x, 3.96f) << "one per cent less each frame";
}

TEST_F(VisualItemSurfaceTest, AfterAShakeItemsAreWhereTheyWere)
{
    auto surface = Make(TRect(100, 50, 300, 300));
    VisualItem* sparks = Item(*surface, "sparks");
    sparks->Move(TVec2(5, 0)); // moved by code after loading
    // The script puts the particles at (40, 50). The surface adds (100, 50) and the move adds 5 to
    // x, which makes (145, 100).
    const QL50::TVec3 particles = sparks->GetParticlePosition();
    EXPECT_EQ(particles.x, 145.0f);
    EXPECT_EQ(particles.y, 100.0f);
    surface->AddShake(TVec2(30, 30));
    // The 60 frames cover the 50 shaken ones and ten more after the shake has ended.
    for (int frame = 0; frame < 60; ++frame) {
        // The shake seeds its random numbers from the game clock, so time moves on to let the
        // frames differ in their offsets.
        test::FakeNow() += 16;
        surface->DrawContent();
        // Exact comparison is right here, since the offsets are whole numbers and are taken back
        // in full within the same draw. The assert stops at the first frame that is off.
        ASSERT_EQ(Item(*surface, "box")->GetHitRect(), TRect(110, 60, 130, 80)) << "frame " << frame;
        ASSERT_EQ(sparks->GetParticlePosition().x, particles.x) << "frame " << frame;
        ASSERT_EQ(sparks->GetParticlePosition().y, particles.y) << "frame " << frame;
    }
}

TEST_F(VisualItemSurfaceTest, UpdatesItemsThenEffectsThenMotions)
{
    auto surface = Make(TRect(0, 0, 200, 200));
    std::vector<std::string> order;
    VisualItem* sparks = Item(*surface, "sparks");
    // Replaces the scripted particles with the logging ones at the same position.
    sparks->SetParticleSystem(new OrderParticles(&order), sparks->GetParticlePosition());
    surface->GetEffectList()->AddEffect(std::make_shared<OrderEffect>(&order));
    surface->GetMotionManager()->StartRunning(std::make_shared<OrderMotion>(&order));
    // Drops the entry written when the motion started, so that only the update below is measured.
    order.clear();
    surface->Update();
    // The exact list also shows that each part is updated once per call.
    EXPECT_EQ(order, (std::vector<std::string>{"items", "effects", "motions"}));
}

TEST_F(VisualItemSurfaceTest, SetsFireTheSurfacesEventsOnlyWhileItTakesTheMouse)
{
    RecordingDialogs dialogs;
    SetGameWindowInterface(&dialogs);
    auto surface = Make(TRect(100, 50, 300, 300));
    SetWatcher watcher;
    watcher.Watch(*surface);
    bool handled = false;

    // The box covers (110, 60) to (130, 80), so this point is inside it, and only the surface's
    // inactive state stops the press.
    surface->OnMouseDown(TPoint(115, 65), handled);
    EXPECT_FALSE(handled) << "an inactive surface ignores presses";
    surface->OnMouseMove(TPoint(115, 65), handled);
    EXPECT_TRUE(watcher.Take().empty());

    surface->Activate();
    EXPECT_EQ(dialogs.cursors, std::vector<std::string>{""}) << "activating clears the secondary cursor";
    // Only the activation needs the recorder, so it is taken out again before the local object
    // goes.
    SetGameWindowInterface(nullptr);

    // The first move onto the box fires the move event before the enter event, as the list below
    // shows.
    surface->OnMouseMove(TPoint(115, 65), handled);
    EXPECT_FALSE(handled) << "moves are never handled here";
    surface->OnMouseDown(TPoint(116, 65), handled);
    EXPECT_TRUE(handled);
    // The press has set the flag; left at true, it would make the surface skip the release.
    handled = false;
    surface->OnMouseUp(TPoint(116, 65), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(watcher.Take(),
              (std::vector<std::string>{"move:box", "enter:box", "press:box", "release:box"}));
    EXPECT_TRUE(watcher.sameSurface);

    handled = false;
    // The point (10, 10) would hit the box only if its position ignored the surface's corner at
    // (100, 50).
    surface->OnMouseDown(TPoint(10, 10), handled);
    EXPECT_FALSE(handled) << "a press beside every set";
    handled = true;
    surface->OnMouseDown(TPoint(116, 65), handled);
    surface->OnMouseUp(TPoint(116, 65), handled);
    EXPECT_TRUE(watcher.Take().empty()) << "a press handled above fires nothing";
    // The flag is still true here, so the surface clears its hover and the box gets a leave event,
    // although the mouse is over it.
    surface->OnMouseMove(TPoint(116, 65), handled);
    EXPECT_EQ(watcher.Take(), std::vector<std::string>{"leave:box"})
        << "a move handled above clears the hover";

    handled = false;
    surface->OnMouseMove(TPoint(116, 65), handled);
    // The events of hovering again are thrown away, so that the check below sees only what
    // deactivating fires.
    watcher.Take();
    surface->Deactivate();
    EXPECT_TRUE(surface->GetActivityStack()->GetHovered().empty());
    EXPECT_TRUE(watcher.Take().empty()) << "deactivating leaves no set";
    handled = false;
    surface->OnMouseDown(TPoint(116, 65), handled);
    EXPECT_FALSE(handled);
    // By now the surface is inactive and has no hover left, so the mouse leaving it must stay
    // silent too.
    surface->OnMouseLeave();
    EXPECT_TRUE(watcher.Take().empty());
}

} // namespace
} // namespace zandor_interactive
