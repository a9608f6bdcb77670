/*
 * Hosts a container of surfaces in a window. Init loads the surfaces from the style's table and
 * activates the first; after that timer ticks update the container, Draw renders it, and mouse
 * input and key presses are handed on to it. Apart from the container, the code here keeps an
 * Escape flag, which stays set until TakeEscapePress reads it.
 */
#include "game/dialogs/basic_window.h"

#include "game/surfaces/basic_surface.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/renderer/renderer.h"
#include "core/script/lua_table.h"
#include "core/script/modal_window.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"

namespace zandor_interactive {

using namespace QL50;

TWindow* BasicWindow::Create()
{
    return new BasicWindow();
}

TClassId BasicWindow::GetClassId()
{
    // Create's address is the id, so FindChildWindow can find this class by name once this same
    // function is registered for it.
    return reinterpret_cast<TClassId>(&BasicWindow::Create);
}

BasicWindow::BasicWindow() = default;

BasicWindow::~BasicWindow() = default;

const char* BasicWindow::GetClassName() const
{
    return "BasicWindow";
}

bool BasicWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool BasicWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void BasicWindow::Init(const TWindowStyle& style)
{
    // Keys reach the window through its modal window's focus.
    if (TModalWindow* modal = GetModalParent())
        modal->SetFocusWindow(this);
    TWindow::Init(style);
    int32_t first = 0;
    {
        // Both the list and its "Surfaces" table are required; a style lacking either ends in the
        // fatal error. The table is held only for this block, as the later steps need just the
        // surface type in first.
        std::unique_ptr<TLuaTable> list = style.GetTable("surface_list");
        if (!list || !list->GetTable("Surfaces"))
            FatalError(Format("BasicWindow %s has no surface_list", GetName()));
        m_container.SetWindowName(GetName());
        first = m_container.LoadSurfaceList(*list, GetFirstSurfaceName());
    }
    // Chosen before the activation below, so that the first appearance already uses it. The flag
    // is inverted: a normal transition means that the alternative one is off.
    m_container.GetSurfaceByType(first, false)->UseAltAppearTransition(!UsesNormalAppearTransition());
    m_container.ActivateSurfaceByType(first);
    // Started last, when the container has an active surface to update.
    SetTimer(10, 1);
}

void BasicWindow::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr)
        return;
    // This window's timers run only while its modal window is on top; under
    // another one its surfaces' leaving transitions would stand half done.
    TWindowManager* windows = GetWindowManager();
    TModalWindow* modal = GetModalParent();
    if (windows != nullptr && modal != nullptr && windows->GetTopModal() != modal)
        m_container.EndLeavingTransitions();
    // The surfaces are rendered whatever Begin2d returns, but End2d is called only after a Begin2d
    // that returned true.
    const bool in2d = renderer->Begin2d();
    RenderSurfaces();
    if (in2d)
        renderer->End2d();
}

bool BasicWindow::OnTimer()
{
    m_container.Update();
    return true;
}

bool BasicWindow::OnMouseDown(const TPoint& point)
{
    // The container's answer decides the result here, while the other mouse handlers return true
    // whatever the container does.
    return m_container.OnMouseDown(point);
}

bool BasicWindow::OnExtendedMouseEvent(const TPoint& point, int kind)
{
    m_container.OnExtendedMouseEvent(point, static_cast<TPlatform::ExtendedMouseEvents>(kind));
    return true;
}

bool BasicWindow::OnMouseUp(const TPoint& point)
{
    m_container.OnMouseUp(point);
    return true;
}

bool BasicWindow::OnMouseMove(const TPoint& point)
{
    m_container.OnMouseMove(point);
    return true;
}

bool BasicWindow::OnMouseLeave()
{
    m_container.OnMouseLeave();
    return true;
}

bool BasicWindow::OnKeyDown(int key, int modifiers)
{
    // Escape is noted and still passed on, so the active surfaces get the key as well.
    if (key == kEscapeKey)
        m_escapePressed = true;
    m_container.OnKeyDown(key, modifiers);
    return true;
}

bool BasicWindow::TakeEscapePress()
{
    // Reading clears the flag, so a press is reported once; two presses between calls count as
    // one.
    const bool pressed = m_escapePressed;
    m_escapePressed = false;
    return pressed;
}

bool BasicWindow::OnKeyUp(int)
{
    // Key releases are not passed to the container, and false reports them as not handled.
    return false;
}

bool BasicWindow::UsesNormalAppearTransition() const
{
    return true;
}

str BasicWindow::GetFirstSurfaceName() const
{
    return str();
}

void BasicWindow::RenderSurfaces()
{
    // Draw calls this between Begin2d and End2d, so neither is called here.
    m_container.Render();
}

} // namespace zandor_interactive
