#pragma once

#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class Sequencer;
class VisualItemSurface;

// The status line shared by the whole game: the text of
// "hud_txt_status_message", brought in and taken out by the two halves of
// "StatusMessageAnimation". One text waits at most: a newer one replaces a
// text that was not shown yet.
class HudStatusLine
{
public:
    explicit HudStatusLine(VisualItemSurface& hud);
    // Leaves the line's animation, which is game-wide and outlives a HUD
    // whose window is made again.
    ~HudStatusLine();

    // Listens to the ends of the animation's halves; it must exist.
    void Subscribe();
    // A text sent while the line shows waits for the hidden half and is then
    // shown with a timer, whatever keep said; a kept text has no timer.
    void ShowStatusMessage(const QL50::str& text, bool keep);
    void ShowPendingStatusMessage(bool keep);
    // The line gone at once, with the text waiting and the timer: a line
    // belongs to the screen that set it.
    void Clear();
    void SetStatusMessageFontSize(int size);
    // The display timer's step.
    void Update();

    // The display time of a message of the text, in milliseconds.
    static unsigned StatusMessageDuration(const QL50::str& text);
    const QL50::str& GetPendingStatusMessage() const { return pendingStatusMessage; }
    // The shown text's display timer; none for a kept text.
    const std::shared_ptr<Sequencer>& GetTimer() const { return statusMessageTimer; }

private:
    void OnStatusMessageTimeout(std::shared_ptr<Sequencer> sequencer);
    void OnStatusMessageAnimationEnded(std::shared_ptr<Sequencer> sequencer);

    VisualItemSurface& m_hud;
    QL50::str pendingStatusMessage;
    std::shared_ptr<Sequencer> statusMessageTimer;
    std::weak_ptr<Sequencer> m_animation;
};

} // namespace zandor_interactive
