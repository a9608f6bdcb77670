/*
 * Runs a shop of four bonuses that are paid for in jewels. Build lays out the pictures and texts
 * and makes one button per bonus; RefreshTexts and UpdatePurchaseButtons then bring the screen in
 * line with the game state store, and Build, OnActivate and OnBuy all finish with that pair. The
 * content keeps no copy of the jewels or the counts, so the store alone decides what is shown.
 * Bonuses are numbered from 1 in set and button names but from 0 in the price array and the
 * store's counts, so each crossing subtracts 1.
 */
#include "game/dialogs/upgrades_content.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<UpgradesContent, const std::shared_ptr<ItemButton>&>;

// Indexed by the bonus number minus 1: "Bonus2" costs kPrices[1], which is 100 jewels.
constexpr int kPrices[UpgradesContent::kBonusCount] = {25, 100, 25, 50};
const char* const kButtonPrefix = "Bonus";

// Each bonus's texts and the frames they are fitted to (patterns of the
// bonus's number), by kind and then by bonus.
const FittedText kFittedTexts[] = {
    {"upgrades_upgrade%d_title", "upgrades_rg_titleregion%d"},
    {"upgrades_upgrade%d_description", "upgrades_rg_textregion%d"},
    {"upgrades_upgrade%d_cost", "upgrades_rg_podkladek%d"},
};

str Name(const char* pattern, int bonus)
{
    return Format(pattern, bonus);
}

// Without a store the answer is 0, and as every price is above 0, no purchase is then enabled.
unsigned Jewels()
{
    GameStateStore* store = GetGameStateStore();
    return store != nullptr ? store->Jewels->Peek() : 0u;
}

int OwnedCount(int bonus)
{
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr)
        return 0;
    const std::vector<int>& counts = store->JbBonusCounts->Peek();
    // The store's vector may be shorter than the number of bonuses; a bonus without an entry
    // counts as not owned.
    return size_t(bonus - 1) < counts.size() ? counts[size_t(bonus - 1)] : 0;
}

// A set without items is passed over, but a set that does not exist is fatal in the lookup.
void SetFirstText(VisualItemManager& items, const str& setName, const str& text)
{
    if (VisualItem* item = GetFirstItemOfSet(items, setName))
        item->SetText(text);
}

} // namespace

UpgradesContent::UpgradesContent() : ButtonDialogueTemplate<VisualItemContent>("dialog/kinds/upgrades/")
{
}

void UpgradesContent::SetPosition(const TPoint& topLeft)
{
    ButtonDialogueTemplate<VisualItemContent>::SetPosition(topLeft);
    // The bounds are a stored copy of a picture's screen rectangle, so they must be read again
    // once the items have moved.
    UpdateBounds();
}

void UpgradesContent::UpdateBounds()
{
    m_bounds = GetFirstPictureOfSet(GetItemManager(), "upgrades_rg_dimensions").GetScreenRect();
}

void UpgradesContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();
    for (int bonus = 1; bonus <= kBonusCount; ++bonus) {
        // Looked up as required: a shop without a bonus's picture has no
        // place for its count.
        const TVec2 centre = items.GetSet(Name("upgrades_pr_jbbonus%d", bonus), false)->GetCenter();
        items.GetSet(Name("txt_hud_jbbonus%d", bonus), false)->SetPosition(centre);
    }
    for (const FittedText& fitted : kFittedTexts)
        for (int bonus = 1; bonus <= kBonusCount; ++bonus)
            items.AdjustTextPosition(Name(fitted.text, bonus), Name(fitted.region, bonus));
    for (int bonus = 1; bonus <= kBonusCount; ++bonus)
        items.AdjustTextPositionWithOffset(Name("txtbonus%dpurchase", bonus),
                                           Name("upgrades_pr_bonus%dpurchase", bonus), TVec2(0.0f, 2.0f));
    for (int bonus = 1; bonus <= kBonusCount; ++bonus)
        items.AdjustTextPosition(Name("txt_hud_jbbonus%d", bonus), Name("upgrades_rg_hand%d", bonus));
    items.AdjustTextPosition("txtJewelsTitle", "upgrades_rg_jewels");
    items.AdjustTextPosition("txtJewels", "upgrades_ef_icozoom");
    SetFirstText(items, "txtJewels", Format("%i", Jewels()));
    UpdateBounds();
    for (int bonus = 1; bonus <= kBonusCount; ++bonus) {
        // One name gives all the pictures of a button: bonus 1 uses "upgrades_pr_bonus1purchase"
        // and the same name followed by "clicked", "mo" and "disabled".
        const str picture = Name("upgrades_pr_bonus%dpurchase", bonus);
        GetButtons().AddTextButton(Name("Bonus%d", bonus), true, items, picture, picture + "clicked",
                                   picture + "mo", str(), str(), str(),
                                   new ButtonHandler(this, &UpgradesContent::OnBuy), str());
        items.GetSet(picture + "disabled", false)->SetEnabled(false);
    }
    UpdatePurchaseButtons();
    RefreshTexts();
}

// The jewels and counts may have changed in the store since the last showing, so both are read
// again.
void UpgradesContent::OnActivate()
{
    RefreshTexts();
    UpdatePurchaseButtons();
}

void UpgradesContent::RefreshTexts()
{
    VisualItemManager& items = GetItemManager();
    SetFirstText(items, "txtJewels", Format("%i", Jewels()));
    for (int bonus = 1; bonus <= kBonusCount; ++bonus)
        SetFirstText(items, Name("txt_hud_jbbonus%d", bonus),
                     GetLocalizedText("upgrades@dlc@hand", Format("%i", OwnedCount(bonus))));
}

void UpgradesContent::UpdatePurchaseButtons()
{
    const unsigned jewels = Jewels();
    for (int bonus = 1; bonus <= kBonusCount; ++bonus) {
        const std::shared_ptr<ItemButton> button = GetButtons().GetButton(Name("Bonus%d", bonus), true);
        // An exact match is enough: 25 jewels enable bonuses 1 and 3 and leave bonuses 2 and 4, at
        // 100 and 50, covered.
        const bool affordable = jewels >= unsigned(kPrices[bonus - 1]);
        button->SetEnabled(affordable);
        GetItemManager()
            .GetSet(Name("upgrades_pr_bonus%dpurchasedisabled", bonus), false)
            ->SetEnabled(!affordable);
    }
}

void UpgradesContent::OnBuy(const std::shared_ptr<ItemButton>& button)
{
    GameStateStore* store = GetGameStateStore();
    str name = button->GetName();
    // Cuts off the five characters of "Bonus" and reads the rest as a decimal number, so "Bonus3"
    // gives 3. The prefix must match the button names made in Build.
    const long bonus = name.Substr(int(std::char_traits<char>::length(kButtonPrefix))).ToLong(0, 10);
    if (store == nullptr || bonus < 1 || bonus > kBonusCount)
        return;
    const unsigned price = unsigned(kPrices[bonus - 1]);
    // Only affordable purchases are enabled, but a click may race the
    // refresh: one the jewels do not pay for buys nothing.
    unsigned& jewels = store->Jewels->Get();
    // This has to come before the subtraction: the jewels are unsigned, so 20 minus 25 would wrap
    // round to a huge balance.
    if (jewels < price)
        return;
    PlaySoundFromDatabase("jb_upgrades_buy", 1.0f, false, 0, 0);
    jewels -= price;
    // The store counts from 0, so "Bonus3" adds one to entry 2.
    store->ChangeBonusCount(int(bonus - 1), 1);
    // Refreshed only after both changes, as a purchase can close others: buying bonus 2 with 150
    // jewels leaves 50, too few for a second one.
    RefreshTexts();
    UpdatePurchaseButtons();
}

} // namespace zandor_interactive
