#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

class TransitionBase;

// A new transition of the kind that a surface description names, compared
// ignoring case; the caller owns it. An unknown name is fatal.
TransitionBase* CreateTransition(const QL50::str& name);

} // namespace zandor_interactive
