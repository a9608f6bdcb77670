#pragma once

#include <string>

// The video side of the desktop: the SDL video subsystem, the desktop size,
// the clipboard, the mouse cursor and message boxes.
namespace host::window {

struct Size
{
    int width = 0;
    int height = 0;
};

// Starts the video and event subsystems; counted, so every successful call
// needs one QuitVideo. SDL's own SIGINT/SIGTERM handlers are not installed:
// the engine ends on those signals through its ordinary quit.
bool InitVideo(std::string* error);
void QuitVideo();

// Size of the desktop of the first display, in pixels; (0, 0) without video.
Size DesktopSize();

// The clipboard as UTF-8 text; empty when it holds no text.
bool SetClipboardText(const std::string& text);
std::string GetClipboardText();

// Shows or hides the system cursor over the window and makes it the arrow.
void ShowCursor(bool visible);
void UseArrowCursor();

// A modal message box; works with or without a window or video. While it is
// open, SIGINT and SIGTERM end the program at once.
void ShowMessageBox(const std::string& caption, const std::string& text);

// A modal question with Yes and No; true for Yes. False when no box can be
// shown.
bool AskYesNo(const std::string& caption, const std::string& text);

} // namespace host::window
