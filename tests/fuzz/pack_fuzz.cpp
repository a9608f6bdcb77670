// Flat-file packs: the directory, the names it gives its entries and the
// entries' bytes. No entry may carry a name that reaches outside the assets.
#include "core/platform/file_data.h"
#include "core/platform/pack.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A pack is mapped from its file, so the input goes to disk first.
const std::string& PackPath()
{
    static const std::string path = fuzz_files::WorkFolder("ql_fuzz_pack") + "/fuzz.vnp";
    return path;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// What any index key from a pack must be: an asset name below the asset
// folder, whatever "assets/" prefixes it starts with.
bool IsAssetName(std::string name)
{
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    while (StartsWith(name, "assets/"))
        name.erase(0, 7);
    if (name.empty() || name[0] == '/' ||
        (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
        return false;
    for (const char* root : {"::", "user:", "common:", "desktop:", "buffer:"}) {
        if (StartsWith(name, root))
            return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    {
        std::ofstream out(PackPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TFileIndexMap index;
    if (OpenFlatFilePack(str(("::" + PackPath()).c_str()), index)) {
        for (const auto& [name, location] : index) {
            QL_FUZZ_CHECK(IsAssetName(name));
            TFlatFileMap entry;
            if (entry.Open(location, kFileRead)) {
                std::string bytes(entry.GetSize(), '\0');
                QL_FUZZ_CHECK(entry.Read(&bytes[0], entry.GetSize()) == entry.GetSize());
            }
        }
    }
    ClearFlatFilePacks();
    return 0;
}
