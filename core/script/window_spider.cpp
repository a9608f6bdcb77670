/*
 * Holds the per-window steps of the child-list walks: deleting children, ending hover, measuring
 * edges, announcing a popped modal, finding buttons and clearing radio groups. RunSpider hands
 * children to Visit until it returns false, and the subtree spiders recurse by calling RunSpider
 * on the visited window. Results gather in the spider's own fields, to be read once the walk ends.
 */
#include "core/script/window_spider.h"

#include "core/script/button_interface.h"
#include "core/script/modal_window.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"

#include <algorithm>

namespace QL50 {

bool ChildrenDelete::Visit(TWindow* window)
{
    m_parent->RemoveChild(window);
    m_manager->SafeDestroyWindow(window);
    return true;
}

bool TLeaveSpider::Visit(TWindow* window)
{
    if (m_modal->IsHovered(window)) {
        window->OnMouseLeave();
    }
    window->RunSpider(*this, false);
    return true;
}

bool GetLargest::Visit(TWindow* window)
{
    m_right = std::max(m_right, window->GetRect().right);
    m_bottom = std::max(m_bottom, window->GetRect().bottom);
    return true;
}

} // namespace QL50

using QL50::TButtonInterface;
using QL50::TWindow;

bool TModalPoppedSpider::Visit(TWindow* window)
{
    TModalPoppedSpider children;
    window->RunSpider(children, false);
    window->OnModalPopped();
    return true;
}

bool FindDefault::Visit(TWindow* window)
{
    if (TButtonInterface* button = QL50::AsButton(window)) {
        if (button->HasFlags(TWindow::kDefaultButton) && button->IsActive()) {
            m_default = button;
        }
        if (button->HasFlags(TWindow::kCancelButton) && button->IsActive()) {
            m_cancel = button;
        }
        // False ends only the current children list; an outer Visit still returns true after its
        // nested walk.
        if (m_default != nullptr && m_cancel != nullptr) {
            return false;
        }
    }
    window->RunSpider(*this, false);
    return true;
}

bool TRadioButtonSpider::Visit(TWindow* window)
{
    if (m_mode == 0) {
        // Tested before the comparison with the target, so a target that starts its own group is
        // recorded.
        if (window->HasFlags(TWindow::kGroupStart)) {
            m_groupStart = window;
        }
        return window != m_target;
    }
    // Tested before m_found is set below, so the group's own first window does not end the walk.
    if (m_found && window->HasFlags(TWindow::kGroupStart)) {
        return false;
    }
    if (!m_found && window == m_groupStart) {
        m_found = true;
    }
    if (m_found && window != m_target) {
        if (TButtonInterface* button = QL50::AsButton(window)) {
            button->SetChecked(false);
        }
    }
    return true;
}

void TRadioButtonSpider::UncheckOthers(TWindow* target)
{
    TWindow* parent = target->GetParent();
    if (parent == nullptr) {
        return;
    }
    // If this pass finds no group start, the null matches no window in the second pass and nothing
    // is unchecked.
    TRadioButtonSpider find(0, nullptr, target);
    parent->RunSpider(find, true);
    TRadioButtonSpider clear(1, find.GetGroupStart(), target);
    parent->RunSpider(clear, true);
}
