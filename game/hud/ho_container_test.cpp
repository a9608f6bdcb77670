// The hidden-object list: a grid of four by three lines over its region,
// their texts and looks, the overflow and the tooltip dot.
#include "game/hud/hud_test_support.h"

#include "game/surfaces/image.h"

#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TVec2;

// Gives each test a region and a tooltip dot made of fake pictures, and a list whose dot lookup
// can be counted and switched off.
class HoContainerTest : public test::HudTest
{
protected:
    void TearDown() override
    {
        // The list holds a plain pointer to its region, so it goes before the base class tears
        // down.
        list.reset();
        HudTest::TearDown();
    }

    // A region whose picture covers the rectangle of the size at (100, 600).
    VisualItemSet* Region(const char* name, int width, int height)
    {
        auto* item = new VisualItem(name);
        Image placed(std::make_shared<QL50::FakeTexture>(name, width, height));
        // The position is the picture's centre: a width of 400 puts it at x 300, so it covers 100
        // to 500.
        placed.SetPosition(TVec2(100.0f + float(width) / 2.0f, 600.0f + float(height) / 2.0f));
        item->SetImage(new Image(placed));
        items->AddItem(item);
        return items->GetSet(name, false);
    }

    // The default size divides evenly into cells of 100 by 30.
    void MakeList(int width = 400, int height = 90)
    {
        region = Region("hud_rg_hocontainer", width, height);
        dot = Region("hud_pr_tooltipdot", 10, 10);
        // hasDot is read at each lookup, not when the list is made.
        list = std::make_shared<HoContainer>(region, [this] {
            ++lookups;
            return hasDot ? dot : nullptr;
        });
    }

    static std::string Text(const HoContainer::Entry* entry) { return entry->GetText().c_str(); }

    VisualItemSet* region = nullptr;
    VisualItemSet* dot = nullptr;
    bool hasDot = true;
    // Counts calls of the lookup, found or not, which shows whether Draw asked for the dot.
    int lookups = 0;
    std::shared_ptr<HoContainer> list;
};

TEST_F(HoContainerTest, CellsAreTheRegionDividedIntoFourByThreeDroppingRemainders)
{
    for (const auto& size : {std::make_pair(400, 90), std::make_pair(403, 91)}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        // A new manager for each size, because MakeList uses the same set names every time.
        items = std::make_unique<VisualItemManager>();
        MakeList(size.first, size.second);
        EXPECT_EQ(list->GetCellSize().x, 100);
        EXPECT_EQ(list->GetCellSize().y, 30);
        const HoContainer::Entry* entry = list->AddEntry("list_cup");
        EXPECT_EQ(entry->GetWidth(), 100);
        EXPECT_EQ(entry->GetHeight(), 30);
        EXPECT_EQ(entry->GetFlags(), 21);
        // Let go before the next round replaces the manager that its region came from.
        list.reset();
    }
}

TEST_F(HoContainerTest, EntriesFillTheGridRowByRowAndTheThirteenthIsFatal)
{
    MakeList();
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(list->AddEntry(str(("item" + std::to_string(i)).c_str())), nullptr);
    struct Case
    {
        unsigned slot;
        float x;
        float y;
    };
    // The first row's two ends, the start of the second row and the last cell: slot 11 is row 2,
    // column 3, so 100 + 300 and 600 + 60.
    for (const Case& c : {Case{0, 100, 600}, Case{3, 400, 600}, Case{4, 100, 630}, Case{11, 400, 660}}) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(list->GetEntryPoint(c.slot).x, c.x);
        EXPECT_EQ(list->GetEntryPoint(c.slot).y, c.y);
    }
    EXPECT_EQ(test::FatalMessageOf([&] { list->AddEntry("list_candle"); }),
              "HoContainer overflowed maximum limit of items 12 by item list_candle");
    // The refused entry must leave the list as it was.
    EXPECT_EQ(list->GetEntryCount(), 12u);
    EXPECT_EQ(list->FindEntry("list_candle"), nullptr);
}

TEST_F(HoContainerTest, TextsAreBoldWithACountFromTwoAndChangeOnlyWhenUpdated)
{
    MakeList();
    HoContainer::Entry* cup = list->AddEntry("list_cup");
    EXPECT_EQ(Text(cup), "<b>list_cup</b>") << "without strings the label stands for the text";
    cup->SetCount(2);
    EXPECT_EQ(Text(cup), "<b>list_cup</b>") << "a count alone changes nothing";
    cup->UpdateText();
    EXPECT_EQ(Text(cup), "<b>list_cup: 2x</b>");
    EXPECT_STREQ(cup->GetDisplayText().c_str(), "list_cup: 2x");
    // Going back to one must drop the suffix again, this time through the container and not the
    // entry.
    cup->SetCount(1);
    list->UpdateEntryText(cup);
    EXPECT_EQ(Text(cup), "<b>list_cup</b>");
    EXPECT_EQ(list->FindEntry("LIST_Cup"), cup);
    EXPECT_EQ(list->FindEntry("list_quill"), nullptr);
}

TEST_F(HoContainerTest, EachVisualizationHasItsColourAndOthersAreFatal)
{
    MakeList();
    HoContainer::Entry* cup = list->AddEntry("list_cup");
    EXPECT_EQ(cup->GetStatus(), 0);
    // One channel for each look is enough to tell the three colours apart.
    EXPECT_FLOAT_EQ(cup->GetColor().r, 0.69f);
    cup->SetStatus(1);
    EXPECT_FLOAT_EQ(cup->GetColor().a, 0.2f);
    list->SetEntryVisualization(cup, 2);
    EXPECT_EQ(cup->GetStatus(), 2);
    EXPECT_FLOAT_EQ(cup->GetColor().b, 0.698f);
    EXPECT_EQ(test::FatalMessageOf([&] { cup->SetStatus(3); }), "Unknown visualization type");
}

TEST_F(HoContainerTest, TheNoteEntryPlacesTheTooltipDotOnce)
{
    MakeList();
    list->AddEntry("list_cup");
    list->Draw();
    EXPECT_EQ(lookups, 0) << "only the note's entry looks for the dot";
    // Added second, so it sits in slot 1 and the expected numbers depend on its column.
    list->AddEntry("ho_farmers_outbuilding_night_noteinthelockboxhud");
    list->Draw();
    ASSERT_TRUE(list->IsTooltipDotPlaced());
    // Cell (200, 600) of 100 x 30: its right end less 10, above the row.
    EXPECT_EQ(dot->GetItem(0)->GetCenter().x, 290.0f);
    // 600 less 22 less the cell height of 30.
    EXPECT_EQ(dot->GetItem(0)->GetCenter().y, 548.0f);
    // The region moves after the dot was placed; the next draw must neither look the dot up again
    // nor shift it.
    region->GetItem(0)->Move(TVec2(50.0f, 0.0f));
    list->Draw();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(dot->GetItem(0)->GetCenter().x, 290.0f);
}

TEST_F(HoContainerTest, WithoutTheHudsDotTheNoteEntryMovesNothing)
{
    hasDot = false;
    MakeList();
    list->AddEntry("ho_farmers_outbuilding_night_noteinthelockboxhud");
    list->Draw();
    list->Draw();
    EXPECT_FALSE(list->IsTooltipDotPlaced());
    // One lookup for each draw, as a failed one does not count as placed.
    EXPECT_EQ(lookups, 2);
}

TEST_F(HoContainerTest, ARegionWithoutAPictureIsFatal)
{
    // This region is made without a picture, which the constructor must refuse.
    VisualItemSet* bare = AddSlot("hud_rg_hocontainer", 0, 0);
    EXPECT_EQ(test::FatalMessageOf([&] { std::make_shared<HoContainer>(bare, nullptr); }),
              "The list's region hud_rg_hocontainer has no item with a picture");
}

} // namespace
} // namespace zandor_interactive
