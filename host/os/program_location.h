#pragma once

#include <string>

namespace host::os {

// The absolute path of the running program's file; empty if the system
// cannot tell.
std::string ProgramPath();

// The folder of the running program's file, with a trailing "/"; empty if
// the system cannot tell.
std::string ProgramDirectory();

} // namespace host::os
