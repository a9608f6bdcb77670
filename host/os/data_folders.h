#pragma once

#include <string>

// Where the game keeps its data and where the user's desktop is. Every
// function reads the environment when it is called.
namespace host::os {

// The base of per-user application data: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; "" when neither is known. The
// game's data lies below it as publisher / game name.
std::string ApplicationDataFolder();

// The folder level between the publisher and the game name that holds the
// data every player of the game shares: publisher / "Common" / game name.
const char* SharedDataLevel();

// The user's desktop folder: XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) when it names one, else
// $HOME/Desktop; "" without a home folder.
std::string DesktopFolder();

} // namespace host::os
