/*
 * Checks a picture set whose items sit in slots by index, with one slot current. Each test builds
 * a set inside OwnedSet, fills it with bare items or red pictures, drives it through calls such as
 * SetCurrentIndex, FadeIn and Update, and reads the result back from the items themselves. Empty
 * slots, out-of-range indexes and disabled sets get as much attention as the ordinary cases. An
 * item's index has to be set before it is added, because adding is what picks the slot.
 */
#include "game/surfaces/visual_item_set.h"

#include "game/surfaces/visual_items_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// A bare item without a picture, for tests that look only at slots and flags. The caller adds it
// to an OwnedSet, which deletes it.
VisualItem* Slot(const char* name, int index)
{
    auto* item = new VisualItem(name);
    item->SetIndex(index);
    return item;
}

// A set that deletes its items when the test ends.
struct OwnedSet
{
    explicit OwnedSet(const char* name) : set(name) {}
    // The body runs before the member is destroyed, so the set is still whole when it deletes its
    // items.
    ~OwnedSet() { set.DeleteItems(); }
    VisualItemSet set;
};

// Reads the alpha that the sprite would be drawn with, so it works only for items that have a
// picture, such as those from Fill.
float Opacity(const VisualItem* item)
{
    return item->GetImage()->GetSprite()->GetParams().alpha;
}

class VisualItemSetTest : public test::VisualItemsTest
{
protected:
    // A set of red pictures in the given slots.
    void Fill(VisualItemSet& set, std::initializer_list<int> slots)
    {
        for (int slot : slots) {
            // Each picture is 10 by 10 with its centre at (100, 100); the position tests below
            // start from these numbers.
            VisualItem* item = RedItem(set.GetName().c_str(), 10, 10, 100, 100);
            item->SetIndex(slot);
            set.AddItem(item);
        }
    }
};

// The set starts with slot 0 current, so an item added to slot 5 comes out disabled.
TEST_F(VisualItemSetTest, ItemsGoIntoTheSlotsOfTheirIndexAndOnlyTheCurrentOneIsEnabled)
{
    OwnedSet owned("s");
    VisualItemSet& set = owned.set;
    VisualItem* five = Slot("s", 5);
    set.AddItem(five);
    // One item with index 5 makes six slots, 0 to 5, of which the first five hold null.
    EXPECT_EQ(set.GetSlotCount(), 6u);
    EXPECT_EQ(set.GetHighestIndex(), 5);
    EXPECT_FALSE(five->IsEnabled());
    for (uint32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(set.GetItem(slot), nullptr);
    EXPECT_EQ(set.GetItem(6), nullptr) << "past the end";

    set.SetEnabled(false);
    // A negative index lands in slot 0, which is also the current slot here.
    VisualItem* negative = Slot("s", -3);
    set.AddItem(negative);
    EXPECT_EQ(set.GetItem(0), negative);
    EXPECT_TRUE(negative->IsEnabled()) << "the current slot's item is enabled even in a disabled set";

    // Index 6 is one past the last slot, 5. The old current item is switched off, and the new one
    // follows the set, which is still disabled.
    set.SetCurrentIndex(6);
    EXPECT_EQ(set.GetCurrentIndex(), 5u) << "the slot count selects the last slot";
    EXPECT_FALSE(negative->IsEnabled());
    EXPECT_FALSE(five->IsEnabled()) << "it takes the set's flag";
    set.SetEnabled(true);
    EXPECT_TRUE(five->IsEnabled());
    set.SetCurrentIndex(400);
    EXPECT_EQ(set.GetCurrentIndex(), 5u) << "any index past the end selects the last slot";
    // Selecting the slot that is already current must not leave its item switched off.
    set.SetCurrentIndex(5);
    EXPECT_TRUE(five->IsEnabled());
    EXPECT_TRUE(set.ContainsItem(five));
    // Null is not counted as contained, although slots 1 to 4 hold null.
    EXPECT_FALSE(set.ContainsItem(nullptr));
}

// A fade-in of n steps takes its first step inside the call and the rest in updates; a fade-out
// takes all its steps in updates.
TEST_F(VisualItemSetTest, FadesCountUpdatesAndNormaliseTheirLength)
{
    struct Case
    {
        uint32_t steps;
        bool fadeIn;
        std::vector<float> opacities; // on the call (fade-in) and then per update
    };
    const Case cases[] = {
        {4, true, {0.25f, 0.5f, 0.75f, 1.0f}},
        {1, true, {1.0f}},
        {4, false, {0.75f, 0.5f, 0.25f, 0.0f}},
        {1, false, {0.0f}},
    };
    for (const Case& c : cases) {
        OwnedSet owned("s");
        Fill(owned.set, {0, 1});
        VisualItem* current = owned.set.GetCurrentItem();
        std::vector<float> seen;
        // With four steps FadeIn shows 0.25 at once, so that value is read before the loop. With
        // one step it is already at 1.0 and the loop does not run.
        if (c.fadeIn) {
            owned.set.FadeIn(c.steps);
            seen.push_back(Opacity(current));
        } else {
            owned.set.FadeOut(c.steps);
        }
        while (owned.set.IsFading()) {
            // Update reports true for every step, including the one that ends the fade.
            EXPECT_TRUE(owned.set.Update());
            seen.push_back(Opacity(current));
        }
        // Exact comparison works because quarters have exact binary values.
        EXPECT_EQ(seen, c.opacities) << c.steps << (c.fadeIn ? " in" : " out");
        // A finished fade-out leaves the set disabled, while a finished fade-in leaves it enabled.
        EXPECT_EQ(owned.set.IsEnabled(), c.fadeIn);
        EXPECT_FLOAT_EQ(Opacity(owned.set.GetItem(1)), c.fadeIn ? 1.0f : 0.0f)
            << "the end reaches every item";
    }

    // Lengths of 0, 100 and 250 all behave as 100 steps: the call shows 0.01 and 99 updates
    // follow.
    for (uint32_t steps : {0u, 100u, 250u}) {
        OwnedSet owned("s");
        Fill(owned.set, {0});
        owned.set.FadeIn(steps);
        EXPECT_NEAR(Opacity(owned.set.GetCurrentItem()), 0.01f, 1e-6) << steps;
        int updates = 0;
        // The cap turns a fade that does not end into a failed count instead of a hanging test.
        while (owned.set.IsFading() && updates < 1000) {
            owned.set.Update();
            ++updates;
        }
        EXPECT_EQ(updates, 99) << steps;
    }
}

TEST_F(VisualItemSetTest, AFadeOutOfADisabledSetStartsNothingButEndsAFadeIn)
{
    OwnedSet owned("s");
    Fill(owned.set, {0});
    owned.set.FadeIn(10);
    owned.set.SetEnabled(false);
    owned.set.FadeOut(10);
    EXPECT_FALSE(owned.set.IsFading());
    owned.set.FadeIn(10);
    EXPECT_FALSE(owned.set.IsFading()) << "a disabled set does not fade in";

    // The only item is in slot 2, so current slot 0 is empty. The fade must still count its two
    // updates and disable the set.
    OwnedSet gap("gap");
    VisualItem* last = Slot("gap", 2);
    gap.set.AddItem(last);
    gap.set.FadeOut(2);
    gap.set.Update();
    gap.set.Update();
    EXPECT_FALSE(gap.set.IsEnabled()) << "a fade over an empty current slot still ends";
}

TEST_F(VisualItemSetTest, CopiesAndRenamesKeepEmptySlotsEmpty)
{
    OwnedSet owned("s");
    // Slots 1 and 3 give four slots, with 0 and 2 empty; the copy must keep those gaps.
    Fill(owned.set, {1, 3});
    owned.set.SetCurrentIndex(3);
    VisualItemSet copy(owned.set);
    EXPECT_EQ(copy.GetSlotCount(), 4u);
    EXPECT_EQ(copy.GetItem(0), nullptr);
    ASSERT_NE(copy.GetItem(3), nullptr);
    // The copy holds items of its own, which is why renaming it leaves the original's items called
    // "s".
    EXPECT_NE(copy.GetItem(3), owned.set.GetItem(3));
    EXPECT_EQ(copy.GetCurrentIndex(), 3u);
    EXPECT_EQ(copy.GetHighestIndex(), 3);
    copy.Rename("t");
    EXPECT_STREQ(copy.GetName().c_str(), "t");
    EXPECT_STREQ(copy.GetItem(1)->GetName().c_str(), "t");
    EXPECT_STREQ(owned.set.GetItem(1)->GetName().c_str(), "s");
    // The copy is not inside an OwnedSet, so its items are deleted by hand.
    copy.DeleteItems();
}

TEST_F(VisualItemSetTest, CentreAndBoundsCoverTheItemsWhileAnEmptySetHasNone)
{
    OwnedSet empty("e");
    EXPECT_FLOAT_EQ(empty.set.GetCenter().x, 0.0f);
    EXPECT_EQ(empty.set.GetBounds(), TRect(0, 0, 0, 0));
    EXPECT_FALSE(empty.set.HitTest(TPoint(0, 0), 0xFF));
    // Without a current item there is no image to return; the call raises a fatal error, which
    // arrives here as an exception.
    EXPECT_THROW(empty.set.GetCurrentImage(), test::FatalErrorRaised);

    OwnedSet owned("s");
    VisualItem* a = RedItem("s", 10, 10, 100, 100);
    a->SetIndex(0);
    VisualItem* b = RedItem("s", 10, 10, 200, 100);
    b->SetIndex(1);
    VisualItem* c = RedItem("s", 10, 10, 300, 300);
    c->SetIndex(2);
    // The order of adding matters for the centre: x goes from 100 to 150 to 225, where a plain
    // mean would give 200.
    for (VisualItem* item : {a, b, c})
        owned.set.AddItem(item);
    // ((A + B) / 2 + C) / 2: later items weigh more.
    EXPECT_FLOAT_EQ(owned.set.GetCenter().x, 225.0f);
    // Here y stays at 100 for the second item, then (100 + 300) / 2 gives 200.
    EXPECT_FLOAT_EQ(owned.set.GetCenter().y, 200.0f);
    // The pictures reach 5 from their centres, so the bounds run from 100 - 5 to 300 + 5.
    EXPECT_EQ(owned.set.GetBounds(), TRect(95, 95, 305, 305));
    EXPECT_EQ(owned.set.GetCurrentImage(), a->GetImage());
}

TEST_F(VisualItemSetTest, WholeSetOperationsReachEveryItemAndHitTestsOnlyTheCurrentOne)
{
    OwnedSet owned("s");
    Fill(owned.set, {0, 2});
    owned.set.SetSelectable(true);
    EXPECT_TRUE(owned.set.IsSelectable());
    owned.set.Move(TVec2(10, 0));
    owned.set.SetScale(TVec2(2, 2));
    owned.set.SetRotation(0.5f);
    owned.set.SetTransparency(0.5f);
    for (uint32_t slot : {0u, 2u}) {
        const VisualItem* item = owned.set.GetItem(slot);
        // The centre moves to (110, 100) and the size doubles to 20 by 20, so x runs from 100 to
        // 120 and y from 90 to 110. The rotation does not change this rectangle.
        EXPECT_EQ(item->GetHitRect(), TRect(100, 90, 120, 110)) << slot;
        EXPECT_FLOAT_EQ(item->GetRotation(), 0.5f);
        EXPECT_FLOAT_EQ(Opacity(item), 0.5f);
    }
    // The point lies inside only because of the scaling; the unscaled picture would start at (105,
    // 95).
    EXPECT_TRUE(owned.set.HitTest(TPoint(101, 91), 0));
    owned.set.SetCurrentIndex(1);
    EXPECT_FALSE(owned.set.HitTest(TPoint(101, 91), 0xFF)) << "an empty current slot is never hit";

    OwnedSet other("o");
    Fill(other.set, {0});
    // The same move as above puts both sets' centres at (110, 100).
    other.set.Move(TVec2(10, 0));
    owned.set.SetCurrentIndex(0);
    EXPECT_TRUE(owned.set.Overlaps(&other.set)) << "the same centre";
    // A disabled set overlaps nothing, even at the same place.
    other.set.SetEnabled(false);
    EXPECT_FALSE(owned.set.Overlaps(&other.set));

    // The list forms reach every set of the list.
    SetSetListTransparency({&owned.set, &other.set}, 0.25f);
    for (const VisualItem* item : {owned.set.GetItem(0), owned.set.GetItem(2), other.set.GetItem(0)})
        EXPECT_FLOAT_EQ(Opacity(item), 0.25f);
    SetSetListEnabled({&owned.set, &other.set}, true);
    EXPECT_TRUE(other.set.IsEnabled());
}

TEST_F(VisualItemSetTest, TextsTurnByTheSameAngleAsThePictures)
{
    OwnedSet owned("s");
    auto* label = Slot("s", 0);
    auto* text = new ZdTextGraphic("label", 40, 20, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    label->SetTextGraphic(text, TRect(100, 100, 140, 120));
    owned.set.AddItem(label);
    owned.set.SetRotation(1.5707963f);
    EXPECT_FLOAT_EQ(label->GetRotation(), 1.5707963f);
    // The angle is in radians. Taken as degrees, 1.5707963 would give a sine of about 0.027.
    EXPECT_NEAR(text->GetSine(), 1.0f, 1e-5) << "a quarter turn, not a quarter of a degree";
    EXPECT_NEAR(text->GetCosine(), 0.0f, 1e-5);
}

} // namespace
} // namespace zandor_interactive
