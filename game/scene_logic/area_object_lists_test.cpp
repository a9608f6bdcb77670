// The object lists of hidden-object areas with a fixed seed, the visit
// groups, the stored list, the deal of jewels and coins, the hint search and
// the interesting places.
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_misplaced_item.h"

#include "game/scene_logic/hidden_object_test_support.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"
#include "game/scene_logic/sequence_scene_logic.h"
#include "game/scene_logic/sequence_test_support.h"

#include "game/core/episode.h"
#include "game/core/fatal_test_support.h"
#include "game/core/game_flow_manager.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_container_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zandor_interactive {
namespace {

using QL50::str;

// With a constant seed the random choice of lines repeats from call to call, which lets tests
// compare two lists.
uint32_t FixedSeed()
{
    return 4711;
}
// Only has to differ from the fixed seed, to show whether a list was drawn anew or taken from the
// store.
uint32_t OtherSeed()
{
    return 99;
}

// Turns the names into standard strings, so that they compare with plain literals and can be cut
// and parsed.
std::vector<std::string> Strings(const std::vector<str>& names)
{
    std::vector<std::string> out;
    for (const str& name : names)
        out.push_back(name.c_str());
    return out;
}

class AreaListTest : public test::HiddenObjectTest
{
protected:
    void SetUp() override
    {
        HiddenObjectTest::SetUp();
        LogicalAreaItem::SetSeedSource(&FixedSeed);
    }
    void TearDown() override
    {
        // The seed source belongs to the class and not to one area, so it would stay in force for
        // later tests if it weren't reset.
        LogicalAreaItem::SetSeedSource(nullptr);
        HiddenObjectTest::TearDown();
    }

    // The area with nine scene jewels, five coins and a cup.
    LogicalAreaItem& JewelRoom(const std::string& name)
    {
        std::string names;
        // Nine jewels and five coins are more than the seven and three that may show, so the
        // limits leave two of each hidden.
        for (int i = 0; i < 9; ++i) {
            Make(Object(name + "_scenejewel" + std::to_string(i)));
            names += "'" + name + "_scenejewel" + std::to_string(i) + "', ";
        }
        // The coins' names don't contain the room's name, so two such rooms in one block would ask
        // for the same coins twice.
        for (int i = 0; i < 5; ++i) {
            Make(Object("goldenlioncoin" + std::to_string(i)));
            names += "'goldenlioncoin" + std::to_string(i) + "', ";
        }
        Make(Object("cup"));
        return Make<LogicalAreaItem>("{item = '" + name + "', items = {" + names +
                                     "'cup'}, states = {{state = 3500}}}");
    }
    // The area's jewels and coins in state 1; the rest of them must be in 6.
    static std::pair<int, int> ShownJewelsAndCoins(const LogicalAreaItem& area)
    {
        int jewels = 0, coins = 0;
        for (const LogicalItem* child : area.GetChildren()) {
            const std::string name = child->GetName().c_str();
            const bool jewel = name.find("scenejewel") != std::string::npos;
            // Anything that is neither jewel nor coin, such as the cup, takes no part in the count
            // or in the check of the hidden state.
            if (!jewel && name.find("coin") == std::string::npos)
                continue;
            const bool shown = child->GetState() == kStateMisplaced;
            if (!shown) {
                EXPECT_EQ(child->GetState(), kStateLocked) << name;
            }
            (jewel ? jewels : coins) += shown;
        }
        return {jewels, coins};
    }

    // "ho_room" with lines line0.. (one object each), a timekeeper with the
    // given number of visits and the first visit's mandatory lines.
    LogicalAreaItem& HoRoom(int lines, int visits, int mandatory = 0)
    {
        std::string names;
        // The index runs on from the plain lines into the mandatory ones: 15 lines and 2 mandatory
        // give line0 to line14, then must15 and must16.
        for (int i = 0; i < lines + mandatory; ++i) {
            const std::string line = (i < lines ? "line" : "must") + std::to_string(i);
            Make(Object("o_" + line));
            Make("{item = '" + line + "', show_in_ho_container = true, items = {'o_" + line +
                 "'}, states = {{state = 1001}}}");
            names += "'" + line + "', ";
        }
        // One state per visit, counted up from 4001; two visits give 4001 and 4002. Only the first
        // names mandatory lines, so the list of a later visit has none.
        std::string states = "{state = 4001, mandatory_items = {";
        for (int i = lines; i < lines + mandatory; ++i)
            states += "'must" + std::to_string(i) + "', ";
        states += "}}, ";
        for (int v = 1; v < visits; ++v)
            states += "{state = " + std::to_string(4001 + v) + "}, ";
        auto& area =
            Make<LogicalAreaItem>("{item = 'ho_room', items = {" + names + "}, states = {{state = 3500}}}");
        // The timekeeper is tied to its area by name, the area's own plus "_timekeeper". Tests
        // change the visit by setting its state.
        Make("{item = 'ho_room_timekeeper', items = {'ho_room'}, states = {" + states + "}}");
        return area;
    }

    // A global that was never set is nil, which lua_tonumber reads as 0, so a callback that hasn't
    // run yet counts as zero runs. The pop keeps the Lua stack level.
    double Global(const char* name)
    {
        lua_getglobal(L(), name);
        const double value = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        return value;
    }
};

TEST_F(AreaListTest, VisitGroupsAreDealtRoundRobinInChildOrder)
{
    LogicalAreaItem& area = HoRoom(5, 2);
    Start();
    // The timekeeper has two states, and each gets a group. Child i goes to group i % 2, so with
    // five lines the first visit gets three and the second two.
    ASSERT_EQ(area.GetItemGroups().size(), 2u);
    std::vector<std::string> first, second;
    for (const LogicalItem* item : area.GetItemGroups()[0])
        first.push_back(item->GetName().c_str());
    for (const LogicalItem* item : area.GetItemGroups()[1])
        second.push_back(item->GetName().c_str());
    EXPECT_EQ(first, (std::vector<std::string>{"line0", "line2", "line4"}));
    EXPECT_EQ(second, (std::vector<std::string>{"line1", "line3"}));
}

TEST_F(AreaListTest, ListsAreCulledAtRandomToTwelveAndMakeRoomForMandatoryNames)
{
    const struct
    {
        int lines;
        int mandatory;
        // With 15 lines and 2 mandatory names, ten random lines are kept and the total stays
        // twelve. With 8 and 6 the list still has eight names, so the mandatory ones push out six
        // lines instead of lengthening it. Five lines are below the limit and all stay.
        size_t size;
    } cases[] = {{15, 0, 12}, {15, 2, 12}, {8, 6, 8}, {5, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " + " + std::to_string(c.mandatory));
        // Each case builds its items under the same names, so it needs a block of its own.
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        LogicalAreaItem& area = HoRoom(c.lines, 1, c.mandatory);
        Start();
        std::vector<str> names;
        area.BuildHoList(names);
        ASSERT_EQ(names.size(), c.size);
        std::vector<str> again;
        area.BuildHoList(again);
        EXPECT_EQ(again, names) << "the same seed gives the same list";
        const std::vector<std::string> list = Strings(names);
        // A set drops duplicates, so equal sizes mean that no name is listed twice.
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
        // The mandatory names close the list in their given order: with 15 + 2 and twelve places,
        // must15 stands at index 10 and must16 at 11.
        for (int i = 0; i < c.mandatory; ++i)
            EXPECT_EQ(list[list.size() - size_t(c.mandatory) + size_t(i)],
                      "must" + std::to_string(c.lines + i));
        const size_t random = c.size - size_t(c.mandatory);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + ptrdiff_t(random),
                                   [](const std::string& a, const std::string& b) {
                                       // Cuts off "line" and compares numbers, since as text
                                       // "line10" would come before "line2".
                                       return std::stoi(a.substr(4)) < std::stoi(b.substr(4));
                                   }))
            << "the kept candidates stay in child order";
    }
}

TEST_F(AreaListTest, TheStoredListIsReusedUntilTheRoundEnds)
{
    LogicalAreaItem& area = HoRoom(15, 1);
    Start();
    // Takes a copy, as the list is compared again after the seed and the store have changed.
    const std::vector<str> first = area.GetHoListNames();
    ASSERT_EQ(first.size(), 12u);
    // A list drawn now would differ, so an equal answer can only come from the store.
    LogicalAreaItem::SetSeedSource(&OtherSeed);
    EXPECT_EQ(area.GetHoListNames(), first);
    // Removing the stored list is what makes the next request draw again, now with the other seed.
    GetGameStateStore()->RemoveAreaItemList("ho_room");
    EXPECT_NE(area.GetHoListNames(), first) << "a new seed, a new list";
    EXPECT_EQ(area.CountRemaining(), 12u);
}

TEST_F(AreaListTest, AVisitWithoutAGroupListsNothingAndWarns)
{
    LogicalAreaItem& area = HoRoom(4, 1);
    Start();
    // The only group belongs to state 4001. The two states lie just past it and just before it, so
    // both ends of the range are tried.
    for (uint32_t state : {4002u, 4000u}) {
        block->FindItem("ho_room_timekeeper")->SetState(int(state), false);
        std::vector<str> names;
        area.BuildHoList(names);
        EXPECT_TRUE(names.empty()) << state;
    }
    EXPECT_EQ(LogCount("WARNING (#LO): Area ho_room has no object group for its timekeeper state 4002"), 1);
    EXPECT_EQ(LogCount("WARNING (#LO): Area ho_room has no object group for its timekeeper state 4000"), 1);
}

TEST_F(AreaListTest, StoredNamesThatAreNoListLinesAreDropped)
{
    LogicalAreaItem& area = HoRoom(2, 1);
    Start();
    // Of the four names, "o_line0" is an item but no list line, and "gone" is no item at all. The
    // other two remain in the stored order and not in child order.
    GetGameStateStore()->SetAreaItemList("ho_room", {"line1", "o_line0", "gone", "line0"});
    EXPECT_EQ(Strings(area.GetHoListNames()), (std::vector<std::string>{"line1", "line0"}));
    EXPECT_EQ(
        LogCount("WARNING (#LO): Stored list of ho_room names gone, which is no list item; it is dropped"),
        1);
}

TEST_F(AreaListTest, AtMostSevenJewelsAndThreeCoinsShow)
{
    auto& area = JewelRoom("ho_room");
    Start();
    // The first pass checks the deal made at the start, the second the one asked for at the end of
    // the first pass. A repeated deal must hide as well as show, or the counts would grow beyond
    // seven and three.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ShownJewelsAndCoins(area), std::make_pair(7, 3));
        // The cup is neither jewel nor coin, so the deal must leave it out to be found.
        EXPECT_EQ(block->FindItem("cup")->GetState(), kStateMisplaced);
        area.DistributeJewelsAndCoins();
    }
}

TEST_F(AreaListTest, EachVisitsStartDealsTheJewelsAndCoinsAnew)
{
    InstallFake(&SetSceneLogicInterface, std::make_unique<SequenceSceneLogic>());
    // The episode's scene.
    auto& area = JewelRoom("room");
    Start();
    // Everything found in the visit before.
    for (LogicalItem* child : area.GetChildren())
        child->SetState(kStateFound, false);
    GetGameFlowManager()->GetCurrentEpisode().ApplyVisit();
    EXPECT_EQ(ShownJewelsAndCoins(area), std::make_pair(7, 3));
    // The interface is global, so it is taken out again before the next test.
    SetSceneLogicInterface(nullptr);
}

// A HUD whose list control keeps its entries' state.
class ListHud : public test::SlotSurface, public SceneHud
{
public:
    // A status of -1 and zero counts mark an entry nobody has written to, so the values checked
    // later must have come from the area.
    struct Entry : HoListEntry
    {
        void SetStatus(int value) override { status = value; }
        int GetStatus() const override { return status; }
        void SetColor(const QL50::TColor& value) override { colour = value; }
        unsigned GetCount() const override { return count; }
        void SetCount(unsigned value) override { count = value; }
        void UpdateText() override { ++texts; }
        std::string name;
        int status = -1;
        QL50::TColor colour;
        unsigned count = 0;
        int texts = 0;
    };
    struct List : HoList
    {
        // Entries are held by pointer, so the address handed out stays valid while the vector
        // grows. Names aren't checked for repeats, so a control filled twice shows its lines twice
        // and the tests can notice it.
        HoListEntry* AddEntry(const str& name) override
        {
            entries.push_back(std::make_unique<Entry>());
            entries.back()->name = name.c_str();
            return entries.back().get();
        }
        HoListEntry* FindEntry(const str& name) override
        {
            for (const auto& entry : entries)
                if (entry->name == name.c_str())
                    return entry.get();
            return nullptr;
        }
        std::vector<std::unique_ptr<Entry>> entries;
    };

    explicit ListHud(std::vector<std::string>* log) : SlotSurface("hud", ContainerSlot::kHud, log) {}
    // The control is shared: an area may go on holding it after the HUD has taken another.
    std::shared_ptr<HoList> GetHoList() override { return list; }

    std::shared_ptr<List> list = std::make_shared<List>();
};

class TestWindow : public SceneWindow
{
public:
    SurfaceContainer* GetSceneContainer() override { return &container; }
    SurfaceContainer container;
    std::vector<std::string> log;
};

// The list HUD in the window's HUD slot; the window shows the sequence.
std::shared_ptr<ListHud> ShowHud(TestWindow& window)
{
    auto hud = std::make_shared<ListHud>(&window.log);
    window.container.AddSurface(hud);
    window.container.ActivateSurfaceByType(ContainerSlot::kHud);
    // The sequence gets the address of a window that lives in the test's own scope, so a test must
    // set it back to nullptr before it ends.
    GetCurrentSequence()->SetSceneWindow(&window);
    return hud;
}

TEST_F(AreaListTest, TheListShowsEachLinesStateAndFollowsTheFinds)
{
    Make(Object("o0"));
    // The extra object is a child of o1 and still has to be found, which keeps o1 locked. Its line
    // therefore shows the waiting look.
    Make(Object("o_extra", "lamp_off"));
    Make("{item = 'o1', items = {'o_extra'}, states = {{state = 1, sets = {{asset = 'lamp_on', screen = "
         "'room'}}}}}");
    Make(Object("o2", "door_rg_zone"));
    Make(Object("o3", "door_rg_zone"));
    for (int i = 0; i < 3; ++i)
        Make("{item = 'line" + std::to_string(i) + "', show_in_ho_container = true, items = {'o" +
             std::to_string(i) + (i == 0 ? "', 'o3" : "") + "'}, states = {{state = 1001}}}");
    auto& area = Make<LogicalAreaItem>("{item = 'ho_room', items = {'o0', 'o1', 'o2', 'o3', 'line0', "
                                       "'line1', 'line2'}, states = {{state = 3500}}}");
    // Binding connects the items to the pictures of the room, which a click on an object needs.
    for (const auto& item : block->GetItems())
        item->BindSurface("room", true, Room());
    Start();
    block->FindItem("o2")->Complete(false);
    ASSERT_EQ(block->FindItem("line2")->GetState(), kStateHudDone);
    ASSERT_EQ(block->FindItem("o1")->GetState(), kStateLocked);

    TestWindow window;
    std::shared_ptr<ListHud> hud = ShowHud(window);
    // A stored list fixes which lines show and in which order, so the entries can be checked by
    // index.
    GetGameStateStore()->SetAreaItemList("ho_room", {"line0", "line1", "line2"});
    area.ShowHoList(true);

    const auto& entries = hud->list->entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(area.GetEntriesShown(), 3u);
    const struct
    {
        int status;
        float red, alpha;
        // In order: a line with two objects to find, a line whose object is still locked, and a
        // finished line, which is faded to alpha 0.2 and counts 0.
        unsigned count;
    } expected[] = {{0, 0.69f, 1.0f, 2}, {2, 0.545f, 1.0f, 1}, {1, 0.9f, 0.2f, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->status, expected[i].status);
        EXPECT_FLOAT_EQ(entries[i]->colour.r, expected[i].red);
        EXPECT_FLOAT_EQ(entries[i]->colour.a, expected[i].alpha);
        EXPECT_EQ(entries[i]->count, expected[i].count);
    }

    auto& o0 = static_cast<LogicalMisplacedItem&>(*block->FindItem("o0"));
    EXPECT_TRUE(o0.IsPickable());
    o0.Click(Set("shelf"), false);
    EXPECT_EQ(entries[0]->count, 1u);
    // The text was written once when the list was shown and once more for this find.
    EXPECT_EQ(entries[0]->texts, 2);
    block->FindItem("o3")->Complete(false);
    EXPECT_EQ(entries[0]->status, 1) << "found";
    area.ShowHoList(false);
    o0.SetState(kStateMisplaced, true);
    EXPECT_EQ(entries[0]->status, 1) << "a dropped list hears nothing";
    sequence->SetSceneWindow(nullptr);
}

TEST_F(AreaListTest, AListedNameWithoutAListLineIsFatal)
{
    auto& area = Make<LogicalAreaItem>("{item = 'ho_room', states = {{state = 3500}}}");
    Start();
    TestWindow window;
    std::shared_ptr<ListHud> hud = ShowHud(window);
    EXPECT_EQ(test::FatalMessageOf([&] {
                  area.ShowHoList(true);
                  // The block has no item "cup", so the name can't lead to a list line. The list
                  // is shown first so that there is a control to fill.
                  area.FillHoList({"cup"});
              }),
              "Item cup, is not a hud collecting item!");
    sequence->SetSceneWindow(nullptr);
}

// The objects tell the area before their lines count them, so the last line
// done has to make the area look again; its version callback runs once
// whichever of area and line hears the last object first.
TEST_F(AreaListTest, TheLastListedObjectFoundRunsTheEmptyCallbackOnce)
{
    // The two cases differ only in whether the area is made before or after its lines, which
    // decides who hears of a find first.
    const struct
    {
        const char* area;
        bool areaFirst;
    } cases[] = {{"ho_room", true}, {"ho_hall", false}};
    for (const auto& c : cases) {
        const std::string name = c.area;
        // The callback counts its runs in a Lua global with the area's name, so a second run would
        // show as 2.
        const std::string area = "{item = '" + name + "', items = {'" + name + "_line0', '" + name +
                                 "_line1', '" + name + "_cup', '" + name +
                                 "_quill'}, lua_callback_on_empty_v2 = '" + name + " = (" + name +
                                 " or 0) + 1', states = {{state = 3500}}}";
        if (c.areaFirst)
            Make(area);
        Make("{item = '" + name + "_line0', show_in_ho_container = true, items = {'" + name +
             "_cup'}, states = {{state = 1001}}}");
        Make("{item = '" + name + "_line1', show_in_ho_container = true, items = {'" + name +
             "_quill'}, states = {{state = 1001}}}");
        if (!c.areaFirst)
            Make(area);
        Make("{item = '" + name + "_v2', states = {{state = 4001}, {state = 5000}}}");
        Make<LogicalMisplacedItem>(Object(name + "_cup")).BindSurface("room", true, Room());
        Make<LogicalMisplacedItem>(Object(name + "_quill", "lamp_on")).BindSurface("room", true, Room());
    }
    Start();
    TestWindow window;
    window.container.AddSurface(
        std::make_shared<test::KindSurface>("top", 1, &window.log, std::set<int>{25}));
    window.container.ActivateSurfaceByType(1);
    sequence->SetSceneWindow(&window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.areaFirst ? "the area hears first" : "the line hears first");
        const std::string name = c.area;
        // Picks the version whose callback is the one with the "_v2" ending, before anything is
        // found.
        block->FindItem((name + "_v2").c_str())->SetState(5000, false);
        GetGameStateStore()->SetAreaItemList(
            c.area, {str((name + "_line0").c_str()), str((name + "_line1").c_str())});

        auto& cup = static_cast<LogicalMisplacedItem&>(*block->FindItem((name + "_cup").c_str()));
        auto& quill = static_cast<LogicalMisplacedItem&>(*block->FindItem((name + "_quill").c_str()));
        EXPECT_TRUE(cup.Click(Set("shelf"), false));
        // Reads 0 because the global doesn't exist yet: the quill's line is still open.
        EXPECT_EQ(Global(c.area), 0) << "one line left";
        EXPECT_TRUE(quill.Click(Set("lamp_on"), false));
        // The line must be done by the time the click returns, because the area counts open lines
        // and not objects.
        EXPECT_EQ(block->FindItem((name + "_line1").c_str())->GetState(), kStateHudDone);
        EXPECT_EQ(Global(c.area), 1);
    }
    sequence->SetSceneWindow(nullptr);
}

// Adds nothing to the fixture and only gives the hint tests a suite name of their own.
class HintTest : public AreaListTest
{
};

// Each kind of target is taken out in turn, which uncovers the next in the order. The vase and the
// gate share one picture, so there the hint item tells them apart.
TEST_F(HintTest, HintsFollowTheirOrderOfPreference)
{
    Make(Object("cup", "shelf"));
    Make("{item = 'line', items = {'cup'}, states = {{state = 1001}}}");
    // The key is still missing at first, so the lock that needs it is a target which waits.
    Make("{item = 'inv_key', states = {{state = 1002}}}");
    Make("{item = 'lock', items = {'inv_key'}, states = {{state = 5, sets = {{asset = 'lamp_on', screen = "
         "'room'}}}}}");
    Make(Object("jbshard_1", "lamp_off"));
    Make(Object("vase", "door_rg_zone"));
    Make("{item = 'box', states = {{state = 3501}}}");
    Make(
        "{item = 'gate_box', states = {{state = 3000, sets = {{asset = 'door_rg_zone', screen = 'room'}}}}}");
    auto& area = Make<LogicalAreaItem>("{item = 'ho_room', items = {'cup', 'lock', 'jbshard_1', 'vase', "
                                       "'gate_box'}, states = {{state = 3500}}}");
    block->ReadSceneConnections(*Table("{{from = 'gate_box', to = 'box'}}"));
    for (const auto& item : block->GetItems())
        item->BindSurface("room", true, Room());
    Start();
    block->WireConnections();

    EXPECT_EQ(area.FindHintTarget(false), Set("shelf")) << "a listed object first";
    EXPECT_EQ(sequence->hintItem, block->FindItem("cup"));
    // With true the search also collects: the same cup is returned, but now it ends up found, and
    // the later searches pass it over.
    EXPECT_EQ(area.FindHintTarget(true), Set("shelf"));
    EXPECT_EQ(block->FindItem("cup")->GetState(), kStateFound) << "collected as if clicked";
    // Sets a hint item by hand to see whether a collecting search that finds nothing touches it.
    // The plain search at the end of the test does clear it.
    sequence->hintItem = block->FindItem("box");
    EXPECT_EQ(area.FindHintTarget(true), nullptr);
    EXPECT_EQ(sequence->hintItem, block->FindItem("box"))
        << "collecting finds nothing and leaves the hint item";

    EXPECT_EQ(area.FindHintTarget(false), Set("lamp_on")) << "a waiting target before a shard";
    block->FindItem("inv_key")->CheckUpdate();
    EXPECT_EQ(area.FindHintTarget(false), Set("lamp_on")) << "an available target at once";
    block->FindItem("lock")->Complete(true);
    EXPECT_EQ(area.FindHintTarget(false), Set("lamp_off")) << "the shard";
    block->FindItem("jbshard_1")->Complete(true);
    EXPECT_EQ(area.FindHintTarget(false), Set("door_rg_zone")) << "the object";
    EXPECT_EQ(sequence->hintItem, block->FindItem("vase"));
    block->FindItem("vase")->Complete(true);
    EXPECT_EQ(area.FindHintTarget(false), Set("door_rg_zone")) << "the gate";
    EXPECT_EQ(sequence->hintItem, block->FindItem("gate_box"));
    // The gate is the last target left, so locking it leaves nothing to hint at.
    block->FindItem("gate_box")->SetState(kStateLocked, true);
    EXPECT_EQ(area.FindHintTarget(false), nullptr);
    EXPECT_EQ(sequence->hintItem, nullptr);
}

TEST_F(HintTest, InterestingPlacesDependOnTheMode)
{
    Make("{item = 'box', states = {{state = 3501}}}");
    Make(
        "{item = 'gate_box', states = {{state = 3000, sets = {{asset = 'door_rg_zone', screen = 'room'}}}}}");
    Make("{item = 'lock', states = {{state = 5, sets = {{asset = 'lamp_on', screen = 'room'}}}}}");
    Make("{item = 'lamp', tutorial = true, states = {{state = 2000, sets = {{asset = 'lamp_off', screen = "
         "'room'}}}}}");
    auto& area = Make<LogicalAreaItem>(
        "{item = 'ho_room', items = {'gate_box', 'lock', 'lamp'}, states = {{state = 3500}}}");
    block->ReadSceneConnections(*Table("{{from = 'gate_box', to = 'box'}}"));
    for (const auto& item : block->GetItems())
        item->BindSurface("room", true, Room());
    Start();
    block->WireConnections();
    // The lamp is a tutorial item as well as interesting, and it must show in mode 4002 alone.
    block->FindItem("lamp")->SetInteresting(true);
    const struct
    {
        int mode;
        std::vector<VisualItemSet*> sets;
    } cases[] = {
        {3501, {Set("door_rg_zone")}},
        {4002, {Set("lamp_off")}},
        {0, {Set("door_rg_zone"), Set("lamp_on")}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<const LogicalItem*, VisualItemSet*>> targets;
        area.FindInterestingTargets(c.mode, targets);
        std::vector<VisualItemSet*> sets;
        for (const auto& [item, set] : targets) {
            // Each returned picture has to be the first one of the state its item is in now, so
            // item and picture belong together.
            EXPECT_EQ(item->FindState(item->GetState())->FindFirstSetEntry(true), set)
                << item->GetName().c_str();
            sets.push_back(set);
        }
        EXPECT_EQ(sets, c.sets) << c.mode;
    }
}

// A HUD that hands a new list control whenever a list's names change.
class RenewingHud : public ListHud
{
public:
    using ListHud::ListHud;
    // Replaces the HUD's own control and counts it. The old one lives on for as long as an area or
    // a test still holds it.
    std::shared_ptr<HoList> NewHoList() override
    {
        list = std::make_shared<List>();
        ++made;
        return list;
    }
    int made = 0;
};

std::vector<std::string> EntryNames(const ListHud::List& list)
{
    std::vector<std::string> names;
    for (const auto& entry : list.entries)
        names.push_back(entry->name);
    return names;
}

// The scene's screen stays loaded from one visit to the next: the round's end
// lets the old control go, and entering the scene again fills a new one with
// the new visit's names while the old one keeps its lines.
TEST_F(AreaListTest, ANewVisitsListGoesIntoANewControlWhileTheScreenStaysLoaded)
{
    InstallFake(&SetSceneLogicInterface, std::make_unique<SequenceSceneLogic>());
    // Four lines over two visits give line0 and line2 to the first and line1 and line3 to the
    // second. No name is in both, so lines carried over would be seen.
    LogicalAreaItem& area = HoRoom(4, 2);
    Start();
    TestWindow window;
    auto hud = std::make_shared<RenewingHud>(&window.log);
    window.container.AddSurface(hud);
    window.container.ActivateSurfaceByType(ContainerSlot::kHud);
    sequence->SetSceneWindow(&window);
    EXPECT_FALSE(GetSceneLogicInterface().GetActiveAreaHudControl()) << "no scene entered";
    area.BindSurface("ho_room", true, nullptr);
    block->EnterScene("ho_room");
    // Holding the first control keeps it alive after the HUD has replaced it, so its lines can
    // still be checked at the end.
    const std::shared_ptr<ListHud::List> first = hud->list;
    ASSERT_EQ(EntryNames(*first), (std::vector<std::string>{"line0", "line2"}));
    EXPECT_EQ(hud->made, 1) << "the scene entered takes a control of its own";
    EXPECT_TRUE(GetSceneLogicInterface().GetActiveAreaHudControl()) << "the entered scene answers";
    block->EnterScene("ho_room");
    EXPECT_EQ(hud->made, 1) << "the same visit keeps its control";
    // Still two and not four: entering again must not add the same lines to the control a second
    // time.
    EXPECT_EQ(first->entries.size(), 2u);

    // The next visit needs both steps: the timekeeper's new state chooses the other group, and the
    // end of the round lets the old list go.
    block->FindItem("ho_room_timekeeper")->SetState(4002, false);
    sequence->GetScriptHelper()->RoundEnded("ho_room");
    // The area holds no control between the rounds, which is why the next entry has to ask the HUD
    // for a new one.
    EXPECT_FALSE(area.GetHeldHoList());
    block->EnterScene("ho_room");
    EXPECT_EQ(hud->made, 2);
    EXPECT_EQ(EntryNames(*hud->list), (std::vector<std::string>{"line1", "line3"}));
    EXPECT_EQ(EntryNames(*first), (std::vector<std::string>{"line0", "line2"}))
        << "the old control untouched";
    block->EnterScene("ho_room");
    EXPECT_EQ(hud->made, 2);
    sequence->SetSceneWindow(nullptr);
    SetSceneLogicInterface(nullptr);
}

// Letting the list go (the screen unbound, or the block made anew when the
// stores are reset and reloaded) leaves its lines shown in the HUD; the next
// showing must not fill that control again, or the lines repeat or mix with
// the ones of the visit before.
TEST_F(AreaListTest, AListLetGoIsNeverFilledAgain)
{
    InstallFake(&SetSceneLogicInterface, std::make_unique<SequenceSceneLogic>());
    LogicalAreaItem& area = HoRoom(4, 2);
    Start();
    TestWindow window;
    auto hud = std::make_shared<RenewingHud>(&window.log);
    window.container.AddSurface(hud);
    window.container.ActivateSurfaceByType(ContainerSlot::kHud);
    sequence->SetSceneWindow(&window);
    const struct
    {
        const char* what;
        std::vector<std::string> stored; // empty: the stored list stays
        std::vector<std::string> shown;
    } cases[] = {
        {"the same visit", {}, {"line0", "line2"}},
        {"the stores reset", {"line1", "line3"}, {"line1", "line3"}},
    };
    area.BindSurface("ho_room", true, nullptr);
    block->EnterScene("ho_room");
    // Starts from the count after the first entry, and each case then expects exactly one control
    // more.
    int made = hud->made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ListHud::List> before = hud->list;
        // The names are copied before anything happens, because the control is shared and would
        // show later changes itself.
        const std::vector<std::string> beforeNames = EntryNames(*before);
        area.ShowHoList(false);
        if (!c.stored.empty()) {
            std::vector<str> stored;
            for (const std::string& name : c.stored)
                stored.emplace_back(name.c_str());
            GetGameStateStore()->SetAreaItemList("ho_room", stored);
        }
        block->EnterScene("ho_room");
        EXPECT_EQ(hud->made, ++made) << "a new control";
        EXPECT_EQ(EntryNames(*hud->list), c.shown);
        EXPECT_EQ(EntryNames(*before), beforeNames) << "the old control untouched";
        // The area has to follow the control on show; if it held the old one, finds would be
        // marked where nobody sees them.
        EXPECT_EQ(area.GetHeldHoList(), hud->list);
    }
    sequence->SetSceneWindow(nullptr);
    SetSceneLogicInterface(nullptr);
}

} // namespace
} // namespace zandor_interactive
