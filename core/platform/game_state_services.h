#pragma once

namespace QL50 {

// Puts the game state, the portal bridges, the plug-in modules (from the
// program's own folder only) and the metrics recorder into the engine
// services, where the application main and the platform start-up call them.
void InstallGameStateServices();

} // namespace QL50
