/*
 * Runs the autosave schedule against a simulated timer and compares the moments at which it asks
 * for a write. Writes plays a list of happenings to a new schedule in steps of 16 ms and carries
 * out each write that falls due. One test compares exact times for small cases; the other sends an
 * uneven stream of changes and checks only the limits, the distance between writes and the longest
 * wait of a change.
 */
#include "game/core/autosave_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// One thing that happens to the schedule at a time after the start.
struct Happening
{
    // Lists of these must be sorted by this time, since Writes goes through them once from front
    // to back.
    unsigned at;
    enum Kind
    {
        kChange,
        kFocusLost,
        kFailingWrite, // a write by someone else that fails
    } kind;
};

// Frames of 16 ms from the start for the milliseconds given; every due
// write is done (and succeeds) at the frame it is due. The times of the
// writes, after the start.
std::vector<unsigned> Writes(unsigned start, const std::vector<Happening>& happenings, unsigned until)
{
    AutosaveSchedule schedule;
    std::vector<unsigned> writes;
    size_t next = 0;
    for (unsigned t = 0; t <= until; t += 16) {
        // Everything up to this frame is delivered with the frame's time, so a change at 5 counts
        // as one at 16.
        for (; next < happenings.size() && happenings[next].at <= t; ++next) {
            if (happenings[next].kind == Happening::kChange)
                schedule.NoteChange(start + t);
            else if (happenings[next].kind == Happening::kFocusLost)
                schedule.NoteFocusLost(start + t);
            else
                schedule.NoteWritten(start + t, false, true);
        }
        // Asked after the happenings, so a lost focus can be written in its own frame.
        if (schedule.IsDue(start + t)) {
            schedule.NoteWritten(start + t, true, false);
            writes.push_back(t);
        }
    }
    return writes;
}

// A change every frame for the milliseconds.
std::vector<Happening> Steady(unsigned from, unsigned until)
{
    std::vector<Happening> happenings;
    // The step equals the frame length, so each frame brings a change and the quiet second never
    // comes.
    for (unsigned t = from; t <= until; t += 16)
        happenings.push_back({t, Happening::kChange});
    return happenings;
}

TEST(AutosaveSchedule, WritesAfterABurstWithinFourSecondsAndNeverTwiceInOneSecond)
{
    struct Case
    {
        const char* what;
        unsigned start;
        std::vector<Happening> happenings;
        unsigned until;
        std::vector<unsigned> writes;
    };
    // Expected times fall on multiples of 16. A change at 0 is quiet long enough at 1000 and is
    // written at 1008; a burst ending at 608 is due at 1608 and written at 1616. Steady changes
    // are written at 4000 by the limit from the first one; the next first change comes at 4016,
    // hence 8016. A write that fails at 96 holds the next one back until 30096.
    const Case cases[] = {
        {"one change waits a quiet second", 1000, {{0, Happening::kChange}}, 10000, {1008}},
        {"a burst is written once",
         1000,
         {{0, Happening::kChange}, {304, Happening::kChange}, {608, Happening::kChange}},
         10000,
         {1616}},
        {"changes that never stop are written every four seconds",
         1000,
         Steady(0, 10000),
         10000,
         {4000, 8016}},
        {"the focus lost writes at once",
         1000,
         {{0, Happening::kChange}, {208, Happening::kFocusLost}},
         10000,
         {208}},
        {"the focus lost writes even without a change seen",
         1000,
         {{208, Happening::kFocusLost}},
         10000,
         {208}},
        {"the focus lost right after a write waits out the second",
         1000,
         {{0, Happening::kFocusLost}, {304, Happening::kChange}, {400, Happening::kFocusLost}},
         10000,
         {0, 1008}},
        {"nothing changed, nothing written", 1000, {}, 10000, {}},
        {"a failed write is tried again half a minute later",
         1000,
         {{0, Happening::kChange}, {96, Happening::kFailingWrite}},
         40000,
         {30096}},
        {"the timer's wrap changes nothing",
         0xFFFFF000u,
         {{0, Happening::kChange}, {304, Happening::kChange}, {608, Happening::kChange}},
         10000,
         {1616}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Writes(c.start, c.happenings, c.until), c.writes);
    }
}

TEST(AutosaveSchedule, EveryChangeReachesAWriteWithinFiveSecondsAndWritesKeepASecondApart)
{
    // Changes at uneven times: bursts, pauses and single ones.
    std::vector<Happening> happenings;
    unsigned t = 0;
    // Plain arithmetic gives the same uneven gaps of 0 to 1699 ms in each run, with every 23rd
    // happening a lost focus, and keeps the times in order.
    for (unsigned step = 1; t < 60000; ++step) {
        happenings.push_back({t, step % 23 == 0 ? Happening::kFocusLost : Happening::kChange});
        t += (step * 7919u) % 1700u;
    }
    // The last happening lies before 60000, so ten more seconds leave room for its write.
    const std::vector<unsigned> writes = Writes(5000, happenings, 70000);
    ASSERT_FALSE(writes.empty());
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i] - writes[i - 1], AutosaveSchedule::kGapMs) << writes[i];
    for (const Happening& happening : happenings) {
        // The first write at or after a change is the one that takes it, because a frame delivers
        // its changes before it writes.
        auto write = std::lower_bound(writes.begin(), writes.end(), happening.at);
        ASSERT_NE(write, writes.end()) << happening.at;
        // The wait is at most 4000 ms from the first change of a group, plus up to 15 ms until a
        // frame notes it, which leaves the limit of 5000 some room.
        EXPECT_LE(*write - happening.at, 5000u) << happening.at;
    }
}

} // namespace
} // namespace zandor_interactive
