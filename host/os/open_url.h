#pragma once

#include <string>

namespace host::os {

// Hands a link to the desktop's opener ("xdg-open") as one argument of a
// spawned process, never through a shell; does not wait for it. False when
// the process cannot be started.
bool OpenWithDesktop(const std::string& link);

} // namespace host::os
