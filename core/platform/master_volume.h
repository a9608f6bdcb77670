#pragma once

#include <functional>

namespace QL50 {

// The sound manager's master volume as the game state and the portal bridge
// hold and restore it. Until the sound manager puts in its own access, the
// volume is a plain value that starts at 1.
float GetMasterVolume();
void SetMasterVolume(float volume);

// The sound manager's reader and writer; empty functions give the plain value
// back.
void SetMasterVolumeAccess(std::function<float()> get, std::function<void(float)> set);

} // namespace QL50
