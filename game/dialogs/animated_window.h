#pragma once

#include "core/platform/str.h"
#include "core/script/window.h"

#include <cstdint>

namespace zandor_interactive {

// A plain window (no surfaces) that slides down from above the screen onto
// its place when it opens, switches the game cursor to its "default" class
// while it is open and offers the Lua function RestoreCursor to switch it
// back, and closes its modal window when the player confirms leaving the
// game. Window scripts place it two levels below its modal window.
class AnimatedWindow : public QL50::TWindow
{
public:
    // The slide-in lasts this long on the music clock and starts this far
    // above the window's place.
    static constexpr uint32_t kSlideMilliseconds = 300;
    static constexpr int kSlideHeight = 768;
    // Between Init and the first timer step a rolling window waits this far
    // right of and below its place, out of the screen.
    static constexpr int kParkOffset = 1024;

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    // Binds RestoreCursor to this window (the newest animated window always
    // owns it) and switches the cursor to "default", saving its class.
    AnimatedWindow();
    ~AnimatedWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    // Reads "rolling" (default true), remembers its place, parks a rolling
    // window out of sight and starts the 10 ms timer.
    void Init(const QL50::TWindowStyle& style) override;
    // The slide-in step, timed by the current clock; always goes on.
    bool OnTimer() override;

    virtual void SubscribeToExit();
    // Pops the modal windows down to and including the grandparent.
    virtual void Close();

    // Back to the cursor class that was current when the window was made.
    void RestoreCursor();

    bool IsRolling() const { return m_rolling; }
    // When the slide-in began; 0 once it has ended.
    uint32_t GetStartTime() const { return m_startTime; }
    const QL50::str& GetSavedCursorClass() const { return m_savedCursorClass; }

private:
    uint32_t m_startTime = 0;
    int m_homeLeft = 0;
    int m_homeTop = 0;
    QL50::str m_savedCursorClass;
    bool m_rolling = true;
    bool m_subscribed = false;
    // The RestoreCursor binding this window made; the Lua function calls a
    // window only while the binding it carries is the window's.
    int m_binding = 0;
};

} // namespace zandor_interactive
