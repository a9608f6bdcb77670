#include "host/window/video.h"

#include "host/window/event.h"
#include "host/window/gl_driver_preload.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace host::window {
namespace {

int g_videoUsers = 0;
SDL_Cursor* g_arrow = nullptr;

// A forked child starts as a copy of the thread that forked, these included.
thread_local bool tChildrenEnd = false;
thread_local pid_t tParent = 0;

// Runs in the child of every fork, before fork returns there.
void EndWithParentThread()
{
    if (!tChildrenEnd)
        return;
    tChildrenEnd = false;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the line above, with
    // nobody left to send the signal.
    if (getppid() != tParent)
        _exit(1);
}

} // namespace

ChildrenEndWithThisThread::ChildrenEndWithThisThread() : m_outer(!tChildrenEnd)
{
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &EndWithParentThread); });
    tParent = getpid();
    tChildrenEnd = true;
}

ChildrenEndWithThisThread::~ChildrenEndWithThisThread()
{
    if (m_outer)
        tChildrenEnd = false;
}

bool InitVideo(std::string* error)
{
    if (g_videoUsers == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A screen saver kicking in mid-game would look like a hang.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (error)
                *error = SDL_GetError();
            return false;
        }
    }
    ++g_videoUsers;
    return true;
}

void QuitVideo()
{
    if (g_videoUsers == 0)
        return;
    if (--g_videoUsers == 0) {
        FinishGlDriverPreload();
        // Events pushed by the engine own a copy that only a poll frees.
        Event ignored;
        while (PollEvent(&ignored)) {
        }
        if (g_arrow) {
            SDL_FreeCursor(g_arrow);
            g_arrow = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

Size DesktopSize()
{
    SDL_DisplayMode mode;
    if (g_videoUsers == 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return {};
    return {mode.w, mode.h};
}

bool SetClipboardText(const std::string& text)
{
    return g_videoUsers > 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

std::string GetClipboardText()
{
    if (g_videoUsers == 0 || !SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

void ShowCursor(bool visible)
{
    if (g_videoUsers > 0)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void UseArrowCursor()
{
    if (g_videoUsers == 0)
        return;
    if (!g_arrow)
        g_arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (g_arrow)
        SDL_SetCursor(g_arrow);
}

std::string WrapForBox(const std::string& text, size_t columns)
{
    std::string wrapped;
    std::string line; // the line being filled, without the word
    std::string word; // the word being read
    size_t lineLength = 0;
    size_t wordLength = 0;
    const auto endLine = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        wrapped += line;
        wrapped += '\n';
        line.clear();
        lineLength = 0;
    };
    const auto placeWord = [&] {
        if (wordLength == 0)
            return;
        if (lineLength > 0 && lineLength + wordLength > columns)
            endLine();
        line += word;
        lineLength += wordLength;
        word.clear();
        wordLength = 0;
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // A character's bytes go together: a lead byte and its continuation bytes.
        size_t length = 1;
        while (lead >= 0xC0 && i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::string character = text.substr(i, length);
        i += length;
        if (character == "\n") {
            placeWord();
            endLine();
        } else if (character == " ") {
            placeWord();
            if (lineLength > 0 && lineLength < columns) {
                line += ' ';
                ++lineLength;
            }
        } else {
            if (wordLength == columns) {
                // A word longer than a line fills lines of its own.
                placeWord();
                endLine();
            }
            word += character;
            ++wordLength;
        }
    }
    placeWord();
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return wrapped + line;
}

void ShowMessageBox(const std::string& caption, const std::string& text)
{
    // The box runs its own loop, where the program's quit request is never
    // polled: while it is open, an interrupt or a terminate ends the program
    // as it ends any program, so a box nobody answers cannot hold it.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    struct sigaction interrupt = {};
    struct sigaction terminate = {};
    sigaction(SIGINT, &plain, &interrupt);
    sigaction(SIGTERM, &plain, &terminate);
    sigset_t quitSignals;
    sigset_t blocked;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &quitSignals, &blocked);
    // Without a display (headless runs) SDL fails; the caller has logged the
    // text. With one, a box that did not open (its process failed, as it has
    // now and then on a busy machine) is said, and tried once more.
    // The box's font gives a character some 7 to 9 pixels: 80 of them and
    // the box's margins fit the smallest screen the game runs on.
    const std::string wrapped = WrapForBox(text, 80);
    const char* display = std::getenv("DISPLAY");
    const bool shown = display != nullptr && *display != '\0';
    for (int attempt = 0; attempt < (shown ? 2 : 1); ++attempt) {
        const ChildrenEndWithThisThread box;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), wrapped.c_str(), nullptr) == 0)
            break;
        if (shown)
            std::fprintf(stderr, "the message box did not open: %s\n", SDL_GetError());
    }
    pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &terminate, nullptr);
}

} // namespace host::window
