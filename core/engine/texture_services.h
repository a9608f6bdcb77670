#pragma once

namespace QL50 {

// Puts the texture family into the engine: the device layer's texture hooks,
// texture drawing for sprites and windows, and the engine-wide in-place
// mirroring switch of the start-up settings.
void InstallTextureServices();

} // namespace QL50
