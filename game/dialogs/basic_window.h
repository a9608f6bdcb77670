#pragma once

#include "game/surfaces/surface_container.h"

#include "core/platform/str.h"
#include "core/script/window.h"

namespace zandor_interactive {

// The frame of every window that shows the game's surfaces: it builds the
// surfaces its style's "surface_list" names into its container, activates
// the first one, and hands the container its 10 ms step, its drawing and its
// mouse and key events.
//
// Style keys: "surface_list" = { Surfaces = { names... }, ActiveSurface = n }
// with n the container type to activate first (0 when absent). A style
// without the list or its "Surfaces" is fatal "BasicWindow %s has no
// surface_list".
class BasicWindow : public QL50::TWindow
{
public:
    static constexpr int kEscapeKey = 27;

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    BasicWindow();
    // The container, and with it the window's hold on its surfaces, goes
    // before the window itself.
    ~BasicWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    // Takes the key focus of its modal window (when it has one), builds and
    // activates its surfaces and starts the 10 ms timer.
    void Init(const QL50::TWindowStyle& style) override;
    void Draw() override;
    // The container's frame step; always goes on.
    bool OnTimer() override;
    // The container's answer.
    bool OnMouseDown(const QL50::TPoint& point) override;
    // The others are always taken, but key releases never.
    bool OnExtendedMouseEvent(const QL50::TPoint& point, int kind) override;
    bool OnMouseUp(const QL50::TPoint& point) override;
    bool OnMouseMove(const QL50::TPoint& point) override;
    bool OnMouseLeave() override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key) override;

    // False shows the first surface with its alternative appear transition.
    virtual bool UsesNormalAppearTransition() const;
    // A surface that takes the place of the listed one of its container type
    // (and turns developer mode on); "" for none.
    virtual QL50::str GetFirstSurfaceName() const;
    virtual void RenderSurfaces();

    SurfaceContainer& GetSurfaceContainer() { return m_container; }

protected:
    // Escape is answered on its release, and only by the window that had its
    // press: a question over the window that the press answered and closed
    // (the quit question answers on the key's character) leaves the release
    // to the window beneath, which must not answer it again. True, once, for
    // the release of an Escape pressed here.
    bool TakeEscapePress();

private:
    SurfaceContainer m_container;
    bool m_escapePressed = false;
};

} // namespace zandor_interactive
