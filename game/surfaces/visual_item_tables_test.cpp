/*
 * Loads small item tables written as Lua text and checks the draw list, sets and items that come
 * out of them. The fixture's Load runs the text, fetches the resulting global and passes it to
 * LoadItems, and FatalOf turns a fatal error into its message, so one string tells success from
 * failure. Summary condenses a manager into a line that a case can state as its expectation. Tests
 * of shared sets first register a persistents script and create the session's managers from it.
 * TearDown then takes these down again in a fixed order.
 */
#include "game/surfaces/image.h"
#include "game/surfaces/name_field.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_items_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/lua_functions.h"
#include "game/core/persistent_assets.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TRect;

// Depends on the test support raising FatalErrorRaised where the game would stop. An empty result
// means the action ran to its end, and any other exception passes through to the test.
std::string FatalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const test::FatalErrorRaised& raised) {
        return raised.message;
    }
    return "";
}

// Every item of the draw list as "name:index:e" (enabled) or ":d", bottom
// first, then every set as "name=slots".
std::string Summary(const VisualItemManager& manager)
{
    // Each item adds a space after itself, so one item of a set gives "a:2:d | a=3" and an empty
    // manager gives a lone "|".
    std::string text;
    for (const VisualItem* item : manager.GetDrawList()) {
        text += std::string(item->GetName().c_str()) + ":" + std::to_string(item->GetIndex()) +
                (item->IsEnabled() ? ":e " : ":d ");
    }
    text += "|";
    // Sets appear in the order of the manager's container, not of loading, which is why the
    // expected strings name them alphabetically.
    for (const auto& entry : manager.GetSets())
        text += " " + std::string(entry.first.c_str()) + "=" + std::to_string(entry.second->GetSlotCount());
    return text;
}

class VisualItemTablesTest : public test::VisualItemsTest
{
protected:
    // The base fixture is set up first. The readers are installed here because some tests use text
    // graphics and shared managers without relying on an earlier item to install them.
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        InstallGameSurfaceReaders();
    }

    // The shared managers go first, while the script they were made from is still set. The script
    // file is withdrawn while the string behind it is alive, and the base fixture is taken down
    // last.
    void TearDown() override
    {
        DestroyPersistentAssets();
        SetGameScriptForTests(nullptr);
        if (m_persistents)
            QL50::RegisterMemoryFile("scripts/persistents.lua", nullptr, 0);
        test::VisualItemsTest::TearDown();
    }

    // Loads the Lua item table into the manager; the fatal message, or "".
    std::string Load(VisualItemManager& manager, const std::string& table, int32_t layers = -1,
                     bool startDisabled = false, const char* imagesPath = "")
    {
        // Each call assigns the global anew, so a test can load several tables one after another
        // into the same manager.
        m_script.DoLuaString(("items = " + table).c_str());
        std::unique_ptr<QL50::TLuaTable> loaded = m_script.GetGlobalTable("items");
        EXPECT_TRUE(loaded) << table;
        if (!loaded)
            return "no table";
        return FatalOf([&] { manager.LoadItems(*loaded, imagesPath, layers, startDisabled); });
    }

    // The shared item managers of the session, from the script text.
    void MakePersistents(const char* script)
    {
        // The text is kept in a member because the file is registered with the address of its
        // buffer. A local string would be gone before the test ends.
        m_persistentsText = script;
        QL50::RegisterMemoryFile("scripts/persistents.lua", m_persistentsText.data(),
                                 unsigned(m_persistentsText.size()));
        m_persistents = true;
        SetGameScriptForTests(&m_script);
        EXPECT_EQ(FatalOf([] { CreatePersistentAssets(); }), "");
    }

    QL50::TScript m_script;
    std::string m_persistentsText;
    bool m_persistents = false;
};

// The printed index is the one from the entry, not the slot. An entry without an index shows -1
// yet fills slot 0, so "a:-1:e" goes with a set of one slot.
TEST_F(VisualItemTablesTest, EntriesFillSlotsOfTheSetsOfTheirNamesInDrawOrder)
{
    struct Case
    {
        const char* table;
        const char* summary;
    };
    // In the last case the draw list is a, b, a when 'c' arrives. The search stops at the lower
    // 'a', so 'c' lands between it and 'b', although the other 'a' was loaded later.
    const Case cases[] = {
        {"{}", "|"},
        {"{Items = {}}", "|"},
        // The first item of a new set in slot 2: slots 0 and 1 stay empty
        // and the item is off, since slot 0 is current.
        {"{Items = {{name = 'a', index = 2}}}", "a:2:d | a=3"},
        // The set rule overrides what the entries say.
        {"{Items = {{name = 'a', index = 0, enabled = false}, {name = 'a', index = 1, enabled = true}}}",
         "a:0:e a:1:d | a=2"},
        // Without a name an item joins no set and keeps its own flag.
        {"{Items = {{enabled = false}, {}}}", ":-1:d :-1:e |"},
        // Indices truncate toward zero; a negative one is slot 0.
        {"{Items = {{name = 'a', index = 1.9}, {name = 'b', index = -3.7}}}", "a:1:d b:-3:e | a=2 b=1"},
        // After the first item of the name, even one of an earlier slot.
        {"{Items = {{name = 'a'}, {name = 'b'}, {name = 'a', index = 1}, {name = 'c', insert_after = 'a'}}}",
         "a:-1:e c:-1:e b:-1:e a:1:d | a=2 b=1 c=1"},
    };
    for (const Case& c : cases) {
        // A new manager for each case, since items of an earlier case would show up in the
        // summary.
        VisualItemManager manager;
        ASSERT_EQ(Load(manager, c.table), "") << c.table;
        EXPECT_EQ(Summary(manager), c.summary) << c.table;
    }
}

// The messages are compared in full, so the expected texts repeat the game's wording letter by
// letter, spelling included.
TEST_F(VisualItemTablesTest, BadContentIsFatalWithItsMessage)
{
    struct Case
    {
        const char* table;
        const char* fatal;
    };
    // The first case has a good entry before the bad one, so the error comes from the second step
    // of the loop. The second case asks for 'A' where only 'a' exists, which shows that the search
    // keeps case.
    const Case cases[] = {
        {"{Items = {{name = 'a'}, 'b'}}", "Malformed entry within item table"},
        {"{Items = {{name = 'a'}, {name = 'c', insert_after = 'A'}}}", "Can not insert item c after item A"},
        {"{Items = {{image = {x = 1}}}}", "Name of image file must be specified"},
        {"{Items = {{image = {image = 'none.png'}}}}", "Can not locate testure named none.png"},
        {"{Items = {{particles = 'scripts/missing.lua'}}}",
         "Initialization of particle system from file 'scripts/missing.lua' failed"},
        {"{Items = {{name = 'r', reference = {manager = 'nobody', set = 's'}}}}",
         "Can not find item manager 'nobody'"},
    };
    for (const Case& c : cases) {
        VisualItemManager manager;
        EXPECT_EQ(Load(manager, c.table), c.fatal) << c.table;
    }
}

TEST_F(VisualItemTablesTest, ScreenIdSwatchesLoadOnlyInRunsStartedForTests)
{
    // The order matters: the case without a setting comes first, because the loop never takes a
    // setting back once it is given.
    const struct
    {
        const char* testMarks; // the setting; null: not given
        bool loaded;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testMarks != nullptr ? c.testMarks : "(none)");
        if (c.testMarks != nullptr)
            QL50::SetSetting("testmarks", c.testMarks);
        VisualItemManager manager;
        // The four names probe the suffix test: one ends with the mark, one goes on after it, one
        // is a byte too short, and one has another ending.
        ASSERT_EQ(Load(manager, "{Items = {{name = 'room_ef_swatch'}, {name = 'room_ef_swatchlike'},"
                                " {name = 'ef_swatch'}, {name = 'room_ef_bg'}}}"),
                  "");
        // With true, GetSet returns null for a missing set. With false, as in LoadItemEntry, a
        // missing set is a fatal error.
        EXPECT_EQ(manager.GetSet("room_ef_swatch", true) != nullptr, c.loaded);
        EXPECT_NE(manager.GetSet("room_ef_swatchlike", true), nullptr)
            << "only the name's end marks a swatch";
        EXPECT_NE(manager.GetSet("ef_swatch", true), nullptr) << "a bare name is no screen's";
        EXPECT_NE(manager.GetSet("room_ef_bg", true), nullptr);
    }
    // Clears the setting, which would otherwise outlive this test.
    QL50::SetSetting("testmarks", "");
}

TEST_F(VisualItemTablesTest, EntryKeysSetTheItemsFlagsAndRectangles)
{
    VisualItemManager manager;
    ASSERT_EQ(Load(manager, "{Items = {"
                            "{name = 'door', visible = false, selectable = true, visibility_layers = 6.9,"
                            " hit_test_region = {x = 1.5, y = 2, width = 3.6, height = 4},"
                            " clipping_rectangle = {x = 10, y = 20, width = 30, height = 40}},"
                            "{name = 'back_pr_wall'}, {name = 'back_PR_wall'}}}"),
              "");
    // The entry gives no index, so its -1 puts the item in slot 0.
    const VisualItem* door = manager.GetSet("door", false)->GetItem(0);
    EXPECT_FALSE(door->IsVisible());
    EXPECT_TRUE(door->IsSelectable());
    // The fraction is dropped and not rounded: 6.9 gives 6.
    EXPECT_EQ(door->GetVisibilityLayers(), 6u);
    // The right edge is 1.5 + 3.6 = 5.1, cut to 5. Cutting x and width first would give 1 + 3 = 4.
    EXPECT_EQ(door->GetBaseHitRect(), TRect(1, 2, 5, 6)) << "sums before truncation";
    EXPECT_TRUE(door->IsClippingEnabled());
    EXPECT_EQ(door->GetClippingRectangle(), TRect(10, 20, 40, 60));
    EXPECT_TRUE(door->IsHitPassThrough());
    // "_pr_" starts at byte 4 of this name, so Find does not return a negative value and the item
    // stops the search.
    EXPECT_FALSE(manager.GetSet("back_pr_wall", false)->GetItem(0)->IsHitPassThrough())
        << "a picture stops the hit search";
    EXPECT_TRUE(manager.GetSet("back_PR_wall", false)->GetItem(0)->IsHitPassThrough())
        << "the search keeps case";
    EXPECT_FALSE(manager.GetSet("back_pr_wall", false)->GetItem(0)->IsClippingEnabled());
    EXPECT_EQ(GetNameField(*door), "door");
}

TEST_F(VisualItemTablesTest, TextIsPlainUnlessTheEntryGivesItsStyle)
{
    VisualItemManager manager;
    ASSERT_EQ(Load(manager,
                   "{Items = {"
                   "{name = 'plain', text = {font = 'Vera', font_size = 12, x = 10, y = 20,"
                   " width = 100, height = 30}},"
                   "{name = 'engraved', text = {font = 'Vera', font_size = 12}, text_style = 2.8,"
                   " text_engraved_spread = 2.5, text_shadow_color = {0.5, 0.25, 0, 1},"
                   " text_engraved_first_color = {1, 0, 0, 1}, text_engraved_second_color = {0, 0, 1, 1}},"
                   "{name = 'bare', text_style = 2}}}"),
              "");
    const VisualItem* plain = manager.GetSet("plain", false)->GetItem(0);
    const auto* plainText = dynamic_cast<const ZdTextGraphic*>(plain->GetTextGraphic());
    ASSERT_NE(plainText, nullptr);
    EXPECT_EQ(plainText->GetStyle(), ZdTextGraphic::kPlain) << "not the reader's shadowed style";
    // The box is given as corner and size and stored as edges: 10 + 100 = 110 and 20 + 30 = 50.
    EXPECT_EQ(plain->GetTextRect(), TRect(10, 20, 110, 50));
    EXPECT_EQ(plain->GetTextBaseRect(), TRect(10, 20, 110, 50));
    // A graphic built directly, without the reader, supplies the values to expect when an entry
    // gives none.
    const ZdTextGraphic defaults(QL50::str(), 10, 10, 0, "Vera", 12, QL50::TColor(1, 1, 1, 1));
    EXPECT_EQ(plainText->GetEngravedSpread(), defaults.GetEngravedSpread())
        << "the graphic's own when absent";
    EXPECT_EQ(plainText->GetShadowColor().a, defaults.GetShadowColor().a);

    const auto* engraved =
        dynamic_cast<const ZdTextGraphic*>(manager.GetSet("engraved", false)->GetItem(0)->GetTextGraphic());
    ASSERT_NE(engraved, nullptr);
    // A text_style of 2.8 is cut to 2, which selects the engraved style.
    EXPECT_EQ(engraved->GetStyle(), ZdTextGraphic::kEngraved);
    EXPECT_FLOAT_EQ(engraved->GetEngravedSpread(), 2.5f);
    EXPECT_FLOAT_EQ(engraved->GetShadowColor().g, 0.25f);
    EXPECT_FLOAT_EQ(engraved->GetEngravedFirstColor().r, 1.0f);
    EXPECT_FLOAT_EQ(engraved->GetEngravedSecondColor().b, 1.0f);
    // This entry's text table has no x, y, width or height, so the box is the reader's default of
    // 800 by 600 at the origin.
    EXPECT_EQ(manager.GetSet("engraved", false)->GetItem(0)->GetTextRect(), TRect(0, 0, 800, 600));

    // The text_* keys are read only after a text graphic has been made, so here the style is
    // ignored without an error.
    EXPECT_EQ(manager.GetSet("bare", false)->GetItem(0)->GetTextGraphic(), nullptr)
        << "a style alone makes no text";
}

TEST_F(VisualItemTablesTest, ParticlesAreTwoSecondsInWhenFirstDrawn)
{
    VisualItemManager manager;
    // The particles key holds the script itself here instead of a file name. Its Update adds up
    // the seconds it is given.
    ASSERT_EQ(Load(manager, "{Items = {{name = 'fire', particles = 'elapsed = 0 function Update(s) "
                            "elapsed = elapsed + s end', particles_x = 40, particles_y = 50}}}"),
              "");
    const VisualItem* fire = manager.GetSet("fire", false)->GetItem(0);
    ASSERT_NE(fire->GetParticleSystem(), nullptr);
    // 200 steps of 10 ms come to 2.0 seconds. The tolerance allows for the rounding of 200 small
    // additions.
    EXPECT_NEAR(fire->GetParticleSystem()->GetScript().GetGlobalNumber("elapsed"), 2.0, 1e-3);
    EXPECT_EQ(fire->GetParticlePosition().x, 40.0f);
    EXPECT_EQ(fire->GetParticlePosition().y, 50.0f);
    EXPECT_EQ(fire->GetParticlePosition().z, 0.0f);
}

// The second table goes into the same manager as the first, so set 'a' holds an item from each
// load while 'b' comes from the first alone.
TEST_F(VisualItemTablesTest, LayersOverrideAndStartDisabledApplyToTheWholeSet)
{
    VisualItemManager manager;
    ASSERT_EQ(Load(manager, "{Items = {{name = 'a', index = 0}, {name = 'b'}}}"), "");
    // The override of 4 replaces both the 2 that this entry asks for and the default 1 of the item
    // loaded before.
    ASSERT_EQ(Load(manager, "{Items = {{name = 'a', index = 1, visibility_layers = 2}}}", 4, true), "");
    const VisualItemSet* a = manager.GetSet("a", false);
    EXPECT_EQ(a->GetItem(0)->GetVisibilityLayers(), 4u) << "an item loaded earlier takes it too";
    EXPECT_EQ(a->GetItem(1)->GetVisibilityLayers(), 4u);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(a->GetItem(0)->IsEnabled()) << "the current item goes off with its set";
    const VisualItemSet* b = manager.GetSet("b", false);
    EXPECT_TRUE(b->IsEnabled()) << "sets the later table does not touch stay as they were";
    EXPECT_EQ(b->GetItem(0)->GetVisibilityLayers(), 1u);
}

TEST_F(VisualItemTablesTest, PicturesNameTexturesOfAnyTableAndMasksGoToEveryPicture)
{
    ASSERT_TRUE(host::os::CreateFolder(Game("user/tex")));
    MakePicture("tex/a", 8, 4, [](int, int) { return 0xFFFF0000u; });
    MakePicture("tex/m", 8, 4, [](int, int) { return 0x80FFFFFFu; });
    VisualItemManager manager;
    // This table brings only a texture. The manager keeps it, and the items of the next table use
    // it by name.
    ASSERT_EQ(
        Load(manager, "{Textures = {{image = 'a.png', width = 8, height = 4}}}", -1, false, "user:tex/"), "");
    // 'A.PNG' finds the texture listed as 'a.png', so the lookup ignores case. The Textures key
    // stands after Items in the text, which makes no difference, because LoadItems fetches it
    // first.
    ASSERT_EQ(
        Load(manager,
             "{Items = {{name = 'box', under_image = {image = 'a.png'}, image = {image = 'A.PNG', x = 10,"
             " y = 20}, mask = {image = 'm.png'}}}, Textures = {{image = 'm.png', width = 8, height = 4}}}",
             -1, false, "user:tex/"),
        "")
        << "textures load before items";
    const VisualItem* box = manager.GetSet("box", false)->GetItem(0);
    ASSERT_NE(box->GetImage(), nullptr);
    ASSERT_NE(box->GetUnderImage(), nullptr);
    EXPECT_EQ(box->GetOverImage(), nullptr);
    ASSERT_NE(box->GetMask(), nullptr);
    // The 8 by 4 picture at (10, 20) ends at 10 + 8 = 18 and 20 + 4 = 24.
    EXPECT_EQ(box->GetImage()->GetScreenRect(), TRect(10, 20, 18, 24)) << "x and y give the top-left corner";
    // Forces the files to be read now, which puts the path joined from the images path and the
    // entry's file name to the test.
    manager.GetTextures().LoadAllNow();
    EXPECT_TRUE(manager.GetTextures().IsLoaded()) << "files are read from the images path";
}

TEST_F(VisualItemTablesTest, ReferencesCopyTheFilledSlotsOfASharedSet)
{
    // The indices 0 and 2 leave slot 1 of the shared set empty, so the copying loop has a gap to
    // pass over.
    MakePersistents(R"lua(
        PersistentAssets = {ManagerMap = {{name = "shared", directory = "", items = {Items = {
            {name = "s", index = 0, hit_test_region = {x = 0, y = 0, width = 10, height = 10},
             text = {font = "Vera", font_size = 12}},
            {name = "s", index = 2, hit_test_region = {x = 0, y = 0, width = 4, height = 6}},
        }}}}}
    )lua");
    VisualItemManager* shared = GetPersistentAssets()->Find("shared");
    ASSERT_NE(shared, nullptr) << "the surfaces library makes the shared managers";
    ASSERT_EQ(shared->GetSet("s", false)->GetSlotCount(), 3u);
    // Adds a set without items for the case below, in which a set is found but there is nothing to
    // copy.
    shared->AddSet(new VisualItemSet("empty"), nullptr);

    VisualItemManager manager;
    ASSERT_EQ(Load(manager,
                   "{Items = {{name = 'first'}, {name = 'copy', insert_after = 'first',"
                   " reference = {manager = 'shared', set = 's', x = 100, y = 200}}, {name = 'top'}}}"),
              "");
    // The two copies stand next to each other in slot order right after 'first', and 'top', loaded
    // later, goes to the end. The new set has three slots, since the second copy keeps index 2.
    EXPECT_EQ(Summary(manager), "first:-1:e copy:0:e copy:2:d top:-1:e | copy=3 first=1 top=1")
        << "the empty slot is skipped and the copies keep their indices";
    const VisualItemSet* copies = manager.GetSet("copy", false);
    // The 10 by 10 rectangle reaches 5 to each side of (100, 200), giving 95 to 105 and 195 to
    // 205.
    EXPECT_EQ(copies->GetItem(0)->GetHitRect(), TRect(95, 195, 105, 205))
        << "centred on the reference's point";
    // Here the size is 4 by 6, so the edges lie 2 and 3 away from the same point: 98 to 102 and
    // 197 to 203.
    EXPECT_EQ(copies->GetItem(2)->GetHitRect(), TRect(98, 197, 102, 203));
    EXPECT_EQ(copies->GetItem(0)->GetTextGraphic(), nullptr) << "copies carry no text";
    EXPECT_EQ(shared->GetSet("s", false)->GetItem(0)->GetHitRect(), TRect(0, 0, 10, 10))
        << "the source stays";

    struct Case
    {
        const char* table;
        const char* fatal;
    };
    // In the last case the manager key is absent and reads as an empty name, which is then looked
    // up like any other and not found.
    const Case cases[] = {
        {"{Items = {{name = 'x', reference = {manager = 'shared', set = 'zz'}}}}",
         "Set with name 'zz' not found"},
        {"{Items = {{name = 'x', reference = {manager = 'shared', set = 'empty'}}}}",
         "Set 'empty' has no items to copy"},
        {"{Items = {{name = 'x', reference = {set = 's'}}}}", "Can not find item manager ''"},
    };
    for (const Case& c : cases) {
        VisualItemManager other;
        EXPECT_EQ(Load(other, c.table), c.fatal) << c.table;
    }
}

// One key holds a string and the other does not exist. Both must leave the manager empty without a
// fatal error.
TEST_F(VisualItemTablesTest, OnlyATableUnderTheKeyIsLoaded)
{
    m_script.DoLuaString("config = {surface_items = {Items = {{name = 'a'}}}, surface_texts = 'no table'}");
    std::unique_ptr<QL50::TLuaTable> config = m_script.GetGlobalTable("config");
    ASSERT_TRUE(config);
    VisualItemManager manager;
    LoadVisualItemsFromTable(manager, *config, "surface_texts", "", -1, false);
    LoadVisualItemsFromTable(manager, *config, "missing", "", -1, false);
    EXPECT_EQ(Summary(manager), "|");
    // The layers and the disabled start pass through to the set: the item is off although its
    // entry does not say so.
    LoadVisualItemsFromTable(manager, *config, "surface_items", "", 3, true);
    EXPECT_EQ(Summary(manager), "a:-1:d | a=1");
    EXPECT_EQ(manager.GetSet("a", false)->GetItem(0)->GetVisibilityLayers(), 3u);
}

} // namespace
} // namespace zandor_interactive
