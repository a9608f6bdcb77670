#pragma once

namespace QL50 {

// PNG reading and writing through the engine's file layer, so images in packs
// and virtual roots work. Pixels are engine pixels: 4 bytes each, blue, green,
// red, alpha. Every call keeps its library state to itself, so reads on the
// loader thread and saves on the main thread may overlap.

// Decodes path into a new buffer of width × 4-byte rows, released with
// FreePngPixels. On entry *pixels may hold a buffer of an earlier call; it is
// released once the new one exists. On failure *pixels is null. channels
// receives the decoder's channel count; hasAlpha (may be null) whether the
// pixels carry alpha of their own.
bool ReadPngFile(const char* path, void** pixels, int* width, int* height, int* channels, int* hasAlpha);

// Writes 8-bit RGBA rows taken at pixels + row × pitch (bytes).
bool WritePngFile(const char* path, const void* pixels, int width, int height, int pitch);

void FreePngPixels(void* pixels);

} // namespace QL50
