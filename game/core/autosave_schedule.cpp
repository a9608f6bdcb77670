#include "game/core/autosave_schedule.h"

namespace zandor_interactive {

void AutosaveSchedule::NoteChange(unsigned now)
{
    if (!m_pending) {
        m_pending = true;
        m_firstChange = now;
    }
    m_lastChange = now;
}

void AutosaveSchedule::NoteFocusLost(unsigned now)
{
    // What is dirty without a change seen (a write that failed before)
    // goes too: the store decides what it has to write.
    NoteChange(now);
    m_urgent = true;
}

bool AutosaveSchedule::IsDue(unsigned now) const
{
    if (!m_pending)
        return false;
    if (m_written && now - m_lastWrite < m_gap)
        return false;
    return m_urgent || now - m_lastChange >= kQuietMs || now - m_firstChange >= kLatestMs;
}

void AutosaveSchedule::NoteWritten(unsigned now, bool succeeded, bool stillUnsaved)
{
    m_written = true;
    m_lastWrite = now;
    m_gap = succeeded ? kGapMs : kRetryMs;
    m_urgent = false;
    m_pending = stillUnsaved;
    if (stillUnsaved)
        m_firstChange = m_lastChange = now;
}

} // namespace zandor_interactive
