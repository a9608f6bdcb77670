#pragma once

#include "game/core/desktop_interface.h"

#include "core/platform/str.h"

namespace zandor_interactive {

// The full path of a file under the game's asset folder: the working
// directory, "/assets/", then the name with its "\" turned into "/".
QL50::str GetAssetPath(const QL50::str& name);

// The game's desktop extras on this platform. No desktop here keeps one
// wallpaper or screensaver setting the game could reach, so every request is
// logged and refused; the game goes on, and the bonus menu offers no
// wallpaper installation. No program is ever started.
class DesktopFunctions : public DesktopInterface
{
public:
    bool CanSetWallpaper() const override;
    bool SetDesktopWallpaper(const QL50::str& path) override;
    bool SetDesktopScreensaver(const QL50::str& path) override;
    bool StartScreensaver(const QL50::str& path) override;
};

} // namespace zandor_interactive
