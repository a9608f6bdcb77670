#include "game/core/save_file.h"

#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"

#include <cerrno>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

bool ReadWholeFile(const str& path, std::vector<uint8_t>& bytes)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return false;
    bytes.resize(file.GetSize());
    bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
    return true;
}

bool WriteWholeFile(const str& path, const std::vector<uint8_t>& bytes, str* why)
{
    // The reason is taken where a step fails, before the clean-up below
    // overwrites errno.
    const auto failed = [why](const char* step) {
        if (why != nullptr)
            *why = Format("%s: %s", str(step), str(errno != 0 ? std::strerror(errno) : "unknown reason"));
    };
    const str temporary = path + ".tmp";
    TFile file;
    errno = 0;
    if (!file.Open(temporary, kFileWrite)) {
        failed("the file cannot be created");
        return false;
    }
    const unsigned size = static_cast<unsigned>(bytes.size());
    bool written = size == 0 || file.Write(bytes.data(), size) == size;
    if (!written)
        failed("the file cannot be written");
    if (written && !file.Flush()) {
        failed("the file cannot be written");
        written = false;
    }
    file.Close();
    if (written) {
        if (FileRename(temporary, path))
            return true;
        failed("the file cannot replace the old one");
    }
    FileDelete(temporary);
    return false;
}

} // namespace zandor_interactive
