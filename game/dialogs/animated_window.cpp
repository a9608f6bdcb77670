/*
 * Changes the cursor class when the window is made, slides the window vertically onto its place in
 * timer steps and closes its modal window on the session's exit event. Init records the place and
 * the start time, and OnTimer works out the position from those two on each tick instead of adding
 * up moves, so late ticks do not shift where it ends. The destructor undoes the Lua binding of the
 * constructor and the subscription of Init.
 */
#include "game/dialogs/animated_window.h"

#include "game/controls/cursor.h"
#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include "core/platform/clock.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRestoreCursor = "RestoreCursor";
const char* const kDefaultCursorClass = "default";

// RestoreCursor acts for the newest animated window.
LuaFunctionBinding g_restoreCursor(kRestoreCursor);

int RestoreCursorThunk(lua_State* L)
{
    // A Lua function kept from an older binding gets no owner here, and calling it does nothing.
    if (auto* window = static_cast<AnimatedWindow*>(g_restoreCursor.GetOwner(L)))
        window->RestoreCursor();
    return 0;
}

} // namespace

TWindow* AnimatedWindow::Create()
{
    return new AnimatedWindow();
}

TClassId AnimatedWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&AnimatedWindow::Create);
}

AnimatedWindow::AnimatedWindow()
{
    m_binding = g_restoreCursor.Bind(this, &RestoreCursorThunk);
    // Saved before the switch below; the other way round RestoreCursor would only bring back
    // "default".
    m_savedCursorClass = Cursor::GetCursorClassName();
    Cursor::SetCursorClass(kDefaultCursorClass);
}

AnimatedWindow::~AnimatedWindow()
{
    // The session may have ended before the window, so it is looked up again. The subscribed
    // handler was not kept; a new one for the same window and method stands for it.
    if (m_subscribed)
        if (Session* session = GetSession())
            Unsubscribe(new SimpleHandler<AnimatedWindow>(this, &AnimatedWindow::Close), session->ExitEvent);
    // A newer animated window's binding stays.
    g_restoreCursor.Release(m_binding);
}

const char* AnimatedWindow::GetClassName() const
{
    return "AnimatedWindow";
}

bool AnimatedWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool AnimatedWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void AnimatedWindow::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    m_rolling = style.GetBool("rolling", true);
    {
        // The slide-in is timed on the music clock, which runs in the pause.
        const ClockScope music(kMusicClock);
        // The scope makes the music clock the current one for this reading.
        m_startTime = GetCurrentGameClock()->GetTime();
    }
    // Read before the parking below, which moves the window's rectangle.
    m_homeLeft = GetRect().left;
    m_homeTop = GetRect().top;
    if (m_rolling)
        SetPosition(m_homeLeft + kParkOffset, m_homeTop + kParkOffset);
    SetTimer(10, 1);
    SubscribeToExit();
}

bool AnimatedWindow::OnTimer()
{
    const uint32_t now = GetCurrentGameClock()->GetTime();
    // Unsigned on purpose: a clock reading below the start gives a huge
    // elapsed time, and the window goes straight to its place.
    const uint32_t elapsed = now - m_startTime;
    if (elapsed < kSlideMilliseconds) {
        const float perMillisecond = 1.0f / float(kSlideMilliseconds);
        // The offset runs from -768 up to 0 and the cast drops the fraction: 0 ms gives -768, 150
        // ms gives -384, and 299 ms gives -2.56, cut to -2.
        const int offset = int(-float(kSlideHeight) * (1.0f - float(elapsed) * perMillisecond));
        if (m_rolling)
            SetPosition(m_homeLeft, m_homeTop + offset);
    } else {
        m_startTime = 0;
        if (m_rolling)
            SetPosition(m_homeLeft, m_homeTop);
    }
    return true;
}

void AnimatedWindow::SubscribeToExit()
{
    Session* session = GetSession();
    // m_subscribed stays false here, so the destructor does not try to unsubscribe.
    if (session == nullptr)
        return;
    Subscribe(new SimpleHandler<AnimatedWindow>(this, &AnimatedWindow::Close), session->ExitEvent);
    m_subscribed = true;
}

void AnimatedWindow::Close()
{
    TWindow* parent = GetParent();
    TWindow* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
    TWindowManager* manager = GetWindowManager();
    // With fewer than two windows above this one there is no modal window to name, and nothing is
    // popped.
    if (grandparent != nullptr && manager != nullptr)
        manager->PopModalUntil(grandparent->GetName());
}

void AnimatedWindow::RestoreCursor()
{
    // The saved class is kept, so further calls set the same class again.
    Cursor::SetCursorClass(m_savedCursorClass);
}

} // namespace zandor_interactive
