/*
 * Runs the four jewel board bonus buttons, from showing their counts to taking a bonus and giving
 * it back. Load has to come first, since Update fetches the buttons by name. A click lowers the
 * saved count by one, then either spends bonus 4 at once or records bonus 1 to 3 as selected until
 * Cancel clears it. Counts and selection live in the game state store, and both OnClicked and
 * Cancel end by having Update redraw the buttons from it.
 */
#include "game/hud/hud_bonus_buttons.h"

#include "game/hud/hud_board_face.h"
#include "game/hud/hud_helpers.h"

#include "game/controls/cursor.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <cstdlib>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Bonus 1 is at index 0. A number outside the saved list, or a list that is too short, counts as
// none left.
int CountOfBonus(int n)
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr)
        return 0;
    const std::vector<int>& counts = state->JbBonusCounts->Peek();
    return n >= 1 && size_t(n) <= counts.size() ? counts[size_t(n - 1)] : 0;
}

} // namespace

HudBonusButtons::HudBonusButtons(VisualItemSurface& hud, ItemButtonContainer& buttons)
    : m_hud(hud), m_buttons(buttons)
{
}

void HudBonusButtons::Load()
{
    // Each count stands where the content puts it, clear of its bonus's
    // picture, which it would hide laid over the button.
    VisualItemManager& items = *m_hud.GetItemManager();
    for (int n = 1; n <= 4; ++n) {
        const str picture = Format("hud_pr_jbbonus%d", n);
        // OnClicked reads the bonus number back out of this name, so its prefix and digit must
        // stay as they are.
        m_buttons.AddTextButton(Format("jbbonus%d", n), false, items, picture, picture + "cl", picture + "mo",
                                str(), str(), "menu_mouse_over",
                                new ParametricHandler<HudBonusButtons, const std::shared_ptr<ItemButton>&>(
                                    this, &HudBonusButtons::OnClicked),
                                Format("txt_hud_jbbonus%d", n));
    }
}

void HudBonusButtons::Update(bool visible)
{
    VisualItemManager& items = *m_hud.GetItemManager();
    for (int n = 1; n <= 4; ++n) {
        std::shared_ptr<ItemButton> button = m_buttons.GetButton(Format("jbbonus%i", n), true);
        button->SetVisibilityImmediately(visible);
        VisualItemSet* grey = items.GetSet(Format("hud_pr_%sgrayed", button->GetName().c_str()), false);
        // Off first in every case, so the grey picture also goes when the buttons are hidden or a
        // count rises above zero.
        grey->SetEnabled(false);
        if (!visible)
            continue;
        const int count = CountOfBonus(n);
        // With none left the grey picture takes the button's place; OnMouseDown accepts a click on
        // it to give back a selected bonus.
        if (count <= 0) {
            button->SetVisibilityImmediately(false);
            grey->SetEnabled(true);
        } else {
            hud::SetText(items.GetSet(Format("txt_hud_jbbonus%i", n), true), Format("%i", count));
        }
    }
}

void HudBonusButtons::OnClicked(const std::shared_ptr<ItemButton>& button)
{
    // Skips the seven letters of "jbbonus", so "jbbonus3" gives 3.
    const int n = std::atoi(button->GetName().c_str() + 7);
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr)
        return;
    hud::TriggerGuides("JbUpgradesClose");
    const unsigned selected = state->SelectedJbBonus->Peek();
    // A bonus already selected is given back first, so no two are held at once. Clicking the
    // selected one again only cancels it.
    if (selected != 0) {
        Cancel(true, false);
        if (selected == unsigned(n))
            return;
    }
    m_loopSound = PlaySoundFromDatabase("jb_upgrades_loop", 1.0f, false, 0, 0);
    // Paid on the click, not on use; Cancel with a refund returns it.
    state->ChangeBonusCount(n - 1, -1);
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    const bool onBoard = GetHudBoardFace().IsBoard(main);
    // Bonus 4 takes effect at once and never becomes the selection, so it needs no cursor.
    if (n == 4) {
        if (onBoard)
            GetHudBoardFace().AddTime(main, kTimeBonusMs);
    } else {
        Cursor::SetSecondaryCursor(button->GetName(), false);
        state->SelectedJbBonus->Get() = unsigned(n);
        if (n == 2 && onBoard)
            GetHudBoardFace().AdvanceBonusShape(main);
    }
    Update(true);
    if (n == 1 && onBoard)
        GetHudBoardFace().ShowRiverTip(main);
}

void HudBonusButtons::Cancel(bool refund, bool snapCursor)
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr || state->SelectedJbBonus->Peek() == 0)
        return;
    // Must come before the selection is cleared, because the selection says which count gets its
    // one back.
    if (refund)
        state->ChangeBonusCount(int(state->SelectedJbBonus->Peek()) - 1, 1);
    if (m_loopSound) {
        m_loopSound->FadeOut(300);
        m_loopSound.reset();
    }
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    if (GetHudBoardFace().IsBoard(main))
        GetHudBoardFace().HideBonusOverlays(main);
    Cursor::SetSecondaryCursor(str(), snapCursor);
    state->SelectedJbBonus->Get() = 0;
    // Comes last so that a refund from 0 to 1 brings the button back in place of its grey picture.
    Update(true);
}

void HudBonusButtons::DropBadSelected()
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr)
        return;
    const unsigned selected = state->SelectedJbBonus->Peek();
    // A saved 4 is bad as well, since that bonus is never held.
    if (selected == 0 || (selected >= 1 && selected <= 3))
        return;
    LogWarning("HUD",
               Format("The saved selected jewel board bonus %u is none of 1 to 3; it is dropped", selected));
    // Cleared directly and not through Cancel, so no count is raised.
    state->SelectedJbBonus->Get() = 0;
}

bool HudBonusButtons::OnMouseMove(const TPoint& point)
{
    if (!GetHudBoardFace().IsBoard(hud::MainSurface()))
        return false;
    VisualItemManager& items = *m_hud.GetItemManager();
    for (int n = 1; n <= 4; ++n) {
        // Bonuses with none left are passed over, so their grey pictures raise no guide.
        if (CountOfBonus(n) > 0 &&
            items.GetSet(Format("hud_pr_jbbonus%u", unsigned(n)), false)->HitTest(point, 7)) {
            hud::TriggerGuides(Format("ShowUpgrade%i", n));
            return true;
        }
    }
    return false;
}

bool HudBonusButtons::OnMouseDown(const TPoint& point)
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr || state->SelectedJbBonus->Peek() == 0)
        return false;
    VisualItemManager& items = *m_hud.GetItemManager();
    VisualItem* item = items.GetItemAt(point, 0);
    VisualItemSet* set = item != nullptr ? items.FindSetOfItem(item) : nullptr;
    // Any set with "grayed" in its name will do, not just that of the selected bonus. Taking the
    // last of bonus 2 turns it grey, and a click there puts it back.
    if (set == nullptr || std::strstr(set->GetName().c_str(), "grayed") == nullptr)
        return false;
    Cancel(true, true);
    return true;
}

} // namespace zandor_interactive
