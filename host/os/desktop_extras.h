#pragma once

#include <string>
#include <vector>

// What the game's desktop extras need of the system: the player's pictures
// folder, and programs run by an argument vector (never through a shell)
// until they end.
namespace host::os {

// The player's pictures folder by the desktop's user-dirs rules:
// XDG_PICTURES_DIR from "user-dirs.dirs" in XDG_CONFIG_HOME (else
// ~/.config), with a leading "$HOME" put in; without that line,
// "$HOME/Pictures". Empty when HOME is not set. The folder may not exist yet.
std::string PicturesFolder();

// Whether a program of that name can be started from PATH.
bool IsOnPath(const std::string& name);

// Starts the program (a path, or a name looked up on PATH) with the
// arguments and waits for it to end: its exit code, or -1 when it could not
// be started or did not exit by itself. With `output`, what it writes to its
// standard output until it ends is put there.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
               std::string* output = nullptr);

// The "file://" address of an absolute path, every byte but the unreserved
// ones and "/" percent-encoded.
std::string FileUri(const std::string& path);

} // namespace host::os
