/*
 * Stops and restarts the game's clocks around the windows that interrupt play. PauseWindow halts
 * all clocks but the music's in Init, and its destructor runs them again and fires the resume
 * event. ReallyExitWindow lends scripts the ExitGame function while it lives and, when it goes,
 * restarts the clocks unless the player is leaving or a pause window is open. The exit flag and
 * PauseWindow::Instance are what the two windows go by, so ExitGame raises the flag before
 * anything else.
 */
#include "game/dialogs/pause_window.h"

#include "game/dialogs/game_window.h"
#include "game/dialogs/pause_surface.h"

#include "game/controls/cursor.h"
#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/surfaces/transition_base.h"

#include "core/script/window_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Every clock runs again.
void RunAllClocks()
{
    if (ClockManager* clocks = GetClockManager())
        clocks->SetRunningState(1);
}

// ExitGame acts while a really-exit window holds the binding.
LuaFunctionBinding g_exitGame("ExitGame");

int ExitGameThunk(lua_State* L)
{
    // A script can keep a copy of the function after its window is gone; with no owner left such a
    // call does nothing. Zero tells Lua that there are no results.
    if (g_exitGame.GetOwner(L) != nullptr)
        ExitGame();
    return 0;
}

} // namespace

PauseWindow* PauseWindow::Instance = nullptr;

TWindow* PauseWindow::Create()
{
    Instance = new PauseWindow();
    return Instance;
}

TClassId PauseWindow::GetClassId()
{
    // The address of the class's own Create function serves as its id, so no list of numbers has
    // to be kept.
    return reinterpret_cast<TClassId>(&PauseWindow::Create);
}

PauseWindow::~PauseWindow()
{
    // The clocks run before the event is fired, so its listeners already find the game's time
    // moving.
    RunAllClocks();
    if (Session* session = GetSession())
        FireSimple(session->ResumeEvent);
    // If a newer pause window was created before this one went, the record belongs to that one and
    // must stay.
    if (Instance == this)
        Instance = nullptr;
}

const char* PauseWindow::GetClassName() const
{
    return "PauseWindow";
}

bool PauseWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || BasicWindow::IsKindOf(id);
}

bool PauseWindow::IsClass(TClassId id) const
{
    // Not an exact match: ids of the base classes are accepted too.
    return IsKindOf(id);
}

void PauseWindow::Init(const TWindowStyle& style)
{
    // What the base class builds during Init is made under the music clock, the one clock left
    // running below.
    const ClockScope music(kMusicClock);
    BasicWindow::Init(style);
    if (ClockManager* clocks = GetClockManager()) {
        // The order matters: pausing all clocks includes the music clock, which is then resumed.
        // The other way round it would stay stopped.
        clocks->ApplyToAllClocks(&PausableClock::PauseByManager);
        clocks->ApplyToMusicClock(&PausableClock::ResumeByManager);
    }
}

void PauseWindow::Draw()
{
    const ClockScope music(kMusicClock);
    // Done before drawing, so that the menu is already complete in this same frame.
    ShowMenuWhileAway();
    BasicWindow::Draw();
}

void PauseWindow::ShowMenuWhileAway()
{
    // Opened because the focus went, the menu would fade in on the music
    // clock, which stands while the game is away: the paused game would
    // show nothing of its pause until the player came back. The menu
    // stands there at once instead.
    if (PauseOpenedNormally())
        return;
    ClockManager* clocks = GetClockManager();
    const std::shared_ptr<PausableClock> musicClock =
        clocks != nullptr ? clocks->FindClock(kMusicClock) : nullptr;
    // Init leaves the music clock running, so a pause found here came later. While that clock runs
    // the fade can play by itself.
    if (!musicClock || !musicClock->IsPausedByManager())
        return;
    const std::shared_ptr<BasicSurface> menu =
        GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kMain, true);
    if (!menu || menu->GetVisibleStatus() != ElementVisibility::kAppearing)
        return;
    if (TransitionBase* fade = menu->GetAppearTransition())
        fade->FireFinished();
}

bool PauseWindow::OnKeyUp(int key)
{
    const ClockScope music(kMusicClock);
    if (key != kEscapeKey)
        return false;
    // Escape is taken even when there is no press to go with the release, but then nothing is
    // closed.
    if (!TakeEscapePress())
        return true;
    SurfaceContainer& container = GetSurfaceContainer();
    // One Escape closes one thing: a dialogue that was cancelled leaves the menu as it is.
    if (CancelTopDialogue(container))
        return true;
    // The cast gives null when the main slot holds some other kind of surface, and Escape then
    // hides nothing.
    if (auto menu =
            std::dynamic_pointer_cast<PauseSurface>(container.GetSurfaceByType(ContainerSlot::kMain, true)))
        menu->OnExitGame();
    return true;
}

bool PauseWindow::UsesNormalAppearTransition() const
{
    return PauseOpenedNormally();
}

TWindow* ReallyExitWindow::Create()
{
    return new ReallyExitWindow();
}

TClassId ReallyExitWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&ReallyExitWindow::Create);
}

ReallyExitWindow::ReallyExitWindow()
{
    m_binding = g_exitGame.Bind(this, &ExitGameThunk);
}

ReallyExitWindow::~ReallyExitWindow()
{
    g_exitGame.Release(m_binding);
    // The close request stopped the game for the question; answered "No",
    // the game goes on (a pause window keeps it stopped on its own).
    ClockManager* clocks = GetClockManager();
    // A "No" outside a pause gives the clocks back and fires one resume event; under a pause
    // window it does neither. If the game clock was not paused there is nothing to resume, and no
    // event is fired.
    if (!ExitRequested() && PauseWindow::Instance == nullptr && clocks != nullptr &&
        clocks->FindClock(kGameClock)->IsPausedByManager()) {
        RunAllClocks();
        if (Session* session = GetSession())
            FireSimple(session->ResumeEvent);
    }
}

const char* ReallyExitWindow::GetClassName() const
{
    return "ReallyExitWindow";
}

bool ReallyExitWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || AnimatedWindow::IsKindOf(id);
}

bool ReallyExitWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void ExitGame()
{
    // The flag goes up first, so that the exit event's listeners see it and a question window
    // destroyed afterwards fires no resume event.
    SetExitRequested();
    Cursor::RemoveFromOverlays();
    // The black-out that ends the game runs on the game clock.
    RunAllClocks();
    if (Session* session = GetSession())
        FireSimple(session->ExitEvent);
}

TWindow* WrapperWindow::Create()
{
    return new WrapperWindow();
}

TClassId WrapperWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&WrapperWindow::Create);
}

const char* WrapperWindow::GetClassName() const
{
    return "WrapperWindow";
}

bool WrapperWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool WrapperWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void WrapperWindow::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    if (TWindowManager* manager = GetWindowManager())
        manager->DisplayDialog(kGameWindowScript, str(), str(), str());
}

} // namespace zandor_interactive
