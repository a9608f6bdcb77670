#include "game/core/save_file.h"

#include "core/platform/file.h"
#include "core/platform/file_index.h"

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

bool WriteWholeFile(const str& path, const std::vector<uint8_t>& bytes)
{
    const str temporary = path + ".tmp";
    TFile file;
    if (!file.Open(temporary, kFileWrite))
        return false;
    const unsigned size = static_cast<unsigned>(bytes.size());
    const bool written = (size == 0 || file.Write(bytes.data(), size) == size) && file.Flush();
    file.Close();
    if (written && FileRename(temporary, path))
        return true;
    FileDelete(temporary);
    return false;
}

} // namespace zandor_interactive
