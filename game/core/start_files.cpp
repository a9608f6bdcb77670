/*
 * Tells whether an assets folder holds the files needed at the start, and words the message for
 * when it does not.
 */
#include "game/core/start_files.h"

#include <filesystem>
#include <system_error>

namespace zandor_interactive {

const std::vector<std::string>& StartFileNames()
{
    // The engine's settings, the texts, and the two scripts the game's start
    // runs before it shows anything.
    static const std::vector<std::string> names = {"settings.xml", "strings.xml", "scripts/surfaces.lua",
                                                   "scripts/mainloop.lua"};
    return names;
}

std::vector<std::string> MissingStartFiles(const std::string& assetsFolder)
{
    std::vector<std::string> missing;
    const std::filesystem::path folder(assetsFolder);
    for (const std::string& name : StartFileNames()) {
        // With an error code the check does not throw: a path that can't be examined counts as
        // missing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder / name, error))
            missing.push_back(name);
    }
    return missing;
}

std::string MissingAssetsMessage(const std::string& assetsFolder)
{
    std::string folder = assetsFolder;
    // Drops all trailing slashes, so "assets//" becomes "assets", but leaves a lone "/" as the
    // root folder.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return "the game's assets folder " + folder + " is missing or incomplete; ./tools/play.sh builds it";
}

} // namespace zandor_interactive
