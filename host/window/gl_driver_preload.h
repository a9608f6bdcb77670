#pragma once

// Loading the system's GL driver is a large part of making a GL window: the
// driver and the compiler under it are big libraries, relocated as they load,
// and the driver then sets up its screen. A preload does that work on a
// thread of its own, over a connection of its own to the X server, while the
// program goes on with its start; the window made afterwards finds the
// libraries in memory.
namespace host::window {

// Starts a preload when the video will be X11's (DISPLAY is set and
// SDL_VIDEODRIVER is unset or "x11") and none is under way.
void StartGlDriverPreload();

// Waits for the preload under way, if any, and lets go of its connection and
// of its hold on the library; the driver stays loaded for as long as a
// window's connection uses it. True when a driver answered the preload.
bool FinishGlDriverPreload();

} // namespace host::window
