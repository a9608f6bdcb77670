#pragma once

namespace zandor_interactive {

// When the player's progress goes to disk while the game runs. A change
// waits a moment for the ones that usually follow it (an object found moves
// into the inventory, the score and the list change with it) so that one
// write takes them all, but never longer than kLatestMs after the first of
// them: a crash then loses at most those last seconds. Two writes are
// never closer than kGapMs, and after a write that failed the next try
// waits kRetryMs, so a folder that takes no saves is not hammered every
// second. Losing the window's focus asks for a write as soon as the gap
// allows: the player may be about to close the game from outside.
//
// Times are the platform timer's milliseconds; differences are taken
// modulo 2^32, so the schedule survives the timer's wrap.
class AutosaveSchedule
{
public:
    static constexpr unsigned kQuietMs = 1000;
    static constexpr unsigned kLatestMs = 4000;
    static constexpr unsigned kGapMs = 1000;
    static constexpr unsigned kRetryMs = 30000;

    // Something the player would miss changed.
    void NoteChange(unsigned now);
    // The window lost the focus.
    void NoteFocusLost(unsigned now);
    // Whether a write is due now.
    bool IsDue(unsigned now) const;
    // A write was done (by the schedule or by anyone else); stillUnsaved
    // tells that something remains to write, because it failed or changed
    // during the write.
    void NoteWritten(unsigned now, bool succeeded, bool stillUnsaved);

    bool IsPending() const { return m_pending; }

private:
    bool m_pending = false;
    bool m_urgent = false;
    unsigned m_firstChange = 0;
    unsigned m_lastChange = 0;
    bool m_written = false;
    unsigned m_lastWrite = 0;
    unsigned m_gap = kGapMs;
};

} // namespace zandor_interactive
