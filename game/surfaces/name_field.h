#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// A copy of the name of anything that has one (visual items, sets, keyed
// animations), for code that collects names without caring whose they are.
template <class T> QL50::str GetNameField(const T& object)
{
    return QL50::str(object.GetName());
}

} // namespace zandor_interactive
