#pragma once

#include "game/core/desktop_interface.h"

#include "core/platform/str.h"

namespace zandor_interactive {

// The full path of a file under the game's asset folder: the working
// directory, "/assets/", then the name with its "\" turned into "/".
QL50::str GetAssetPath(const QL50::str& name);

// The game's desktop extras on this platform.
// - A wallpaper is copied into the player's pictures folder (the desktop's
//   user-dirs rules) and made the desktop's background through "gsettings"
//   where that program and the desktop's background schema exist; else the
//   copy stays for the player, who is told where it is.
// - A screensaver is the program of the name's file name beside the game
//   (never a path from elsewhere): started with "--run" and waited for, or
//   asked with "-setasdefault" to make itself the player's screensaver,
//   which prints the line for XScreenSaver's programs last.
// Every program runs from an argument vector, never through a shell.
class DesktopFunctions : public DesktopInterface
{
public:
    bool CanSetWallpaper() const override;
    bool SetDesktopWallpaper(const QL50::str& path) override;
    bool SetDesktopScreensaver(const QL50::str& path) override;
    bool StartScreensaver(const QL50::str& path) override;
    QL50::str GetWallpaperCopy() const override { return m_wallpaperCopy; }
    QL50::str GetScreensaverLine() const override { return m_screensaverLine; }

    // The screensaver program a name stands for: its file name in the game
    // program's folder; empty for a name without a plain file name.
    static QL50::str GetScreensaverProgram(const QL50::str& name);

private:
    QL50::str m_wallpaperCopy;
    QL50::str m_screensaverLine;
};

} // namespace zandor_interactive
