/*
 * Checks the building blocks of the mechanism puzzle one at a time: reading placement entries from
 * Lua, evaluating conditions, saving and loading item states, naming visit stores, and turning the
 * dial. The Lua tests run against the fixture's script, which is installed for the length of each
 * test. The save tests compare exact bytes, so a change of layout shows up here first. The dial
 * tests use a small scene backed by a map in place of a real one.
 */
#include "game/minigames_difference/condition_evaluator.h"
#include "game/minigames_difference/item_persistent_state.h"
#include "game/minigames_difference/item_state_map.h"
#include "game/minigames_difference/mechanical_puzzle_names.h"
#include "game/minigames_difference/mechanism_dial.h"
#include "game/minigames_difference/mechanism_scene.h"
#include "game/minigames_difference/placement_entry_reader.h"
#include "game/minigames_difference/visit_store.h"

#include "game/core/binary_stream.h"
#include "game/core/game_test_support.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using namespace mechanical_puzzle_names;

class MechanismPartsTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        SetGameScriptForTests(m_script.get());
    }
    void TearDown() override
    {
        // The game gets a raw pointer in SetUp, so it is cleared before the base fixture is torn
        // down.
        SetGameScriptForTests(nullptr);
        test::GameCoreTest::TearDown();
    }

    // The entries of the Lua list as "name/rotation" texts.
    std::vector<std::string> ReadEntries(const std::string& list)
    {
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
        // void.
        EXPECT_TRUE(Lua("entries = " + list));
        lua_getglobal(L(), "entries");
        QL50::TLuaTable table(L());
        std::vector<std::string> read;
        PlacementEntryReader::Read(table, [&](const str& name, int32_t rotation) {
            read.push_back(std::string(name.c_str()) + "/" + std::to_string(rotation));
        });
        return read;
    }
};

TEST_F(MechanismPartsTest, PlacementEntriesAreBareNamesWithRotationFiveOrTablesWithTheirOwn)
{
    // A table without a rotation gets 0, not the 5 of a bare name. Fractions are cut toward zero:
    // -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(ReadEntries("{'a', {placement = 'b'}, {placement = 'c', rotation = -2.7}, {placement = 'd', "
                          "rotation = 3.9}}"),
              (std::vector<std::string>{"a/5", "b/0", "c/-2", "d/3"}));
    // Converting a double outside the int32_t range is undefined in C++, so ToInt32 has to clamp
    // such values and turn NaN into 0.
    EXPECT_EQ(PlacementEntryReader::ToInt32(1e12), INT32_MAX);
    EXPECT_EQ(PlacementEntryReader::ToInt32(-1e12), INT32_MIN);
    EXPECT_EQ(PlacementEntryReader::ToInt32(0.0 / 0.0), 0);
}

TEST_F(MechanismPartsTest, AnEntryWithoutANameIsFatalWhetherEmptyOrMissing)
{
    // In the last list a valid entry comes first, which shows that one bad entry is fatal even
    // after a good one.
    for (const char* list : {"{''}", "{{placement = ''}}", "{{rotation = 2}}", "{'a', {}}"})
        EXPECT_EQ(test::FatalMessageOf([&] { ReadEntries(list); }),
                  "Can't read placement entry of configuration.")
            << list;
}

TEST_F(MechanismPartsTest, OnlyAPositiveNumberMeetsAConditionAndAFailureClosesRatherThanReusingTheLastResult)
{
    ASSERT_TRUE(Lua("function Opened() return 2 end; function Broken() error('no') end"));
    struct Case
    {
        // The text is run as Lua: '3' in quotes still counts as a number, while true does not,
        // though Lua itself treats it as truthy.
        const char* condition;
        bool met;
    } const cases[] = {
        {"", true},     {"2", true},    {"Opened()", true},  {"'3'", true},
        {"0", false},   {"-1", false},  {"true", false},     {"false", false},
        {"nil", false}, {"'x'", false}, {"Broken()", false}, // after a met one: the old result must not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConditionEvaluator::IsMet(c.condition), c.met) << c.condition;
    // A met condition runs first so that a leftover result would be positive; the unclosed call
    // then fails to compile, unlike Broken(), which fails while running.
    ASSERT_TRUE(ConditionEvaluator::IsMet("1"));
    EXPECT_FALSE(ConditionEvaluator::IsMet("Broken("));
}

TEST_F(MechanismPartsTest, TheSavedStatesTravelAsACountThenNameStateAndTargetInNameOrder)
{
    StoreRoot<5, Storage> store;
    ItemStateMap<ItemPersistentState> states;
    states.BindTo(store);
    store.Load("x_visit1");
    // Inserted as b, then a, so the expected bytes prove that the order comes from the names and
    // not from insertion.
    states.SavedState("b") = {3, "p2"};
    states.SavedState("a") = {3, "p1"};
    // A lookup of an unknown name must not add an entry; the count of 2 in the bytes below would
    // become 3.
    EXPECT_EQ(states.FindSavedState("c"), nullptr);

    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    store.Transfer(writer);
    // Numbers take four bytes, lowest first, and a text's length counts its closing zero: 'a' has
    // length 2 and 'p1' length 3. Each entry here is 4 + 2 + 4 + 4 + 3 = 17 bytes, 38 in all with
    // the count.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 2, 0,   0,   0, 'a', 0,   3,   0, 0,
                                           0, 3, 0, 0, 0, 'p', '1', 0, 2,   0,   0,   0, 'b',
                                           0, 3, 0, 0, 0, 3,   0,   0, 0,   'p', '2', 0};
    EXPECT_EQ(bytes, expected);

    // One entry alone is exactly the documented record.
    std::map<str, ItemPersistentState> one{{"a", {3, "p1"}}};
    std::vector<uint8_t> oneBytes;
    BinaryWriter oneWriter(oneBytes);
    TransferValue(oneWriter, one);
    EXPECT_EQ(oneBytes,
              (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0x70, 0x31, 0}));
}

TEST_F(MechanismPartsTest, ACutOrLyingFileKeepsOnlyTheEntriesReadInFull)
{
    const std::vector<uint8_t> whole = {2,   0, 0, 0, 2, 0, 0,   0, 'a', 0, 3, 0, 0, 0, 3, 0, 0,   0,   'p',
                                        '1', 0, 2, 0, 0, 0, 'b', 0, 3,   0, 0, 0, 3, 0, 0, 0, 'p', '2', 0};
    struct Case
    {
        std::vector<uint8_t> bytes;
        // Dropping the last three bytes removes the text 'p2' with its zero, so b has a name and
        // state but no target and is left out whole.
        size_t kept;
    } const cases[] = {
        {whole, 2},
        {std::vector<uint8_t>(whole.begin(), whole.end() - 3), 1},
        // A count far beyond what the bytes can hold.
        {{0xff, 0xff, 0xff, 0x7f, 2, 0, 0, 0, 'a', 0}, 0},
        // A name whose length runs past the end.
        {{1, 0, 0, 0, 0xff, 0, 0, 0, 'a', 0}, 0},
    };
    for (const Case& c : cases) {
        std::map<str, ItemPersistentState> read;
        BinaryReader reader(c.bytes.data(), c.bytes.size());
        TransferValue(reader, read);
        EXPECT_EQ(read.size(), c.kept);
    }
}

TEST_F(MechanismPartsTest, AVisitStoreIsNamedBySurfaceAndVisit)
{
    EXPECT_EQ(std::string(VisitStore<5>::MakeName("rg_ottoman_castle", 2).c_str()),
              "rg_ottoman_castle_visit2");
    // The template argument becomes the store index, and Load builds its name from the surface and
    // visit in the same form as MakeName.
    VisitStore<5> store;
    store.Load("mech", 1);
    EXPECT_EQ(store.Get().GetStoreIndex(), 5);
    EXPECT_EQ(std::string(store.Get().GetName().c_str()), "mech_visit1");
}

// A scene whose logical items live in a map.
class MapScene : public MechanismScene
{
public:
    int GetState(const str& item) const override
    {
        // A missing item reads as 0 without being inserted, so a test can still tell from the map
        // whether an item was ever set.
        auto found = states.find(item.c_str());
        return found == states.end() ? 0 : found->second;
    }
    void SetState(const str& item, int state) override { states[item.c_str()] = state; }
    std::map<std::string, int> states;
};

TEST_F(MechanismPartsTest, TheDialKeepsTheSignedRemainderOfItsTurns)
{
    MechanismDial dial;
    std::vector<int> angles;
    // The fourth turn reaches 360 and wraps to 0, so the fifth gives 90 again.
    for (int i = 0; i < 5; ++i) {
        dial.Turn(90);
        angles.push_back(dial.GetAngle());
    }
    EXPECT_EQ(angles, (std::vector<int>{90, 180, 270, 0, 90}));

    struct Case
    {
        std::vector<int32_t> steps;
        int angle;
        int normalized;
    } const cases[] = {
        {{-30}, -30, 330},
        {{510}, 150, 150},
        {{150}, 150, 150},
        {{-30, 30}, 0, 0},
        // 127 + INT32_MAX would overflow 32 bits.
        {{INT32_MAX, INT32_MAX}, 254, 254},
    };
    // Each case needs a fresh dial, since turns add up. For the last one, INT32_MAX leaves 127,
    // and 127 + INT32_MAX leaves 254.
    for (const Case& c : cases) {
        MechanismDial d;
        for (int32_t step : c.steps)
            d.Turn(step);
        EXPECT_EQ(d.GetAngle(), c.angle);
        EXPECT_EQ(d.GetNormalizedAngle(), c.normalized);
    }
}

TEST_F(MechanismPartsTest, TheSecretsOpenAtTheirAnglesByStoryStage)
{
    // State 1 is waiting and 3 is found; a switch state of 0 means it was never set. Stage 3 at
    // 150 finds the jewel board and sets the switch, yet is unfinished while the mini-game waits.
    // Stage 4001 at 150 is finished with the switch untouched.
    struct Case
    {
        int stage;
        int32_t step;
        int jewelBoard;
        int miniGame;
        int switchState;
        bool finished;
    } const cases[] = {
        {3, 150, 3, 1, 3, false},    {3, 240, 1, 3, 0, false},   {3, 45, 1, 1, 0, false},
        {4001, 240, 1, 1, 0, false}, {4001, 150, 3, 1, 0, true},
    };
    for (const Case& c : cases) {
        MapScene scene;
        scene.states = {{kStoryItem, c.stage}, {kJewelBoardSecret, 1}, {kMiniGameSecret, 1}};
        MechanismDial dial;
        dial.Turn(c.step);
        dial.OpenSecrets(scene);
        EXPECT_EQ(scene.GetState(kJewelBoardSecret), c.jewelBoard) << c.stage << " " << c.step;
        EXPECT_EQ(scene.GetState(kMiniGameSecret), c.miniGame) << c.stage << " " << c.step;
        EXPECT_EQ(scene.GetState(kJewelBoardSwitch), c.switchState) << c.stage << " " << c.step;
        EXPECT_EQ(MechanismDial::IsFinished(scene), c.finished) << c.stage << " " << c.step;
    }
    // Both found: finished outside stage 4001; a found secret is not set again.
    MapScene scene;
    scene.states = {{kStoryItem, 3}, {kJewelBoardSecret, 3}, {kMiniGameSecret, 3}};
    MechanismDial dial;
    dial.Turn(150);
    dial.OpenSecrets(scene);
    // The dial rests at the jewel board's angle, but the secret is already 3, so the switch is not
    // written either and has no entry in the map.
    EXPECT_EQ(scene.states.count(kJewelBoardSwitch), 0u);
    EXPECT_TRUE(MechanismDial::IsFinished(scene));
}

} // namespace
} // namespace zandor_interactive
