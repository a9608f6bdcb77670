/*
 * Loads a file in one read, sizing the buffer first, then resizing to what Read returns.
 */
#include "core/platform/whole_file.h"

#include "core/platform/file.h"

namespace QL50 {

bool ReadWholeFile(const str& path, std::string& out)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return false;
    out.assign(file.GetSize(), '\0');
    out.resize(file.Read(&out[0], unsigned(out.size())));
    return true;
}

} // namespace QL50
