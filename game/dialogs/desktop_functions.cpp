#include "game/dialogs/desktop_functions.h"

#include "game/core/fatal_error.h"

#include "core/platform/file_index.h"

namespace zandor_interactive {

using QL50::str;

namespace {

bool Unavailable(const char* function, const str& name)
{
    LogWarning("GENERAL", QL50::StrPrintf("%s is not available on this platform: %s", function,
                                          GetAssetPath(name).c_str()));
    return false;
}

} // namespace

str GetAssetPath(const str& name)
{
    str relative = name;
    relative.Replace("\\", "/", str::kAll);
    return QL50::GetWorkingDirectory() + "/assets/" + relative;
}

bool DesktopFunctions::CanSetWallpaper() const
{
    return false;
}

bool DesktopFunctions::SetDesktopWallpaper(const str& path)
{
    return Unavailable("SetDesktopWallpaper", path);
}

bool DesktopFunctions::SetDesktopScreensaver(const str& path)
{
    return Unavailable("SetDesktopScreensaver", path);
}

bool DesktopFunctions::StartScreensaver(const str& path)
{
    return Unavailable("StartScreensaver", path);
}

} // namespace zandor_interactive
