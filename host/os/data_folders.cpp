/*
 * Works out the data and desktop folders from environment variables and the user-dirs.dirs file.
 * DesktopFolder asks DesktopFromUserDirs first, which finds its file through XdgFolder, and falls
 * back to a folder below the home. An empty string means "not known" throughout.
 */
#include "host/os/data_folders.h"

#include <cstdlib>
#include <fstream>

namespace host::os {

namespace {

// Makes an unset variable and an empty one look the same to the callers.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The XDG base-directory rule: a relative value is to be ignored.
std::string XdgFolder(const char* variable, const char* belowHome)
{
    const std::string value = Environment(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    const std::string home = Environment("HOME");
    return home.empty() ? std::string() : home + "/" + belowHome;
}

// A line of user-dirs.dirs reads XDG_DESKTOP_DIR="$HOME/Desktop" or holds an
// absolute path in the quotes.
std::string DesktopFromUserDirs(const std::string& home)
{
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return std::string();
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // The first line with the key decides: if its value is unusable, the search ends there.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"')
            return std::string();
        const size_t close = value.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        value = value.substr(1, close - 1);
        // "$HOME" counts only as a whole name: "$HOME/Desk" becomes the home plus "/Desk", while
        // "$HOMEWORK" falls through to the check for an absolute path and gives an empty string.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            return home.empty() ? std::string() : home + value.substr(5);
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return std::string();
}

} // namespace

std::string ApplicationDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

const char* SharedDataLevel()
{
    return "Common";
}

std::string DesktopFolder()
{
    const std::string home = Environment("HOME");
    const std::string listed = DesktopFromUserDirs(home);
    if (!listed.empty())
        return listed;
    return home.empty() ? std::string() : home + "/Desktop";
}

} // namespace host::os
