// The icon table: definitions read from "icons/icons.lua", the pictures of
// each kind, and the composite frames drawn into a texture of their own.
#include "game/inventory/icon_table.h"
#include "game/inventory/icon_test_support.h"
#include "game/inventory/inventory_entry.h"

#include "game/surfaces/image.h"

#include <gtest/gtest.h>

namespace zandor_interactive {

// The fixture's static members need exactly one definition in the test program, and this source
// file provides it.
host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

using QL50::str;
using QL50::TVec2;

// The colours, as 0xRRGGBB, of the frame, the item and the cleared screen. They all differ, so a
// single probed pixel tells which of them was drawn there last.
constexpr uint32_t kBack = 0xC01010;
constexpr uint32_t kItem = 0x10C010;
constexpr uint32_t kClear = 0x000040;

class IconTableTest : public test::IconGlTest
{
protected:
    // Asset writes the script and rebuilds the file index before Create looks for it.
    void Icons(const std::string& script)
    {
        Asset("icons/icons.lua", script);
        IconTable::Create();
    }

    // Puts a definition into one string, such as "gem 0 1" for name, standard and large kind. The
    // instance is not tested for null, so Icons has to be called first.
    std::string Kinds(const char* name) const
    {
        const IconDefinition definition = IconTable::GetInstance()->GetDefinition(name);
        return std::string(definition.name.c_str()) + " " + std::to_string(definition.standardKind) + " " +
               std::to_string(definition.largeKind);
    }

    // A picture item of the manager's table: the texture's file at (x, y).
    static std::string Item(const char* set, const char* file, int x, int y)
    {
        // The trailing comma lets several items be strung together inside one Lua table.
        return "{name = '" + std::string(set) + "', image = {image = '" + file +
               "', x = " + std::to_string(x) + ", y = " + std::to_string(y) + "}},";
    }
};

TEST_F(IconTableTest, DefinitionsComeFromTheReturnedListWithDefaultsAndTheLaterOneWins)
{
    Icons(R"(return {
        { name = "gem", standard = 1.9 },
        { name = "photo", standard = 3, large = 2, note = "ignored" },
        { name = "gem", large = 1 },
        { name = "Gem", standard = 2 },
    })");
    // Four entries give three names: the two "gem" entries share one place and "Gem" has its own.
    EXPECT_EQ(IconTable::GetInstance()->GetCount(), 3u);
    // The 1.9 of the first entry is gone, because the later "gem" replaced the whole definition
    // and gave no standard kind.
    EXPECT_EQ(Kinds("gem"), "gem 0 1");
    EXPECT_EQ(Kinds("Gem"), "Gem 2 0") << "names are compared case-sensitively";
    EXPECT_EQ(Kinds("photo"), "photo 3 2");
    EXPECT_EQ(Kinds("unlisted"), "unlisted 0 0");

    // A second Create starts from an empty table, so nothing of the earlier "gem" is left and its
    // large kind is 0 again.
    Icons("return {{ name = 'gem', standard = 1.9 }}");
    EXPECT_EQ(Kinds("gem"), "gem 1 0");
}

TEST_F(IconTableTest, ABrokenTableIsFatal)
{
    struct Case
    {
        const char* script;
        const char* message;
    };
    // The first two scripts return a list whose entry has no usable name. The other two leave no
    // table, one by returning a number and one by failing to parse.
    const Case cases[] = {
        {"return {{ standard = 1 }}", "Icon name can not be emtpy!"},
        {"return {{ name = '' }}", "Icon name can not be emtpy!"},
        {"return 3", "Can not load the icon table from icons/icons.lua"},
        {"this is not Lua", "Can not load the icon table from icons/icons.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(test::FatalMessageOf([&] { Icons(c.script); }), c.message);
    }
}

TEST_F(IconTableTest, PlainIconsAreTheItemsPicturesAndAMissingOneDrawsNothing)
{
    FlatAsset("icons/images/icons_pr_gem.png", 16, 16, kItem);
    FlatAsset("icons/images/icons_pr_gemlarge.png", 48, 48, kItem);
    // The entry "odd" loads without complaint: a kind is not checked for its range until an icon
    // is made from it.
    Icons("return {{ name = 'gem', large = 1 }, { name = 'odd', standard = 4 }}");

    const auto entry = std::make_shared<InventoryEntry>("gem");
    ASSERT_NE(entry->GetStandardIcon(), nullptr);
    // The standard kind was left out and is 0, which opens the 16 pixel file; large = 1 opens the
    // 48 pixel one.
    EXPECT_EQ(entry->GetStandardIcon()->GetSize().x, 16.0f);
    EXPECT_EQ(entry->GetLargeIcon()->GetSize().x, 48.0f);

    // The absent file still gives an Image object, of size 0, and drawing it leaves the cleared
    // background as it was.
    std::unique_ptr<Image> missing = IconTable::CreateIcon("nothing", IconTable::kImage);
    EXPECT_EQ(missing->GetSize().x, 0.0f);
    Frame(kClear, [&] { missing->DrawAt(TVec2(1.0f, 1.0f), TVec2(100.0f, 100.0f), 1.0f, 0.0f, 0); });
    EXPECT_EQ(Pixel(100, 100), kClear);

    // Kind 4 is one past kPolaroid. The entry's constructor makes both icons, so the error comes
    // as soon as the entry is created.
    EXPECT_EQ(test::FatalMessageOf([] { std::make_shared<InventoryEntry>("odd"); }),
              "Unknown definition type at icon odd");
}

// Icons is not called here, so GetInstance returns null and the entry's constructor skips both
// pictures.
TEST_F(IconTableTest, WithoutATableEntriesHaveNoIcons)
{
    const auto entry = std::make_shared<InventoryEntry>("gem");
    EXPECT_EQ(entry->GetStandardIcon(), nullptr);
    EXPECT_EQ(entry->GetLargeIcon(), nullptr);
}

TEST_F(IconTableTest, ABagIsTheItemDrawnIntoTheFramePartsOfTheAuxiliaryItems)
{
    FlatAsset("icons/images/icons_pr_gem.png", 8, 8, kItem);
    FlatAsset("gui/aux/images/back.png", 64, 32, kBack);
    FlatAsset("gui/aux/images/dot.png", 4, 4, 0xFFFFFF);
    // Sets in name order: the area, the back, two holders; the polaroid's
    // part and the set that is both area and holder draw nothing here.
    Persistents(R"({name = "auxilary", directory = "gui/aux/images/", items = {
        Textures = {{image = "back.png", width = 64, height = 32}, {image = "dot.png", width = 4, height = 4}},
        Items = {)" +
                Item("auxilary_pr_bagarea", "back.png", 200, 100) +
                Item("auxilary_pr_bagback", "back.png", 200, 100) +
                Item("auxilary_pr_bagholder", "dot.png", 208, 110) +
                Item("auxilary_pr_bagholder_2", "dot.png", 248, 110) +
                Item("auxilary_pr_bagareaholder", "dot.png", 230, 120) +
                Item("auxilary_pr_polaroidback", "dot.png", 220, 110) + "}}}");

    std::unique_ptr<Image> bag = IconTable::CreateIcon("gem", IconTable::kBag);
    // The canvas takes the size of the area's picture, not that of the 8 by 8 item.
    ASSERT_EQ(bag->GetSize().x, 64.0f);
    ASSERT_EQ(bag->GetSize().y, 32.0f);
    // Drawn with its top-left corner at (500, 300).
    Frame(kClear, [&] { bag->DrawAt(TVec2(1.0f, 1.0f), TVec2(532.0f, 316.0f), 1.0f, 0.0f, 0); });
    // A canvas point plus the corner (500, 300) is its screen point, so the holders are probed at
    // (510, 312) and (550, 312). The set that is both area and holder would have put the item
    // around (532, 322), and the polaroid's dot would lie at (522, 312), so finding the back's
    // colour at the third and fourth probes shows that neither was drawn. The last probe lies left
    // of the canvas.
    struct Probe
    {
        int x;
        int y;
        uint32_t colour;
    };
    // The holders' centres lie at (10, 12) and (50, 12) of the canvas.
    for (const Probe& p : {Probe{510, 312, kItem}, Probe{550, 312, kItem}, Probe{532, 324, kBack},
                           Probe{522, 312, kBack}, Probe{498, 312, kClear}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(Pixel(p.x, p.y), p.colour);
    }
}

TEST_F(IconTableTest, AFrameNeedsItsAreaAndTheAuxiliaryItems)
{
    FlatAsset("icons/images/icons_pr_gem.png", 8, 8, kItem);
    // No persistent assets exist yet, so the manager lookup gives null.
    EXPECT_EQ(test::FatalMessageOf([] { IconTable::CreateIcon("gem", IconTable::kPolaroid); }),
              "There are no persistent items 'auxilary' to frame the icon of gem");
    FlatAsset("gui/aux/images/back.png", 8, 8, kBack);
    Persistents(R"({name = "auxilary", directory = "gui/aux/images/", items = {
        Textures = {{image = "back.png", width = 8, height = 8}},
        Items = {)" +
                Item("auxilary_pr_polaroidback", "back.png", 0, 0) + "}}}");
    // The manager now exists and has a set for the polaroid, but that set's name lacks "area", so
    // the build gets one step further before it fails.
    EXPECT_EQ(test::FatalMessageOf([] { IconTable::CreateIcon("gem", IconTable::kPolaroid); }),
              "Can not locate area asset");
}

} // namespace
} // namespace zandor_interactive
