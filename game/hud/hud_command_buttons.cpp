/*
 * Makes five command buttons in the HUD's shared container and answers their clicks. Load ties
 * names to handlers, and later calls find a button again by its name, so Load has to come first.
 * Being visible and being enabled are separate: ResetMinigameButtons disables skip, reset and
 * back, and showing one does not enable it again, which ResetToBaseState does. Leaving for the
 * main menu passes through ShowExitConfirmation, which picks the prompt that suits the main
 * surface.
 */
#include "game/hud/hud_command_buttons.h"

#include "game/hud/hud_board_face.h"
#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_helpers.h"
#include "game/hud/hud_inventory_bar.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

HudCommandButtons::HudCommandButtons(VisualItemSurface& hud, ItemButtonContainer& buttons,
                                     HudBonusButtons& bonuses)
    : m_hud(hud), m_buttons(buttons), m_bonuses(bonuses)
{
}

std::shared_ptr<ItemButton> HudCommandButtons::Button(const char* name) const
{
    return m_buttons.GetButton(name, true);
}

// The set names derive from the button's name: "pause" takes its text from hud_txt_pause, its
// picture from hud_pr_pause and two further looks from hud_pr_pausecl and hud_pr_pausemo.
std::shared_ptr<ItemButton> HudCommandButtons::CreateHudButton(const str& name, ButtonHandler handler)
{
    VisualItemManager& items = *m_hud.GetItemManager();
    const str text = Format("hud_txt_%s", name.c_str());
    const str effect = Format("hud_ef_%s", name.c_str());
    const str picture = Format("hud_pr_%s", name.c_str());
    items.AdjustTextPosition(text, picture);
    std::shared_ptr<ItemButton> button = m_buttons.AddTextButton(
        name, true, items, picture, picture + "cl", picture + "mo", str(), str(), str(),
        new ParametricHandler<HudCommandButtons, const std::shared_ptr<ItemButton>&>(this, handler), text);
    // The background, such as hud_ef_pausebg, is optional; a button without one goes on without
    // it.
    if (VisualItemSet* background = items.GetSet(effect + "bg", true))
        button->GetLook(ItemButton::kLookSpare).push_back(background);
    return button;
}

void HudCommandButtons::Load()
{
    CreateHudButton("pause", &HudCommandButtons::OnPauseClicked);
    CreateHudButton("reset", &HudCommandButtons::OnResetClicked);
    CreateHudButton("skip", &HudCommandButtons::OnSkipClicked);
    CreateHudButton("menu", &HudCommandButtons::OnMenuButtonClicked);
    CreateHudButton("back", &HudCommandButtons::OnBackClicked);
}

// The pause button is left as it is, and menu keeps its enabled state.
void HudCommandButtons::ResetToBaseState()
{
    for (const char* name : {"skip", "reset", "back"})
        Button(name)->SetEnabled(true);
    for (const char* name : {"skip", "reset", "menu", "back"})
        Button(name)->SetVisibility(false);
}

void HudCommandButtons::OnPauseClicked(const std::shared_ptr<ItemButton>&)
{
    // The selected bonus returns to the stock before the pause window opens.
    m_bonuses.Cancel(true, true);
    OpenPauseWindow(true);
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->CloseZoomin();
    if (Session* session = GetSession())
        FireSimple(session->PauseEvent);
    hud::Play("button_click1");
}

void HudCommandButtons::OnResetClicked(const std::shared_ptr<ItemButton>&)
{
    // Holding the shared pointer keeps the surface alive through Restart. With no surface the cast
    // gives null, so the kind is not asked for and the message says "no surface".
    std::shared_ptr<BasicSurface> top = hud::MainSurface();
    auto* game = dynamic_cast<MiniGameSurface*>(top.get());
    if (game == nullptr || !top->IsOfKind(SurfaceKind::kMiniGame)) {
        LogError("SURFACE", Format("The reset button has no mini-game to restart on %s",
                                   top ? top->GetName().c_str() : "no surface"));
        return;
    }
    game->Restart();
}

// Skips nothing itself: it closes the zoom-in, plays the sound and leaves the rest to the script.
// A click while the inventory bar is out is ignored.
void HudCommandButtons::OnSkipClicked(const std::shared_ptr<ItemButton>&)
{
    if (HudInventoryBar::IsOut())
        return;
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->CloseZoomin();
    PlaySoundFromDatabase("requester_appear", 1.0f, false, 100, 0);
    CallScriptFunction("really_skip", "scripts/really_skip_minigame.lua", str(), str());
}

void HudCommandButtons::OnBackClicked(const std::shared_ptr<ItemButton>&)
{
    // Done before GoBack, so that any state GoBack gives the buttons stands.
    ResetMinigameButtons();
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->GoBack();
}

void HudCommandButtons::ResetMinigameButtons()
{
    for (const char* name : {"skip", "reset", "back"})
        Button(name)->SetEnabled(false);
}

void HudCommandButtons::SetSkipButtonVisible(bool visible)
{
    Button("skip")->SetVisibility(visible);
}

void HudCommandButtons::SetResetButtonVisible(bool visible)
{
    Button("reset")->SetVisibility(visible);
}

void HudCommandButtons::SetBackButtonVisible(bool visible)
{
    Button("back")->SetVisibility(visible);
}

void HudCommandButtons::OnMenuButtonClicked(const std::shared_ptr<ItemButton>&)
{
    // False means that no prompt was shown to call the lambda, so the menu is opened at once. The
    // lambda holds this, so the object must outlive an open prompt.
    if (!ShowExitConfirmation([this] { GoToMainMenu(); }))
        GoToMainMenu();
}

bool HudCommandButtons::ShowExitConfirmation(std::function<void()> confirm)
{
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    if (!main || main->IsOfKind(SurfaceKind::kMainMenu))
        return false;
    // The board is tested before the general window, which would otherwise ask in its place. On
    // each path confirm is moved at most once; the early return above drops it uncalled.
    if (GetHudBoardFace().IsBoard(main)) {
        GetHudBoardFace().ShowExitPrompt(main, std::move(confirm));
        return true;
    }
    return GetGameWindowInterface().ShowExitQuestion(std::move(confirm));
}

void HudCommandButtons::GoToMainMenu()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->SwitchToScreen("ui_menu", false, str());
}

} // namespace zandor_interactive
