#pragma once

#include "game/surfaces/item_button_container.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

namespace zandor_interactive {

// Turns a surface class into one that owns item buttons and gives them the
// mouse before its own items. The buttons see a press or release only while
// nothing before them took it; once one takes it, the surface's items find
// the event handled. A move only updates the buttons' hover: it is never
// taken from the items beneath, so a button and a hovered set can light up
// together. The derived surface fills the container, finds its buttons and
// sets or clears its lock.
template <class T> class ButtonSurfaceTemplate : public T
{
public:
    explicit ButtonSurfaceTemplate(const QL50::str& root) : T(root) {}
    // The buttons go before the surface's items they draw with.
    ~ButtonSurfaceTemplate() override { m_buttons.Clear(); }

    void OnMouseMove(const QL50::TPoint& point, bool& handled) override
    {
        if (!handled)
            m_buttons.OnMouseMove(point);
        T::OnMouseMove(point, handled);
    }

    void OnMouseDown(const QL50::TPoint& point, bool& handled) override
    {
        if (!handled && m_buttons.OnMouseDown(point))
            handled = true;
        T::OnMouseDown(point, handled);
    }

    void OnMouseUp(const QL50::TPoint& point, bool& handled) override
    {
        if (!handled && m_buttons.OnMouseUp(point))
            handled = true;
        T::OnMouseUp(point, handled);
    }

    ItemButtonContainer& GetButtons() { return m_buttons; }
    const ItemButtonContainer& GetButtons() const { return m_buttons; }

private:
    ItemButtonContainer m_buttons;
};

} // namespace zandor_interactive
