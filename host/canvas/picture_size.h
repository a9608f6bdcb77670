#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::canvas {

// The bounds every picture decoder applies before it allocates anything: no
// side above kMaxPictureSide, and no more pixels than kMaxPixelsPerByte for
// each byte of the file, so that a few hostile header bytes cannot ask for
// gigabytes. Real pictures compress far less than that.
constexpr uint32_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPixelsPerByte = 1000;

// False, with the reason in plain words, when a picture of that size held in
// that many bytes is refused.
bool PictureSizeAllowed(uint64_t width, uint64_t height, size_t fileBytes, std::string* error);

} // namespace host::canvas
