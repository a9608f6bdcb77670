#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// The availability test of a puzzle target: the Lua expression is assigned
// to the global "condition_test" on the game's script, and the target is
// open when that global then holds a number (or numeric text) above 0. The
// global is cleared first, so an expression that fails leaves nil behind
// and closes the target rather than reusing an older result; booleans count
// as 0. An empty expression is always met.
class ConditionEvaluator
{
public:
    static constexpr const char* kGlobal = "condition_test";

    static bool IsMet(const QL50::str& condition);
};

} // namespace zandor_interactive
