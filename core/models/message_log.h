#pragma once

namespace QL50 {

// Sends what the message runtime reports (a model file missing a required
// field, say) to the engine log instead of the standard error stream.
// Process-wide; installing it again changes nothing.
void InstallMessageLogHandler();

} // namespace QL50
