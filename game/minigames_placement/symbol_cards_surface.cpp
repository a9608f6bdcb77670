/*
 * Runs the card puzzle on screen: it reads the feature names, deal and locked slots from Lua,
 * clones the pictures each card needs and turns mouse and key input into moves. m_table decides
 * where a card belongs (deck, slot, loose or in hand), and the methods here then move that card's
 * pictures to match; two render-layer hooks draw the cards from the table's lists. The names and
 * locked slots must be read before BuildVisuals uses them to deal, clone and lay out. Dropping,
 * cheating and skipping all end in OnSolved, which queues a delayed Lua call that returns through
 * g_openBoxName to OpenBox.
 */
#include "game/minigames_placement/symbol_cards_surface.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <cstdlib>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kTypeName = "symbol_cards_surface";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
const char* const kOpenBoxCall = "OpenBox()";
const char* const kTabletGuideCall = "ShowGuide('TabletTooltip')";
const char* const kTabletGuideQueue = "mg_curio_shop";
constexpr int kDelayedCallOption = 4;
constexpr int kCheatKey = '9';
// The four limits hold the centre of a dragged card, not the pointer, inside the table area.
constexpr float kHeldLeft = 280.0f;
constexpr float kHeldRight = 746.0f;
constexpr float kHeldTop = 80.0f;
constexpr float kHeldBottom = 548.0f;
constexpr int kHitFlags = 2;

// Shared by all surfaces of this class. The surface that bound last owns the Lua function; each
// surface keeps the number Bind gave it and hands it back on release, so an older surface cannot
// take the function from a newer one.
SurfaceLuaName g_openBoxName;

// The surface is looked up when the script calls, not when the function is registered, so a call
// that comes after the surface has gone only logs a warning. Returning 0 tells Lua that no results
// were pushed.
int OpenBoxFunction(lua_State*)
{
    auto* surface = static_cast<SymbolCardsSurface*>(g_openBoxName.GetOwner());
    if (surface == nullptr) {
        LogWarning("SYMBOLS", Format("%s: no symbol cards are shown", SymbolCardsSurface::kOpenBoxFunction));
        return 0;
    }
    surface->OpenBox();
    return 0;
}

// Hiding clears the set's flag and its current item's; showing sets both.
void ShowSet(VisualItemSet* set, bool shown)
{
    // The box, the tablet and other sets that may be absent are passed in unchecked, so null is
    // accepted here.
    if (set == nullptr)
        return;
    set->SetEnabled(shown);
    if (VisualItem* item = set->GetCurrentItem())
        item->SetEnabled(shown);
}

// The casts drop the fraction: 512.9 becomes 512 and -0.5 becomes 0.
TPoint Truncated(const TVec2& v)
{
    return TPoint(int32_t(v.x), int32_t(v.y));
}

} // namespace

void SymbolCardsSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kOpenBoxFunction, &OpenBoxFunction);
}

void SymbolCardsSurface::WithdrawLuaFunctions()
{
    UnregisterLuaFunction(kOpenBoxFunction);
}

SymbolCardsSurface::SymbolCardsSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
    // One sequencer times the slide of all cards moving to the deck row, so they arrive together
    // and Finished lays the row out once for the whole group.
    m_deckMove = CreateBasicSequencer(kDeckMoveMs, true, true);
    Subscribe(new ParametricHandler<SymbolCardsSurface, std::shared_ptr<Sequencer>>(
                  this, &SymbolCardsSurface::OnDeckMoveFinished),
              m_deckMove->Finished);
}

SymbolCardsSurface::~SymbolCardsSurface()
{
    // Releasing by binding number leaves the function alone when another surface has bound it
    // since.
    g_openBoxName.Release(m_binding);
    // The handler is built anew here, so its object, method and event must stay the same as those
    // subscribed in the constructor.
    Unsubscribe(new ParametricHandler<SymbolCardsSurface, std::shared_ptr<Sequencer>>(
                    this, &SymbolCardsSurface::OnDeckMoveFinished),
                m_deckMove->Finished);
    UnhookRenderLayer(m_freeLayer,
                      new SimpleHandler<SymbolCardsSurface>(this, &SymbolCardsSurface::OnHeldLayerRender));
    UnhookRenderLayer(m_placedLayer,
                      new SimpleHandler<SymbolCardsSurface>(this, &SymbolCardsSurface::OnPlacedLayerRender));
    DeleteCardVisuals();
}

void SymbolCardsSurface::Update()
{
    MiniGameSurface::Update();
    m_deckMove->Update();
}

// Configuration.

void SymbolCardsSurface::ReadNames(TLuaTable& configuration, const char* key, std::vector<str>& names) const
{
    // The list is used right after the check, so this relies on FatalError not returning. The same
    // holds for the other required tables.
    std::unique_ptr<TLuaTable> list = configuration.GetTable(key);
    if (!list)
        FatalError(Format("Symbol cards %s: the configuration has no %s", GetName(), key));
    // There are exactly three names per feature: missing ones stay empty and extra ones are
    // ignored. Lua counts from 1, so entry i + 1 goes to index i.
    names.assign(3, str());
    for (unsigned i = 0; i < 3; ++i)
        names[i] = list->GetStringAt(i + 1, str());
}

// Turns a feature's name into its position in the list, 0 to 2. The position is what the deal
// compares and what picks the symbol template; if a name is listed twice, the first one counts.
uint32_t SymbolCardsSurface::ReadFeature(TLuaTable& entry, const char* key,
                                         const std::vector<str>& names) const
{
    const str name = entry.GetString(key, str());
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return uint32_t(i);
    FatalError("Index not found");
    return 0;
}

void SymbolCardsSurface::ReadConfiguration()
{
    std::unique_ptr<TLuaTable> configuration =
        GetTypeScriptTable() ? GetTypeScriptTable()->GetTable("configuration_table") : nullptr;
    if (!configuration)
        FatalError(Format("Symbol cards %s: no configuration_table", GetName()));
    // The three lists have to be read before the deal, because ReadFeature looks each card's names
    // up in them.
    ReadNames(*configuration, "colors", m_colours);
    ReadNames(*configuration, "fillings", m_fillings);
    ReadNames(*configuration, "symbols", m_symbols);
    std::unique_ptr<TLuaTable> deal = configuration->GetTable("deal_cards");
    if (!deal)
        FatalError(Format("Symbol cards %s: the configuration has no deal_cards", GetName()));
    const unsigned count = deal->GetLength();
    // More cards may find no free place in the ring.
    if (count > unsigned(SymbolCardDeal::kMostConfigured))
        FatalError(Format("Symbol cards %s: deal_cards has %u cards, at most %d are dealt", GetName(), count,
                          SymbolCardDeal::kMostConfigured));
    // Cleared first so that reading the configuration again replaces the cards instead of adding
    // to them.
    m_configuredCards.clear();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = deal->GetTableAt(i);
        if (!entry)
            FatalError(Format("Symbol cards %s: deal_cards entry %u is not a table", GetName(), i));
        SymbolCardFeatures card;
        card.colour = ReadFeature(*entry, "color", m_colours);
        card.filling = ReadFeature(*entry, "filling", m_fillings);
        card.symbol = ReadFeature(*entry, "symbol", m_symbols);
        // A missing count reads as 0 and a negative one wraps to a huge number. Either way
        // BuildCardVisuals makes no symbols for the card, and PlaceCardAt then ends the game with
        // "Invalid value".
        card.count = uint32_t(entry->GetInteger("count", 0));
        m_configuredCards.push_back(card);
    }
    m_spaceBetweenCards = configuration->GetInteger("space_between_cards", kDefaultSpaceBetweenCards);
}

void SymbolCardsSurface::ReadLevel()
{
    TLuaTable* level = GetVisitConfiguration();
    std::unique_ptr<TLuaTable> locked = level->GetTable("locked_cards");
    if (!locked)
        FatalError(Format("Symbol cards %s: the visit has no locked_cards", GetName()));
    m_lockedSlots.clear();
    // Locked slots are counted from 0 here, although the slot sets are named from 1. An entry that
    // gives no number becomes -1, which names no slot and so locks nothing.
    for (unsigned i = 1; i <= locked->GetLength(); ++i)
        m_lockedSlots.push_back(int32_t(locked->GetNumberAt(i, -1.0)));
    m_commonBackgroundName = level->GetString("common_cards_background", str());
}

// Building.

VisualItemSet* SymbolCardsSurface::RequiredSet(const str& name) const
{
    // Ends the game naming the set that is absent, so callers use the result without a check.
    VisualItemSet* set = GetItemManager()->GetSet(name, true);
    if (set == nullptr)
        FatalError(Format("Symbol cards %s: set %s is missing", GetName(), name));
    return set;
}

void SymbolCardsSurface::BuildVisuals()
{
    if (std::shared_ptr<BasicSurface> over = GetOverSurface())
        if (over->IsOfKind(BorderSurface::kKind))
            std::static_pointer_cast<BorderSurface>(over)->SetCloseButtonVisible(true);
    LoadConfigurationTable();
    VisualItemManager& items = *GetItemManager();
    // Symbol sets serve only as templates to clone and slot sets only as positions, so all of them
    // are switched off and do not show by themselves.
    for (const char* text : {"_pr_symbol", "_pr_slot"}) {
        VisualItemSetList sets;
        items.FindSetsContaining(sets, text);
        SetSetListEnabled(sets, false);
    }
    if (m_commonBackgroundName.IsNotEmpty()) {
        m_commonBackground = RequiredSet(m_commonBackgroundName);
        ShowSet(m_commonBackground, false);
    }
    const str& name = GetName();
    // The three effects are templates too: they stay hidden, and every card gets its own clone of
    // each in BuildCardVisuals.
    m_lockedEffect = RequiredSet(name + "_ef_locked");
    m_goldEffect = RequiredSet(name + "_ef_goldslot");
    m_greenEffect = RequiredSet(name + "_ef_greenslot");
    for (VisualItemSet* effect : {m_lockedEffect, m_goldEffect, m_greenEffect})
        ShowSet(effect, false);
    m_openBox = items.GetSetContaining("_pr_openbox", true);
    m_tablet = items.GetSetContaining("_pr_tablet", true);
    ShowSet(m_openBox, false);
    ShowSet(m_tablet, false);
    // Unlike the box and the tablet, this set must exist, because its centre is read at once as
    // the place of the first deck card.
    VisualItemSet* deckPosition = items.GetSetContaining("_rg_deckposition", false);
    m_deckPosition = deckPosition->GetCenter();
    ShowSet(deckPosition, false);
    // The region stays hidden, but its image is still used in OnMouseUp to test whether a card was
    // released over the deck.
    m_deckRegion = items.GetSetContaining("_rg_deckregion", false);
    ShowSet(m_deckRegion, false);
    for (size_t c = 0; c < 3; ++c)
        for (size_t f = 0; f < 3; ++f)
            for (size_t s = 0; s < 3; ++s) {
                // The index is colour * 9 + filling * 3 + symbol, so colour 2, filling 1, symbol 0
                // is template 21. BuildCardVisuals uses the same formula; the two must be changed
                // together.
                VisualItemSet* symbol =
                    items.GetSet(name + "_pr_symbol" + m_colours[c] + m_fillings[f] + m_symbols[s], false);
                ShowSet(symbol, false);
                m_symbolTemplates[c * 9 + f * 3 + s] = symbol;
            }
    TPlatform* platform = TPlatform::Instance();
    // With no platform the seed is 0, and the generator then gives the same sequence each time.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);
    for (int slot = 0; slot < kSlots; ++slot)
        m_slotSets[size_t(slot)] = RequiredSet(Format("%s_pr_slot%u", name, unsigned(slot + 1)));
    // The order matters from here on: the cards must be dealt before their pictures are cloned,
    // and the locked slots must be known before Restart lays the cards out.
    m_deal.Deal(m_configuredCards, m_random);
    m_table.SetLockedSlots(m_lockedSlots);
    BuildCardVisuals();
    // Set before the call to Restart, which returns at once while the surface is not built.
    m_built = true;
    Restart();
    m_freeLayer =
        HookRenderLayer(items, kFreeLayer,
                        new SimpleHandler<SymbolCardsSurface>(this, &SymbolCardsSurface::OnHeldLayerRender));
    m_placedLayer = HookRenderLayer(
        items, kPlacedLayer,
        new SimpleHandler<SymbolCardsSurface>(this, &SymbolCardsSurface::OnPlacedLayerRender));
    m_binding = g_openBoxName.Bind(this);
}

// The clone is named after its source plus the suffix, as in mg_symbols_ef_lockedb0. The suffixes
// come from the one counter m_clones, which keeps the names of a surface's clones apart.
VisualItemSet* SymbolCardsSurface::Clone(VisualItemSet* source, const str& suffix)
{
    return GetItemManager()->CloneSet(source->GetName(), suffix, true);
}

void SymbolCardsSurface::BuildCardVisuals()
{
    // The distance in pixels between the centres of a card's stacked symbols: 16 when the
    // surface's name contains "curio", otherwise 24.
    const uint32_t spacing = str(GetName()).Find("curio") >= 0 ? 16u : 24u;
    for (int card = 0; card < kSlots; ++card) {
        CardVisuals& visuals = m_visuals[size_t(card)];
        if (m_commonBackground != nullptr) {
            visuals.background = Clone(m_commonBackground, str("b") + m_clones.Next());
        } else {
            // Without a common background each card has its own set in the art, named from 1,
            // which is used directly instead of being cloned.
            visuals.background = RequiredSet(Format("%s_pr_card%ubackground", GetName(), unsigned(card + 1)));
            ShowSet(visuals.background, false);
        }
        // Every card gets all three effects, whether it needs them now or not. DrawCard picks
        // among them as the card's match level changes.
        visuals.locked = Clone(m_lockedEffect, str("b") + m_clones.Next());
        visuals.gold = Clone(m_goldEffect, str("b") + m_clones.Next());
        visuals.green = Clone(m_greenEffect, str("b") + m_clones.Next());
        visuals.spacing = spacing;
        const SymbolCardFeatures& f = m_deal.GetCards()[size_t(card)];
        VisualItemSet* symbol = m_symbolTemplates[size_t(f.colour * 9 + f.filling * 3 + f.symbol)];
        visuals.symbols.clear();
        // A count outside 1 to 3 gets no symbols; placing the card ends the
        // game.
        for (uint32_t i = 0; f.count <= 3 && i < f.count; ++i)
            visuals.symbols.push_back(Clone(symbol, m_clones.Next()));
    }
}

void SymbolCardsSurface::DeleteCardVisuals()
{
    VisualItemManager* items = GetItemManager();
    if (items == nullptr)
        return;
    for (CardVisuals& visuals : m_visuals) {
        for (VisualItemSet* set : {visuals.background, visuals.locked, visuals.gold, visuals.green})
            if (set != nullptr)
                DeleteClonedSet(*items, set);
        for (VisualItemSet* set : visuals.symbols)
            DeleteClonedSet(*items, set);
        // Resetting the record drops the pointers to the deleted sets, so another call finds
        // nothing to delete.
        visuals = CardVisuals();
    }
}

// Card presentation.

void SymbolCardsSurface::PlaceCardAt(int card, const TVec2& point)
{
    CardVisuals& visuals = m_visuals[size_t(card)];
    // Offset and position animations are cleared before the position is set; otherwise a slide
    // still under way would go on shifting the picture away from its target.
    auto place = [](VisualItemSet* set, const TVec2& target) {
        set->SetOffset(TVec2(0.0f, 0.0f));
        set->RemoveAnimations(kAnimationPosition);
        set->SetPosition(target);
    };
    place(visuals.background, point);
    const float spacing = float(visuals.spacing);
    const size_t count = visuals.symbols.size();
    // The symbol pictures must agree with the dealt count, which also catches cards that were
    // given no symbols because their count was out of range.
    if (count < 1 || count > 3 || count != m_deal.GetCards()[size_t(card)].count)
        FatalError("Invalid value");
    // Centres the stack on the card. With spacing 24 and three symbols the first lies at -24, so a
    // card at y 300 has them at 276, 300 and 324; with two symbols they lie at 288 and 312.
    const float first = -spacing * float(count - 1) / 2.0f;
    for (size_t i = 0; i < count; ++i)
        place(visuals.symbols[i], TVec2(point.x, point.y + first + spacing * float(i)));
    if (m_table.IsLocked(card))
        place(visuals.locked, point);
    // Both glows are moved along even if neither is drawn now. A neighbour's move can change this
    // card's match level without the card itself being placed again.
    place(visuals.gold, point);
    place(visuals.green, point);
}

void SymbolCardsSurface::AnimateCardTo(int card, const TVec2& target, std::shared_ptr<Sequencer> sequencer)
{
    CardVisuals& visuals = m_visuals[size_t(card)];
    // The animation runs from no shift to the distance still to go: a card at (500, 300) bound for
    // (540, 650) gets (40, 350).
    const TVec2 centre = visuals.background->GetCenter();
    std::shared_ptr<KeyedAnimation> move = CreateMoveKeyAnimation(
        TVec3(0.0f, 0.0f, 0.0f), TVec3(target.x - centre.x, target.y - centre.y, 0.0f), std::move(sequencer));
    // Background and symbols share one animation, so the stack keeps its shape on the way. The
    // glows are not part of the slide; LayOutDeck brings them along when it finishes.
    visuals.background->AddAnimation(kAnimationPosition, move);
    for (VisualItemSet* symbol : visuals.symbols)
        symbol->AddAnimation(kAnimationPosition, move);
}

// The card at position k lies k spacings right of the deck position: from x 300 with spacing 30,
// position 9 is at x 570. The product is signed, so a negative spacing would run the row to the
// left.
TVec2 SymbolCardsSurface::DeckPlace(size_t k) const
{
    return TVec2(m_deckPosition.x + float(int64_t(k) * m_spaceBetweenCards), m_deckPosition.y);
}

// Places only the first count cards, so that the cards behind them can slide to their places
// instead of jumping.
void SymbolCardsSurface::LayOutDeckRow(size_t count)
{
    const std::vector<int>& deck = m_table.GetDeck();
    for (size_t k = 0; k < count && k < deck.size(); ++k)
        PlaceCardAt(deck[k], DeckPlace(k));
}

void SymbolCardsSurface::LayOutDeck()
{
    LayOutDeckRow(m_table.GetDeck().size());
}

void SymbolCardsSurface::DrawCard(int card)
{
    const CardVisuals& visuals = m_visuals[size_t(card)];
    auto draw = [](const VisualItemSet* set) {
        // The card sets are switched off for ordinary drawing, so they are drawn here with the
        // flag that ignores this.
        if (VisualItem* item = FirstItemOf(set))
            item->Draw(1, false, VisualItem::kDrawWhenDisabled);
    };
    draw(visuals.background);
    for (const VisualItemSet* symbol : visuals.symbols)
        draw(symbol);
    // Level 2 means one matching neighbour and level 3 two; any other level draws no glow.
    const uint32_t level = m_table.GetMatchLevel(card);
    if (level == 2)
        draw(visuals.gold);
    else if (level == 3)
        draw(visuals.green);
    if (m_table.IsLocked(card))
        draw(visuals.locked);
}

// Drawn from first to last, so each card lies over the one before it. CardAt searches the row
// backwards for that reason.
void SymbolCardsSurface::DrawDeck()
{
    for (int card : m_table.GetDeck())
        DrawCard(card);
}

// Draws placed cards at the bottom, then the deck, then the loose cards. CardAt asks the groups in
// the opposite order, so a press finds the group lying on top.
void SymbolCardsSurface::OnPlacedLayerRender()
{
    if (m_cardsHidden)
        return;
    for (int card : m_table.GetPlaced())
        DrawCard(card);
    DrawDeck();
    for (int card : m_table.GetLoose())
        DrawCard(card);
}

void SymbolCardsSurface::OnHeldLayerRender()
{
    if (!m_cardsHidden && m_table.GetHeld() != SymbolCardTable::kNone)
        DrawCard(m_table.GetHeld());
}

TPoint SymbolCardsSurface::SlotCentre(int slot) const
{
    return Truncated(m_slotSets[size_t(slot)]->GetCenter());
}

// Goes through the truncated centre, so a card laid by Restart, a skip or the cheat lands on the
// same pixel as one dropped by hand.
TVec2 SymbolCardsSurface::SlotPlace(int slot) const
{
    const TPoint c = SlotCentre(slot);
    return TVec2(float(c.x), float(c.y));
}

// Play.

void SymbolCardsSurface::ShowHudButtons(bool shown)
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (!hud)
        return;
    hud->SetSkipButtonVisible(shown);
    hud->SetResetButtonVisible(shown);
    hud->SetBackButtonVisible(shown);
}

void SymbolCardsSurface::CancelOpenBox()
{
    MotionManager* motions = GetMotionManager();
    // There is nothing to cancel when no call has been queued since the last cancel.
    if (m_openBoxCall.IsEmpty() || motions == nullptr)
        return;
    bool stopped = false;
    // The delayed call is found again as motions named after it, such as mg_symbols_openbox1D and
    // mg_symbols_openbox1L. Their followers are cleared before the stop, so nothing is left to run
    // after them.
    for (const char* part : {"D", "L"})
        if (std::shared_ptr<Motion> motion = motions->FindMotion(m_openBoxCall + part)) {
            motion->GetFollowers().clear();
            motion->Stop();
            stopped = true;
        }
    if (stopped)
        motions->ProcessFinished();
    m_openBoxCall = str();
}

void SymbolCardsSurface::Restart()
{
    if (!m_built)
        return;
    // Comes first, because a box queued by the previous ending would otherwise open over the new
    // game.
    CancelOpenBox();
    m_deckMove->Pause();
    m_deckMove->Seek(0.0f);
    m_table.Restart();
    m_ended = false;
    m_skipped = false;
    m_cardsHidden = false;
    // The box closes again over the cards laid out anew.
    ShowSet(m_openBox, false);
    ShowSet(m_tablet, false);
    // The buttons are brought back only if an ending hid them, so the first layout after building
    // leaves the HUD as it is.
    if (m_hudButtonsHidden) {
        ShowHudButtons(true);
        m_hudButtonsHidden = false;
    }
    // After the table's restart the locked cards are already in their slots and the others in the
    // deck, so these two steps together place all twelve.
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_table.IsLockedSlot(slot))
            PlaceCardAt(m_table.GetPlacedIn(slot), SlotPlace(slot));
    LayOutDeck();
}

void SymbolCardsSurface::Activate()
{
    MiniGameSurface::Activate();
    // A surface shown again takes the Lua function back from one that was built or activated
    // later.
    m_binding = g_openBoxName.Bind(this);
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (auto* counter = dynamic_cast<SceneHud*>(hud.get())) {
        // The counter stopped when the time ran out: it counts again from now.
        if (counter->IsTimeCounterPaused())
            counter->ResetTimeCounter();
        counter->SetTimeCounterPaused(false);
    }
}

// Only the background's image counts; symbols and glows do not make a card easier to hit. A card
// without an image cannot be hit.
bool SymbolCardsSurface::HitCard(int card, const TPoint& point) const
{
    const VisualItem* item = FirstItemOf(m_visuals[size_t(card)].background);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    return image != nullptr && image->HitTest(point, kHitFlags);
}

int SymbolCardsSurface::CardAt(const TPoint& point) const
{
    for (int card : m_table.GetLoose())
        if (HitCard(card, point))
            return card;
    const std::vector<int>& deck = m_table.GetDeck();
    // Deck cards overlap, so the first hit from the end of the row is the card the player sees on
    // top.
    for (auto card = deck.rbegin(); card != deck.rend(); ++card)
        if (HitCard(*card, point))
            return *card;
    for (int card : m_table.GetPlaced())
        if (HitCard(card, point))
            return card;
    return SymbolCardTable::kNone;
}

void SymbolCardsSurface::TakeCard(int card, const TPoint& point)
{
    const TPoint centre = Truncated(m_visuals[size_t(card)].background->GetCenter());
    // The distance from pointer to card centre is kept for the whole drag, so the card does not
    // jump under the pointer. A press at (280, 650) on a card centred at (300, 650) keeps (20, 0).
    m_grabOffset = TPoint(centre.x - point.x, centre.y - point.y);
    m_takeTime = CurrentClockMs();
    PlaySoundFromDatabase("card_take", 1.0f, false, 0, 0);
}

void SymbolCardsSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (m_ended)
        return;
    // A card can still be in hand at a press, after a quick click or a swap. The press then takes
    // no second card; the release that follows decides where the held one goes.
    if (m_table.GetHeld() != SymbolCardTable::kNone) {
        handled = true;
        GameplaySurface::OnMouseDown(point, handled);
        return;
    }
    const int card = CardAt(point);
    if (card == SymbolCardTable::kNone) {
        GameplaySurface::OnMouseDown(point, handled);
        return;
    }
    const int slot = m_table.SlotOf(card);
    const std::vector<int>& loose = m_table.GetLoose();
    if (std::find(loose.begin(), loose.end(), card) != loose.end()) {
        m_table.TakeLoose(card);
    } else if (slot == SymbolCardTable::kNone) {
        // The number of deck cards left once this one is gone, counted before the take because
        // TakeFromDeck also appends the loose cards. With nine in the deck and three loose, row is
        // 8: cards 0 to 7 close up at once and 8 to 10 slide in.
        const size_t row = m_table.GetDeck().size() - 1;
        const std::vector<int> moved = m_table.TakeFromDeck(card);
        LayOutDeckRow(row);
        if (!moved.empty()) {
            m_deckMove->Restart();
            for (size_t k = row; k < m_table.GetDeck().size(); ++k)
                AnimateCardTo(m_table.GetDeck()[k], DeckPlace(k), m_deckMove);
        }
    } else if (!m_table.TakeFromSlot(slot)) {
        // The only card that cannot be taken from its slot is a locked one. The press still counts
        // as handled.
        PlaySoundFromDatabase("card_locked", 1.0f, false, 0, 0);
        handled = true;
        return;
    }
    TakeCard(card, point);
    handled = true;
}

// Places the deck as it stands now, which replaces the finished animations with fixed positions.
void SymbolCardsSurface::OnDeckMoveFinished(std::shared_ptr<Sequencer>)
{
    LayOutDeck();
}

void SymbolCardsSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    const int held = m_table.GetHeld();
    if (held == SymbolCardTable::kNone)
        return;
    // The kept offset is added before the limits apply, so with an offset of (20, 0) a pointer at
    // (0, 0) leaves the card at (280, 80).
    const TVec2 target(ClampTo(float(point.x + m_grabOffset.x), kHeldLeft, kHeldRight),
                       ClampTo(float(point.y + m_grabOffset.y), kHeldTop, kHeldBottom));
    PlaceCardAt(held, target);
    handled = true;
}

void SymbolCardsSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseUp(point, handled);
    if (m_ended || m_table.GetHeld() == SymbolCardTable::kNone)
        return;
    handled = true;
    // A quick click picks the card up; the next release drops it.
    if (CurrentClockMs() - m_takeTime <= kClickMs)
        return;
    // Slots are tried first; only a release that no slot catches is tested against the deck
    // region.
    if (TryDropIntoSlot(point)) {
        PlaySoundFromDatabase("card_place", 1.0f, false, 0, 0);
        return;
    }
    // Played for a return to the deck as well as for a card left on the table.
    PlayFailedDropSound(GetName());
    const VisualItem* region = FirstItemOf(m_deckRegion);
    const Image* image = region != nullptr ? region->GetImage() : nullptr;
    if (image != nullptr && image->HitTest(point, kHitFlags)) {
        m_table.DropOnDeck();
        LayOutDeck();
    } else {
        // The card's pictures are already where the last move put them, so nothing is placed
        // again.
        m_table.DropLoose();
    }
}

bool SymbolCardsSurface::TryDropIntoSlot(const TPoint& point)
{
    // Remembered before the drop, because dropping on an occupied slot puts that slot's card in
    // hand instead.
    const int held = m_table.GetHeld();
    if (held == SymbolCardTable::kNone)
        return false;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_table.IsLockedSlot(slot))
            continue;
        const TPoint c = SlotCentre(slot);
        // The reach is a square with its edge included: 30 off on both axes is caught, 31 on one
        // is not. If two slots are in reach, the lower index wins.
        if (std::abs(point.x - c.x) > kCatchDistance || std::abs(point.y - c.y) > kCatchDistance)
            continue;
        m_table.DropIntoSlot(slot);
        PlaceCardAt(held, TVec2(float(c.x), float(c.y)));
        // Any drop may complete the ring. The result is not needed, since the card was placed
        // either way.
        OnSolved(false);
        return true;
    }
    return false;
}

// A card in hand when the pointer leaves becomes loose instead of going back to where it came
// from.
void SymbolCardsSurface::OnMouseLeave()
{
    m_table.DropLoose();
}

bool SymbolCardsSurface::OnSolved(bool skipped)
{
    // Ends once until a restart.
    if (m_ended)
        return true;
    // A skip needs no check, as the solution has just been laid out.
    if (!skipped && !m_table.IsRingComplete())
        return false;
    ShowHudButtons(false);
    m_hudButtonsHidden = true;
    // The counter gives every ending its own name, mg_symbols_openbox1, then 2 and so on, by which
    // CancelOpenBox finds exactly this call.
    m_openBoxCall = Format("%s_openbox%u", GetName(), ++m_openBoxCalls);
    GetSceneLogicInterface().QueueDelayedLuaCall(kOpenBoxCall, int(kOpenBoxDelayMs), GetName(),
                                                 kDelayedCallOption, m_openBoxCall);
    Complete(skipped);
    m_ended = true;
    m_skipped = skipped;
    return true;
}

void SymbolCardsSurface::Skip()
{
    if (m_ended || !m_built)
        return;
    MiniGameSurface::Skip();
    // Stops a slide under way, since the cards it moves are about to be placed in slots.
    m_deckMove->Pause();
    m_table.LayOutSolution();
    for (int slot = 0; slot < kSlots; ++slot)
        PlaceCardAt(m_table.GetPlacedIn(slot), SlotPlace(slot));
    OnSolved(true);
}

void SymbolCardsSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key != kCheatKey || !IsDeveloperMode())
        return;
    // Without a running scene sequence the key does nothing and is passed on as not handled.
    if (GetCurrentSequence() == nullptr) {
        handled = false;
        return;
    }
    PlaceNextSolutionCard();
    handled = true;
}

void SymbolCardsSurface::PlaceNextSolutionCard()
{
    if (m_ended || !m_built)
        return;
    const int slot = m_table.PlaceNextSolutionCard();
    if (slot == SymbolCardTable::kNone)
        return;
    PlaceCardAt(m_table.GetPlacedIn(slot), SlotPlace(slot));
    // The placed card may have left a gap in the row, so the whole deck is laid out again.
    LayOutDeck();
    OnSolved(false);
}

void SymbolCardsSurface::ShowBoxSet(VisualItemSet* set)
{
    ShowSet(set, true);
    set->SetTransparency(0.0f);
    set->FadeIn(kBoxFadeSteps);
}

void SymbolCardsSurface::OpenBox()
{
    // DrawCard ignores the sets' own flags, so this flag is what really keeps the cards from being
    // drawn.
    m_cardsHidden = !m_skipped;
    if (m_cardsHidden)
        for (const CardVisuals& visuals : m_visuals)
            ShowSet(visuals.background, false);
    if (m_openBox != nullptr)
        ShowBoxSet(m_openBox);
    // The guide belongs to the tablet, so without a tablet no guide call is queued.
    if (m_tablet != nullptr) {
        ShowBoxSet(m_tablet);
        GetSceneLogicInterface().QueueDelayedLuaCall(kTabletGuideCall, int(kTabletGuideDelayMs),
                                                     kTabletGuideQueue, kDelayedCallOption, str());
    }
}

} // namespace zandor_interactive
