#pragma once

namespace zandor_interactive {

// The journal's surface type, its session step and the core's way to it.
// Safe to call more than once.
void InstallGameJournal();

} // namespace zandor_interactive
