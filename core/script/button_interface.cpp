/*
 * Gives buttons a run-time identity, the address of a static function, that a window can be asked
 * for before it is cast.
 */
#include "core/script/button_interface.h"

namespace QL50 {

TClassId TButtonInterface::GetClassId()
{
    return reinterpret_cast<TClassId>(&TButtonInterface::GetClassId);
}

const char* TButtonInterface::GetClassName() const
{
    return "TButtonInterface";
}

bool TButtonInterface::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TButtonInterface::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

TButtonInterface* AsButton(TWindow* window)
{
    // The cast relies on IsKindOf alone, so a class answering to this id must derive from
    // TButtonInterface.
    return window != nullptr && window->IsKindOf(TButtonInterface::GetClassId())
               ? static_cast<TButtonInterface*>(window)
               : nullptr;
}

} // namespace QL50
