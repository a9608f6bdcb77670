#pragma once

#include <cstddef>

namespace QL50 {

// Images compiled into the engine, as PNG files.

// The window's icon, 32 x 32.
extern const unsigned char kApplicationIconPng[];
extern const size_t kApplicationIconPngSize;

// The system arrow cursor, 32 x 32 with its hot spot at the top left;
// registered as the file "__systemcursor__.png" when the content has none.
extern const unsigned char kSystemCursorPng[];
extern const size_t kSystemCursorPngSize;

// Registers the cursor image unless a file of its name exists.
void RegisterSystemCursorImage();

} // namespace QL50
