#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <vector>

// Whole files below "user:", as the stores read and write them.
namespace zandor_interactive {

// The file's bytes; false when it cannot be opened.
bool ReadWholeFile(const QL50::str& path, std::vector<uint8_t>& bytes);

// Writes "<path>.tmp" and renames it over the file, so that the file is
// either the old one or the new one in full. False when any step failed;
// the temporary file is then removed and the old file is untouched.
// When it fails and why is given, why receives the system's reason.
bool WriteWholeFile(const QL50::str& path, const std::vector<uint8_t>& bytes, QL50::str* why = nullptr);

} // namespace zandor_interactive
