/*
 * Builds a closed ring of twelve cards in which neighbours have exactly two equal features. Deal
 * drives it: m_cards collects card records in the order they are made, m_solution maps a slot to
 * its record or -1, and m_dealt is the next record to write once the configured cards are in.
 * Slots with free neighbours are filled first, which leaves gaps of one or two slots, and a search
 * over the 81 feature combinations closes them. The passes rely on this order.
 */
#include "game/minigames_placement/symbol_card_deal.h"

#include "game/minigames_common/placement_kit.h"

#include "game/core/fatal_error.h"

#include "core/platform/mersenne_twister.h"

namespace zandor_interactive {

using namespace QL50;

bool SharesTwoFeatures(const SymbolCardFeatures& a, const SymbolCardFeatures& b)
{
    const int equal = int(a.colour == b.colour) + int(a.filling == b.filling) + int(a.symbol == b.symbol) +
                      int(a.count == b.count);
    return equal == 2;
}

bool SymbolCardDeal::CanDealInto(int slot) const
{
    return m_solution[size_t(slot)] < 0 && m_solution[size_t(RingLeft(slot))] < 0 &&
           m_solution[size_t(RingRight(slot))] < 0;
}

bool SymbolCardDeal::IsNewCard(const SymbolCardFeatures& card, uint32_t k) const
{
    for (uint32_t i = 0; i < k && i < uint32_t(kSlots); ++i)
        if (m_cards[i] == card)
            return false;
    return true;
}

void SymbolCardDeal::Give(int slot, uint32_t record)
{
    m_solution[size_t(slot)] = int(record);
}

void SymbolCardDeal::Deal(const std::vector<SymbolCardFeatures>& configured, MersenneTwister& random)
{
    // A placed card blocks at most three slots, its own and the two beside it, so three cards
    // leave at least 12 - 9 = 3 slots for the fourth. Four cards on 0, 3, 6 and 9 block the whole
    // ring, and the draws for a fifth would not end.
    if (configured.size() > size_t(kMostConfigured))
        FatalError("Invalid value");
    m_cards = {};
    m_solution.fill(-1);
    for (size_t i = 0; i < configured.size(); ++i)
        m_cards[i] = configured[i];

    // With at most four cards placed so far, a slot with both neighbours
    // free is always left, so the draws end.
    for (size_t i = 0; i < configured.size(); ++i) {
        int slot = RandomBelow(random, kSlots);
        while (!CanDealInto(slot))
            slot = RandomBelow(random, kSlots);
        Give(slot, uint32_t(i));
    }

    m_dealt = uint32_t(configured.size());
    // With no configured cards this gives slots 0, 2, 4, 6, 8 and 10 the records 0 to 5.
    // Afterwards no three empty slots lie side by side, which the two gap passes need.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!CanDealInto(slot))
            continue;
        // Record m_dealt lies just outside the range IsNewCard compares, so the card is not
        // compared with itself.
        SymbolCardFeatures& card = m_cards[m_dealt];
        do {
            card.colour = uint32_t(RandomBelow(random, 3));
            card.filling = uint32_t(RandomBelow(random, 3));
            card.symbol = uint32_t(RandomBelow(random, 3));
            card.count = 1 + uint32_t(RandomBelow(random, 3));
        } while (!IsNewCard(card, m_dealt));
        Give(slot, m_dealt++);
    }

    for (int slot = 0; slot < kSlots; ++slot)
        if (m_solution[size_t(slot)] < 0 && m_solution[size_t(RingLeft(slot))] >= 0 &&
            m_solution[size_t(RingRight(slot))] >= 0)
            FillSingleGap(slot);

    // Only pairs of empty slots remain. Going upwards meets the left slot of a pair first, except
    // for the pair 11 and 0, where slot 0 finds its left neighbour empty.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_solution[size_t(slot)] >= 0)
            continue;
        if (m_solution[size_t(RingLeft(slot))] < 0)
            FillDoubleGap(RingLeft(slot), slot);
        else if (m_solution[size_t(RingRight(slot))] < 0)
            FillDoubleGap(slot, RingRight(slot));
    }
}

bool SymbolCardDeal::SearchBetween(SymbolCardFeatures& record, const SymbolCardFeatures& left,
                                   const SymbolCardFeatures& right)
{
    // Count runs fastest. Between two cards {0, 0, 0, 1} the first hit is {0, 0, 1, 2}. Cards
    // already dealt are not excluded, so a gap card may repeat one.
    for (uint32_t colour = 0; colour < 3; ++colour)
        for (uint32_t filling = 0; filling < 3; ++filling)
            for (uint32_t symbol = 0; symbol < 3; ++symbol)
                for (uint32_t count = 1; count <= 3; ++count) {
                    record = SymbolCardFeatures{colour, filling, symbol, count};
                    if (SharesTwoFeatures(record, left) && SharesTwoFeatures(record, right))
                        return true;
                }
    return false;
}

void SymbolCardDeal::FillSingleGap(int slot)
{
    if (m_dealt >= uint32_t(kSlots))
        FatalError("There is no solution");
    const SymbolCardFeatures left = m_cards[size_t(m_solution[size_t(RingLeft(slot))])];
    const SymbolCardFeatures right = m_cards[size_t(m_solution[size_t(RingRight(slot))])];
    if (!SearchBetween(m_cards[m_dealt], left, right))
        FatalError("There is no solution");
    Give(slot, m_dealt++);
}

void SymbolCardDeal::FillDoubleGap(int a, int b)
{
    if (m_dealt + 1 >= uint32_t(kSlots))
        FatalError("No solution found");
    const SymbolCardFeatures left = m_cards[size_t(m_solution[size_t(RingLeft(a))])];
    const SymbolCardFeatures right = m_cards[size_t(m_solution[size_t(RingRight(b))])];
    // The first card matches the far neighbour too, so that the second one
    // has a card on each side that it can fit between.
    if (!SearchBetween(m_cards[m_dealt], left, right))
        FatalError("No solution found");
    const SymbolCardFeatures first = m_cards[m_dealt];
    Give(a, m_dealt++);
    if (!SearchBetween(m_cards[m_dealt], first, right))
        FatalError("No solution found");
    Give(b, m_dealt++);
}

} // namespace zandor_interactive
