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

// A save file keeps its layout, which carries nothing to tell a damaged file
// from a sound one; beside it, "<path>.good" holds the same bytes followed by
// their length and checksum. A file that differs from a good copy that checks
// is the damaged one of the two.
//
// Writes the good copy, then the file (as WriteWholeFile): should the run end
// between the two, the good copy holds the newer bytes, and is read.
bool WriteSaveFile(const QL50::str& path, const std::vector<uint8_t>& bytes, QL50::str* why = nullptr);

enum class SaveFileRead
{
    kMissing,      // no file: the good copy of a file that is gone is not read either
    kRead,         // the file, which its good copy confirms, or which has none that checks
    kFromGoodCopy, // the file differed from its good copy: the copy's bytes
};
SaveFileRead ReadSaveFile(const QL50::str& path, std::vector<uint8_t>& bytes);

} // namespace zandor_interactive
