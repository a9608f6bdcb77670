#pragma once

#include "core/platform/engine_services.h"

namespace QL50 {

// Fills the platform's sound slots: the sound manager's creation and
// deletion (the manager opens the default output and starts the sound
// thread), the pause of all sound on activation changes and device loss, the
// per-frame event delivery, and the registration of the Ogg builder in the
// start-up settings step.
void InstallSoundServices(TEngineServices& services);

} // namespace QL50
