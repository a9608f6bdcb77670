#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// What a symbol card shows: colour, filling and symbol are indices 0 to 2
// into the puzzle's three name lists, count is the number of symbols, 1 to 3.
struct SymbolCardFeatures
{
    uint32_t colour = 0;
    uint32_t filling = 0;
    uint32_t symbol = 0;
    uint32_t count = 0;

    bool operator==(const SymbolCardFeatures& other) const
    {
        return colour == other.colour && filling == other.filling && symbol == other.symbol &&
               count == other.count;
    }
};

// Exactly two of the four features are equal: neither one nor three.
bool SharesTwoFeatures(const SymbolCardFeatures& a, const SymbolCardFeatures& b);

// The ring of the symbol cards: slot i neighbours (i + 11) mod 12 and
// (i + 1) mod 12.
constexpr int kSymbolCardSlots = 12;
inline int RingLeft(int slot)
{
    return (slot + kSymbolCardSlots - 1) % kSymbolCardSlots;
}
inline int RingRight(int slot)
{
    return (slot + 1) % kSymbolCardSlots;
}

// Deals the solution ring: twelve card records, each given to one slot, so
// that every two neighbouring slots hold cards sharing exactly two features.
// The configured cards come first at random slots whose neighbours are free;
// random, pairwise new cards fill every slot that still has both neighbours
// free; the gaps of one and then of two slots left between them are filled
// by the first fitting card of a fixed enumeration.
class SymbolCardDeal
{
public:
    static constexpr int kSlots = kSymbolCardSlots;
    // More configured cards may find no slot with both neighbours free.
    static constexpr int kMostConfigured = 4;

    SymbolCardDeal() { m_solution.fill(-1); }

    // Records 0 to n - 1 take the configured cards; more than kMostConfigured
    // is fatal "Invalid value". A gap no card fits is fatal ("There is no
    // solution", "No solution found"); neither happens with valid features.
    void Deal(const std::vector<SymbolCardFeatures>& configured, QL50::MersenneTwister& random);

    // The slot and both its neighbours hold no solution card.
    bool CanDealInto(int slot) const;
    // None of the records 0 .. k - 1 has the card's four features.
    bool IsNewCard(const SymbolCardFeatures& card, uint32_t k) const;

    const std::array<SymbolCardFeatures, kSlots>& GetCards() const { return m_cards; }
    // The record dealt into the slot; -1 before the deal.
    int GetSolution(int slot) const { return m_solution[size_t(slot)]; }
    uint32_t GetDealtCount() const { return m_dealt; }

private:
    void FillSingleGap(int slot);
    void FillDoubleGap(int a, int b);
    // Writes the first card of the enumeration that shares two features with
    // both into the record; false when none does.
    bool SearchBetween(SymbolCardFeatures& record, const SymbolCardFeatures& left,
                       const SymbolCardFeatures& right);
    void Give(int slot, uint32_t record);

    std::array<SymbolCardFeatures, kSlots> m_cards{};
    std::array<int, kSlots> m_solution{};
    uint32_t m_dealt = 0;
};

} // namespace zandor_interactive
