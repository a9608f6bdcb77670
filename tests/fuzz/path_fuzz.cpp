// Path resolution. Whatever the name, a path that resolves to a disk file
// lies below the root it names, or below the asset folder for an asset name;
// only plain "::" paths may name any file.
#include "core/platform/file_index.h"
#include "host/os/case_path.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folders
{
    std::string game;
    std::string roots[3];
    std::string assets;
};

// A game folder with the three roots, an asset tree and a file beside them
// that nothing but a plain path may reach.
const Folders& SetUpFolders()
{
    static const Folders folders = [] {
        Folders made;
        made.game = fuzz_files::WorkFolder("ql_fuzz_path");
        const char* names[] = {"user", "common", "desktop"};
        for (int i = 0; i < 3; ++i) {
            made.roots[i] = made.game + "/" + names[i];
            fs::create_directories(made.roots[i] + "/Sub");
            std::ofstream(made.roots[i] + "/Sub/File.txt") << names[i];
        }
        made.assets = made.game + "/assets";
        fs::create_directories(made.assets + "/Scripts");
        std::ofstream(made.assets + "/Scripts/MainLoop.lua") << "main";
        std::ofstream(made.game + "/outside.txt") << "outside";
        fs::current_path(made.game);
        QL50::SetFileRoots(made.roots[0].c_str(), made.roots[1].c_str(), made.roots[2].c_str());
        QL50::BuildFileIndex();
        return made;
    }();
    return folders;
}

// The folder itself counts: "user:" names the user folder, no file outside.
bool IsBelow(const std::string& path, const std::string& folder)
{
    std::string normal = fs::path(path).lexically_normal().string();
    std::string base = fs::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal == base || normal.compare(0, base.size() + 1, base + "/") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    const Folders& folders = SetUpFolders();
    const std::string name = fuzz::InputText(data, size);
    for (bool mustExist : {false, true}) {
        const TFileLocation location = ResolvePath(str(name.c_str()), mustExist);
        if (location.kind != TFileLocation::kDisk)
            continue;
        std::string folded = host::os::FoldCase(name.substr(0, 16));
        std::replace(folded.begin(), folded.end(), '\\', '/');
        if (folded.compare(0, 2, "::") == 0)
            continue;
        bool below = false;
        const char* prefixes[] = {"user:", "common:", "desktop:"};
        bool rooted = false;
        for (int i = 0; i < 3; ++i) {
            if (folded.compare(0, std::strlen(prefixes[i]), prefixes[i]) == 0) {
                rooted = true;
                below = IsBelow(location.path, folders.roots[i]);
            }
        }
        if (!rooted) {
            // Asset names resolve through the index, to the scanned tree.
            below = IsBelow(fs::absolute(location.path).string(), folders.assets);
        }
        if (!below)
            std::fprintf(stderr, "'%s' resolved to %s\n", name.substr(0, 200).c_str(), location.path.c_str());
        QL_FUZZ_CHECK(below);
    }
    return 0;
}
