#pragma once

#include <cstdint>
#include <string>

namespace QL50 {

// The six images of the normalisation cube map: 128 x 128 RGB texels whose
// colours are unit direction vectors, one image per face in the device's
// face order (+x, -x, +y, -y, +z, -z).
constexpr int kNormalizationEdge = 128;

const char* NormalizationImageName(int face);

// Red, green and blue of the texel in column x and row y (row 0 at the top).
void NormalizationTexel(int face, int x, int y, uint8_t rgb[3]);

// The face's image as a PNG file, encoded on first use.
const std::string& NormalizationImagePng(int face);

// Makes the six images readable under their names as in-memory files.
void RegisterNormalizationImages();

} // namespace QL50
