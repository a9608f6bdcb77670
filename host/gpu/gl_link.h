#pragma once

#include <string>

namespace host::gpu {

// A linked GL program of the two GLSL sources, or 0 with the driver's reason.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

} // namespace host::gpu
