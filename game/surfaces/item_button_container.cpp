/*
 * Keeps buttons in the order they were added and passes the mouse along that list. Both public add
 * methods build a button through one of ItemButton's factories and hand it to Add, which refuses a
 * name already in use. A press or release stops at the first button that accepts it, while a move
 * goes to all of them. The list shares ownership, so removing a button does not destroy it while
 * somebody else holds it.
 */
#include "game/surfaces/item_button_container.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using QL50::str;
using QL50::TPoint;

namespace {

// Adding, finding and removing all compare through here, so they agree on which names are the
// same.
bool SameName(const str& a, const str& b)
{
    return a.Compare(b, str::kIgnoreCase) == 0;
}

} // namespace

std::shared_ptr<ItemButton>
ItemButtonContainer::AddButton(const str& name, bool boundsOnly, const VisualItemSetList& normal,
                               const VisualItemSetList& pressed, const VisualItemSetList& hover,
                               const VisualItemSetList& disabled, const VisualItemSetList& extra,
                               VisualItemSet* hitTest, const str& hoverSound, GeneralSubscriber* onClick)
{
    return Add(ItemButton::CreateFromSets(name, boundsOnly, normal, pressed, hover, disabled, extra, hitTest,
                                          hoverSound, onClick));
}

std::shared_ptr<ItemButton> ItemButtonContainer::AddTextButton(const str& name, bool boundsOnly,
                                                               VisualItemManager& manager, const str& normal,
                                                               const str& pressed, const str& hover,
                                                               const str& disabled, const str& extra,
                                                               const str& hoverSound,
                                                               GeneralSubscriber* onClick, const str& textSet)
{
    return Add(ItemButton::CreateFromSetNames(manager, name, boundsOnly, normal, pressed, hover, disabled,
                                              extra, hoverSound, onClick, textSet));
}

std::shared_ptr<ItemButton> ItemButtonContainer::Add(std::shared_ptr<ItemButton> button)
{
    // Checked before the push, so a refused button never enters the list. This keeps names unique,
    // which is why GetButton and RemoveButton can stop at the first match.
    if (GetButton(button->GetName(), false))
        FatalError(QL50::Format("Button with name %s already exists", button->GetName()));
    m_buttons.push_back(button);
    return button;
}

std::shared_ptr<ItemButton> ItemButtonContainer::GetButton(const str& name, bool fatal) const
{
    for (const std::shared_ptr<ItemButton>& button : m_buttons)
        if (SameName(button->GetName(), name))
            return button;
    if (fatal)
        FatalError(QL50::Format("Unable to find button with name '%s'", name));
    return nullptr;
}

bool ItemButtonContainer::RemoveButton(const str& name)
{
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
        if (SameName((*it)->GetName(), name)) {
            // Erasing invalidates the iterator, so the loop must not go on from it.
            m_buttons.erase(it);
            return true;
        }
    return false;
}

// The walks go over a copy of the list: a button's handlers may remove
// buttons, clear the container or destroy the owner that embeds it, so once
// a button has been asked nothing of ours may be touched.
std::shared_ptr<ItemButton> ItemButtonContainer::OnMouseDown(const TPoint& point)
{
    if (locked)
        return nullptr;
    // The copy holds a reference to each button as well, so one removed during the walk lives at
    // least until the walk ends.
    const ButtonList buttons = m_buttons;
    for (const std::shared_ptr<ItemButton>& button : buttons)
        if (button->OnMouseDown(point))
            return button;
    return nullptr;
}

std::shared_ptr<ItemButton> ItemButtonContainer::OnMouseUp(const TPoint& point)
{
    // While locked, a release is dropped rather than kept for later: a button pressed before the
    // lock stays pressed.
    if (locked)
        return nullptr;
    const ButtonList buttons = m_buttons;
    // Buttons asked before the clicked one go back to normal, those after it keep their state.
    // With A hovered, B clicked and C hovered, A and B end normal and C stays hovered.
    for (const std::shared_ptr<ItemButton>& button : buttons)
        if (button->OnMouseUp(point))
            return button;
    return nullptr;
}

std::shared_ptr<ItemButton> ItemButtonContainer::OnMouseMove(const TPoint& point)
{
    if (locked)
        return nullptr;
    const ButtonList buttons = m_buttons;
    std::shared_ptr<ItemButton> last;
    // No early return here: a button the pointer has left learns it only from this call, and would
    // otherwise keep its hover look.
    for (const std::shared_ptr<ItemButton>& button : buttons)
        if (button->OnMouseMove(point))
            last = button;
    return last;
}

} // namespace zandor_interactive
