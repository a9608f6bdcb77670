#pragma once

#include "core/platform/str.h"

#include <memory>

// What the game asks of the player's desktop. The platform layer installs
// the real one where the desktop can be changed; the standing one changes
// nothing and says so.
namespace zandor_interactive {

class DesktopInterface
{
public:
    virtual ~DesktopInterface() = default;

    // Whether SetDesktopWallpaper can change the wallpaper at all.
    virtual bool CanSetWallpaper() const { return false; }
    // Makes the bitmap (a path under the assets, "/" between folders) the
    // desktop wallpaper; false when it was not set.
    virtual bool SetDesktopWallpaper(const QL50::str& path)
    {
        (void)path;
        return false;
    }
    // Makes the screensaver (a path under the assets) the desktop's one;
    // false when it was not set.
    virtual bool SetDesktopScreensaver(const QL50::str& path)
    {
        (void)path;
        return false;
    }
    // Runs the screensaver full screen; false when it did not start.
    virtual bool StartScreensaver(const QL50::str& path)
    {
        (void)path;
        return false;
    }
    // Where the last SetDesktopWallpaper left its copy of the picture for
    // the player, whether or not the desktop took it; empty when it made
    // none.
    virtual QL50::str GetWallpaperCopy() const { return QL50::str(); }
    // The line the player adds to XScreenSaver's programs to use the
    // screensaver the last SetDesktopScreensaver set; empty when it set none.
    virtual QL50::str GetScreensaverLine() const { return QL50::str(); }
};

DesktopInterface& GetDesktopInterface();
// Installs the real one; null puts the standing one back.
void SetDesktopInterface(DesktopInterface* desktop);

} // namespace zandor_interactive
