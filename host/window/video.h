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
// open, SIGINT and SIGTERM end the program at once, and the box with it.
// The text is wrapped (see WrapForBox): the box takes the width of its
// longest line, and would otherwise run off the screen.
void ShowMessageBox(const std::string& caption, const std::string& text);

// The UTF-8 text with its lines broken at blanks to at most `columns`
// characters; a word longer than that (a path) is broken where it reaches
// the limit. Line breaks of the text stay.
std::string WrapForBox(const std::string& text, size_t columns);

// While one lives on a thread, a process that the thread forks ends with it:
// the child gets SIGKILL when the thread ends, as it does when the program
// ends. SDL shows a message box on X from a child process of its own, which
// an end by a signal would otherwise leave on the screen, owned by init.
class ChildrenEndWithThisThread
{
public:
    ChildrenEndWithThisThread();
    ~ChildrenEndWithThisThread();
    ChildrenEndWithThisThread(const ChildrenEndWithThisThread&) = delete;
    ChildrenEndWithThisThread& operator=(const ChildrenEndWithThisThread&) = delete;

private:
    bool m_outer;
};

} // namespace host::window
