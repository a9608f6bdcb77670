#pragma once

#include "game/minigames_common/placement_kit.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/minigames_placement/symbol_card_deal.h"
#include "game/minigames_placement/symbol_card_table.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"

#include "core/platform/mersenne_twister.h"

#include <array>
#include <memory>
#include <vector>

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;

// The symbol cards: twelve cards, dealt once per surface so that a ring of
// twelve slots can hold them with every two neighbours sharing exactly two of
// colour, filling, symbol and count. Cards of the visit's locked slots start
// in place; the others wait in a deck row and are dragged into the slots,
// swapped, put back on the deck or left loose. A card in a slot glows gold
// with one matching neighbour and green with two. A complete ring ends the
// puzzle; two seconds later "OpenBox()" hides the cards and fades in the box
// and its tablet. A skip's ring stays on show round the box: the player sees
// the solution the skip gave, as every skipped puzzle shows its own.
//
// Sets, after the surface's instance name: "_pr_symbol<colour><filling>
// <symbol>" (27 templates), "_pr_slot1..12", "_pr_card1..12background" (or
// the visit's "common_cards_background", cloned), "_ef_locked",
// "_ef_goldslot", "_ef_greenslot"; and the sets containing "_pr_openbox",
// "_pr_tablet" (both optional), "_rg_deckposition", "_rg_deckregion" and
// the two render layers.
class SymbolCardsSurface : public SurfaceOfKind<SurfaceKind::kSymbolCards>
{
public:
    static constexpr int kSlots = kSymbolCardSlots;
    static constexpr uint32_t kClickMs = 200;
    static constexpr int kCatchDistance = 30;
    static constexpr uint32_t kDeckMoveMs = 300;
    static constexpr uint32_t kOpenBoxDelayMs = 2000;
    static constexpr uint32_t kBoxFadeSteps = 100;
    static constexpr uint32_t kTabletGuideDelayMs = 1500;
    static constexpr int32_t kDefaultSpaceBetweenCards = 30;
    static constexpr const char* kOpenBoxFunction = "OpenBox";

    // One card's pictures.
    struct CardVisuals
    {
        VisualItemSet* background = nullptr;
        VisualItemSet* locked = nullptr;
        VisualItemSet* green = nullptr;
        VisualItemSet* gold = nullptr;
        std::vector<VisualItemSet*> symbols;
        uint32_t spacing = 0;
    };

    explicit SymbolCardsSurface(const QL50::str& root);
    ~SymbolCardsSurface() override;

    void Update() override;
    void Activate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;
    void Restart() override;
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override;
    void BuildVisuals() override;

    // The held card into the slot within reach of the point; false when none.
    bool TryDropIntoSlot(const QL50::TPoint& point);
    // The cheat: the next slot gets its solution card.
    void PlaceNextSolutionCard();
    // Hides the cards and fades in the box and the tablet.
    void OpenBox();

    // Card presentation.
    void PlaceCardAt(int card, const QL50::TVec2& point);
    void AnimateCardTo(int card, const QL50::TVec2& target, std::shared_ptr<Sequencer> sequencer);
    void LayOutDeck();

    const SymbolCardDeal& GetDeal() const { return m_deal; }
    const SymbolCardTable& GetTable() const { return m_table; }
    const CardVisuals& GetCardVisuals(int card) const { return m_visuals[size_t(card)]; }
    VisualItemSet* GetSlotSet(int slot) const { return m_slotSets[size_t(slot)]; }
    const QL50::TVec2& GetDeckPosition() const { return m_deckPosition; }
    int32_t GetSpaceBetweenCards() const { return m_spaceBetweenCards; }
    const std::vector<int>& GetLockedSlots() const { return m_lockedSlots; }
    bool AreCardsHidden() const { return m_cardsHidden; }
    bool HasEnded() const { return m_ended; }
    const std::shared_ptr<Sequencer>& GetDeckMove() const { return m_deckMove; }
    // The slot's centre, each coordinate truncated toward zero.
    QL50::TPoint SlotCentre(int slot) const;
    QL50::TVec2 SlotPlace(int slot) const;

    // Installs the Lua function that reaches the surface bound last.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();

private:
    uint32_t ReadFeature(QL50::TLuaTable& entry, const char* key, const std::vector<QL50::str>& names) const;
    void ReadNames(QL50::TLuaTable& configuration, const char* key, std::vector<QL50::str>& names) const;
    VisualItemSet* RequiredSet(const QL50::str& name) const;
    void BuildCardVisuals();
    void DeleteCardVisuals();
    VisualItemSet* Clone(VisualItemSet* source, const QL50::str& suffix);
    void DrawCard(int card);
    void DrawDeck();
    void OnPlacedLayerRender();
    void OnHeldLayerRender();
    void OnDeckMoveFinished(std::shared_ptr<Sequencer> sequencer);
    void LayOutDeckRow(size_t count);
    QL50::TVec2 DeckPlace(size_t k) const;
    bool HitCard(int card, const QL50::TPoint& point) const;
    int CardAt(const QL50::TPoint& point) const;
    void TakeCard(int card, const QL50::TPoint& point);
    void UpdateAround(int slot);
    void ShowBoxSet(VisualItemSet* set);
    void CancelOpenBox();
    void ShowHudButtons(bool shown);

    SymbolCardDeal m_deal;
    SymbolCardTable m_table{m_deal};
    std::array<CardVisuals, kSlots> m_visuals{};
    std::array<VisualItemSet*, kSlots> m_slotSets{};
    std::array<VisualItemSet*, 27> m_symbolTemplates{};
    std::vector<SymbolCardFeatures> m_configuredCards;
    std::vector<QL50::str> m_colours;
    std::vector<QL50::str> m_fillings;
    std::vector<QL50::str> m_symbols;
    std::vector<int> m_lockedSlots;
    QL50::str m_commonBackgroundName;
    VisualItemSet* m_openBox = nullptr;
    VisualItemSet* m_tablet = nullptr;
    VisualItemSet* m_commonBackground = nullptr;
    VisualItemSet* m_lockedEffect = nullptr;
    VisualItemSet* m_goldEffect = nullptr;
    VisualItemSet* m_greenEffect = nullptr;
    VisualItemSet* m_deckRegion = nullptr;
    VisualItemSet* m_freeLayer = nullptr;
    VisualItemSet* m_placedLayer = nullptr;
    QL50::TVec2 m_deckPosition;
    QL50::TPoint m_grabOffset;
    uint32_t m_takeTime = 0;
    QL50::MersenneTwister m_random;
    CloneNameCounter m_clones;
    int32_t m_spaceBetweenCards = kDefaultSpaceBetweenCards;
    std::shared_ptr<Sequencer> m_deckMove;
    // The name of the last "OpenBox()" call queued on the surface's motions.
    QL50::str m_openBoxCall;
    uint32_t m_openBoxCalls = 0;
    bool m_ended = false;
    // Ended by a skip: the ring it laid stays on show round the open box.
    bool m_skipped = false;
    bool m_cardsHidden = false;
    bool m_hudButtonsHidden = false;
    bool m_built = false;
    int m_binding = 0;
};

} // namespace zandor_interactive
