// The screensaver program: plays the movies appended to its own file.
#include "host/window/video.h"
#include "screensaver/data/saver_main.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    saver::SaverHost host = saver::ProcessHost(std::cout, std::cerr);
    host.screenSize = [](int& width, int& height) {
        // Only the run mode asks, and only when it may pick a movie by the
        // screen's shape; without a display the main movie plays, and no
        // time goes into looking for one.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return;
        std::string error;
        if (!host::window::InitVideo(&error))
            return;
        const host::window::Size size = host::window::DesktopSize();
        width = size.width;
        height = size.height;
        host::window::QuitVideo();
    };
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int code = saver::ScreensaverMain(arguments, host);
    std::cout.flush();
    return code;
}
