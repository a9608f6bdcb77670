/*
 * Checks the act map against a small script of four locations and a story of three episodes. The
 * fixture installs both and registers the highlight animations, then each test makes a hub whose
 * sets are laid out by hand, with fixed positions, so that arrow and pointer coordinates can be
 * worked out. Effects are observed in two ways: through the highlights that show, and through the
 * recorded events that Take() returns and clears. Tests therefore call Take() before the step they
 * measure, to drop what the setup recorded.
 */
#include "game/surfaces/act_hub_surface.h"

#include "game/surfaces/image.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/core/game_flow_manager.h"
#include "game/core/lua_functions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;
using Strings = std::vector<std::string>;

// Two episodes of edith; the second's entering scene is on no location,
// the third's is.
constexpr const char* kStory = R"(return {
    {EpisodeName = "one", Character = 1, Visit = 1, Act = 1, EnteringScene = "dig", Scenes = {"dig"}},
    {EpisodeName = "two", Character = 1, Visit = 1, Act = 1, EnteringScene = "nowhere", Scenes = {"nowhere"}},
    {EpisodeName = "three", Character = 1, Visit = 1, Act = 1, EnteringScene = "harbour", Scenes = {"harbour"}},
})";

// "dig" is listed twice: its first location, the dig site, keeps it. The
// mill's region has no picture; the well's animation is not registered.
constexpr const char* kLocations = R"(surface = {config = {
    LuaCallbackOnCloseSurface = "",
    {animation_name = "loc_dig", mouse_region = "hub_act1_rg_dig", scenes = {"dig", "cave"}},
    {animation_name = "loc_harbour", mouse_region = "hub_act1_rg_harbour", scenes = {"harbour", "dig"}},
    {animation_name = "loc_mill", mouse_region = "hub_act1_rg_mill", scenes = {"mill"}},
    {animation_name = "loc_well", mouse_region = "hub_act1_rg_well", scenes = {"well"}},
}})";

// "loc_well" is left out on purpose: the script names it, so it serves as the location whose
// animation does not exist.
const char* const kHighlights[] = {"loc_dig", "loc_harbour", "loc_mill"};

// An act map whose sets the test lays out: region pictures 100 x 80 with
// their hit rectangles, the pointer and the arrow. Arrow pictures are
// written down instead of loaded.
class TestActHub : public ActHubSurface
{
public:
    using ActHubSurface::ActHubSurface;

    // The sets have to exist before the base class runs, because its LoadConfig looks up the
    // regions, the pointer and the arrow by name and keeps what it finds.
    void LoadConfig() override
    {
        Region("hub_act1_rg_dig", 600, 300, true);
        Region("hub_act1_rg_harbour", 512, 500, true);
        Region("hub_act1_rg_mill", 200, 200, false);
        Region("hub_act1_rg_well", 800, 600, true);
        Region("hub_act1_pr_locationpointer", 0, 0, true);
        Region(GetName() + "_ef_picture", 0, 0, true);
        ActHubSurface::LoadConfig();
    }

    Strings arrowPictures;
    // Loads them as the game does.
    bool loadsPictures = false;

protected:
    Image* LoadArrowPicture(const QL50::str& file) override
    {
        // The name is noted before the choice below, so tests can check the requested file whether
        // or not it is really loaded.
        arrowPictures.push_back(file.c_str());
        if (loadsPictures)
            return ActHubSurface::LoadArrowPicture(file);
        return new Image(std::shared_ptr<QL50::TTexture>());
    }

private:
    void Region(const QL50::str& name, int x, int y, bool picture)
    {
        auto* item = new VisualItem(name);
        if (picture) {
            auto* image = new Image(std::shared_ptr<QL50::TTexture>());
            image->SetPosition(TVec2(float(x), float(y)));
            item->SetImage(image);
        }
        // The rectangle is centred on the given point: the dig site at (600, 300) is hit from x
        // 550 to 650 and y 260 to 340. It is set even without a picture, so the mill can be
        // pressed too.
        item->SetHitRect(TRect(x - 50, y - 40, x + 50, y + 40));
        GetItemManager()->AddItem(item);
    }
};

class ActHubSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    // The story and the script must be in place before a hub is made, since LoadConfig reads the
    // script. The first episode is the current one until a test changes it, which is why "dig" is
    // the default location.
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        UseFlow(kStory);
        AddFile("scripts/surfaces/basic_surface.lua", kLocations);
        for (const char* name : kHighlights)
            m_highlights[name] = Animation(name, 1000);
    }

    std::shared_ptr<TestActHub> MakeHub(const char* name = "hub_act1")
    {
        return Make<TestActHub>(name, TRect(0, 0, 1024, 768));
    }

    // The index counts from 0 in the order of kStory. Events recorded by the switch are dropped,
    // so a later Take() shows only what the test itself caused.
    void EnterEpisode(size_t index)
    {
        GameFlowManager& flow = *GetGameFlowManager();
        flow.SetCurrentEpisode(flow.GetEpisode(index));
        Take();
    }

    // The highlights that show, in name order.
    Strings Highlighted() const
    {
        Strings shown;
        for (const auto& [name, animation] : m_highlights)
            if (ShowsHalf(*animation))
                shown.push_back(name);
        return shown;
    }

    // Uses the same sum of position and offset as ResetStart does for the region's picture, so
    // expected values can be compared directly. The set must have a first item with a picture.
    static TVec2 PictureAt(VisualItemSet* set)
    {
        const Image* image = set->GetItem(0)->GetImage();
        return image->GetPosition() + image->GetOffset();
    }

    // The activity stack's press, as the container hands it on.
    static void Press(ActHubSurface& hub, const TPoint& point)
    {
        bool handled = false;
        hub.OnMouseDown(point, handled);
    }

    std::map<std::string, std::shared_ptr<KeyedAnimation>> m_highlights;
};

// The expected places follow from the region's picture. For the dig site the arrow is at 600 - 76
// = 524 and 300 + 70 = 370, the pointer at 600 + 170 = 770 and 300 - 10 = 290. For the harbour the
// arrow is at 512 + 76 = 588 and 500 - 70 = 430, the pointer at 682 and 490.
TEST_F(ActHubSurfaceTest, TheCurrentLocationGlowsAndTheArrowPointsAtItFromTheMiddlesSide)
{
    struct Case
    {
        size_t episode;
        const char* location;
        const char* picture;
        TVec2 arrow;
        TVec2 pointer;
    } const cases[] = {
        // Right of the middle and above it: the arrow stands left of and
        // below the region and points up and right.
        {0,
         "loc_dig",
         "assets/gui/character_arrows/images/character_arrows_pr_edithupright.png",
         {524, 370},
         {770, 290}},
        // x = 512 counts as the left half; below 360 the lower.
        {2,
         "loc_harbour",
         "assets/gui/character_arrows/images/character_arrows_pr_edithdownleft.png",
         {588, 430},
         {682, 490}},
    };
    // The animations belong to the fixture and outlive each hub, so without the rewind the first
    // case's "loc_dig" could still be showing when the harbour is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The last visit's highlight has gone out.
        for (const auto& entry : m_highlights) {
            entry.second->GetSequencer()->Pause();
            entry.second->GetSequencer()->Seek(0.0f);
        }
        EnterEpisode(c.episode);
        auto hub = MakeHub();
        // ResetStart seeks all location animations to their start, so it comes before Activate;
        // afterwards it would rewind the glow that Activate has just started.
        hub->ResetStart();
        hub->Activate();
        EXPECT_EQ(std::string(hub->GetCurrentLocation().c_str()), c.location);
        EXPECT_EQ(Highlighted(), Strings{c.location});
        EXPECT_EQ(hub->arrowPictures, Strings{c.picture});
        VisualItemSet* arrow = hub->GetCharacterArrow();
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(PictureAt(arrow).x, c.arrow.x);
        EXPECT_EQ(PictureAt(arrow).y, c.arrow.y);
        EXPECT_TRUE(arrow->IsEnabled());
        EXPECT_TRUE(arrow->IsFading());
        EXPECT_EQ(PictureAt(hub->GetLocationPointer()).x, c.pointer.x);
        EXPECT_EQ(PictureAt(hub->GetLocationPointer()).y, c.pointer.y);
        hub->Deactivate();
    }
}

// Here the real loader runs on a file the test never adds. The image still exists, only without a
// texture, and the arrow is placed as usual at 600 - 76 = 524.
TEST_F(ActHubSurfaceTest, AnArrowPictureThatIsMissingLeavesTheArrowWithoutTexture)
{
    auto hub = MakeHub();
    hub->loadsPictures = true;
    hub->Activate();
    ASSERT_EQ(hub->arrowPictures.size(), 1u);
    const Image* picture = hub->GetCharacterArrow()->GetItem(0)->GetImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetTexture(), nullptr) << "it draws nothing";
    EXPECT_EQ(PictureAt(hub->GetCharacterArrow()).x, 524.0f);
}

TEST_F(ActHubSurfaceTest, ActivatingFadesTheHudsMenuButtonInAndTellsTheHud)
{
    auto hub = MakeHub();
    Take();
    hub->Activate();
    // The comparison covers the order as well: the journal pickers are refreshed before the act
    // hub flag is cleared, as in Activate.
    EXPECT_EQ(Take(), (Strings{"hud shown", "hud base state", "hud journal pickers refreshed",
                               "hud act hub flag cleared"}));
    EXPECT_EQ(m_hud->buttons.GetButton("menu", true)->GetVisibility(), ItemButton::kAppearing);
    hub->Deactivate();

    // The container stays but its menu button goes, so the second activation must end in the fatal
    // error, whose text is compared.
    m_hud->buttons.RemoveButton("menu");
    EXPECT_EQ(test::FatalMessageOf([&] { hub->Activate(); }), "Unable to find button with name 'menu'");
}

TEST_F(ActHubSurfaceTest, OnlyTheCurrentLocationAnswersTheMouse)
{
    auto hub = MakeHub();
    hub->Activate();
    Take();
    // Entering another location shows nothing, leaving any hides all but
    // the current one.
    m_highlights["loc_harbour"]->GetSequencer()->Seek(0.25f);
    // Puts the harbour's highlight part of the way in, as if it were showing. Entering its region
    // must then neither hide it nor touch the current one; only the move to (10, 700), outside
    // every region, hides it.
    m_highlights["loc_harbour"]->GetSequencer()->Resume();
    bool handled = false;
    hub->OnMouseMove(TPoint(512, 500), handled);
    EXPECT_EQ(Highlighted(), (Strings{"loc_dig", "loc_harbour"}));
    hub->OnMouseMove(TPoint(10, 700), handled);
    EXPECT_EQ(Highlighted(), Strings{"loc_dig"});

    Press(*hub, TPoint(512, 500));
    EXPECT_EQ(Take(), Strings{}) << "another location";
    Press(*hub, TPoint(600, 300));
    EXPECT_EQ(Take(), Strings{"enter dig"});
    // The arrow enters too; its picture here has no size of its own.
    hub->GetCharacterArrow()->GetItem(0)->SetHitRect(TRect(504, 350, 544, 390));
    // The point lies left of the dig site's hit rectangle, which begins at x 550, so the region
    // cannot be what answers; the event has to come from the arrow's own hit test.
    Press(*hub, TPoint(524, 370));
    EXPECT_EQ(Take(), Strings{"enter dig"});
}

TEST_F(ActHubSurfaceTest, AnEpisodeWhoseSceneNoLocationListsHasNoCurrentLocation)
{
    EnterEpisode(1);
    auto hub = MakeHub();
    hub->ResetStart();
    // Counted after ResetStart, so that the increase is due to Activate alone. That call looks the
    // scene up more than once, hence the check for more errors and not for an exact number.
    const int errors =
        LogCount("ERROR (#SURFACE): Can not find scene 'nowhere' which is required in act_hub 'scene/'");
    hub->Activate();
    EXPECT_GT(
        LogCount("ERROR (#SURFACE): Can not find scene 'nowhere' which is required in act_hub 'scene/'"),
        errors);
    EXPECT_EQ(std::string(hub->GetCurrentLocation().c_str()), "");
    EXPECT_EQ(Highlighted(), Strings{});
    EXPECT_TRUE(hub->arrowPictures.empty());
    EXPECT_FALSE(hub->GetCharacterArrow()->IsEnabled());
    Take();
    // The centres of the dig site, the harbour and the mill: all three are listed regions, yet
    // none may count as current when the scene has no location.
    for (const TPoint& point : {TPoint(600, 300), TPoint(512, 500), TPoint(200, 200)})
        Press(*hub, point);
    EXPECT_EQ(Take(), Strings{}) << "no region enters";

    // The script's call enters the episode all the same.
    ASSERT_TRUE(Lua("LocationClick()"));
    EXPECT_EQ(Take(), Strings{"enter nowhere"});
}

TEST_F(ActHubSurfaceTest, TheHudShowsOrHidesTheHighlightsByItsVisibility)
{
    auto hub = MakeHub();
    hub->Activate();
    // Every highlight but the current location's shows.
    auto others = [this] {
        Manager().PatternHalfAnimHide("loc_dig");
        Manager().PatternHalfAnimShow("loc_harbour");
        Manager().PatternHalfAnimShow("loc_mill");
    };
    struct Case
    {
        int status;
        Strings shown;
    } const cases[] = {
        {ElementVisibility::kDisappearing, {}},
        {ElementVisibility::kAppearing, {"loc_dig"}},
        {ElementVisibility::kShown, {"loc_dig"}},
        {ElementVisibility::kHidden, {"loc_dig"}},
    };
    // The disappearing status leaves nothing lit because it spares "loc_dig" without showing it,
    // and others() has just hidden it. Every other status hides the two strangers and shows
    // "loc_dig" again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        others();
        hub->ShowCurrentLocation(c.status);
        EXPECT_EQ(Highlighted(), c.shown);
    }
    others();
    // Now all three are lit, so the mouse leaving has to put out two and keep the current one.
    Manager().PatternHalfAnimShow("loc_dig");
    hub->OnMouseLeave();
    EXPECT_EQ(Highlighted(), Strings{"loc_dig"});
}

TEST_F(ActHubSurfaceTest, EveryEntryRewindsTheLocationAnimationsAndSkipsAMissingOne)
{
    auto hub = MakeHub();
    for (const char* name : kHighlights)
        m_highlights[name]->GetSequencer()->Seek(0.5f);
    const int warnings = Warnings("ANIMATION");
    hub->ResetStart();
    for (const char* name : kHighlights)
        EXPECT_EQ(m_highlights[name]->GetSequencer()->GetProgress(), 0.0) << name;
    // Exactly one more warning: the mill lacks a region picture but does have an animation, so
    // only the well is reported.
    EXPECT_EQ(Warnings("ANIMATION"), warnings + 1) << "loc_well";

    // The pointer stands beside the current region only when that region
    // has a picture to measure.
    UseFlow(R"(return {
        {EpisodeName = "mill", Character = 1, Visit = 1, Act = 1, EnteringScene = "mill", Scenes = {"mill"}},
    })");
    auto mill = MakeHub("hub_act1_mill");
    mill->ResetStart();
    // The mill is a valid current region, but its item has no picture, so the pointer stays at the
    // (0, 0) where the test placed it.
    EXPECT_EQ(PictureAt(mill->GetLocationPointer()).x, 0.0f);
    EXPECT_EQ(PictureAt(mill->GetLocationPointer()).y, 0.0f);
}

TEST_F(ActHubSurfaceTest, LocationClickGoesOnlyWithTheHubThatBoundItLast)
{
    auto older = MakeHub("hub_act1");
    auto newer = MakeHub("hub_act2");
    // Keeps a second reference to the newer hub's function, which remains callable after the
    // global name has been removed.
    ASSERT_TRUE(Lua("kept = LocationClick"));
    older.reset();
    Take();
    ASSERT_TRUE(Lua("LocationClick()"));
    EXPECT_EQ(Take(), Strings{"enter dig"}) << "the newer hub's binding stays";
    newer.reset();
    EXPECT_EQ(LuaString("LocationClick"), "nil");
    EXPECT_FALSE(IsRegisteredLuaFunction("LocationClick"));
    // The kept function still runs, but its binding no longer has an owner, so it must not enter
    // the episode although one is current.
    ASSERT_TRUE(Lua("kept()"));
    EXPECT_EQ(Take(), Strings{});
}

} // namespace
} // namespace zandor_interactive
