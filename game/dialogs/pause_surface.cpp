/*
 * Drives the pause menu from a table of four buttons, each bound to one click method. Resume, the
 * main-menu button, a release outside the window rectangle and the session's exit event all end in
 * OnExitGame, which locks the buttons and starts hiding; OnVisibleStatusChanged reports the close
 * only when the status has become hidden. LoadConfig has to come first, since it builds the
 * buttons, takes the window rectangle that OnMouseUp tests against and joins the exit event that
 * the destructor leaves.
 */
#include "game/dialogs/pause_surface.h"

#include "game/dialogs/game_window.h"
#include "game/dialogs/visual_item_content.h"
#include "game/hud/hud_surface.h"

#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/activity_stack.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<PauseSurface, const std::shared_ptr<ItemButton>&>;
using Click = void (PauseSurface::*)(const std::shared_ptr<ItemButton>&);

void PlaySound(const char* name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
}

struct MenuButton
{
    const char* name;
    const char* prefix;
    bool hasDisabledSet;
    const char* hoverSound;
    Click click;
};

// The prefix is the stem of the picture sets: "paused_window_pr_options" also gives
// "paused_window_pr_optionscl", "paused_window_pr_optionsmo" and, since this row alone asks for
// it, "paused_window_pr_optionsds". The name gives the text set, here "paused_window_txt_options".
// A row therefore needs all of its sets in the content, or loading ends in a fatal error.
const MenuButton kMenuButtons[] = {
    {"options", "paused_window_pr_options", true, "menu_mouse_over", &PauseSurface::OnOptionsClicked},
    {"rules", "paused_window_pr_rules", false, "menu_mouse_over", &PauseSurface::OnRulesClicked},
    {"resume", "paused_window_pr_resume", false, "paused_window_mouse_over", &PauseSurface::OnResumeClicked},
    {"menu", "paused_window_pr_menu", false, "paused_window_mouse_over", &PauseSurface::OnMenuClicked},
};

} // namespace

PauseSurface::PauseSurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
{
}

PauseSurface::~PauseSurface()
{
    // Only a surface that joined the exit event in LoadConfig has to leave it. The session is
    // asked for again because it may be gone by now.
    if (m_subscribed)
        if (Session* session = GetSession())
            Unsubscribe(new SimpleHandler<PauseSurface>(this, &PauseSurface::OnExitGame), session->ExitEvent);
}

bool PauseSurface::IsOfKind(int kind) const
{
    return kind == kKind || kind == SurfaceKind::kVisualItem || kind == SurfaceKind::kBasic;
}

void PauseSurface::LoadConfig()
{
    VisualItemSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    for (const MenuButton& b : kMenuButtons) {
        const str normal = b.prefix;
        const str text = Format("paused_window_txt_%s", b.name);
        GetButtons().AddTextButton(b.name, true, items, normal, normal + "cl", normal + "mo",
                                   b.hasDisabledSet ? normal + "ds" : str(), str(), b.hoverSound,
                                   new ButtonHandler(this, b.click), text);
    }
    // Without a session the menu still loads; the flag then stays false and the destructor has
    // nothing to undo.
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<PauseSurface>(this, &PauseSurface::OnExitGame), session->ExitEvent);
        m_subscribed = true;
    }
    // This set serves as a measure only, so it is switched off as an item and just the screen
    // rectangle of its first picture is kept.
    items.GetSet(kDimensionsSet, false)->SetEnabled(false);
    m_windowRect = GetFirstPictureOfSet(items, kDimensionsSet).GetScreenRect();
}

void PauseSurface::Activate()
{
    VisualItemSurface::Activate();
    // The exit event is fired once, but the exit flag stays raised. A menu activated after the
    // event learns of the exit here and hides instead of unlocking its buttons.
    if (ExitRequested())
        OnExitGame();
    else
        GetButtons().locked = false;
}

void PauseSurface::Deactivate()
{
    VisualItemSurface::Deactivate();
    GetActivityStack()->ForgetHover();
    GetButtons().locked = true;
}

void PauseSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    // The buttons see the release first; one they handle must not count as a release beyond the
    // window as well.
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseUp(point, handled);
    if (handled)
        return;
    // Right and bottom edges are exclusive. With a rectangle of 312, 184, 712, 584 the point 711,
    // 583 is still inside, while x = 712 or y = 584 resumes the game.
    const TRect& r = m_windowRect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        OnResumeClicked(nullptr);
}

void PauseSurface::OnVisibleStatusChanged(ElementVisibility::Visibility status)
{
    // A hidden status with an appearance still pending is only a passing state, and closing on it
    // would drop a menu about to show.
    if (status == ElementVisibility::kHidden && !IsAppearPending())
        FireParametric<std::shared_ptr<BasicSurface>>(ClosedEvent, shared_from_this());
}

void PauseSurface::OnOptionsClicked(const std::shared_ptr<ItemButton>&)
{
    OpenOptionsDialogue();
    PlaySound("button_click4");
    PlaySound("dialog_out");
}

void PauseSurface::OnRulesClicked(const std::shared_ptr<ItemButton>&)
{
    OpenRulesDialogue();
    PlaySound("button_click4");
    PlaySound("dialog_out");
}

// OnMouseUp calls this with a null button, so the argument must not be used here.
void PauseSurface::OnResumeClicked(const std::shared_ptr<ItemButton>&)
{
    PlaySound("button_click4");
    PlaySound("dialog_out");
    OnExitGame();
}

void PauseSurface::OnMenuClicked(const std::shared_ptr<ItemButton>&)
{
    PlaySound("button_click4");
    GameWindow* window = GameWindow::GetInstance();
    if (window == nullptr)
        FatalError("Can not locate surface by type");
    std::shared_ptr<HudSurface> hud = std::dynamic_pointer_cast<HudSurface>(
        window->GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kHud, false));
    if (!hud)
        FatalError("Can not locate surface by type");
    // The surface goes with the pause window: the question answers through
    // a weak link.
    std::weak_ptr<BasicSurface> self = shared_from_this();
    // False means that no question was put, and the menu leaves without one. The downcast in the
    // answer needs no check, because the weak link was made from this very PauseSurface.
    const bool asked = hud->ShowExitConfirmation([self] {
        if (std::shared_ptr<BasicSurface> surface = self.lock())
            static_cast<PauseSurface&>(*surface).ReturnToMainMenu();
    });
    if (!asked)
        ReturnToMainMenu();
}

void PauseSurface::ReturnToMainMenu()
{
    PlaySound("dialog_out");
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence()) {
        sequence->SetSceneReady(false);
        // The comparison is by text; when the main menu is already the current scene no switch is
        // started, and the pause menu just hides.
        if (std::string(sequence->GetCurrentScene().c_str()) != "ui_menu")
            sequence->SwitchToScreen("ui_menu", true, str());
    }
    OnExitGame();
}

void PauseSurface::OnExitGame()
{
    // Locking comes before hiding so that no button answers while the menu fades. The close event
    // is not fired here but follows from the status change.
    GetButtons().locked = true;
    SetVisible(false);
}

void RegisterPauseSurfaceType()
{
    // The surface must be owned by a shared pointer, as OnMenuClicked and OnVisibleStatusChanged
    // call shared_from_this.
    RegisterSurfaceType("pause_surface",
                        [](const str& root) { return std::make_shared<PauseSurface>(root); });
}

} // namespace zandor_interactive
