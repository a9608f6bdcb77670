#include "game/dialogs/desktop_functions.h"

#include "game/core/fatal_error.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include "host/os/desktop_extras.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace zandor_interactive {

using QL50::str;

namespace {

const char* const kGsettings = "gsettings";
const char* const kBackgroundSchema = "org.gnome.desktop.background";

// The last part of a name given with "\" or "/" between folders; empty for
// one that names no plain file.
std::string PlainFileName(const str& name)
{
    std::string text = name.c_str();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    const std::string file = text.substr(text.find_last_of('/') + 1);
    return file.empty() || file == "." || file == ".." ? std::string() : file;
}

// Whether what "gsettings get" printed is the string value: quoted, with
// nothing to escape in a file address.
bool ReadsBackAs(std::string printed, const std::string& value)
{
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r' || printed.back() == ' '))
        printed.pop_back();
    return printed == "'" + value + "'";
}

void Warn(const std::string& text)
{
    LogWarning("GENERAL", str(text.c_str()));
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
    // A copy in the pictures folder is always possible where a home is.
    return !host::os::PicturesFolder().empty();
}

bool DesktopFunctions::SetDesktopWallpaper(const str& path)
{
    m_wallpaperCopy = str();
    const std::string source = GetAssetPath(path).c_str();
    const std::string file = PlainFileName(path);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(source, error)) {
        Warn("SetDesktopWallpaper: there is no wallpaper " + source);
        return false;
    }
    const std::string pictures = host::os::PicturesFolder();
    if (pictures.empty()) {
        Warn("SetDesktopWallpaper: no pictures folder, as HOME is not set");
        return false;
    }
    // The copy is named after the picture and its resolution folder, so the
    // sizes of one wallpaper do not overwrite each other.
    const std::filesystem::path from(source);
    const std::string folder = from.parent_path().filename().string();
    const std::string copy = pictures + "/" + from.stem().string() + (folder.empty() ? "" : "_" + folder) +
                             from.extension().string();
    std::filesystem::create_directories(pictures, error);
    if (!std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, error)) {
        Warn("SetDesktopWallpaper: could not copy " + source + " to " + copy + ": " + error.message());
        return false;
    }
    m_wallpaperCopy = copy.c_str();
    QL50::LogLine(QL50::StrPrintf("Wallpaper copied to %s", copy.c_str()));
    if (!host::os::IsOnPath(kGsettings)) {
        Warn("SetDesktopWallpaper: no gsettings to set the background; the picture is " + copy);
        return false;
    }
    const std::string uri = host::os::FileUri(copy);
    if (host::os::RunAndWait(kGsettings, {"set", kBackgroundSchema, "picture-uri", uri}) != 0) {
        Warn("SetDesktopWallpaper: the desktop did not take the background; the picture is " + copy);
        return false;
    }
    // Desktops with a dark style keep a second picture; older ones lack the
    // key, which is no failure.
    host::os::RunAndWait(kGsettings, {"set", kBackgroundSchema, "picture-uri-dark", uri});
    // A setting can be accepted and not kept: without the desktop's session
    // bus the settings' store commits nothing, and "set" still ends well.
    // Only what reads back is set.
    std::string kept;
    if (host::os::RunAndWait(kGsettings, {"get", kBackgroundSchema, "picture-uri"}, &kept) != 0 ||
        !ReadsBackAs(kept, uri)) {
        Warn("SetDesktopWallpaper: the desktop did not keep the background; the picture is " + copy);
        return false;
    }
    QL50::LogLine(QL50::StrPrintf("Wallpaper set to %s", copy.c_str()));
    return true;
}

str DesktopFunctions::GetScreensaverProgram(const str& name)
{
    const std::string file = PlainFileName(name);
    if (file.empty())
        return str();
    std::string folder = QL50::GetSetting("programdir").c_str();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return (folder + file).c_str();
}

namespace {

bool RunScreensaver(const char* function, const str& name, const char* argument,
                    std::string* output = nullptr)
{
    const std::string program = DesktopFunctions::GetScreensaverProgram(name).c_str();
    std::error_code error;
    if (program.empty() || !std::filesystem::is_regular_file(program, error)) {
        Warn(std::string(function) + ": there is no screensaver " +
             (program.empty() ? std::string(name.c_str()) : program));
        return false;
    }
    QL50::LogLine(QL50::StrPrintf("%s: running %s %s", function, program.c_str(), argument));
    const int code = host::os::RunAndWait(program, {argument}, output);
    if (code != 0) {
        Warn(std::string(function) + ": " + program + " " + argument + " ended with " + std::to_string(code));
        return false;
    }
    return true;
}

} // namespace

bool DesktopFunctions::SetDesktopScreensaver(const str& path)
{
    // The screensaver knows how to make itself the player's one, and what
    // XScreenSaver needs to run it.
    m_screensaverLine = str();
    std::string output;
    if (!RunScreensaver("SetDesktopScreensaver", path, "-setasdefault", &output))
        return false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            m_screensaverLine = line.c_str();
    QL50::LogLine(
        QL50::StrPrintf("SetDesktopScreensaver: the line for XScreenSaver is %s", m_screensaverLine.c_str()));
    return true;
}

bool DesktopFunctions::StartScreensaver(const str& path)
{
    // The game waits, frames and all, until the screensaver ends.
    return RunScreensaver("StartScreensaver", path, "--run");
}

} // namespace zandor_interactive
