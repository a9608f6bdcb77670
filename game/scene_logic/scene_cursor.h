#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

// The scene logic's use of the game's cursor. Without a cursor the names read
// empty, the calls do nothing and the pointer stands at (0, 0).
namespace zandor_interactive {

// Sets the cursor class when it differs (exact case) from the current one.
void SwitchCursorClass(const QL50::str& name);
// Sets the secondary cursor when it differs from the current one, then the
// tooltip.
void SwitchCursor(const QL50::str& name, const QL50::str& tooltip);
// The tooltip's text, shown exactly when it is not empty.
void SetCursorTooltip(const QL50::str& text);
// Back to the plain pointer, unless the secondary cursor says "blocked".
void ResetCursorUnlessBlocked();
// The current secondary cursor's name; "" for none.
QL50::str GetSecondaryCursorName();
// The pointer in screen coordinates.
QL50::TPoint GetCursorPoint();
QL50::TVec2 GetCursorPosition();

} // namespace zandor_interactive
