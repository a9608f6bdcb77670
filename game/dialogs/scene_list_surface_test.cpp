// The scene list on a fixture of eight templates and an overlay: its
// columns, its description's overlays and visits, scrolling, labels after a
// device reset, and choosing an entry (the game flow's jump, and an entry
// that is no area of the block).
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/scene_list_surface.h"

#include "game/core/episode.h"
#include "game/core/events.h"
#include "game/core/game_flow_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;

// Ends in a slash because file names are appended to it directly, and the same string is the root
// handed to the surface.
constexpr const char* kRoot = "ui/scene_list/";

// The HUD a scene switch asks for.
class StandInHud : public BasicSurface, public SceneHud
{
public:
    using BasicSurface::BasicSurface;
};

// Every visit of every scene reached.
class VisitedLogic : public SceneLogicInterface
{
public:
    bool Exists() const override { return true; }
    bool HasItem(const str&) const override { return true; }
    // One flat 5000 whatever is asked, above the single 3500 state that the fixture's script lists
    // for its scenes.
    int GetItemState(const str&, bool) const override { return 5000; }
};

// SetUp leaves the list unmade. A test first replaces the description through Config if it needs
// to, then calls MakeList, and calls Open when an entry is going to be chosen, because a jump
// needs a game window to act in.
class SceneListSurfaceTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    // The order matters: the session and stores come first, the scripts are added ahead of the
    // managers created after them, and the surface types are registered before the factory exists.
    void SetUp() override
    {
        WindowTestOver::SetUp();
        CreateSession();
        SetGameScriptForTests(m_script.get());
        stores = std::make_unique<test::StoresScope>();
        // Both episodes hold ag_hall, but only the first holds ho_study. Choosing ag_hall can
        // therefore land in either one, while ho_study can only lead to visit 1.
        AddFile("scripts/flow.lua", R"(return {
            {EpisodeName = "Hall - visit 1", Character = 1, Visit = 1, Act = 1, EnteringScene = "ag_hall",
             Scenes = {"ag_hall", "ho_study"}},
            {EpisodeName = "Hall - visit 2", Character = 1, Visit = 2, Act = 1, EnteringScene = "ag_hall",
             Scenes = {"ag_hall"}}})");
        CreateGameFlowManager();
        // ui_pause and ui_empty_zoomin are left out of this block on purpose: the last test
        // chooses exactly those two and expects them not to be entered.
        AddFile("scripts/global_lo_script.lua",
                "return {{LogicalItems = {{item = 'ag_hall', states = {{state = 3500}}}, "
                "{item = 'ho_study', states = {{state = 3500}}}, "
                "{item = 'ui_scene_list', states = {{state = 3500}}}, {item = 'ui_menu', states = {{state = "
                "3500}}}}}}");
        RegisterGameSurfaceTypes();
        RegisterDialogSurfaceTypes();
        RegisterSurfaceType("stand_in_hud",
                            [](const str& root) { return std::make_shared<StandInHud>(root); });
        AddFile("hud/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 2, Visible = true, "
                                        "Load = {SurfaceType = 'stand_in_hud', SurfaceRoot = 'hud/'}}");
        std::string list = "{name = 'hud', root = 'hud/'},";
        // Nine names, of which seven become entries. "hub" and "Ho_x" are near misses of a prefix,
        // and the ui_ names are deliberately out of alphabetical order so that sorting shows.
        for (const char* name : {"ag_hall", "ho_study", "hub_x", "hub", "Ho_x", "ui_menu", "ui_pause",
                                 "ui_scene_list", "ui_empty_zoomin"}) {
            // Appends one definition such as {name = 'ag_hall', root = 'ag_hall/'},. The comma
            // left after the last one is legal in a Lua table.
            list += std::string("{name = '") + name + "', root = '" + name + "/'},";
            const bool zoomin = std::string(name) == "ui_empty_zoomin";
            AddFile(std::string(name) + "/surface_info.lua",
                    std::string("SurfaceInfo = {ContainerSurfaceType = ") + (zoomin ? "3" : "1") +
                        ", Visible = true, Load = {SurfaceType = 'basic_surface', SurfaceRoot = '" + name +
                        "/'}}");
        }
        AddFile("scripts/surfaces.lua", "Surfaces = {" + list + "}");
        CreateSurfaceFactory();
        AddFile(std::string(kRoot) + "images/palette.png", test::ContentFile("ui/pause/images/palette.png"));
        AddFile(std::string(kRoot) + "visual_item_surface.lua",
                test::FixtureFile("dialogs/scene_list/visual_item_surface.lua"));
        // The default description. Config writes to this same path, so a test that never calls it
        // runs on the fixture's own overlays and visits.
        AddFile(std::string(kRoot) + "basic_surface.lua",
                test::FixtureFile("dialogs/scene_list/basic_surface.lua"));
    }

    // Undoes SetUp in reverse. The surface and the windows go first because they were built on the
    // factory and the managers, and the script pointer is cleared before the base class tears
    // down.
    void TearDown() override
    {
        surface.reset();
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        DestroyGameFlowManager();
        stores.reset();
        SetGameScriptForTests(nullptr);
        WindowTestOver::TearDown();
    }

    // Takes a Lua table expression without its "return". It has an effect only on a list made
    // afterwards, so it must come before MakeList.
    void Config(const std::string& config)
    {
        AddFile(std::string(kRoot) + "basic_surface.lua", "return " + config);
    }
    // Loads the list without activating it or putting it in a window. Its rectangle starts at 0,
    // 0, so the positions the tests expect can be read as screen pixels. A second call replaces
    // the earlier list.
    void MakeList()
    {
        surface = std::make_shared<SceneListSurface>(kRoot);
        surface->SetName("ui_scene_list");
        surface->SetRect(QL50::TRect(0, 0, 1024, 768));
        surface->Load();
    }
    // The window starts with ag_hall and the HUD as its surfaces, which gives a chosen entry a
    // running scene to switch away from.
    GameWindow* Open()
    {
        return Make(PushModal("scripts/window/game_window.lua"), new GameWindow(),
                    "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                    "{'ag_hall', 'hud'}, ActiveSurface = 1}}");
    }
    // Each entry as "name:category".
    std::string Entries() const
    {
        std::string text;
        for (const SceneListSurface::SceneListItem* item : surface->GetItems()) {
            std::string category = item->templateSet->GetName().c_str();
            // 14 is the length of "buttontemplate", so "scene_list_ef_buttontemplatehub" is cut
            // down to "hub".
            category = category.substr(category.find("buttontemplate") + 14);
            text += (text.empty() ? "" : " ") + std::string(item->entryName.c_str()) + ":" + category;
        }
        return text;
    }
    // An entry's item set carries the entry's own name. The set must exist, since the result is
    // used without a check.
    QL50::TRect Bounds(const char* entry) const
    {
        return surface->GetItemManager()->GetSet(entry, false)->GetBounds();
    }
    // Calls the click handler directly, so no mouse position or hit test takes part.
    void Choose(const char* entry) { surface->OnEntryClicked(surface->GetButtons().GetButton(entry, true)); }
    std::string CurrentEpisode() const { return GetGameFlowManager()->GetCurrentEpisode().GetName().c_str(); }
    // How the tests tell that a scene was really entered: its name then stands among the surfaces
    // the current sequence asks to precache.
    bool Precached(const char* name) const
    {
        const std::vector<str>& names = GetCurrentSequence()->GetPrecacheSurfaces();
        return std::find(names.begin(), names.end(), str(name)) != names.end();
    }

    std::shared_ptr<SceneListSurface> surface;
    std::unique_ptr<test::StoresScope> stores;
};

// Entries come out column by column and sorted by name within a column, so ui_empty_zoomin leads
// the gui column although it is defined last.
TEST_F(SceneListSurfaceTest, EntriesGoToTheColumnOfTheirExactPrefixInNameOrder)
{
    MakeList();
    EXPECT_EQ(Entries(), "ag_hall:adventure ho_study:ho hub_x:hub ui_empty_zoomin:gui ui_menu:gui "
                         "ui_pause:gui ui_scene_list:gui")
        << "\"hub\" is too short and \"Ho_x\" differs in case";
    // The templates stay loaded as the source of the labels but must not be drawn themselves, or
    // each would show under the first entry of its column.
    for (const char* word : {"adventure", "ho", "minigame", "rg", "jb", "hub", "cutscene", "gui"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(surface->GetItemManager()
                         ->GetSet(str("scene_list_ef_buttontemplate") + word, false)
                         ->IsEnabled());
    }
    // A name without a column gets no button either, not merely no picture.
    EXPECT_EQ(surface->GetButtons().GetButton("hub", false), nullptr);
    EXPECT_FALSE(surface->GetItemManager()->GetSet("scene_list_ef_overlaystar", false)->IsEnabled());
    // The gui column starts on its template (4 + 7 * 128, 40, 120 x 24) and
    // runs down 2 pixels apart.
    EXPECT_EQ(test::RectText(Bounds("ui_empty_zoomin")), test::RectText(QL50::TRect(900, 40, 1020, 64)));
    // The first entry ends at 64. The gap of 2 puts the next one at 66, and its height of 24 ends
    // it at 90.
    EXPECT_EQ(test::RectText(Bounds("ui_menu")), test::RectText(QL50::TRect(900, 66, 1020, 90)));
}

// Two blocks for ho_study are joined into one list in the order they are written, while a second
// visit for "a" is ignored. The string and the bare 5 stand where tables belong and are passed
// over.
TEST_F(SceneListSurfaceTest, TheDescriptionsOverlaysAddUpAndTheFirstVisitWins)
{
    Config(R"({ config = {
        OverlayAssets = { "scene_list_ef_overlaystar", "nowhere" },
        Modifications = { { SceneName = "ho_study", Overlays = { { AssetName = "scene_list_ef_overlaystar", Scale = 2 } } },
                          "not a table",
                          { SceneName = "ho_study", Overlays = { { AssetName = "scene_list_ef_buttontemplatehub",
                                                                   PositionX = 3, PositionY = -4 } } } },
        VisitMap = { { Scene = "a", Visit = 2.9 }, { Scene = "a", Visit = 7 }, { Scene = "b", Visit = -1.5 }, 5 },
    } })");
    MakeList();
    // An unknown overlay set costs one warning and loading goes on.
    EXPECT_EQ(LogCount("WARNING (#SURFACE): Can not fetch overlay set called 'nowhere'"), 1);
    const SceneListSurface::OverlayList* study = surface->GetModification("ho_study", false);
    ASSERT_NE(study, nullptr);
    ASSERT_EQ(study->size(), 2u);
    EXPECT_EQ((*study)[0].assetName, "scene_list_ef_overlaystar");
    EXPECT_EQ((*study)[0].scale, 2.0f);
    EXPECT_EQ((*study)[1].assetName, "scene_list_ef_buttontemplatehub");
    EXPECT_EQ((*study)[1].position.x, 3.0f);
    EXPECT_EQ((*study)[1].position.y, -4.0f);
    // Scale was left out of this overlay, so the default of 1 remains.
    EXPECT_EQ((*study)[1].scale, 1.0f);
    EXPECT_EQ(surface->GetModification("ag_hall", false), nullptr);
    // Fractions are cut toward zero: 2.9 becomes 2 and -1.5 becomes -1, where rounding down would
    // have given -2.
    const std::map<str, int32_t> visits{{"a", 2}, {"b", -1}};
    EXPECT_EQ(surface->GetVisitMap(), visits);
}

// The first description has no config table and the second lacks two of its lists, yet each load
// warns once and still builds all seven entries.
TEST_F(SceneListSurfaceTest, MissingListsReadAsEmptyWithOneWarning)
{
    for (const char* config : {"{}", "{ config = { OverlayAssets = {} } }"}) {
        SCOPED_TRACE(config);
        // The log keeps lines from the earlier pass of the loop, so the check is on the increase
        // and not on the total.
        const int before = LogCount("WARNING (#SURFACE): The scene list at ui/scene_list/");
        Config(config);
        MakeList();
        EXPECT_EQ(LogCount("WARNING (#SURFACE): The scene list at ui/scene_list/"), before + 1);
        EXPECT_TRUE(surface->GetVisitMap().empty());
        EXPECT_EQ(surface->GetItems().size(), 7u);
    }
}

// Reading the description accepts the name "gone". The error comes when ho_study's label is
// composed, which already happens inside MakeList because loading composes the labels.
TEST_F(SceneListSurfaceTest, AnOverlayWithoutItsSetIsFatalWhenItsLabelIsDrawn)
{
    Config(R"({ config = { OverlayAssets = {}, VisitMap = {},
        Modifications = { { SceneName = "ho_study", Overlays = { { AssetName = "gone" } } } } } })");
    EXPECT_EQ(test::FatalMessageOf([this] { MakeList(); }), "Set with name 'gone' not found");
}

// Four presses of 30 pixels move everything up by 120, which takes the gui column from 40 to -80,
// above the screen, with nothing to stop it.
TEST_F(SceneListSurfaceTest, ArrowKeysScrollEverythingWithoutLimit)
{
    MakeList();
    const QL50::TRect start = Bounds("ag_hall");
    for (int press = 0; press < 4; ++press) {
        bool handled = false;
        surface->OnKeyDown(SceneListSurface::kDownKey, 0, handled);
        // Scrolling leaves the key unclaimed, so other handlers can still see it.
        EXPECT_FALSE(handled);
    }
    EXPECT_EQ(Bounds("ag_hall").top, start.top - 120);
    EXPECT_EQ(Bounds("ui_empty_zoomin").top, 40 - 120);
    // The hit area has to move with the picture, or clicks would land on the entries' old places.
    const QL50::TRect hit = surface->GetButtons().GetButton("ag_hall", true)->GetHitTestSet()->GetBounds();
    EXPECT_EQ(hit.top, start.top - 120) << "the buttons follow";
    bool handled = false;
    surface->OnKeyDown(SceneListSurface::kRightKey, 0, handled);
    // A key that is no arrow. Had it moved the list, the shift of exactly 30 to the left would not
    // hold.
    surface->OnKeyDown('A', 0, handled);
    EXPECT_EQ(Bounds("ag_hall").left, start.left - 30);
    handled = true;
    surface->OnKeyDown(SceneListSurface::kUpKey, 0, handled);
    EXPECT_EQ(Bounds("ag_hall").top, start.top - 120) << "a handled key moves nothing";
}

TEST_F(SceneListSurfaceTest, LabelsAreComposedAgainAfterTheTexturesWereRestored)
{
    MakeList();
    // Kept only to compare addresses; the old images may be gone after the event, so they must not
    // be dereferenced.
    std::vector<const Image*> before;
    for (const SceneListSurface::SceneListItem* item : surface->GetItems()) {
        ASSERT_NE(item->GetImage(), nullptr);
        before.push_back(item->GetImage());
    }
    FireSimple(GetSession()->TexturesRestoredEvent);
    size_t i = 0;
    for (const SceneListSurface::SceneListItem* item : surface->GetItems()) {
        ASSERT_NE(item->GetImage(), nullptr);
        EXPECT_NE(item->GetImage(), before[i++]);
    }
    // Composing again must leave the layout alone, so the entry is still where the first load put
    // it.
    EXPECT_EQ(test::RectText(Bounds("ui_menu")), test::RectText(QL50::TRect(900, 66, 1020, 90)));
}

// Covers the three sources of a visit: one from the visit map, one from the progress reached, and
// one that no episode holds.
TEST_F(SceneListSurfaceTest, ChoosingAnEntryJumpsTheFlowThenEntersTheScene)
{
    Config(R"({ config = { OverlayAssets = {}, Modifications = {},
        VisitMap = { { Scene = "ag_hall", Visit = 2 }, { Scene = "ui_scene_list", Visit = 9 } } } })");
    Open();
    InstallFake(&SetSceneLogicInterface, std::make_unique<VisitedLogic>());
    MakeList();
    ASSERT_EQ(CurrentEpisode(), "Hall - visit 1");
    Choose("ag_hall");
    EXPECT_EQ(CurrentEpisode(), "Hall - visit 2") << "the visit map's visit";
    EXPECT_TRUE(Precached("ag_hall"));
    Choose("ho_study");
    EXPECT_EQ(CurrentEpisode(), "Hall - visit 1") << "the visit reached last";
    EXPECT_TRUE(Precached("ho_study"));
    // Returns the flow to visit 2 first, so that staying there differs from falling back to the
    // first episode.
    Choose("ag_hall");
    Choose("ui_scene_list");
    EXPECT_EQ(CurrentEpisode(), "Hall - visit 2") << "no episode holds visit 9: the flow stays";
    EXPECT_TRUE(Precached("ui_scene_list"));
}

TEST_F(SceneListSurfaceTest, AnEntryThatIsNoAreaOfTheBlockIsNotEntered)
{
    Open();
    MakeList();
    Choose("ag_hall");
    // Taken after an entry that is accepted, so the loop compares with the episode that choice led
    // to.
    const std::string episode = CurrentEpisode();
    for (const char* entry : {"ui_pause", "ui_empty_zoomin"}) {
        SCOPED_TRACE(entry);
        Choose(entry);
        EXPECT_EQ(LogCount(std::string("WARNING (#SURFACE): The scene list's entry ") + entry +
                           " is no scene of the current block"),
                  1);
        EXPECT_FALSE(Precached(entry));
        EXPECT_EQ(CurrentEpisode(), episode);
    }
}

} // namespace
} // namespace zandor_interactive
