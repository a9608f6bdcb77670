/*
 * Plays the puzzle through the surface's public input methods and checks the card table, picture
 * positions, sounds, HUD lines and delayed calls that result. The fixture class writes Lua files
 * for a surface, builds it through the factory and drains what building logged, so each test sees
 * only its own effects. Time moves only when a test steps it, 16 ms at a time, which lets tests
 * stop just before or after a limit such as the 200 ms click or the 2000 ms box delay. Card
 * identities come from the dealt solution, since the deal differs between surfaces.
 */
#include "game/minigames_placement/symbol_cards_surface.h"

#include "game/minigames_common/placement_test_support.h"
#include "game/minigames_placement/minigames_placement_installer.h"

#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/surface_factory.h"

#include "core/script/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using Strings = std::vector<std::string>;

constexpr int kSlots = SymbolCardsSurface::kSlots;
constexpr int kNone = SymbolCardTable::kNone;

// Each action has a sound file of its own, so the file name alone tells which action played. The
// wrong.ogg entry is the one a failed drop plays.
constexpr const char* kSymbolSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    card_take = { "sounds/take.ogg" },
    card_place = { "sounds/place.ogg" },
    card_locked = { "sounds/locked.ogg" },
    bp_jigsawmap_wrong = { "sounds/wrong.ogg" },
  },
}
)";

// A file of tests/fixtures/symbol_cards/.
std::string SymbolFixture(const std::string& file)
{
    // If the variable is unset or the file is absent, the text comes back empty and the check
    // below fails with the file's name.
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures != nullptr ? fixtures : "") + "/symbol_cards/" + file,
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file;
    return bytes.str();
}

// The HUD with its time counter, which writes down what is done to it.
class CountingHud : public test::FakeHud, public SceneHud
{
public:
    using FakeHud::FakeHud;
    // Being a SceneHud as well, this HUD is found by the cast in Activate, which the plain fake is
    // not.
    bool IsTimeCounterPaused() const override { return paused; }
    void SetTimeCounterPaused(bool value) override { paused = value; }
    // Counts the call and leaves paused alone, so a test can tell a reset from an unpause.
    void ResetTimeCounter() override { ++resets; }

    bool paused = false;
    int resets = 0;
};

// The scene logic whose delayed calls really go onto the surfaces' motions.
class QueueingSceneLogic : public test::FakeSceneLogic
{
public:
    QueueingSceneLogic(std::vector<std::string>* log, SurfaceContainer* container)
        : FakeSceneLogic(log), m_container(container)
    {
    }
    void QueueDelayedLuaCall(const QL50::str& code, int delayMs, const QL50::str& surface, int option,
                             const QL50::str& queue) override
    {
        // Recorded first as in the plain fake, then queued for real, so that a restart or the
        // surface's end can act on an actual pending call.
        FakeSceneLogic::QueueDelayedLuaCall(code, delayMs, surface, option, queue);
        DelayedCallPlace place;
        place.container = m_container;
        // The namespace is spelled out because the member function of the same name hides the free
        // one.
        zandor_interactive::QueueDelayedLuaCall(place, code, uint32_t(delayMs), surface, unsigned(option),
                                                queue);
    }

private:
    // Not owned; the container must outlive this object.
    SurfaceContainer* m_container;
};

class SymbolCardsSurfaceTest : public test::PlacementSurfaceTest
{
protected:
    void SetUp() override
    {
        InstallGameMinigamesPlacement();
        SetUpWithSounds(kSymbolSounds);
        // A fatal error becomes an exception, which lets the configuration tests read its message.
        test::ThrowOnFatalErrors();
    }
    void TearDown() override
    {
        // Tests set sequences that live on their own stack. Clearing the pointer here covers a
        // test that stopped early and left it behind.
        SetCurrentSequence(nullptr);
        test::EndOnFatalErrors();
        PlacementSurfaceTest::TearDown();
    }

    void UseFiles(const std::string& name, const std::string& configuration, bool box = true)
    {
        // The fixture scripts read these two Lua globals: PREFIX names the sets after the
        // instance, and NO_BOX leaves out the box and the tablet. Thus box = true writes NO_BOX =
        // false.
        const std::string prefix = "PREFIX = '" + name + "' NO_BOX = " + (box ? "false" : "true") + "\n";
        const std::string root = "minigames/" + name + "/";
        AddFile("scripts/surfaces/symbol_cards_surface.lua", prefix + configuration);
        AddFile(root + "visual_item_surface.lua", prefix + SymbolFixture("items.lua"));
        AddFile(root + "images/palette.png", test::ContentFile("minigames/jigsaw/images/palette.png"));
    }

    // The surface of the fixture under the instance name, with the
    // configuration file, at the story's episode (visit episode + 1).
    std::shared_ptr<SymbolCardsSurface> Built(const std::string& name = "mg_symbols",
                                              const char* configuration = "configuration_plain.lua",
                                              int episode = 0)
    {
        UseFiles(name, SymbolFixture(configuration));
        return BuiltAs(name, episode);
    }
    // Needs the files from UseFiles to be in place already. Episode 0 plays the configuration's
    // visit1.
    std::shared_ptr<SymbolCardsSurface> BuiltAs(const std::string& name, int episode = 0)
    {
        Store().CurrentEpisode->Get() = episode;
        std::shared_ptr<BasicSurface> made =
            GetSurfaceFactory()->CreateSurface("symbol_cards_surface", ("minigames/" + name + "/").c_str());
        auto symbols = std::static_pointer_cast<SymbolCardsSurface>(made);
        // The name must be set before loading, since the surface finds its sets by it.
        symbols->SetName(name.c_str());
        symbols->SetRect(QL50::TRect(0, 0, 1024, 768));
        symbols->Load();
        symbols->ResetStart();
        // Throws away what building logged and played, so that tests compare only what they cause.
        Take();
        TakeSounds();
        return symbols;
    }

    // Truncates just as SlotCentre does, so centres can be compared exactly.
    static TPoint CentreOf(const VisualItemSet* set)
    {
        const TVec2 c = set->GetCenter();
        return TPoint(int32_t(c.x), int32_t(c.y));
    }
    static TPoint CardCentre(const SymbolCardsSurface& symbols, int card)
    {
        return CentreOf(symbols.GetCardVisuals(card).background);
    }
    // Where a press takes the card: 20 pixels left of its centre, clear of
    // the next card of the deck row, which covers the centre.
    static TPoint Grip(const SymbolCardsSurface& symbols, int card)
    {
        const TPoint c = CardCentre(symbols, card);
        return TPoint(c.x - 20, c.y);
    }
    // Picks the card up, waits past a click and drops it at the point.
    void DragTo(SymbolCardsSurface& symbols, int card, TPoint to)
    {
        Down(symbols, Grip(symbols, card));
        ASSERT_EQ(symbols.GetTable().GetHeld(), card);
        // 14 steps of 16 ms make 224 ms, past the 200 ms within which a release would keep the
        // card in hand.
        Step(14);
        MoveTo(symbols, to);
        // The slot is judged by the release point, not by the card's centre, which lies 20 pixels
        // to its right because of the grip.
        Up(symbols, to);
    }
    // Every slot gets its solution card by hand, but for the one left out.
    void LaySolutionByHand(SymbolCardsSurface& symbols, int except = -1)
    {
        // A slot that already holds a card is passed over, whether that card is locked or was
        // placed earlier, right or wrong.
        for (int slot = 0; slot < kSlots; ++slot)
            if (slot != except && symbols.GetTable().GetPlacedIn(slot) == kNone)
                DragTo(symbols, symbols.GetTable().GetSolution(slot), symbols.SlotCentre(slot));
    }
    // For keys whose handled flag does not matter to the test.
    static void Key(BasicSurface& surface, int key)
    {
        bool handled = false;
        surface.OnKeyDown(key, 0, handled);
    }

    static bool Has(const Strings& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Frame.

TEST_F(SymbolCardsSurfaceTest, TheFrameStacksSymbolsAndLaysTheDeckRowOut)
{
    auto symbols = Built("mg_symbols", "configuration_four.lua");
    for (int kind : {32, 21, 2, 1, 0})
        EXPECT_TRUE(symbols->IsOfKind(kind)) << kind;
    EXPECT_EQ(symbols->GetTypeName(), QL50::str("symbol_cards_surface"));
    // Sets are named from 1 while slots and cards are indexed from 0, so slot 0 is slot1 and card
    // 1 is card2.
    EXPECT_EQ(symbols->GetSlotSet(0)->GetName(), QL50::str("mg_symbols_pr_slot1"));
    EXPECT_EQ(symbols->GetCardVisuals(1).background->GetName(), QL50::str("mg_symbols_pr_card2background"));

    // Slots 0 and 5 are locked: ten cards in the row, 30 pixels apart.
    const std::vector<int>& deck = symbols->GetTable().GetDeck();
    ASSERT_EQ(deck.size(), 10u);
    EXPECT_EQ(symbols->GetDeckPosition().x, 300.0f);
    // The tenth card has index 9, so it lies 9 * 30 = 270 pixels right of the first.
    EXPECT_EQ(CardCentre(*symbols, deck.back()), TPoint(300 + 270, 650));
    EXPECT_EQ(CardCentre(*symbols, symbols->GetTable().GetPlacedIn(5)), symbols->SlotCentre(5));

    // Records 0 to 3 are the configured cards: counts 1, 3, 2 and 2.
    struct Case
    {
        int card;
        std::vector<int> ys;
    };
    // Symbols stack 24 pixels apart around y 300: one sits in the middle, three start 24 above it
    // and two start 12 above it.
    for (const Case& c : {Case{0, {300}}, Case{1, {276, 300, 324}}, Case{2, {288, 312}}}) {
        symbols->PlaceCardAt(c.card, TVec2(500.0f, 300.0f));
        const auto& sets = symbols->GetCardVisuals(c.card).symbols;
        ASSERT_EQ(sets.size(), c.ys.size()) << c.card;
        for (size_t i = 0; i < sets.size(); ++i)
            EXPECT_EQ(CentreOf(sets[i]), TPoint(500, c.ys[i])) << c.card;
        EXPECT_EQ(CardCentre(*symbols, c.card), TPoint(500, 300));
    }

    // Clone names never repeat.
    std::set<std::string> names;
    size_t clones = 0;
    for (int card = 0; card < kSlots; ++card) {
        const auto& v = symbols->GetCardVisuals(card);
        // Backgrounds are left out, because with this configuration they are the art's own sets
        // and not clones.
        for (const VisualItemSet* set : {v.locked, v.gold, v.green}) {
            names.insert(set->GetName().c_str());
            ++clones;
        }
        for (const VisualItemSet* set : v.symbols) {
            names.insert(set->GetName().c_str());
            ++clones;
        }
    }
    // A repeated name would be held once in the set but counted twice, making the two numbers
    // differ.
    EXPECT_EQ(names.size(), clones);
    // The first card's locked effect is the first clone made, so it gets number 0.
    EXPECT_TRUE(names.count("mg_symbols_ef_lockedb0"));
}

TEST_F(SymbolCardsSurfaceTest, ACurioSurfaceStacksCloserAndACommonFaceIsClonedForEveryCard)
{
    UseFiles("mg_curio_shop", SymbolFixture("configuration_four.lua"));
    auto curio = BuiltAs("mg_curio_shop");
    curio->PlaceCardAt(2, TVec2(500.0f, 300.0f));
    // "curio" in the name narrows the spacing to 16, so two symbols lie 8 pixels above and below
    // the centre.
    EXPECT_EQ(CentreOf(curio->GetCardVisuals(2).symbols[0]), TPoint(500, 292));
    EXPECT_EQ(CentreOf(curio->GetCardVisuals(2).symbols[1]), TPoint(500, 308));
    curio.reset();

    // Episode 2 plays the third visit, whose configuration names a common background.
    auto symbols = Built("mg_symbols", "configuration_plain.lua", 2);
    std::set<std::string> faces;
    for (int card = 0; card < kSlots; ++card) {
        const std::string name = symbols->GetCardVisuals(card).background->GetName().c_str();
        // The name must start with the common set's name followed by "b", the mark of a cloned
        // background.
        EXPECT_EQ(name.rfind("mg_symbols_pr_cardfaceb", 0), 0u) << name;
        faces.insert(name);
    }
    // Twelve different names prove that no two cards share one clone.
    EXPECT_EQ(faces.size(), 12u);
}

TEST_F(SymbolCardsSurfaceTest, BadConfigurationsEndTheGameNamingWhatIsWrong)
{
    const std::string names =
        "colors = { 'red', 'green', 'blue' }, fillings = { 'full', 'striped', 'open' }, "
        "symbols = { 'oval', 'wave', 'diamond' }, ";
    const std::string card = "{ color = 'red', filling = 'full', symbol = 'oval', count = 1 }, ";
    struct Case
    {
        std::string table;
        std::string message;
    };
    // Each table is valid up to the fault it is meant for, because the first error met ends the
    // build. The card without a count passes the reading and fails only when it is placed.
    const std::vector<Case> cases = {
        {"surface = {}", "Symbol cards mg_symbols: no configuration_table"},
        {"surface = { configuration_table = { fillings = {}, symbols = {}, deal_cards = {} } }",
         "Symbol cards mg_symbols: the configuration has no colors"},
        {"surface = { configuration_table = { " + names + " visit1 = { locked_cards = {} } } }",
         "Symbol cards mg_symbols: the configuration has no deal_cards"},
        {"surface = { configuration_table = { " + names + " deal_cards = {}, visit1 = {} } }",
         "Symbol cards mg_symbols: the visit has no locked_cards"},
        {"surface = { configuration_table = { " + names + " deal_cards = { " + card + card + card + card +
             card + " }, visit1 = { locked_cards = {} } } }",
         "Symbol cards mg_symbols: deal_cards has 5 cards, at most 4 are dealt"},
        {"surface = { configuration_table = { " + names +
             " deal_cards = { { color = 'pink', filling = 'full', symbol = 'oval', count = 1 } }, visit1 = { "
             "locked_cards = {} } } }",
         "Index not found"},
        {"surface = { configuration_table = { " + names +
             " deal_cards = { { color = 'red', filling = 'full', symbol = 'oval' } }, visit1 = { "
             "locked_cards = {} } "
             "} }",
         "Invalid value"},
        {"surface = { configuration_table = { " + names +
             " deal_cards = {}, visit1 = { locked_cards = {}, common_cards_background = 'nothing' } } }",
         "Symbol cards mg_symbols: set nothing is missing"},
    };
    for (const Case& c : cases) {
        UseFiles("mg_symbols", c.table);
        // Files are written anew for each case, and the table's text is printed on failure to show
        // which case it was.
        EXPECT_EQ(test::FatalMessageOf([&] { BuiltAs("mg_symbols"); }), c.message) << c.table;
    }
}

// The ring's slots are 0 to 11, so 12 is one past the end and -1 lies before the start. Of the
// three entries only slot 3 is locked, and the other eleven cards stay in the deck.
TEST_F(SymbolCardsSurfaceTest, LockedEntriesOutsideTheRingLockNothing)
{
    UseFiles("mg_symbols",
             "surface = { configuration_table = { colors = { 'red', 'green', 'blue' }, "
             "fillings = { 'full', 'striped', 'open' }, symbols = { 'oval', 'wave', 'diamond' }, "
             "deal_cards = {}, visit1 = { locked_cards = { 12, -1, 3 } } } }");
    auto symbols = BuiltAs("mg_symbols");
    EXPECT_EQ(symbols->GetTable().GetPlaced(), std::vector<int>{symbols->GetTable().GetSolution(3)});
    EXPECT_EQ(symbols->GetTable().GetDeck().size(), 11u);
}

// Play.

TEST_F(SymbolCardsSurfaceTest, AQuickClickHoldsTheCardAndTheNextReleaseDropsIt)
{
    auto symbols = Built();
    // The last card of the row is covered by no other, so it can be pressed at its very centre.
    // The grab offset is then zero and the card's centre follows the pointer exactly.
    const int card = symbols->GetTable().GetDeck().back();
    Down(*symbols, CardCentre(*symbols, card));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/take.ogg"});
    Step(12); // 192 ms
    Up(*symbols, CardCentre(*symbols, card));
    EXPECT_EQ(symbols->GetTable().GetHeld(), card);
    MoveTo(*symbols, symbols->SlotCentre(3));
    EXPECT_EQ(CardCentre(*symbols, card), symbols->SlotCentre(3));
    // Brings the time since the take to 14 steps, 224 ms. The click time is measured from the
    // take, so the second release drops the card.
    Step(2);
    Up(*symbols, symbols->SlotCentre(3));
    EXPECT_EQ(symbols->GetTable().GetHeld(), kNone);
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(3), card);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
}

TEST_F(SymbolCardsSurfaceTest, ASlotCatchesReleasesWithinThirtyPixelsOnEachAxis)
{
    struct Case
    {
        TPoint offset;
        bool caught;
    };
    // The cases at exactly 30 on both axes show that the reach is a square with its edge included;
    // at 31 on a single axis the slot lets go.
    for (const Case& c :
         {Case{{30, 30}, true}, Case{{-30, -30}, true}, Case{{31, 0}, false}, Case{{0, 31}, false}}) {
        // A new surface for each case, so every drag starts from a full deck and an empty slot.
        auto symbols = Built();
        const int card = symbols->GetTable().GetDeck().back();
        const TPoint centre = symbols->SlotCentre(2);
        DragTo(*symbols, card, TPoint(centre.x + c.offset.x, centre.y + c.offset.y));
        EXPECT_EQ(symbols->GetTable().GetPlacedIn(2) == card, c.caught) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(TakeSounds().back(), c.caught ? "sounds/place.ogg" : "sounds/wrong.ogg");
        // A caught card snaps to the slot's centre; a missed one stays loose on the table.
        if (c.caught)
            EXPECT_EQ(CardCentre(*symbols, card), centre);
        else
            EXPECT_EQ(symbols->GetTable().GetLoose(), std::vector<int>{card});
    }
}

TEST_F(SymbolCardsSurfaceTest, TheLowerSlotWinsWhenTwoAreInReach)
{
    auto symbols = Built();
    const TPoint first = symbols->SlotCentre(0);
    // Slot 1 is put 40 pixels right of slot 0, so a release halfway is 20 from each and both are
    // within reach.
    symbols->GetSlotSet(1)->SetPosition(TVec2(float(first.x + 40), float(first.y)));
    const int card = symbols->GetTable().GetDeck().back();
    DragTo(*symbols, card, TPoint(first.x + 20, first.y));
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(0), card);
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(1), kNone);
}

TEST_F(SymbolCardsSurfaceTest, ADropOnAnOccupiedSlotSwapsAndTheNextReleaseDropsTheOtherCard)
{
    auto symbols = Built();
    const int a = symbols->GetTable().GetDeck().back();
    DragTo(*symbols, a, symbols->SlotCentre(4));
    // The first card has left the deck by now, so the row's last card is a different one.
    const int b = symbols->GetTable().GetDeck().back();
    TakeSounds();
    DragTo(*symbols, b, symbols->SlotCentre(4));
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(4), b);
    // The slot's former card goes straight into the hand, without a take sound of its own.
    EXPECT_EQ(symbols->GetTable().GetHeld(), a);
    EXPECT_EQ(symbols->GetTable().GetMatchLevel(a), 1u);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/take.ogg", "sounds/place.ogg"}));
    // The swapped card keeps the dropped one's take time: no click wait.
    MoveTo(*symbols, symbols->SlotCentre(7));
    Up(*symbols, symbols->SlotCentre(7));
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(7), a);
    EXPECT_EQ(symbols->GetTable().GetHeld(), kNone);
}

TEST_F(SymbolCardsSurfaceTest, LockedCardsStayAndLockedSlotsCatchNothing)
{
    // The second visit locks slots 0 and 5, each holding its solution card from the start.
    auto symbols = Built("mg_symbols", "configuration_plain.lua", 1);
    const int locked = symbols->GetTable().GetPlacedIn(0);
    ASSERT_NE(locked, kNone);
    // Pressing a locked card plays its own sound and leaves the hand empty.
    Down(*symbols, CardCentre(*symbols, locked));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/locked.ogg"});
    EXPECT_EQ(symbols->GetTable().GetHeld(), kNone);
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(0), locked);

    const int card = symbols->GetTable().GetDeck().back();
    // A locked slot is passed over in the search, so this release counts as a miss and the card is
    // left loose.
    DragTo(*symbols, card, symbols->SlotCentre(5));
    EXPECT_EQ(symbols->GetTable().GetPlacedIn(5), symbols->GetTable().GetSolution(5));
    EXPECT_EQ(TakeSounds().back(), "sounds/wrong.ogg");
    EXPECT_EQ(symbols->GetTable().GetLoose(), std::vector<int>{card});
}

TEST_F(SymbolCardsSurfaceTest, AReleaseOnTheDeckRegionSoundsWrongAndEndsTheRow)
{
    auto symbols = Built();
    // The first card is used because its move to the end of the row can be seen; the last card
    // would end up where it began.
    const int card = symbols->GetTable().GetDeck().front();
    DragTo(*symbols, card, TPoint(800, 690));
    // A return to the deck plays the same sound as a miss.
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/take.ogg", "sounds/wrong.ogg"}));
    EXPECT_EQ(symbols->GetTable().GetDeck().back(), card);
    // All twelve cards are back in the row, so the last has index 11.
    EXPECT_EQ(CardCentre(*symbols, card), TPoint(300 + 11 * 30, 650));
    EXPECT_TRUE(symbols->GetTable().GetLoose().empty());
}

TEST_F(SymbolCardsSurfaceTest, TakingADeckCardMovesTheLooseCardsOntoTheRowIn300Ms)
{
    auto symbols = Built();
    // Through slots: every deck take brings the loose cards back.
    std::vector<int> loose;
    for (int i = 0; i < 3; ++i) {
        loose.push_back(symbols->GetTable().GetDeck().front());
        DragTo(*symbols, loose.back(), symbols->SlotCentre(i));
    }
    // Taking a card from a slot does not call the loose ones back, so all three can be laid out
    // this way. The pointer stops at x 480, 520 and 560, which puts the centres 20 further right.
    for (int i = 0; i < 3; ++i)
        DragTo(*symbols, loose[size_t(i)], TPoint(480 + 40 * i, 300));
    ASSERT_EQ(symbols->GetTable().GetLoose(), loose);
    const int taken = symbols->GetTable().GetDeck().back();
    Down(*symbols, CardCentre(*symbols, taken));
    ASSERT_EQ(symbols->GetTable().GetHeld(), taken);
    const std::vector<int>& deck = symbols->GetTable().GetDeck();
    // Nine cards were in the deck: one is in hand, eight remain and the three loose ones follow
    // them.
    ASSERT_EQ(deck.size(), 11u);
    EXPECT_TRUE(std::equal(loose.begin(), loose.end(), deck.end() - 3));
    // Under way: between the table and the row.
    const TPoint row = TPoint(300 + 30 * 8, 650);
    // 8 frames are 128 ms of the 300 ms slide, so the card must be strictly between its two ends.
    Frames(*symbols, 8);
    const TPoint between = CardCentre(*symbols, loose[0]);
    EXPECT_GT(between.x, 500);
    EXPECT_LT(between.x, row.x);
    EXPECT_GT(between.y, 300);
    EXPECT_LT(between.y, row.y);
    EXPECT_TRUE(symbols->GetDeckMove()->IsRunning());
    // 20 frames in all, 320 ms, are enough for the slide to finish and the row to be laid out.
    Frames(*symbols, 12);
    for (size_t k = 0; k < deck.size(); ++k)
        EXPECT_EQ(CardCentre(*symbols, deck[k]), TPoint(300 + 30 * int(k), 650)) << k;
}

TEST_F(SymbolCardsSurfaceTest, TheHeldCardStaysInsideTheTable)
{
    auto symbols = Built();
    const int card = symbols->GetTable().GetDeck().front();
    Down(*symbols, Grip(*symbols, card));
    struct Case
    {
        TPoint pointer;
        TPoint centre;
    };
    // The card's centre is 20 pixels right of the pointer.
    for (const Case& c :
         {Case{{0, 0}, {280, 80}}, Case{{1000, 760}, {746, 548}}, Case{{500, 300}, {520, 300}}}) {
        MoveTo(*symbols, c.pointer);
        EXPECT_EQ(CardCentre(*symbols, card), c.centre) << c.pointer.x << "," << c.pointer.y;
    }
}

TEST_F(SymbolCardsSurfaceTest, OneBadPairKeepsTheRingOpenAndFixingItEndsAtOnce)
{
    auto symbols = Built();
    const SymbolCardTable& table = symbols->GetTable();
    // First shows that the dealt solution does end the game, so the later failure can come only
    // from the changed pair.
    LaySolutionByHand(*symbols);
    ASSERT_TRUE(symbols->HasEnded());
    // The solution again, then two slots swapped so that a pair breaks.
    symbols->Restart();
    LaySolutionByHand(*symbols, 0);
    const int first = table.GetSolution(0);
    // Looks for a slot whose left neighbour does not share two features with the first card;
    // putting the card there is certain to break that pair. The search starts at 2 because the
    // left neighbour of slot 1 is slot 0, the card's own place.
    int other = 2;
    for (; other < kSlots; ++other) {
        const SymbolCardFeatures& f = table.GetFeatures(first);
        const SymbolCardFeatures& left = table.GetFeatures(table.GetSolution(other - 1));
        if (!SharesTwoFeatures(f, left))
            break;
    }
    ASSERT_LT(other, kSlots) << "every card of this deal shares two features with the first";
    const int moved = table.GetPlacedIn(other);
    DragTo(*symbols, first, symbols->SlotCentre(other)); // swaps `moved` into the hand
    MoveTo(*symbols, symbols->SlotCentre(0));
    // No wait is needed before this release: the swapped card keeps the take time of the card
    // dropped before it.
    Up(*symbols, symbols->SlotCentre(0));
    ASSERT_EQ(table.GetPlacedIn(0), moved);
    EXPECT_FALSE(symbols->HasEnded());
    EXPECT_LT(table.GetMatchLevel(first), 3u);
    Take();
    // Undoes the exchange in two drops. The first swaps the moved card back into the hand, and the
    // second completes the ring.
    DragTo(*symbols, first, symbols->SlotCentre(0));
    MoveTo(*symbols, symbols->SlotCentre(other));
    Up(*symbols, symbols->SlotCentre(other));
    EXPECT_TRUE(symbols->HasEnded());
    EXPECT_TRUE(Has(Take(), "hud skip hidden"));
}

// The end.

TEST_F(SymbolCardsSurfaceTest, TheEndHidesTheButtonsAndQueuesTheBoxWhichFadesInWithTheTablet)
{
    auto symbols = Built();
    const unsigned jewels = Store().Jewels->Get();
    LaySolutionByHand(*symbols);
    ASSERT_TRUE(symbols->HasEnded());
    EXPECT_GT(Store().Jewels->Get(), jewels);
    const Strings lines = Take();
    // Gives the line's place in the log, or the number of lines if it is absent. The strict chain
    // below, ending under that number, therefore proves both the order and that all three lines
    // exist.
    const auto at = [&](const char* line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("hud skip hidden"), at("hud reset hidden"));
    EXPECT_LT(at("hud reset hidden"), at("hud back hidden"));
    EXPECT_LT(at("hud back hidden"), long(lines.size()));
    // This scene logic only records the call, so the box does not open until the test runs the Lua
    // function itself.
    EXPECT_EQ(m_logic->delayedCalls,
              Strings{"2000 ms on 'mg_symbols' mode 4 queue 'mg_symbols_openbox1': OpenBox()"});
    // Presses are ignored now.
    const int placed = symbols->GetTable().GetPlacedIn(3);
    Down(*symbols, CardCentre(*symbols, placed));
    EXPECT_EQ(symbols->GetTable().GetHeld(), kNone);

    ASSERT_TRUE(Lua("OpenBox()"));
    EXPECT_TRUE(symbols->AreCardsHidden());
    VisualItemManager& items = *symbols->GetItemManager();
    for (const char* name : {"mg_symbols_pr_openbox", "mg_symbols_pr_tablet"}) {
        VisualItemSet* set = items.GetSet(name, false);
        EXPECT_TRUE(set->IsEnabled()) << name;
        EXPECT_TRUE(set->IsFading()) << name;
    }
    // The tablet's guide is queued at the moment the box opens, after the call that opened it.
    EXPECT_EQ(m_logic->delayedCalls.back(),
              "1500 ms on 'mg_curio_shop' mode 4 queue '': ShowGuide('TabletTooltip')");

    // A restart lays the cards out again under a closed box.
    symbols->Restart();
    EXPECT_FALSE(symbols->AreCardsHidden());
    EXPECT_FALSE(items.GetSet("mg_symbols_pr_openbox", false)->IsEnabled());
    EXPECT_FALSE(symbols->HasEnded());
    EXPECT_TRUE(Has(Take(), "hud skip shown"));
}

TEST_F(SymbolCardsSurfaceTest, SkipLaysEveryCardInItsSlotAllGreenWithoutAReward)
{
    auto symbols = Built();
    // One card held, one loose.
    DragTo(*symbols, symbols->GetTable().GetDeck().front(), TPoint(500, 300));
    // A take from the deck calls the loose card back to the row, so the skip comes while that card
    // is still sliding.
    Down(*symbols, CardCentre(*symbols, symbols->GetTable().GetDeck().back()));
    const unsigned jewels = Store().Jewels->Get();
    symbols->Skip();
    EXPECT_TRUE(symbols->HasEnded());
    // A skipped puzzle ends without adding jewels, unlike one solved by hand.
    EXPECT_EQ(Store().Jewels->Get(), jewels);
    const SymbolCardTable& table = symbols->GetTable();
    EXPECT_EQ(table.GetHeld(), kNone);
    EXPECT_TRUE(table.GetDeck().empty());
    EXPECT_TRUE(table.GetLoose().empty());
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_EQ(table.GetPlacedIn(slot), table.GetSolution(slot));
        // With every slot right, each card matches both neighbours and has the highest level.
        EXPECT_EQ(table.GetMatchLevel(table.GetSolution(slot)), 3u);
        EXPECT_EQ(CardCentre(*symbols, table.GetSolution(slot)), symbols->SlotCentre(slot));
    }
    // Once ended, a skip or the cheat completes nothing more.
    Take();
    GetSession()->SetCheatMode(true);
    Key(*symbols, 'S');
    symbols->PlaceNextSolutionCard();
    // The single call is the one queued by the skip above; neither the key nor the cheat added
    // another.
    EXPECT_EQ(m_logic->delayedCalls.size(), 1u);
    EXPECT_FALSE(Has(Take(), "hud skip hidden"));
}

TEST_F(SymbolCardsSurfaceTest, TwelvePressesOfNineSolveWithEveryCardInOnePlace)
{
    auto symbols = Built();
    GetSession()->SetCheatMode(true);
    // Starts as true, so that finding false proves the surface itself wrote the flag.
    bool handled = true;
    symbols->OnKeyDown('9', 0, handled);
    EXPECT_FALSE(handled) << "no scene sequence";
    PuzzleLogicalSequence sequence;
    SetCurrentSequence(&sequence);
    // A card loose and one in the wrong slot first.
    DragTo(*symbols, symbols->GetTable().GetSolution(0), TPoint(500, 300));
    // Leaves a wrong card in slot 0, which the first press has to replace with the right one.
    DragTo(*symbols, symbols->GetTable().GetSolution(1), symbols->SlotCentre(0));
    for (int press = 0; press < 12 && !symbols->HasEnded(); ++press) {
        Key(*symbols, '9');
        const SymbolCardTable& t = symbols->GetTable();
        // With no card in hand, the three lists must add up to twelve after each press, so no card
        // is lost or held twice.
        EXPECT_EQ(t.GetDeck().size() + t.GetPlaced().size() + t.GetLoose().size(), 12u);
    }
    EXPECT_TRUE(symbols->HasEnded());
    // Cleared while the sequence still exists, as it ends with this test.
    SetCurrentSequence(nullptr);
}

TEST_F(SymbolCardsSurfaceTest, ActivationRestartsAStoppedTimeCounter)
{
    auto hud = std::make_shared<CountingHud>(&log);
    // Replaces the fixture's HUD, so that the surface finds the counting one.
    m_window->container.Clear();
    m_window->container.AddSurface(hud);
    m_hud = hud;
    auto symbols = Built();
    hud->paused = true;
    symbols->Activate();
    EXPECT_EQ(hud->resets, 1);
    EXPECT_FALSE(hud->paused);
    // The counter is already running this time, so activation must not reset it again.
    symbols->Activate();
    EXPECT_EQ(hud->resets, 1);
    EXPECT_FALSE(hud->paused);
}

TEST_F(SymbolCardsSurfaceTest, TheQueuedBoxOpensOnlyForTheLiveUnrestartedSurface)
{
    auto logic = std::make_unique<QueueingSceneLogic>(&log, &m_window->container);
    // The plain pointer is taken before the move, because the installed object belongs to the
    // installer afterwards.
    m_logic = logic.get();
    InstallFake(&SetSceneLogicInterface, std::move(logic));
    auto symbols = Built();
    symbols->SetContainerType(ContainerSlot::kMain);
    // The queued call works on the surfaces in the container, so the surface has to be in it.
    m_window->container.AddSurface(symbols);
    VisualItemSet* box = symbols->GetItemManager()->GetSet("mg_symbols_pr_openbox", false);

    // Solved, then restarted by the developer key within the two seconds.
    GetSession()->SetCheatMode(true);
    symbols->Skip();
    // 60 frames, about one second, leave the call still pending when the restart comes.
    Frames(*symbols, 60);
    Key(*symbols, 'R');
    // 160 frames in all pass the two seconds of the cancelled call, and the box must still be
    // closed.
    Frames(*symbols, 100);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(symbols->AreCardsHidden());

    // Solved again: the box opens two seconds later, over the cards; a
    // skip's ring stays on show round it.
    for (int slot = 0; slot < kSlots; ++slot)
        symbols->PlaceNextSolutionCard();
    // 120 frames are 1920 ms, just short of the delay; the ten that follow bring it to 2080 ms,
    // just past it.
    Frames(*symbols, 120);
    EXPECT_FALSE(box->IsEnabled());
    Frames(*symbols, 10);
    EXPECT_TRUE(box->IsEnabled());
    // This ending came from the cheat, not from a skip, so the cards are hidden.
    EXPECT_TRUE(symbols->AreCardsHidden());
    symbols->Restart();
    symbols->Skip();
    Frames(*symbols, 130);
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_FALSE(symbols->AreCardsHidden());

    // A surface gone before its call: the call goes with it, and a script's
    // call finds no surface.
    symbols->Restart();
    symbols->Skip();
    m_window->container.Clear();
    std::weak_ptr<SymbolCardsSurface> gone = symbols;
    symbols.reset();
    // The container and the test held the last references, which shows that the pending call does
    // not keep the surface alive.
    EXPECT_TRUE(gone.expired());
    Step(200);
    // Counted just before the script's call, so earlier warnings do not matter and the difference
    // must be exactly one.
    const int before = LogCount("OpenBox: no symbol cards are shown");
    EXPECT_TRUE(Lua("OpenBox()"));
    EXPECT_EQ(LogCount("OpenBox: no symbol cards are shown") - before, 1);
}

TEST_F(SymbolCardsSurfaceTest, TheFunctionStaysWithTheLaterSurfaceWhenAnEarlierOneGoes)
{
    auto first = Built();
    auto second = BuiltAs("mg_symbols");
    // The first surface's binding is older than the second's, so destroying it must not release
    // the function.
    first.reset();
    ASSERT_TRUE(Lua("OpenBox()"));
    EXPECT_TRUE(second->AreCardsHidden());
    // Shown again, the first of two surfaces takes the function back.
    auto third = BuiltAs("mg_symbols");
    second->Activate();
    ASSERT_TRUE(Lua("OpenBox()"));
    // Only the surface activated last reacts; the one built after it is left alone.
    EXPECT_FALSE(third->AreCardsHidden());
}

TEST_F(SymbolCardsSurfaceTest, WithoutBoxAndTabletOpeningOnlyHidesTheCards)
{
    // The last argument leaves both optional sets out of the art, so the surface must do without
    // them.
    UseFiles("mg_symbols", SymbolFixture("configuration_plain.lua"), false);
    auto symbols = BuiltAs("mg_symbols");
    for (int slot = 0; slot < kSlots; ++slot)
        symbols->PlaceNextSolutionCard();
    ASSERT_TRUE(Lua("OpenBox()"));
    EXPECT_TRUE(symbols->AreCardsHidden());
    // The one recorded call is the box's own from the ending.
    EXPECT_EQ(m_logic->delayedCalls.size(), 1u) << "no tablet guide";
}

TEST_F(SymbolCardsSurfaceTest, CardsInSlotsGlowGoldWithOneMatchAndGreenWithTwo)
{
    auto symbols = Built();
    // Slots 2, 3 and 4 are neighbours, so the card in 3 has two matches and those in 2 and 4 one
    // each. Slot 8 stands alone and has none.
    for (int slot : {2, 3, 4, 8})
        DragTo(*symbols, symbols->GetTable().GetSolution(slot), symbols->SlotCentre(slot));
    Draw(*symbols);
    // A corner of each card, clear of its symbols.
    const auto colour = [&](int slot) {
        const TPoint c = symbols->SlotCentre(slot);
        return s_context->ReadPixels(c.x - 25, c.y - 35, 1, 1);
    };
    const std::vector<uint8_t> gold = colour(2), green = colour(3), plain = colour(8);
    ASSERT_EQ(gold.size(), 4u);
    EXPECT_EQ(colour(4), gold);
    // Gold shows as strong red and green with little blue, green as a leading green channel, and a
    // card without a glow as nearly white.
    EXPECT_GT(gold[0], 200);
    EXPECT_GT(gold[1], 200);
    EXPECT_LT(gold[2], 100);
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
    EXPECT_GT(plain[0], 200);
    EXPECT_GT(plain[1], 200);
    EXPECT_GT(plain[2], 200);
}

} // namespace
} // namespace zandor_interactive
