#pragma once

#include "game/surfaces/item_button.h"

#include <list>
#include <memory>

namespace zandor_interactive {

// The item buttons of one owner (a dialogue content, a surface with buttons,
// the HUD, a menu): makes them from sets, finds them by name (letter case
// aside) and routes the owner's mouse to them in the order they were added.
// Owners embed it by value.
class ItemButtonContainer
{
public:
    using ButtonList = std::list<std::shared_ptr<ItemButton>>;

    // Both fatal when a button of the name (any letter case) exists
    // already, after the button has been made.
    std::shared_ptr<ItemButton> AddButton(const QL50::str& name, bool boundsOnly,
                                          const VisualItemSetList& normal, const VisualItemSetList& pressed,
                                          const VisualItemSetList& hover, const VisualItemSetList& disabled,
                                          const VisualItemSetList& extra, VisualItemSet* hitTest,
                                          const QL50::str& hoverSound, GeneralSubscriber* onClick);
    std::shared_ptr<ItemButton> AddTextButton(const QL50::str& name, bool boundsOnly,
                                              VisualItemManager& manager, const QL50::str& normal,
                                              const QL50::str& pressed, const QL50::str& hover,
                                              const QL50::str& disabled, const QL50::str& extra,
                                              const QL50::str& hoverSound, GeneralSubscriber* onClick,
                                              const QL50::str& textSet);

    // A missing button is fatal when asked so, else null without a word.
    std::shared_ptr<ItemButton> GetButton(const QL50::str& name, bool fatal) const;
    bool RemoveButton(const QL50::str& name);
    void Clear() { m_buttons.clear(); }

    // Null while locked. Down: the first button, in order, that took the
    // press; up: the first that was clicked; move: every button hears it,
    // the last one under the point is the answer.
    std::shared_ptr<ItemButton> OnMouseDown(const QL50::TPoint& point);
    std::shared_ptr<ItemButton> OnMouseUp(const QL50::TPoint& point);
    std::shared_ptr<ItemButton> OnMouseMove(const QL50::TPoint& point);

    const ButtonList& GetButtons() const { return m_buttons; }

    // The owner sets it; while true the mouse reaches no button.
    bool locked = false;

private:
    std::shared_ptr<ItemButton> Add(std::shared_ptr<ItemButton> button);

    ButtonList m_buttons;
};

} // namespace zandor_interactive
