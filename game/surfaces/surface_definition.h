#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// One entry of the game's surface list: a surface's name and the content
// folder, with its trailing "/", that holds its description.
struct SurfaceDefinition
{
    QL50::str name;
    QL50::str root;
};

} // namespace zandor_interactive
