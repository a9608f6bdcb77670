#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <vector>

// Whole files below "user:", as the stores read and write them.
namespace zandor_interactive {

// The file's bytes; false when it cannot be opened.
bool ReadWholeFile(const QL50::str& path, std::vector<uint8_t>& bytes);

// Why a write of the player's files failed: the system's words, for the
// log, and whether the disk (or the player's share of it) is full, which
// the player is told.
struct WriteFailure
{
    QL50::str why;
    bool diskFull = false;
};

// Writes "<path>.tmp" and renames it over the file, so that the file is
// either the old one or the new one in full. False when any step failed;
// the temporary file is then removed and the old file is untouched.
bool WriteWholeFile(const QL50::str& path, const std::vector<uint8_t>& bytes,
                    WriteFailure* failure = nullptr);

// A save file keeps its layout, which carries nothing to tell a damaged file
// from a sound one; beside it, "<path>.good" holds the same bytes followed by
// their length and checksum. A file that differs from a good copy that checks
// is the damaged one of the two.
//
// The new bytes wait whole in "<path>.tmp" while the good copy is replaced
// (as WriteWholeFile), and only then take the file's name: the old file and
// its good copy stay as they were until both new ones are whole, so a full
// disk never leaves a file without its good copy. False when a step failed;
// when the last one did, or the run ends before it, the temporary file and
// the good copy hold the same newer bytes, which the next read takes up.
bool WriteSaveFile(const QL50::str& path, const std::vector<uint8_t>& bytes, WriteFailure* failure = nullptr);

enum class SaveFileRead
{
    kMissing,      // no file: the good copy of a file that is gone is not read either
    kRead,         // the file, which its good copy confirms, or which has none that checks
    kFinished,     // a save cut short after its good copy: the copy's bytes, which now are the file's
    kFromGoodCopy, // the file differed from its good copy: the copy's bytes
};
SaveFileRead ReadSaveFile(const QL50::str& path, std::vector<uint8_t>& bytes);

} // namespace zandor_interactive
