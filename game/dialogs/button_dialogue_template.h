#pragma once

#include "game/surfaces/item_button_container.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

// A dialogue content with item buttons: the mouse goes to its buttons (a
// click runs the handler the content gave the button). The derived content
// adds its buttons in its build and may lock the container.
template <class T> class ButtonDialogueTemplate : public T
{
public:
    explicit ButtonDialogueTemplate(const QL50::str& root) : T(root) {}
    // The buttons go before the items they draw with.
    ~ButtonDialogueTemplate() override { m_buttons.Clear(); }

    void OnMouseMove(const QL50::TPoint& point) override { m_buttons.OnMouseMove(point); }
    void OnMouseDown(const QL50::TPoint& point) override { m_buttons.OnMouseDown(point); }
    void OnMouseUp(const QL50::TPoint& point) override
    {
        // A click's handler may replace or drop the content.
        const auto keep = this->weak_from_this().lock();
        m_buttons.OnMouseUp(point);
    }

    ItemButtonContainer& GetButtons() { return m_buttons; }
    const ItemButtonContainer& GetButtons() const { return m_buttons; }

private:
    ItemButtonContainer m_buttons;
};

} // namespace zandor_interactive
