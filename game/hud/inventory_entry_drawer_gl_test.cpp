// What an entry drawer puts on the screen: the icon like its slot, shaded
// while carried, nothing while hidden, and the counter's plate.
#include "game/hud/inventory_entry_drawer.h"

#include "game/inventory/icon_test_support.h"
#include "game/inventory/inventory_entry.h"

#include "game/surfaces/image.h"

#include <gtest/gtest.h>

namespace zandor_interactive {

host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

// Three different flat colours, so that comparing one pixel tells icon, plate and empty frame
// apart.
constexpr uint32_t kItem = 0x10C010;
constexpr uint32_t kPlate = 0x2040A0;
constexpr uint32_t kClear = 0x000040;

class EntryDrawerGlTest : public test::IconGlTest
{
protected:
    void SetUp() override
    {
        IconGlTest::SetUp();
        FlatAsset("icons/images/icons_pr_gem.png", 16, 16, kItem);
        Asset("icons/icons.lua", "return {}");
        IconTable::Create();
        FlatAsset("gui/aux/images/counter.png", 40, 24, kPlate);
        // The drawer's constructor looks the counter set up, so this has to be in place before a
        // test makes a drawer.
        Persistents(R"({name = "auxilary", directory = "gui/aux/images/", items = {
            Textures = {{image = "counter.png", width = 40, height = 24}},
            Items = {{name = "auxilary_pr_inventorycounter", image = {image = "counter.png"}}}}})");
        // Centred on 300, 300, which makes that pixel the slot's pivot and the middle of the icon.
        slot.SetImage(Picture(Solid(80, 80, 0xFFFFFFFFu), 300.0f, 300.0f));
    }

    uint32_t DrawnAtPivot(InventoryEntryDrawer& drawer)
    {
        Frame(kClear, [&] { drawer.Draw(); });
        return Pixel(300, 300);
    }

    VisualItem slot{"hud_rg_caseslot1"};
};

TEST_F(EntryDrawerGlTest, TheIconIsShadedWhileCarriedAndNotDrawnWhileHidden)
{
    const auto gem = std::make_shared<InventoryEntry>("gem");
    InventoryEntryDrawer drawer(gem);
    drawer.SetSlot(&slot);
    EXPECT_EQ(DrawnAtPivot(drawer), kItem);

    gem->SetDisplayState(InventoryEntry::kShaded);
    const uint32_t shaded = DrawnAtPivot(drawer);
    // 0xC0 is 192, and 0.2 of it is 38.4, cut to 38; the 2 allows for rounding. The top byte,
    // 0x10, falls to about 3, hence the limit of 4 below.
    EXPECT_NEAR(int((shaded >> 8) & 0xFF), int(0xC0 * 0.2), 2) << std::hex << shaded;
    EXPECT_LE(int(shaded >> 16), 4);

    // Fails if Draw leaves the shaded colour on the icon's sprite.
    gem->SetDisplayState(InventoryEntry::kShown);
    EXPECT_EQ(DrawnAtPivot(drawer), kItem) << "its own colours again";

    gem->SetDisplayState(InventoryEntry::kHidden);
    EXPECT_EQ(DrawnAtPivot(drawer), kClear);
}

// The slot spans 260 to 340 both ways, the icon 292 to 308.
TEST_F(EntryDrawerGlTest, APieceCounterSitsOnItsPlateInTheSlotsCornerClearOfTheIcon)
{
    const auto gem = std::make_shared<InventoryEntry>("gem");
    InventoryEntryDrawer drawer(gem);
    drawer.SetSlot(&slot);
    Frame(kClear, [&] { drawer.Draw(); });
    EXPECT_EQ(Pixel(320, 330), kClear) << "one piece, no counter";

    gem->SetRequiredCount(3);
    Frame(kClear, [&] { drawer.Draw(); });
    EXPECT_EQ(Pixel(300, 300), kItem) << "the icon shows whole";
    EXPECT_EQ(Pixel(307, 307), kItem);
    // The plate's centre is (320, 328), so it covers 300 to 340 across and 316 to 340 down. Two
    // pixels are taken 2 inside opposite corners, and two 2 outside the left and top edges.
    EXPECT_EQ(Pixel(302, 318), kPlate) << "the plate, 40 x 24, in the corner";
    EXPECT_EQ(Pixel(338, 338), kPlate);
    EXPECT_EQ(Pixel(298, 330), kClear);
    EXPECT_EQ(Pixel(320, 314), kClear);
}

TEST_F(EntryDrawerGlTest, AnEntryOutOfViewDrawsNothing)
{
    InventoryEntryDrawer drawer(std::make_shared<InventoryEntry>("gem"));
    // A null slot still counts as placed; Draw returns before it asks for a pivot, so the frame
    // keeps its clear colour.
    drawer.SetSlot(nullptr);
    EXPECT_EQ(DrawnAtPivot(drawer), kClear);
}

} // namespace
} // namespace zandor_interactive
