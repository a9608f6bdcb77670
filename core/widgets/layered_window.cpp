/*
 * Files a window's children in one list per layer and switches layers by changing their visible
 * flags. The lists stand beside the base class's own children, and AddChild and RemoveChild keep
 * the two in step. SetLayer first hides all children through TWindowClearFlags, then shows those
 * in the chosen list. The template bodies live here, so they exist just for the bases instantiated
 * below.
 */
#include "core/widgets/layered_window.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/window_manager.h"

namespace QL50 {

template <class Base>
TLayered<Base>::TLayered(unsigned layerCount)
    : m_count(layerCount), m_layers(new TVnLinkList<TWindow*>[layerCount])
{
}

template <class Base> TLayered<Base>::~TLayered() = default;

template <class Base> bool TLayered<Base>::IsKindOf(TClassId id) const
{
    return id == TLayeredWindow::GetClassId() || Base::IsKindOf(id);
}

template <class Base> bool TLayered<Base>::AddChild(TWindow* child, bool attach)
{
    // The base goes first: a child it refuses must not end up in a layer list.
    if (!Base::AddChild(child, attach)) {
        return false;
    }
    if (m_current == -1) {
        for (unsigned i = 0; i < m_count; ++i) {
            m_layers[i].PushFront(child);
        }
    } else if (m_current >= 0 && static_cast<unsigned>(m_current) < m_count) {
        m_layers[m_current].PushFront(child);
    }
    return true;
}

template <class Base> bool TLayered<Base>::RemoveChild(TWindow* child)
{
    bool result = Base::RemoveChild(child);
    for (unsigned i = 0; i < m_count; ++i) {
        TVnLinkList<TWindow*>& list = m_layers[i];
        for (TVnList<TWindow*>::TIterator it = list.Begin(); it != list.End(); ++it) {
            if (*it == child) {
                // Leaving the loop right after the erase means the iterator is not advanced from a
                // removed entry.
                list.Erase(it);
                result = true;
                break;
            }
        }
    }
    return result;
}

template <class Base> void TLayered<Base>::SetLayer(int layer)
{
    // Selecting the current layer again does not touch flags, so children filed since the last
    // change keep theirs.
    if (layer == m_current) {
        return;
    }
    // A script that names a layer the window does not have would otherwise
    // read past the layer lists.
    if (layer < -1 || (layer >= 0 && static_cast<unsigned>(layer) >= m_count)) {
        LogLine(Format("WARNING (#window): %s '%s' has no layer %d (it has %d)", this->GetClassName(),
                       this->GetName(), layer, static_cast<int>(m_count)));
        return;
    }
    m_current = layer;
    const unsigned shown = layer == -1 ? 0u : static_cast<unsigned>(layer);
    // The mask has every bit set but kVisible, so the other flags survive. Hiding comes before
    // showing because a child may be filed under both the old and the new layer and must end up
    // visible.
    TWindowClearFlags hide(~static_cast<uint32_t>(TWindow::kVisible), false);
    this->RunSpider(hide, false);
    if (shown < m_count) {
        TVnLinkList<TWindow*>& list = m_layers[shown];
        for (TVnList<TWindow*>::TIterator it = list.Begin(); it != list.End(); ++it) {
            (*it)->SetFlags((*it)->GetFlags() | TWindow::kVisible);
        }
    }
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

template <class Base> bool TLayered<Base>::IsInLayer(const TWindow* child, unsigned layer) const
{
    if (layer >= m_count) {
        return false;
    }
    for (TVnList<TWindow*>::TIterator it = m_layers[layer].Begin(); it != m_layers[layer].End(); ++it) {
        if (*it == child) {
            return true;
        }
    }
    return false;
}

// Another base class needs its own line here and a matching extern declaration in the header.
template class TLayered<TWindow>;
template class TLayered<TButtonInterface>;

TClassId TLayeredWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&TLayeredWindow::GetClassId);
}

TLayeredWindow::TLayeredWindow(unsigned layerCount) : TLayered<TWindow>(layerCount)
{
}

const char* TLayeredWindow::GetClassName() const
{
    return "TLayeredWindow";
}

bool TLayeredWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

TLayerSelector* AsLayered(TWindow* window)
{
    if (window == nullptr || !window->IsKindOf(TLayeredWindow::GetClassId())) {
        return nullptr;
    }
    // A layered button answers the class id without being a TLayeredWindow, so a static cast to
    // that class would be wrong. The dynamic cast crosses from the window side to the selector
    // side of the object.
    return dynamic_cast<TLayerSelector*>(window);
}

bool TWindowClearFlags::Visit(TWindow* window)
{
    window->SetFlags(window->GetFlags() & m_mask);
    if (m_recursive) {
        // Passing this same visitor on makes each visited window hand it to its own children in
        // turn.
        window->RunSpider(*this, false);
    }
    return true;
}

} // namespace QL50
