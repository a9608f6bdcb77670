#pragma once

namespace zandor_interactive {

// Registers what the animation library puts into the session: the animation
// manager, made in its set-up step and purged and deleted in the tear-down,
// and the keeper of the motion chains of closed screens.
// Safe to call more than once.
void InstallGameAnimation();

} // namespace zandor_interactive
