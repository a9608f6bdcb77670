#pragma once

#include "core/platform/clock.h"

#include <cstdint>
#include <memory>

namespace QL50 {

// The engine's unit of repeated work, run by a TaskList in its passes: the
// update pass (0) and the draw pass (1) of every frame.
class TTask
{
public:
    virtual ~TTask() = default;
    // Whether the task wants to run in this pass; a plain task runs in both.
    virtual bool IsReady(int pass);
    // One step; false ends the task, and the list that runs it deletes it.
    virtual bool Run() = 0;
};

// A task on a schedule: its step, Animate, runs whenever its clock reaches the
// next time, which then moves on by the period. The clock is a TClock, or the
// platform timer when none is set. Times are unsigned 32-bit milliseconds
// compared with wrap-around, so schedules survive the timer wrapping.
class TAnimTask : public TTask
{
public:
    // The next time that means "stopped": never due.
    static constexpr uint32_t kStopped = 0xFFFFFFFFu;

    // Scheduling modes of SetTiming.
    enum TimingMode
    {
        kEveryPass = 0,    // the period becomes 0
        kFromNow = 1,      // each step schedules the next from the current time
        kFixed = 2,        // steps keep their own rhythm
        kFixedCatchUp = 3, // a late task repeats its step until it is on time again
    };

    // Due at once and, with period 0, in every update pass.
    explicit TAnimTask(std::shared_ptr<TClock> clock);

    // Not in the draw pass unless the draw flag is set; in other passes when
    // the next time has come.
    bool IsReady(int pass) override;
    // Steps once or, catching up, until the schedule is met; a task more than
    // a second late drops the steps it missed.
    bool Run() override;
    // The timed step; false ends the task.
    virtual bool Animate() = 0;

    uint32_t GetTime();
    // A stopped task becomes due period ms from now whatever the mode; a
    // scheduled one (except from now) moves on by the period from its next
    // time. Modes other than those listed act as kFixed.
    void SetTiming(uint32_t period, int mode);
    // Stays listed and is never run until SetTiming.
    void Stop();
    // How late the task is: the current time minus the next time, read as a
    // signed number (negative: not yet due); kStopped when stopped.
    uint32_t GetOverdue();
    // A scheduled task keeps how due it is across the change.
    void SetClock(std::shared_ptr<TClock> clock);
    bool SetRunsInDraw(bool runsInDraw);

private:
    bool m_runsInDraw = false;
    uint32_t m_nextTime;
    uint32_t m_period = 0;
    bool m_fromNow = false;
    bool m_catchUp = false;
    std::shared_ptr<TClock> m_clock;
};

} // namespace QL50
