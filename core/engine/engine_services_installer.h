#pragma once

namespace QL50 {

// Puts every engine part into the platform's services: the asset manager with
// its loader and asset kinds, sound, the game state with its handlers, and
// the metrics posts. A program calls it once, before RunApplication.
void InstallEngineServices();

} // namespace QL50
