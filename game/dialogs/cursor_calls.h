#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// The calls the game's windows make on the game cursor, in one place. The
// cursor window is not part of the game yet: until one is installed here the
// class name is "" and the changes do nothing. This is the point to forward
// to the cursor once it exists.
class CursorCalls
{
public:
    virtual ~CursorCalls() = default;

    // The name of the cursor's current class.
    virtual QL50::str GetClassName() { return QL50::str(); }
    virtual void SetClass(const QL50::str& name) { (void)name; }
    // The picture beside the cursor; an empty name removes it.
    virtual void SetSecondary(const QL50::str& name) { (void)name; }
};

// The installed calls, or the ones that do nothing; never null.
CursorCalls& GetCursorCalls();
// The caller keeps ownership; null puts the inert ones back.
void SetCursorCalls(CursorCalls* calls);

// The cursor's current class name; "" without a cursor.
inline QL50::str GetCursorClassName()
{
    return GetCursorCalls().GetClassName();
}

} // namespace zandor_interactive
