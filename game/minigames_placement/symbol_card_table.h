#pragma once

#include "game/minigames_placement/symbol_card_deal.h"

#include <array>
#include <vector>

namespace zandor_interactive {

// Where the twelve dealt cards lie during play, without pictures: each card
// is in the deck row, in one slot (and the placed list), loose on the table
// or in the hand. Cards are the deal's record numbers. A card in a slot has
// a match level, 1 + the number of its ring neighbours it shares exactly two
// features with; a card out of a slot has level 1. Cards of locked slots are
// laid by Restart and never move.
class SymbolCardTable
{
public:
    static constexpr int kSlots = kSymbolCardSlots;
    static constexpr int kNone = -1;

    explicit SymbolCardTable(const SymbolCardDeal& deal) : m_deal(deal) {}

    // Slot numbers outside 0 to 11 lock nothing.
    void SetLockedSlots(const std::vector<int>& slots) { m_lockedSlots = slots; }
    bool IsLockedSlot(int slot) const;

    // Empties every place; then each locked slot gets its solution card,
    // locked, and the other solution cards go to the deck in slot order.
    void Restart();

    // Taking a card into the hand, which must be empty. A loose card leaves
    // the loose cards; a deck card leaves the deck, and every loose card is
    // appended to the deck behind it (those are returned, in order).
    void TakeLoose(int card);
    std::vector<int> TakeFromDeck(int card);
    // A placed card of an unlocked slot leaves it with level 1; false, and
    // nothing changes, for a locked slot.
    bool TakeFromSlot(int slot);

    // The held card goes into the slot (which must not be locked); a card
    // that lay there comes into the hand with level 1 and is returned, else
    // kNone. The levels of the slot and its neighbours are brought up to date.
    int DropIntoSlot(int slot);
    // The held card goes to the end of the deck, or stays loose where it is.
    void DropOnDeck();
    void DropLoose();

    // Every slot filled and every neighbouring pair sharing two features.
    bool IsRingComplete() const;
    // Every card into its solution slot, nothing left in the deck, loose or
    // in the hand.
    void LayOutSolution();
    // The first slot not holding its solution card gets it, from wherever it
    // lies; the card it replaces goes to the end of the deck. The slot
    // filled, or kNone when every slot holds its solution card.
    int PlaceNextSolutionCard();

    void UpdateMatchLevel(int slot);

    const std::vector<int>& GetDeck() const { return m_deck; }
    const std::vector<int>& GetPlaced() const { return m_placed; }
    const std::vector<int>& GetLoose() const { return m_loose; }
    int GetHeld() const { return m_held; }
    int GetPlacedIn(int slot) const { return m_slots[size_t(slot)]; }
    // The slot holding the card; kNone when it lies in none.
    int SlotOf(int card) const;
    int GetSolution(int slot) const { return m_deal.GetSolution(slot); }
    uint32_t GetMatchLevel(int card) const { return m_levels[size_t(card)]; }
    bool IsLocked(int card) const { return m_locked[size_t(card)]; }
    const SymbolCardFeatures& GetFeatures(int card) const { return m_deal.GetCards()[size_t(card)]; }

private:
    void Put(int slot, int card);
    void UpdateAround(int slot);
    static void Erase(std::vector<int>& list, int card);

    const SymbolCardDeal& m_deal;
    std::vector<int> m_lockedSlots;
    std::vector<int> m_deck;
    std::vector<int> m_placed;
    std::vector<int> m_loose;
    int m_held = kNone;
    std::array<int, kSlots> m_slots{kNone, kNone, kNone, kNone, kNone, kNone,
                                    kNone, kNone, kNone, kNone, kNone, kNone};
    std::array<uint32_t, kSlots> m_levels{};
    std::array<bool, kSlots> m_locked{};
};

} // namespace zandor_interactive
