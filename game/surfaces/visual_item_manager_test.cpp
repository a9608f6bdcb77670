/*
 * Exercises the item manager through its public calls: drawing, searching by point and by name,
 * cloning, reordering, moving sets in and out, laying out texts, particles and fades. Each test
 * builds its own manager, fills it mostly through the fixture's Add, and then checks pixels of a
 * rendered frame, the order of names in the draw list, or the message of a fatal error caught by
 * test::FatalOf. The draw list runs from the bottom item to the top one, and the expected name
 * lists rely on that order.
 */
#include "game/surfaces/visual_item_manager.h"

#include "game/surfaces/visual_items_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/assets/loader.h"
#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// A particle system that counts its updates.
class CountingParticles : public QL50::TLuaParticleSystem
{
public:
    CountingParticles() : QL50::TLuaParticleSystem(nullptr) {}
    // The base update is not called, so the count is the only effect and shows exactly how often
    // the manager reached this system.
    void Update(unsigned) override { ++updates; }
    int updates = 0;
};

class VisualItemManagerTest : public test::VisualItemsTest
{
protected:
    // An item of the set in the slot, a red picture of the size at the point,
    // added to the manager.
    VisualItem* Add(VisualItemManager& manager, const char* set, int slot, int size, float x, float y)
    {
        // The picture is centred on the point: size 10 at (100, 100) covers 95 to 105 both ways.
        // The expected pixels and bounds in the tests are worked out from that.
        VisualItem* item = RedItem(set, size, size, x, y);
        // The index has to be set before the item is added, because VisualItemSet::AddItem reads
        // it to choose the slot.
        item->SetIndex(slot);
        manager.AddItem(item);
        return item;
    }

    static std::vector<std::string> Names(const VisualItemManager& manager)
    {
        // Names come in draw order, bottom first, and one entry per item, so a set with two items
        // would appear twice.
        std::vector<std::string> names;
        for (const VisualItem* item : manager.GetDrawList())
            names.push_back(item->GetName().c_str());
        return names;
    }

    static std::vector<std::string> Names(const VisualItemSetList& sets)
    {
        std::vector<std::string> names;
        for (const VisualItemSet* set : sets)
            names.push_back(set->GetName().c_str());
        // The order is that of the list passed in, which lets a test check the order of a search
        // as well as its matches.
        return names;
    }
};

TEST_F(VisualItemManagerTest, NothingIsDrawnUntilEveryTextureHasLoaded)
{
    VisualItemManager manager;
    Add(manager, "a", 0, 20, 100, 100);
    // A texture whose load waits behind a paused loader.
    m_manager->GetLoader().PauseLoading();
    std::shared_ptr<QL50::TTexture> waiting =
        QL50::TTexture::Get(MakePicture("waiting", 2, 2, [](int, int) { return 0xFFFFFFFFu; }).c_str());
    // With the loader paused the queued load cannot finish, which holds the manager in its waiting
    // state for the first frame.
    waiting->QueueLoad(false);
    manager.GetTextures().Add(MakeDynamicTextureInfo("waiting", "", 2, 2, waiting));
    Frame(0x0000FF, [&] { manager.Draw(); });
    // The red item is complete by itself, yet the pixel keeps the blue the frame was cleared to:
    // one texture still waiting holds back the whole manager.
    EXPECT_EQ(Pixel(100, 100), 0x0000FFu);
    // Called while the loader is still paused, so the second frame does not depend on the queue
    // being worked off.
    manager.GetTextures().LoadAllNow();
    m_manager->GetLoader().ResumeLoading();
    Frame(0x0000FF, [&] { manager.Draw(); });
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
}

TEST_F(VisualItemManagerTest, APictureHidesWhatLiesBeneathItWhereItsPixelsAreOpaque)
{
    // Columns 0 to 9 are opaque and 10 to 19 clear. Centred at (100, 100) the picture covers 90 to
    // 110, so x = 95 falls on opaque column 5 and x = 105 on clear column 15.
    const std::shared_ptr<QL50::TTexture> half = QL50::TTexture::Get(
        MakePicture("half", 20, 20, [](int x, int) { return x < 10 ? 0xFFFFFFFFu : 0u; }).c_str());
    half->LoadNow();

    struct Case
    {
        const char* what;
        std::function<void(VisualItem&)> setUp;
        TPoint point;
        bool found;
    };
    // The last field tells whether the item beneath is found. An invisible picture still blocks
    // the search, while a disabled or pass-through one does not.
    const Case cases[] = {
        {"opaque pixel of a picture", [](VisualItem&) {}, TPoint(95, 100), false},
        {"clear pixel of a picture", [](VisualItem&) {}, TPoint(105, 100), true},
        {"invisible picture", [](VisualItem& p) { p.SetVisible(false); }, TPoint(95, 100), false},
        {"disabled picture", [](VisualItem& p) { p.SetEnabled(false); }, TPoint(95, 100), true},
        {"pass-through item", [](VisualItem& p) { p.SetHitPassThrough(true); }, TPoint(95, 100), true},
    };
    for (const Case& c : cases) {
        VisualItemManager manager;
        VisualItem* below = Add(manager, "below", 0, 40, 100, 100);
        below->SetSelectable(true);
        auto* picture = new VisualItem("picture");
        picture->SetImage(Picture(half, 100, 100));
        picture->SetHitRect(TRect());
        // The picture is not made selectable, so it is never the answer itself: the search yields
        // either the item beneath or null. It must be added after that item to lie on top of it.
        manager.AddItem(picture);
        c.setUp(*picture);
        EXPECT_EQ(manager.GetItemAt(c.point, 0), c.found ? below : nullptr) << c.what;
        EXPECT_EQ(manager.GetSetAt(c.point, 0), c.found ? manager.GetSet("below", false) : nullptr) << c.what;
    }
}

TEST_F(VisualItemManagerTest, ADoubleDrawnPictureIsDrawnAndSearchedAtBothOffsets)
{
    VisualItemManager manager;
    VisualItem* below = Add(manager, "below", 0, 400, 300, 300);
    below->SetSelectable(true);
    VisualItem* strip = Add(manager, "strip", 0, 20, 100, 100);
    strip->SetDoubleDraw(true);
    strip->SetDrawOffsets(TVec2(0, 0), TVec2(200, 0));
    // The large item covers 100 to 500 both ways and is red too, so while enabled it would colour
    // both tested pixels and hide a missing strip.
    below->SetEnabled(false);
    Frame(0x0000FF, [&] { manager.Draw(); });
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(300, 100), 0xFF0000u);
    below->SetEnabled(true);
    // The item's own offset differs from both draw offsets on purpose. The second draw covers x
    // from 290 to 310; if the 50 were added to it, it would cover 340 to 360 and miss the point at
    // 300.
    strip->SetOffset(TVec2(50, 0));
    EXPECT_EQ(manager.GetItemAt(TPoint(300, 100), 0), nullptr) << "covered by the second draw";
    // x = 200 lies between the two copies, 90 to 110 and 290 to 310, so the search goes through to
    // the large item.
    EXPECT_EQ(manager.GetItemAt(TPoint(200, 100), 0), below);
    EXPECT_FLOAT_EQ(strip->GetOffset().x, 50.0f) << "the search puts the offset back";
}

TEST_F(VisualItemManagerTest, SetSearchesByNameContentsAndPrefix)
{
    VisualItemManager manager;
    for (const char* name : {"Door_rg_1", "door_pr_2", "window", "Doorbell"})
        Add(manager, name, 0, 10, 100, 100);

    VisualItemSetList found;
    manager.FindSetsContaining(found, "door");
    EXPECT_EQ(Names(found), std::vector<std::string>{"door_pr_2"}) << "letter case counts";
    found.clear();
    manager.FindSetsWithPrefix(found, "DOOR");
    // Capitals sort before small letters, which puts door_pr_2 last, and '_' sorts before 'b',
    // which puts Door_rg_1 ahead of Doorbell.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Door_rg_1", "Doorbell", "door_pr_2"}))
        << "the prefix search ignores case; names in map order";
    EXPECT_EQ(manager.GetSetContaining("wind", false), manager.GetSet("window", false));
    // Two sets contain "Door". Passing true turns the ambiguity into null, while false makes the
    // same call fatal.
    EXPECT_EQ(manager.GetSetContaining("Door", true), nullptr);
    EXPECT_EQ(test::FatalOf([&] { manager.GetSetContaining("Door", false); }),
              "Multiple occurences of substring Door found. Please give better identifier");
    EXPECT_EQ(test::FatalOf([&] { manager.GetSetContaining("roof", false); }),
              "Can not find set which contains name roof");
    // An exact lookup respects letter case, unlike the prefix search above.
    EXPECT_EQ(test::FatalOf([&] { manager.GetSet("WINDOW", false); }), "Set with name 'WINDOW' not found");

    manager.DisableRegionSets();
    EXPECT_FALSE(manager.GetSet("Door_rg_1", false)->IsEnabled());
    EXPECT_TRUE(manager.GetSet("door_pr_2", false)->IsEnabled());
}

TEST_F(VisualItemManagerTest, ClonesGoBesideTheirSourceOrOnTopAndMayNotTakeATakenName)
{
    VisualItemManager manager;
    Add(manager, "a", 0, 10, 100, 100);
    VisualItem* b = Add(manager, "b", 0, 10, 100, 100);
    Add(manager, "c", 0, 10, 100, 100);

    // A missing source gives null and is not fatal, in contrast to a name that is already taken.
    EXPECT_EQ(manager.CloneSet("missing", "_x", true), nullptr);
    VisualItemSet* beside = manager.CloneSet("b", "_copy", true);
    ASSERT_NE(beside, nullptr);
    VisualItemSet* top = manager.CloneSet("a", "_copy", false);
    // With true the clone lands directly beneath its source, so b_copy comes before b; with false
    // it goes to the end of the list, above everything.
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "b_copy", "b", "c", "a_copy"}));
    EXPECT_NE(beside->GetItem(0), b);
    EXPECT_EQ(manager.GetSet("a_copy", false), top);
    // The first clone already holds the name b_copy, so the same call a second time is refused.
    EXPECT_EQ(test::FatalOf([&] { manager.CloneSet("b", "_copy", true); }),
              "Trying to add allredy existing item by cloning b _copy");
}

TEST_F(VisualItemManagerTest, ReorderingMovesItemsWithinTheDrawList)
{
    VisualItemManager manager;
    VisualItem* a = Add(manager, "a", 0, 10, 100, 100);
    VisualItem* b = Add(manager, "b", 0, 10, 100, 100);
    VisualItem* c = Add(manager, "c", 0, 10, 100, 100);
    // Without a reference item the flag picks an end of the list: false is the bottom, true the
    // top.
    manager.ReorderItem(c, nullptr, false);
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"c", "a", "b"}));
    manager.ReorderItem(c, nullptr, true);
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "b", "c"}));
    manager.ReorderItem(c, a, false);
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"c", "a", "b"})) << "just beneath the other item";
    EXPECT_EQ(manager.GetDrawIndex(b), 2u);

    // Never added to the manager, so it stands for an unknown item both as a reference and as a
    // lookup.
    VisualItem stranger("stranger");
    EXPECT_EQ(test::FatalOf([&] { manager.ReorderItem(a, &stranger, true); }),
              "Did not find the after item!");
    EXPECT_EQ(test::FatalOf([&] { manager.GetDrawIndex(&stranger); }), "Did not find the after item!");
    // Adding an item that is already there must not list it twice; the size check at the end of
    // the test still expects three.
    manager.AddItem(a);

    VisualItemSet lonely("lonely");
    EXPECT_EQ(test::FatalOf([&] { manager.AddSet(manager.GetSet("b", false), &lonely); }),
              "Could not find the set lonely");
    // Removing an unknown item is quietly ignored, whereas reordering against it or asking for its
    // index is fatal.
    manager.RemoveItem(&stranger);
    EXPECT_EQ(manager.GetDrawList().size(), 3u);
}

TEST_F(VisualItemManagerTest, RemovedSetsLeaveTheManagerAndDeletedOnesTakeTheirItems)
{
    VisualItemManager manager;
    Add(manager, "a", 0, 10, 100, 100);
    Add(manager, "a", 1, 10, 100, 100);
    VisualItem* b = Add(manager, "b", 0, 10, 100, 100);
    VisualItemSet* a = manager.GetSet("a", false);
    // Both items of the set leave the draw list with it, but the set and its items stay alive and
    // now have to be deleted or added back by the caller.
    manager.RemoveSet(a);
    EXPECT_EQ(Names(manager), std::vector<std::string>{"b"});
    EXPECT_EQ(manager.GetSet("a", true), nullptr);
    EXPECT_EQ(manager.FindSetOfItem(b), manager.GetSet("b", false));
    // Deleting what was removed deletes its items once (the sanitiser
    // watches).
    manager.DeleteSet(a);

    VisualItemSet* moved = manager.GetSet("b", false);
    manager.RemoveSet(moved);
    // A null second argument adds the set without a reference set; its item returns to the draw
    // list along with it.
    manager.AddSet(moved, nullptr);
    EXPECT_EQ(Names(manager), std::vector<std::string>{"b"});

    // A map of sets comes back whole, or not at all when asked not to.
    manager.RemoveSet(moved);
    // While the set is outside the manager only this test holds it. AddSets with true hands it
    // back, so it is again the manager's to delete.
    const VisualItemManager::SetMap sets = {{"b", moved}};
    manager.AddSets(sets, false);
    EXPECT_EQ(manager.GetSet("b", true), nullptr);
    manager.AddSets(sets, true);
    EXPECT_EQ(manager.GetSet("b", true), moved);
}

TEST_F(VisualItemManagerTest, ImageBoundsSkipItemsWithoutPictures)
{
    VisualItemManager manager;
    EXPECT_EQ(manager.GetImageBounds(), TRect(0, 0, 0, 0));
    manager.AddItem(new VisualItem("bare"));
    // An item without a picture adds nothing, so the bounds stay the same as those of an empty
    // manager.
    EXPECT_EQ(manager.GetImageBounds(), TRect(0, 0, 0, 0));
    Add(manager, "a", 0, 10, 100, 100);
    Add(manager, "b", 0, 10, 300, 50);
    // Item a covers 95 to 105 both ways, and b covers 295 to 305 across and 45 to 55 down; their
    // union is (95, 45, 305, 105).
    EXPECT_EQ(manager.GetImageBounds(), TRect(95, 45, 305, 105));

    manager.MoveItems(TVec2(10, 10));
    EXPECT_EQ(manager.GetImageBounds(), TRect(105, 55, 315, 115));
    manager.ResetPositions();
    EXPECT_EQ(manager.GetImageBounds().left, 95) << "pictures go back where they were placed";
}

TEST_F(VisualItemManagerTest, TextsAreFittedIntoRegionsAndMissingPartsAreFatal)
{
    VisualItemManager manager;
    Add(manager, "region", 0, 100, 200, 200);
    auto* label = new VisualItem("label");
    label->SetIndex(0);
    label->SetTextGraphic(new ZdTextGraphic("hello", 10, 10, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f)),
                          TRect(0, 0, 10, 10));
    manager.AddItem(label);
    manager.AdjustTextPositionWithOffset("label", "region", TVec2(5.5f, -5.5f));
    // The region covers 150 to 250 both ways. The offset is cut toward zero, not rounded: 5.5
    // becomes 5 and -5.5 becomes -5, giving 155 and 145.
    EXPECT_EQ(label->GetTextRect(), TRect(155, 145, 255, 245));
    // The rectangle given with the text survives the layout; only the current one moves, and the
    // text takes the region's width of 100.
    EXPECT_EQ(label->GetTextBaseRect(), TRect(0, 0, 10, 10));
    EXPECT_EQ(label->GetTextGraphic()->GetWidth(), 100);

    manager.AddItem(new VisualItem("bare"));
    struct Case
    {
        const char* text;
        const char* region;
        const char* fatal;
    };
    // One row for each part that can be missing: the text set, the region set, the region's
    // picture and the text itself. The last row uses a region that does have a picture, so only
    // the text check can fail.
    const Case cases[] = {
        {"nothing", "region", "Can not locate textual asset with name 'nothing' in adjust text position"},
        {"label", "nowhere", "Can not locae region asset with name 'nowhere' in adjust text position"},
        {"label", "bare", "Region set 'bare' has no picture to lay a text out in"},
        {"region", "region", "Text set 'region' has no text to lay out"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::FatalOf([&] { manager.AdjustTextPosition(c.text, c.region); }), c.fatal) << c.text;
}

TEST_F(VisualItemManagerTest, ParticlesAdvanceOnlyOnShownItemsAndReportAChange)
{
    VisualItemManager manager;
    VisualItem* item = Add(manager, "sparks", 0, 10, 100, 100);
    auto* particles = new CountingParticles();
    item->SetParticleSystem(particles, QL50::TVec3(100, 100, 0));
    EXPECT_TRUE(manager.Update());
    EXPECT_EQ(particles->updates, 1);
    item->SetVisible(false);
    // Update reports whether anything changed, and a hidden item's particles are neither advanced
    // nor counted as a change.
    EXPECT_FALSE(manager.Update()) << "nothing else changes";
    EXPECT_EQ(particles->updates, 1);
    item->SetVisible(true);
    // The item is visible again here, so the unchanged count comes from the system being done and
    // not from the item being hidden.
    particles->Done();
    EXPECT_FALSE(manager.Update());
    EXPECT_EQ(particles->updates, 1);
}

TEST_F(VisualItemManagerTest, FadingEverySetFadesOnlyTheEnabledOnes)
{
    VisualItemManager manager;
    Add(manager, "a", 0, 10, 100, 100);
    Add(manager, "b", 0, 10, 100, 100);
    manager.GetSet("b", false)->SetEnabled(false);
    manager.FadeAllSets(true, 10);
    EXPECT_TRUE(manager.GetSet("a", false)->IsFading());
    EXPECT_FALSE(manager.GetSet("b", false)->IsFading());
    // This replaces the running fade-in by a fade-out of one step. The next Update counts that
    // step from 1 to 0, and reaching 0 is what disables the set.
    manager.FadeAllSets(false, 1);
    EXPECT_TRUE(manager.Update());
    EXPECT_FALSE(manager.GetSet("a", false)->IsEnabled());
}

} // namespace
} // namespace zandor_interactive
