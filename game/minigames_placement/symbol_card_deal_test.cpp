/*
 * Checks the ring deal from outside: the pair rule itself, closed rings over many seeds, which
 * record lands in which slot, repeatability, the limit on configured cards and the two public
 * predicates. DealtWith produces a finished deal from a seed, and Solution turns a slot into card
 * features by way of its record number. FirstBetween repeats the gap search in the test, so that
 * searched cards can be compared exactly and not just tested for fit.
 */
#include "game/minigames_placement/symbol_card_deal.h"

#include "game/core/fatal_test_support.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace zandor_interactive {
namespace {

using Card = SymbolCardFeatures;

constexpr int kSlots = SymbolCardDeal::kSlots;

SymbolCardDeal DealtWith(uint32_t seed, const std::vector<Card>& configured)
{
    // A new generator for each deal makes the result depend on the seed and the configured cards
    // alone.
    QL50::MersenneTwister random;
    random.Seed(seed);
    SymbolCardDeal deal;
    deal.Deal(configured, random);
    return deal;
}

const Card& Solution(const SymbolCardDeal& deal, int slot)
{
    // Needs a finished deal: the -1 of an undealt slot would become a huge index.
    return deal.GetCards()[size_t(deal.GetSolution(slot))];
}

// The first card of the enumeration (colour, filling, symbol, count) that
// shares two features with both.
Card FirstBetween(const Card& left, const Card& right)
{
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t f = 0; f < 3; ++f)
            for (uint32_t s = 0; s < 3; ++s)
                for (uint32_t n = 1; n <= 3; ++n) {
                    const Card card{c, f, s, n};
                    if (SharesTwoFeatures(card, left) && SharesTwoFeatures(card, right))
                        return card;
                }
    // Count 0 lies outside the enumeration, so this result equals no card a search can find.
    return Card{};
}

TEST(SymbolCardDeal, TwoFeaturesMeansExactlyTwoEqualOfTheFour)
{
    const Card base{0, 1, 2, 3};
    const std::vector<std::tuple<Card, bool>> cases = {
        {Card{0, 1, 2, 3}, false}, // all four
        {Card{0, 1, 2, 1}, false}, // three
        {Card{0, 1, 0, 1}, true},  // colour and filling
        {Card{1, 1, 0, 3}, true},  // filling and count
        {Card{0, 0, 0, 1}, false}, // colour only
        {Card{1, 0, 1, 1}, false}, // none
    };
    for (const auto& [card, shares] : cases) {
        EXPECT_EQ(SharesTwoFeatures(base, card), shares)
            << card.colour << card.filling << card.symbol << card.count;
        // The rule must not depend on the order of the two cards, because the ring code passes
        // them either way round.
        EXPECT_EQ(SharesTwoFeatures(card, base), shares);
    }
}

TEST(SymbolCardDeal, EveryRingOfAThousandSeedsClosesWithTheConfiguredCardsInIt)
{
    const std::vector<Card> configured = {{0, 0, 0, 1}, {1, 2, 0, 3}, {2, 1, 1, 2}, {0, 2, 2, 2}};
    // Takes the first 0, 1, 2, 3 and 4 cards in turn, each with 1000 seeds, which makes 5000
    // deals.
    for (size_t n = 0; n <= configured.size(); ++n) {
        const std::vector<Card> cards(configured.begin(), configured.begin() + long(n));
        for (uint32_t seed = 1; seed <= 1000; ++seed) {
            const SymbolCardDeal deal = DealtWith(seed, cards);
            ASSERT_EQ(deal.GetDealtCount(), 12u) << n << " cards, seed " << seed;
            // Twelve different numbers mean that no record sits in two slots, and a smallest
            // number of 0 rules out the -1 of an empty slot.
            std::set<int> records;
            for (int slot = 0; slot < kSlots; ++slot) {
                records.insert(deal.GetSolution(slot));
                // RingRight(11) is 0, so the pair that closes the ring is checked as well.
                ASSERT_TRUE(SharesTwoFeatures(Solution(deal, slot), Solution(deal, RingRight(slot))))
                    << n << " cards, seed " << seed << ", slots " << slot << " and " << RingRight(slot);
            }
            // Every record has one slot; the configured ones keep their features.
            ASSERT_EQ(records.size(), 12u);
            ASSERT_EQ(*records.begin(), 0);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(deal.GetCards()[i], cards[i]);
        }
    }
}

TEST(SymbolCardDeal, WithoutConfiguredCardsTheEvenSlotsAreRandomAndTheOddOnesSearched)
{
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        const SymbolCardDeal deal = DealtWith(seed, {});
        std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> random;
        for (int slot = 0; slot < kSlots; slot += 2) {
            // The upward pass fills every second slot, so slot 6 holds record 3.
            EXPECT_EQ(deal.GetSolution(slot), slot / 2) << seed;
            const Card& c = Solution(deal, slot);
            random.insert({c.colour, c.filling, c.symbol, c.count});
            EXPECT_GE(c.count, 1u);
            EXPECT_LE(c.count, 3u);
        }
        // Six entries in the set mean that the six random cards differ from each other.
        EXPECT_EQ(random.size(), 6u) << "seed " << seed;
        for (int slot = 1; slot < kSlots; slot += 2) {
            // The single gaps are closed in slot order after the six random cards: slot 1 gets
            // record 6, slot 11 gets 6 + 5 = 11.
            EXPECT_EQ(deal.GetSolution(slot), 6 + slot / 2);
            EXPECT_EQ(Solution(deal, slot),
                      FirstBetween(Solution(deal, slot - 1), Solution(deal, RingRight(slot))));
        }
    }
}

TEST(SymbolCardDeal, TheSameSeedDealsTheSameRing)
{
    const std::vector<Card> configured = {{2, 2, 2, 3}, {0, 1, 2, 1}};
    const SymbolCardDeal a = DealtWith(77, configured);
    const SymbolCardDeal b = DealtWith(77, configured);
    const SymbolCardDeal other = DealtWith(78, configured);
    bool differs = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_EQ(a.GetSolution(slot), b.GetSolution(slot));
        EXPECT_EQ(Solution(a, slot), Solution(b, slot));
        // One differing slot is enough, since the other seed may well repeat some cards.
        differs = differs || !(Solution(a, slot) == Solution(other, slot));
    }
    EXPECT_TRUE(differs);
}

TEST(SymbolCardDeal, MoreThanFourConfiguredCardsAreRefused)
{
    // Paired with EndOnFatalErrors below. EXPECT_EQ does not leave the test on a mismatch, so that
    // call is still reached.
    test::ThrowOnFatalErrors();
    const std::vector<Card> five(5, Card{0, 0, 0, 1});
    EXPECT_EQ(test::FatalMessageOf([&] { DealtWith(1, five); }), "Invalid value");
    test::EndOnFatalErrors();
}

TEST(SymbolCardDeal, ASlotTakesACardOnlyWithBothNeighboursFreeAndRandomCardsAreNew)
{
    SymbolCardDeal deal;
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_EQ(deal.GetSolution(slot), -1);
        EXPECT_TRUE(deal.CanDealInto(slot));
    }
    QL50::MersenneTwister random;
    random.Seed(5);
    deal.Deal({}, random);
    for (int slot = 0; slot < kSlots; ++slot)
        EXPECT_FALSE(deal.CanDealInto(slot));
    // Record 3 was made at random: none before it has its features.
    EXPECT_TRUE(deal.IsNewCard(deal.GetCards()[3], 3));
    // With k = 4 the compared range includes record 3 itself, so the card counts as known. With k
    // = 0 nothing is compared and any card is new.
    EXPECT_FALSE(deal.IsNewCard(deal.GetCards()[3], 4));
    EXPECT_TRUE(deal.IsNewCard(deal.GetCards()[0], 0));
}

} // namespace
} // namespace zandor_interactive
