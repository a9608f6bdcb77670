// The balloon layer: which balloons take the mouse, the kept-open rule and
// when a hidden balloon leaves.
#include "game/hud/balloon_surface.h"
#include "game/hud/guide_entries.h"
#include "game/hud/guide_manager.h"

#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/balloon_gl_test_support.h"
#include "game/surfaces/surface_container.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using test::FakeEngineSoundLayer;
using test::FakeEngineState;
using test::FakePlaybackState;
using test::kTop;

// The surface with the fixture's parts in place of its own items.
class PartsBalloonSurface : public BalloonSurface
{
public:
    // The parts are borrowed: they belong to the fixture and have to outlive the surface.
    explicit PartsBalloonSurface(VisualItemManager* parts) : BalloonSurface("balloons/"), m_parts(parts) {}
    VisualItemManager* GetItemManager() const override { return m_parts; }

private:
    VisualItemManager* m_parts;
};

class BalloonSurfaceGlTest : public test::BalloonGlTest
{
protected:
    // Moves the clock in steps of 10 ms with one update after each. A time that is no multiple of
    // 10 is rounded up, so 25 ms runs three steps, 30 ms in all.
    void Frames(int ms)
    {
        for (; ms > 0; ms -= 10) {
            test::FakeNow() += 10;
            surface().Update();
        }
    }

    // Sends one mouse event with a fresh flag and reports whether it was taken. The handlers are
    // virtual, so the call through the member pointer reaches the override of the actual surface.
    static bool Takes(void (BalloonSurface::*handler)(const TPoint&, bool&), BalloonSurface& target,
                      const TPoint& point)
    {
        bool handled = false;
        std::invoke(handler, target, point, handled);
        return handled;
    }

    void SetUp() override
    {
        test::BalloonGlTest::SetUp();
        m_surface = std::make_shared<PartsBalloonSurface>(m_items.get());
    }

    void TearDown() override
    {
        // The surface holds a plain pointer to the fixture's parts and is therefore released
        // before the base class tears them down.
        m_surface.reset();
        test::BalloonGlTest::TearDown();
    }

    std::shared_ptr<PartsBalloonSurface> m_surface;
    BalloonSurface& surface() { return *m_surface; }
};

// Two balloons with the same anchor and text lie on top of each other, so one point hits both and
// only their order decides which closes.
TEST_F(BalloonSurfaceGlTest, OnlyShownBalloonsTakeTheMouseAndTheOlderClosesFirst)
{
    const std::shared_ptr<Balloon> older = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    const TPoint inside = GetRectPivot(LayoutOf(*older).content, 0);
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseMove, surface(), inside)) << "still appearing";
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseDown, surface(), inside));
    // One step more than the fade, so that the balloon has finished appearing and counts as shown.
    Frames(Balloon::kFadeMs + 10);
    ASSERT_EQ(older->GetVisibility(), ElementVisibility::kShown);
    const std::shared_ptr<Balloon> newer = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    Frames(Balloon::kFadeMs + 10);
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseMove, surface(), inside));
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseDown, surface(), inside));
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseMove, surface(), TPoint(5, 5)));

    // The release is passed on in the order of adding. The older balloon takes it and asks to be
    // closed; the newer one is called with the flag already set and does nothing.
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    ASSERT_EQ(m_window.closedBalloons.size(), 1u);
    EXPECT_EQ(m_window.closedBalloons[0], older) << "the newer one saw the release taken";
}

TEST_F(BalloonSurfaceGlTest, AKeptOpenBalloonTakesTheClickAndStays)
{
    // The balloon is kept open as long as its item is in state 1. A click is then taken, so it
    // does not fall through to what lies below, but closes nothing; once the state is 2 the same
    // click closes it.
    m_logic->states = {{"study_lock", 1}};
    const std::shared_ptr<Balloon> balloon =
        surface().AddBalloon(TPoint(600, 500), "HINT", "study_lock", true);
    EXPECT_EQ(balloon->GetSceneItemName(), "study_lock");
    Frames(Balloon::kFadeMs + 10);
    const TPoint inside = GetRectPivot(LayoutOf(*balloon).content, 0);
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    EXPECT_TRUE(m_window.closedBalloons.empty());
    m_logic->states = {{"study_lock", 2}};
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    EXPECT_EQ(m_window.closedBalloons.size(), 1u);
}

TEST_F(BalloonSurfaceGlTest, AHiddenBalloonLeavesAfterItsFadeAtTheNextUpdate)
{
    std::shared_ptr<Balloon> balloon = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    // The weak pointer can tell when the last owner is gone without being one itself.
    const std::weak_ptr<Balloon> watch = balloon;
    Frames(Balloon::kFadeMs + 10);
    balloon->Hide();
    // From here on the surface's list is what keeps the balloon alive, so it can finish its fade
    // with nobody else holding it.
    balloon.reset(); // the entry lets go
    Frames(Balloon::kFadeMs / 2);
    ASSERT_EQ(surface().GetBalloons().size(), 1u) << "drawn while it fades";
    EXPECT_EQ(surface().GetBalloons()[0]->GetVisibility(), ElementVisibility::kDisappearing);
    // With the half fade above this makes one and a half fade times, enough to reach the hidden
    // state and the update that removes the balloon.
    Frames(Balloon::kFadeMs);
    EXPECT_TRUE(surface().GetBalloons().empty());
    // An empty list alone would not prove that the balloon was destroyed; the expired pointer
    // does.
    EXPECT_TRUE(watch.expired());
}

TEST_F(BalloonSurfaceGlTest, NothingIsDrawnWithoutABalloonThoughThePartsAreThere)
{
    // The parts stay enabled here (no configuration ran): only balloons draw.
    Frame(0x000000, [&] { surface().DrawContent(); });
    EXPECT_EQ(Pixel(300, 300), 0x000000u) << "the top border's template";
    EXPECT_EQ(Pixel(500, 500), 0x000000u) << "the bottom border's template";
    EXPECT_EQ(Pixel(100, 100), 0x000000u) << "the content strip's template";

    const std::shared_ptr<Balloon> balloon = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    Frames(Balloon::kFadeMs + 10);
    const TRect top = LayoutOf(*balloon).top;
    Frame(0x000000, [&] { surface().DrawContent(); });
    // The mask drops the alpha byte, because the pixel is compared by colour alone.
    EXPECT_EQ(Pixel(top.left + 20, top.top + 5), kTop & 0xFFFFFFu) << "a live balloon is drawn";
}

// A balloon guide entry on a window with the balloon layer in its slot and a
// scene whose set "lock" the balloon points at; the entry's voice-over comes
// from a fake sound engine.
class BalloonEntryGlTest : public BalloonSurfaceGlTest
{
protected:
    // The scene: a visual-item surface of the main slot over the same parts.
    class PartsScene : public VisualItemSurface
    {
    public:
        explicit PartsScene(VisualItemManager* parts) : VisualItemSurface("scene/"), m_parts(parts)
        {
            SetContainerType(ContainerSlot::kMain);
        }
        VisualItemManager* GetItemManager() const override { return m_parts; }

    private:
        VisualItemManager* m_parts;
    };

    void SetUp() override
    {
        BalloonSurfaceGlTest::SetUp();
        // Build runs inside the helper so that a fatal message raised on the way is reported as a
        // failed set-up, with its text; the empty string means there was none.
        ASSERT_EQ(test::FatalMessageOf([&] { Build(); }), "");
    }

    void Build()
    {
        // An 80 by 80 part with its centre at (510, 260), the point from which the anchors
        // expected below are reckoned.
        Part("lock", Solid(80, 80, 0xFF202020u), 510, 260);
        // Static, so the text stays in place for as long as the registered file may be read. It
        // defines one voice-over, \"tip\", which the second test uses as its text key.
        static const std::string sounds = "return { music_lists = {}, action_sounds = {}, "
                                          "voiceovers = { tip = { 'sounds/tip.ogg' } } }";
        QL50::RegisterMemoryFile("scripts/common_sounds.lua", sounds.data(), unsigned(sounds.size()));
        // The script and the sound layer are in place before the sound manager is created, and
        // TearDown undoes the three in the opposite order.
        SetGameScriptForTests(&m_script);
        SetEngineSoundLayer(&m_soundLayer);
        CreateExtendedSoundManager();
        // Each surface has its slot set before it joins the container.
        m_surface->SetContainerType(ContainerSlot::kBalloon);
        m_container.AddSurface(std::make_shared<PartsScene>(m_items.get()));
        m_container.AddSurface(m_surface);
        m_guides = std::make_unique<GuideManager>(m_container);
        Subscribe(new ParametricHandler<BalloonEntryGlTest, std::shared_ptr<Balloon>>(
                      this, &BalloonEntryGlTest::OnShown),
                  m_guides->BalloonShown);
        Subscribe(new ParametricHandler<BalloonEntryGlTest, std::shared_ptr<Balloon>>(
                      this, &BalloonEntryGlTest::OnClosing),
                  m_guides->BalloonClosing);
    }

    // Users go before what they use: the entry points to the guide manager, which was built on the
    // container. The sound layer and the script are members of the fixture, so the global pointers
    // to them are cleared before they are destroyed.
    void TearDown() override
    {
        m_entry.reset();
        m_guides.reset();
        m_container.Clear();
        DestroyExtendedSoundManager();
        SetEngineSoundLayer(nullptr);
        SetGameScriptForTests(nullptr);
        BalloonSurfaceGlTest::TearDown();
    }

    // The entry made from its script table, owned by the test and finishing
    // through the window's manager.
    BalloonGuideEntry& Entry(const std::string& table)
    {
        QL50::TScript script;
        script.DoLuaString(("entry = " + table).c_str());
        std::unique_ptr<QL50::TLuaTable> entry = script.GetGlobalTable("entry");
        m_entry = GuideFactory().Create(*entry);
        m_entry->SetManager(m_guides.get());
        // The cast is unchecked: the table has to be one for which the factory makes a balloon
        // entry, as both tests do with Publisher = 3.
        return static_cast<BalloonGuideEntry&>(*m_entry);
    }

    void OnShown(std::shared_ptr<Balloon> balloon)
    {
        // The question mark records an event that came without a balloon, so that comparing the
        // list of events fails visibly.
        events.push_back(balloon == nullptr ? "shown?" : "shown");
    }
    void OnClosing(std::shared_ptr<Balloon> balloon)
    {
        events.push_back(balloon == nullptr ? "closing?" : "closing");
    }

    std::vector<std::shared_ptr<FakePlaybackState>> Voices()
    {
        // The fake engine files playbacks under the full name they were started with, so the group
        // suffix is part of the key.
        return m_engine->PlaybacksOf("sounds/tip.ogg?group=6");
    }

    // Shared with the sound layer below, so the test can look at the playbacks and end them. It is
    // declared first because the layer is initialised from it.
    std::shared_ptr<FakeEngineState> m_engine = std::make_shared<FakeEngineState>();
    // Installed while the fixture runs.
    FakeEngineSoundLayer m_soundLayer{m_engine};
    QL50::TScript m_script;
    SurfaceContainer m_container;
    std::unique_ptr<GuideManager> m_guides;
    std::unique_ptr<BaseGuideEntry> m_entry;
    std::vector<std::string> events;
};

// The arrow shows unless a named item has left state 1.
TEST_F(BalloonEntryGlTest, TheBalloonPointsAboveItsSetAndShowsTheArrowByTheItemsState)
{
    struct Case
    {
        const char* item;
        uint32_t state;
        bool arrow;
    };
    // A named item in state 1 shows the arrow and in state 3 does not. The empty name stands for a
    // balloon without an item, which shows the arrow without a state to ask for.
    for (const Case& c : {Case{"key", 1, true}, Case{"key", 3, false}, Case{"", 1, true}}) {
        m_logic->states = {{"key", c.state}};
        BalloonGuideEntry& entry =
            Entry(std::string("{Publisher = 3, TextualValue = 'HINT', MisplacedItem = '") + c.item +
                  "', Position = {AssetName = 'lock', Surface = 1, "
                  "PositionOffset = {x = 0, y = -40}}}");
        entry.Show();
        ASSERT_TRUE(entry.GetBalloon()) << c.item << " " << c.state;
        const TPoint anchor = entry.GetBalloon()->GetAnchor();
        EXPECT_EQ(anchor.x, 510) << "the set's centre";
        // The set's centre lies at y = 260 and the offset is -40, hence 220; y grows downwards.
        EXPECT_EQ(anchor.y, 220) << "40 above it";
        EXPECT_EQ(entry.GetBalloon()->GetSceneItemName(), c.item);
        EXPECT_EQ(entry.GetBalloon()->ShowsArrow(), c.arrow) << c.item << " " << c.state;
        // The entry is finished before the next round replaces it, which gives each case its
        // closing event and the three pairs expected below.
        entry.Finish();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "closing", "shown", "closing", "shown", "closing"}));
}

TEST_F(BalloonEntryGlTest, TheBalloonStaysWhileItsVoiceOverSpeaksAndGoesWithItsEnd)
{
    BalloonGuideEntry& entry = Entry("{Publisher = 3, TextualValue = 'tip', "
                                     "Position = {AssetName = 'lock', Surface = 1}}");
    entry.Show();
    ASSERT_EQ(Voices().size(), 1u);
    // The test's own reference keeps the balloon readable after the entry has let go of it.
    const std::shared_ptr<Balloon> balloon = entry.GetBalloon();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->GetTextKey(), "tip");
    ASSERT_EQ(surface().GetBalloons().size(), 1u);
    // Four fade times leave ample room for the balloon to appear and, if nothing held it, to be
    // gone again.
    Frames(Balloon::kFadeMs * 4);
    EXPECT_TRUE(entry.IsActive());
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kShown) << "held while the voice speaks";

    // Ending the playback finishes the entry at once, with no frame in between; only the balloon's
    // fade still needs time.
    Voices()[0]->End();
    EXPECT_FALSE(entry.IsActive());
    EXPECT_FALSE(entry.GetBalloon()) << "the entry let go of it";
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kDisappearing);
    EXPECT_EQ(events, (std::vector<std::string>{"shown", "closing"}));
    Frames(Balloon::kFadeMs + 20);
    // The surface drops the balloon because it is hidden, even though the test still holds a
    // reference to it.
    EXPECT_TRUE(surface().GetBalloons().empty()) << "gone after its fade";
}

} // namespace
} // namespace zandor_interactive
