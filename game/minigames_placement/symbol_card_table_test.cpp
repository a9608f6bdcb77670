/*
 * Plays through the card table without pictures: restart, taking and dropping, swapping,
 * completing the ring and the two ways of laying the solution automatically. The fixture makes one
 * fixed deal and a table that reads it, and the tests call Restart themselves once any locked
 * slots are set. ExpectOnePlaceEach is the shared check after a run of moves, that no card was
 * lost or doubled between deck, slots, loose cards and hand.
 */
#include "game/minigames_placement/symbol_card_table.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zandor_interactive {
namespace {

constexpr int kTableSlots = SymbolCardTable::kSlots;
constexpr int kNone = SymbolCardTable::kNone;

// The deal is declared before the table because the table is built from a reference to it. SetUp
// fills the deal only afterwards, which works since the table looks cards up in it at each call.
class SymbolCardTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QL50::MersenneTwister random;
        random.Seed(11);
        deal.Deal({}, random);
    }

    // Every card lies in exactly one place.
    void ExpectOnePlaceEach() const
    {
        // Gathers the cards of all four places and compares them, sorted, with 0 to 11: a lost
        // card shortens the list and a doubled one lengthens it. The loop over the slots then
        // checks the other direction, that SlotOf leads back to the same slot and that as many
        // slots are filled as cards are listed as placed.
        std::vector<int> seen;
        const auto add = [&](const std::vector<int>& cards) {
            seen.insert(seen.end(), cards.begin(), cards.end());
        };
        add(table.GetDeck());
        add(table.GetPlaced());
        add(table.GetLoose());
        if (table.GetHeld() != kNone)
            seen.push_back(table.GetHeld());
        std::sort(seen.begin(), seen.end());
        std::vector<int> all(kTableSlots);
        for (int i = 0; i < kTableSlots; ++i)
            all[size_t(i)] = i;
        EXPECT_EQ(seen, all);
        int filled = 0;
        for (int slot = 0; slot < kTableSlots; ++slot)
            if (table.GetPlacedIn(slot) != kNone) {
                ++filled;
                EXPECT_EQ(table.SlotOf(table.GetPlacedIn(slot)), slot);
            }
        EXPECT_EQ(filled, int(table.GetPlaced().size()));
    }

    // Fills every slot with its solution card from the deck.
    void LaySolutionByHand()
    {
        // Expects a table fresh from Restart, with the cards of the unlocked slots in the deck.
        // Each round ends with an empty hand, as the next take requires.
        for (int slot = 0; slot < kTableSlots; ++slot) {
            if (table.IsLockedSlot(slot))
                continue;
            table.TakeFromDeck(table.GetSolution(slot));
            table.DropIntoSlot(slot);
        }
    }

    SymbolCardDeal deal;
    SymbolCardTable table{deal};
};

TEST_F(SymbolCardTableTest, RestartLaysTheLockedSlotsAndDealsTheRestToTheDeckInSlotOrder)
{
    // Slot numbers are not wrapped around the ring: 12 does not stand for slot 0, nor -1 for slot
    // 11.
    table.SetLockedSlots({0, 5, 12, -1});
    table.Restart();
    EXPECT_EQ(table.GetPlaced(), (std::vector<int>{table.GetSolution(0), table.GetSolution(5)}));
    std::vector<int> deck;
    for (int slot = 0; slot < kTableSlots; ++slot)
        if (slot != 0 && slot != 5)
            deck.push_back(table.GetSolution(slot));
    EXPECT_EQ(table.GetDeck(), deck);
    EXPECT_TRUE(table.IsLocked(table.GetSolution(0)));
    EXPECT_FALSE(table.IsLocked(table.GetSolution(1)));
    // 12 and -1 lock nothing.
    EXPECT_FALSE(table.IsLockedSlot(11));
    // Slots 0 and 5 are not neighbours and the slots beside them are empty, so nothing raises the
    // level.
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(0)), 1u);
    ExpectOnePlaceEach();
}

TEST_F(SymbolCardTableTest, GlowLevelsCountTheMatchingNeighbours)
{
    table.Restart();
    table.TakeFromDeck(table.GetSolution(3));
    table.DropIntoSlot(3);
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(3)), 1u);
    table.TakeFromDeck(table.GetSolution(4));
    table.DropIntoSlot(4);
    // Neighbouring solution cards share two features by the deal, so each neighbour laid beside
    // slot 3 adds one: 1 alone, 2 with slot 4, 3 with slot 2 as well.
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(3)), 2u);
    table.TakeFromDeck(table.GetSolution(2));
    table.DropIntoSlot(2);
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(3)), 3u);
    // Taken out: level 1 for it, and its neighbour drops back.
    ASSERT_TRUE(table.TakeFromSlot(3));
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(3)), 1u);
    // Slot 5 is still empty, so without the card of slot 3 this one has no neighbour left.
    EXPECT_EQ(table.GetMatchLevel(table.GetSolution(4)), 1u);
    ExpectOnePlaceEach();
}

TEST_F(SymbolCardTableTest, ADropOntoAnOccupiedSlotSwapsTheCardIntoTheHand)
{
    table.Restart();
    const int first = table.GetSolution(1);
    const int second = table.GetSolution(2);
    table.TakeFromDeck(first);
    EXPECT_EQ(table.DropIntoSlot(1), kNone);
    table.TakeFromDeck(second);
    // Both cards are real here: the one from the hand takes the slot, and the one that lay there
    // is returned and held at the same time.
    EXPECT_EQ(table.DropIntoSlot(1), first);
    EXPECT_EQ(table.GetHeld(), first);
    EXPECT_EQ(table.GetPlacedIn(1), second);
    EXPECT_EQ(table.GetMatchLevel(first), 1u);
    ExpectOnePlaceEach();
}

TEST_F(SymbolCardTableTest, TakingFromTheDeckBringsTheLooseCardsBackBehindTheRow)
{
    table.Restart();
    // Through slots: every deck take brings the loose cards back.
    for (int slot = 0; slot < 3; ++slot) {
        table.TakeFromDeck(table.GetDeck().front());
        table.DropIntoSlot(slot);
    }
    for (int slot = 0; slot < 3; ++slot) {
        table.TakeFromSlot(slot);
        table.DropLoose();
    }
    // A copy, because the next take from the deck empties the table's own list.
    const std::vector<int> loose = table.GetLoose();
    ASSERT_EQ(loose.size(), 3u);
    // Read before the take, which shifts the deck. Nine cards are in it at this point.
    const int taken = table.GetDeck()[2];
    EXPECT_EQ(table.TakeFromDeck(taken), loose);
    EXPECT_TRUE(table.GetLoose().empty());
    // The deck now has 9 - 1 + 3 = 11 cards, and the last three must be the loose ones in their
    // old order.
    EXPECT_TRUE(std::equal(loose.begin(), loose.end(), table.GetDeck().end() - 3));
    EXPECT_EQ(table.GetHeld(), taken);
    table.DropOnDeck();
    EXPECT_EQ(table.GetDeck().back(), taken);
    ExpectOnePlaceEach();
}

TEST_F(SymbolCardTableTest, ALockedSlotGivesNothingUp)
{
    table.SetLockedSlots({5});
    table.Restart();
    EXPECT_FALSE(table.TakeFromSlot(5));
    // A refused take must leave the hand empty as well as the slot filled.
    EXPECT_EQ(table.GetHeld(), kNone);
    EXPECT_EQ(table.GetPlacedIn(5), table.GetSolution(5));
}

TEST_F(SymbolCardTableTest, TheRingClosesOnlyWhenEveryPairSharesTwoFeatures)
{
    table.Restart();
    LaySolutionByHand();
    EXPECT_TRUE(table.IsRingComplete());
    // In a complete ring both neighbours match, so each card stands at 1 + 2 = 3.
    for (int slot = 0; slot < kTableSlots; ++slot)
        EXPECT_EQ(table.GetMatchLevel(table.GetPlacedIn(slot)), 3u);

    // Any other valid ring wins too: the ring read backwards.
    table.Restart();
    for (int slot = 0; slot < kTableSlots; ++slot) {
        // Slot 0 gets the card of slot 11, slot 1 that of slot 10, and so on. Cards that were
        // neighbours stay neighbours, also across the join of 11 and 0, so every pair still fits.
        table.TakeFromDeck(table.GetSolution(kTableSlots - 1 - slot));
        table.DropIntoSlot(slot);
    }
    EXPECT_TRUE(table.IsRingComplete());

    // Swapping two cards that do not fit breaks a pair.
    table.Restart();
    LaySolutionByHand();
    bool broken = false;
    // Tries slot 0 with one partner after another, since a swap may happen to leave a ring that
    // fits. Three moves make the swap: take the card of slot 0, drop it on the other slot, then
    // drop the card that came into the hand on slot 0.
    for (int other = 2; other < kTableSlots && !broken; ++other) {
        table.TakeFromSlot(0);
        table.DropIntoSlot(other); // swaps the card of `other` into the hand
        table.DropIntoSlot(0);
        broken = !table.IsRingComplete();
        if (!broken) {
            // The same three moves once more restore the solution before the next partner is
            // tried.
            table.TakeFromSlot(0);
            table.DropIntoSlot(other);
            table.DropIntoSlot(0);
        }
    }
    EXPECT_TRUE(broken);
    ExpectOnePlaceEach();
}

TEST_F(SymbolCardTableTest, TheCheatTakesTheSolutionCardFromWhereverItLies)
{
    table.SetLockedSlots({0});
    table.Restart();
    // Slot 1 holds the card of slot 2, the card of slot 1 is in the hand, one
    // lies loose.
    table.TakeFromDeck(table.GetSolution(3));
    table.DropLoose();
    // This take also moves the loose card to the end of the deck, behind the rest of the row.
    table.TakeFromDeck(table.GetSolution(2));
    table.DropIntoSlot(1);
    table.TakeFromDeck(table.GetSolution(1));
    int presses = 0;
    // The first press fills slot 1 from the hand and sends the card of slot 2 to the deck, from
    // where the second press takes it.
    while (table.PlaceNextSolutionCard() != kNone) {
        ++presses;
        ExpectOnePlaceEach();
    }
    // Slot 0 is locked and holds its card from the start, so at most the other eleven slots need a
    // press.
    EXPECT_LE(presses, 11);
    EXPECT_TRUE(table.IsRingComplete());
    EXPECT_TRUE(table.GetDeck().empty());
    EXPECT_TRUE(table.GetLoose().empty());
    EXPECT_EQ(table.GetHeld(), kNone);
}

TEST_F(SymbolCardTableTest, LayingOutTheSolutionEmptiesEveryOtherPlace)
{
    table.Restart();
    table.TakeFromDeck(table.GetSolution(4));
    table.DropLoose();
    // The hand still holds this card when the solution is laid, so the layout must clear the hand
    // too and not list the card twice.
    table.TakeFromDeck(table.GetSolution(6));
    table.LayOutSolution();
    ExpectOnePlaceEach();
    EXPECT_EQ(table.GetPlaced().size(), 12u);
    for (int slot = 0; slot < kTableSlots; ++slot) {
        EXPECT_EQ(table.GetPlacedIn(slot), table.GetSolution(slot));
        EXPECT_EQ(table.GetMatchLevel(table.GetSolution(slot)), 3u);
    }
}

} // namespace
} // namespace zandor_interactive
