/*
 * Moves the dealt cards between deck, slots, loose cards and hand, and keeps the match levels in
 * step. m_slots says which card a slot holds and m_placed lists the same cards in the order they
 * were laid, so a change to one needs the matching change to the other. Restart must run before
 * play, because it fills the deck from the deal. Moves that change a slot then refresh the levels
 * around it, as a level depends on the card and its two ring neighbours.
 */
#include "game/minigames_placement/symbol_card_table.h"

#include <algorithm>

namespace zandor_interactive {

void SymbolCardTable::Erase(std::vector<int>& list, int card)
{
    // A card that is not in the list leaves it unchanged, which lets PlaceNextSolutionCard call
    // this without knowing where the card lies.
    list.erase(std::remove(list.begin(), list.end(), card), list.end());
}

bool SymbolCardTable::IsLockedSlot(int slot) const
{
    return std::find(m_lockedSlots.begin(), m_lockedSlots.end(), slot) != m_lockedSlots.end();
}

int SymbolCardTable::SlotOf(int card) const
{
    // Expects a real card, since kNone would match the first empty slot.
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_slots[size_t(slot)] == card)
            return slot;
    return kNone;
}

void SymbolCardTable::Restart()
{
    m_deck.clear();
    m_placed.clear();
    m_loose.clear();
    for (int slot = 0; slot < kSlots; ++slot) {
        const int card = m_slots[size_t(slot)];
        // Only cards in slots can have a level above 1, so resetting these is enough.
        if (card != kNone)
            m_levels[size_t(card)] = 1;
        m_slots[size_t(slot)] = kNone;
    }
    m_held = kNone;
    for (int slot = 0; slot < kSlots; ++slot) {
        const int card = GetSolution(slot);
        if (card < 0)
            continue;
        if (IsLockedSlot(slot)) {
            m_locked[size_t(card)] = true;
            m_slots[size_t(slot)] = card;
            m_placed.push_back(card);
        } else {
            m_locked[size_t(card)] = false;
            m_deck.push_back(card);
        }
    }
    // Levels wait until every locked card lies. With 4 and 5 locked, slot 4 would otherwise be
    // counted before its neighbour is there.
    for (int slot = 0; slot < kSlots; ++slot)
        UpdateMatchLevel(slot);
}

void SymbolCardTable::TakeLoose(int card)
{
    Erase(m_loose, card);
    m_held = card;
}

std::vector<int> SymbolCardTable::TakeFromDeck(int card)
{
    Erase(m_deck, card);
    m_held = card;
    std::vector<int> moved;
    // The swap empties m_loose and keeps its order. Deck 4 7 9 with loose 2 5, taking 7, becomes 4
    // 9 2 5 and returns 2 5.
    moved.swap(m_loose);
    m_deck.insert(m_deck.end(), moved.begin(), moved.end());
    return moved;
}

bool SymbolCardTable::TakeFromSlot(int slot)
{
    const int card = m_slots[size_t(slot)];
    if (card == kNone || IsLockedSlot(slot))
        return false;
    m_slots[size_t(slot)] = kNone;
    // Set by hand, because UpdateMatchLevel skips the slot now that it is empty.
    m_levels[size_t(card)] = 1;
    Erase(m_placed, card);
    m_held = card;
    UpdateAround(slot);
    return true;
}

void SymbolCardTable::Put(int slot, int card)
{
    m_slots[size_t(slot)] = card;
    // A card that PlaceNextSolutionCard moves from another slot is still listed here and must not
    // be entered twice.
    if (std::find(m_placed.begin(), m_placed.end(), card) == m_placed.end())
        m_placed.push_back(card);
}

int SymbolCardTable::DropIntoSlot(int slot)
{
    // Saved first, because a card lying in the slot takes over m_held. The hand must not be empty
    // here.
    const int dropped = m_held;
    const int previous = m_slots[size_t(slot)];
    m_held = kNone;
    if (previous != kNone) {
        Erase(m_placed, previous);
        m_levels[size_t(previous)] = 1;
        m_held = previous;
    }
    Put(slot, dropped);
    UpdateAround(slot);
    return previous;
}

void SymbolCardTable::DropOnDeck()
{
    if (m_held != kNone)
        m_deck.push_back(m_held);
    m_held = kNone;
}

void SymbolCardTable::DropLoose()
{
    if (m_held != kNone)
        m_loose.push_back(m_held);
    m_held = kNone;
}

bool SymbolCardTable::IsRingComplete() const
{
    // Compares neighbours with each other and not with the solution, so any ring that fits is
    // complete.
    for (int slot = 0; slot < kSlots; ++slot) {
        const int card = m_slots[size_t(slot)];
        const int right = m_slots[size_t(RingRight(slot))];
        if (card == kNone || right == kNone || !SharesTwoFeatures(GetFeatures(card), GetFeatures(right)))
            return false;
    }
    return true;
}

void SymbolCardTable::LayOutSolution()
{
    m_deck.clear();
    m_loose.clear();
    m_placed.clear();
    m_held = kNone;
    for (int slot = 0; slot < kSlots; ++slot)
        Put(slot, GetSolution(slot));
    // A second pass, since a level is right only once both neighbours lie in place.
    for (int slot = 0; slot < kSlots; ++slot)
        UpdateMatchLevel(slot);
}

int SymbolCardTable::PlaceNextSolutionCard()
{
    // Slots before the first mismatch already hold their own cards, so the wanted card can only
    // come from a later slot. A call therefore never undoes an earlier one, and twelve calls at
    // most complete the ring.
    for (int slot = 0; slot < kSlots; ++slot) {
        const int card = GetSolution(slot);
        if (m_slots[size_t(slot)] == card)
            continue;
        // The card leaves wherever it lies, so it is in one place only.
        const int from = SlotOf(card);
        if (from != kNone) {
            m_slots[size_t(from)] = kNone;
            UpdateAround(from);
        }
        if (m_held == card)
            m_held = kNone;
        Erase(m_deck, card);
        Erase(m_loose, card);
        const int replaced = m_slots[size_t(slot)];
        if (replaced != kNone) {
            Erase(m_placed, replaced);
            m_levels[size_t(replaced)] = 1;
            // The replaced card may belong to a later slot, and a later call then fetches it from
            // the deck.
            m_deck.push_back(replaced);
        }
        Put(slot, card);
        UpdateAround(slot);
        return slot;
    }
    return kNone;
}

void SymbolCardTable::UpdateAround(int slot)
{
    UpdateMatchLevel(RingLeft(slot));
    UpdateMatchLevel(slot);
    UpdateMatchLevel(RingRight(slot));
}

void SymbolCardTable::UpdateMatchLevel(int slot)
{
    const int card = m_slots[size_t(slot)];
    if (card == kNone)
        return;
    // Ranges from 1 with no matching neighbour to 3 with both matching.
    uint32_t level = 1;
    for (const int neighbour : {m_slots[size_t(RingLeft(slot))], m_slots[size_t(RingRight(slot))]})
        if (neighbour != kNone && SharesTwoFeatures(GetFeatures(neighbour), GetFeatures(card)))
            ++level;
    m_levels[size_t(card)] = level;
}

} // namespace zandor_interactive
