/*
 * Tests how timed tasks schedule their steps and how a list runs, skips and deletes its tasks.
 * Time is a hand-driven counter that the fixture installs as the platform's timer source before
 * each test, so lateness is exact to the millisecond. Timed tasks are checked through their
 * overdue figure and step count, list behaviour through plain tasks that write each run and
 * deletion to a shared journal, compared as a whole sequence. The journal is declared before the
 * list, because tasks deleted by the list's destructor still write to it.
 */
#include "core/platform/task_list.h"

#include "core/platform/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace QL50;

namespace {

unsigned gNow = 0;

unsigned FakeTimer()
{
    return gNow;
}

class TaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Gives each test the same starting instant, whatever the one before left behind.
        gNow = 100000;
        SetPlatformTimerSource(FakeTimer);
    }
    // Without the reset, later tests in the same program would see a frozen clock.
    void TearDown() override { SetPlatformTimerSource(nullptr); }
};

// A task that records its steps and deletions in a shared journal and runs
// an optional action on each step.
struct Journal
{
    std::vector<std::string> events;
};

class PlainTask : public TTask
{
public:
    // Keeps the bare name pointer, so the name must outlive the task; the tests pass string
    // literals.
    PlainTask(const char* name, Journal* journal, bool keepRunning = true)
        : m_name(name), m_journal(journal), m_keepRunning(keepRunning)
    {
    }
    ~PlainTask() override { m_journal->events.push_back(std::string("delete ") + m_name); }

    bool Run() override
    {
        m_journal->events.push_back(std::string("run ") + m_name);
        if (action) {
            action();
        }
        // False tells the list that the task has finished and is to be deleted.
        return m_keepRunning;
    }

    std::function<void()> action;

private:
    const char* m_name;
    Journal* m_journal;
    bool m_keepRunning;
};

class CountingAnimTask : public TAnimTask
{
public:
    CountingAnimTask() : TAnimTask(nullptr) {}
    bool Animate() override
    {
        // One Run can call this several times when the task catches up, hence a count and not a
        // flag.
        ++steps;
        return true;
    }
    int steps = 0;
};

TEST_F(TaskTest, TheScheduleOfATimedTask)
{
    struct Case
    {
        const char* name;
        int late; // ms the task is late when the list runs it
        unsigned period;
        int mode;
        int steps;         // Animate calls in the pass
        int lateAfterward; // how late it is after the pass (negative: due later)
    };
    // At 350 ms late with a period of 100, a fixed task steps once and is 250 late; catching up
    // steps at 350, 250, 150 and 50 late and ends 50 early; from now steps once and is due in 100.
    // At 1500 ms late both fixed modes step once and start afresh, 100 ms ahead.
    const Case cases[] = {
        {"on time, every pass", 0, 0, TAnimTask::kEveryPass, 1, 0},
        {"on time, fixed", 0, 100, TAnimTask::kFixed, 1, -100},
        {"late, fixed: stays late", 350, 100, TAnimTask::kFixed, 1, 250},
        {"late, catching up", 350, 100, TAnimTask::kFixedCatchUp, 4, -50},
        {"late, from now", 350, 100, TAnimTask::kFromNow, 1, -100},
        {"over a second late drops what it missed", 1500, 100, TAnimTask::kFixed, 1, -100},
        {"over a second late, catching up", 1500, 100, TAnimTask::kFixedCatchUp, 1, -100},
        {"an unknown mode acts as fixed", 350, 100, 9, 1, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAnimTask task;
        // With the clock at 100000 and a period of 100, the first step is due at 100100 and
        // GetOverdue gives -100 as a wrapped unsigned. Subtracting that restores 100100, so 350 ms
        // late means moving the clock to 100450.
        task.SetTiming(c.period, c.mode);
        // Schedule it so that it is exactly `late` ms late now.
        const unsigned nextTime = gNow - task.GetOverdue();
        gNow = nextTime + static_cast<unsigned>(c.late);
        // Guards the set-up itself: the cast to int turns a wrapped value back into a negative
        // one.
        ASSERT_EQ(static_cast<int>(task.GetOverdue()), c.late);
        ASSERT_TRUE(task.IsReady(0));
        EXPECT_TRUE(task.Run());
        EXPECT_EQ(task.steps, c.steps);
        EXPECT_EQ(static_cast<int>(task.GetOverdue()), c.lateAfterward);
    }
}

TEST_F(TaskTest, TimingStoppingAndPasses)
{
    CountingAnimTask task;
    EXPECT_EQ(task.GetOverdue(), 0u) << "due at once";
    EXPECT_TRUE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1)) << "not in the draw pass by default";
    EXPECT_TRUE(task.SetRunsInDraw(true));
    EXPECT_TRUE(task.IsReady(1));

    task.SetTiming(500, TAnimTask::kEveryPass);
    EXPECT_EQ(task.GetOverdue(), 0u) << "mode 0 leaves the period at 0";

    task.Stop();
    // A stopped task answers a marker value here, not a time, so it must be compared before being
    // used as a number.
    EXPECT_EQ(task.GetOverdue(), TAnimTask::kStopped);
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1)) << "stopping clears the draw flag";

    // Setting the timing also revives a stopped task: mode 0 is due at once, the others one full
    // period from now.
    for (int mode : {0, 1, 2, 3}) {
        task.Stop();
        task.SetTiming(250, mode);
        EXPECT_EQ(static_cast<int>(task.GetOverdue()), mode == 0 ? 0 : -250) << mode;
    }
}

TEST_F(TaskTest, ATimedTaskFollowsItsOwnClock)
{
    std::shared_ptr<TClock> clock = TClock::Create();
    // The clock has to be running, or the 100 ms added further down would not make the task due.
    clock->Resume();
    CountingAnimTask task;
    task.SetTiming(100, TAnimTask::kFixed);
    // Negated, this is the time still to go: 100 ms.
    const int late = -static_cast<int>(task.GetOverdue());
    task.SetClock(clock);
    EXPECT_EQ(-static_cast<int>(task.GetOverdue()), late) << "as due as before the change";
    gNow += 100;
    EXPECT_TRUE(task.IsReady(0));
    clock->Pause();
    // The pause came exactly when the task was due, so it stays 0 ms overdue although the platform
    // timer moves on by 1000.
    gNow += 1000;
    EXPECT_EQ(task.GetOverdue(), 0u) << "a paused clock holds the task";
}

TEST_F(TaskTest, APlainTaskRunsInBothPassesAndIsDeletedWhenItFinishes)
{
    Journal journal;
    {
        // The inner scope destroys the list before the journal is compared, so the deletion of the
        // surviving task is recorded too.
        TaskList list;
        list.AddTask(new PlainTask("a", &journal));
        list.AddTask(new PlainTask("b", &journal, false));
        list.Run(0);
        list.Run(1);
    }
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run a", "run b", "delete b", "run a", "delete a"}));
}

TEST_F(TaskTest, ATaskIsListedOnlyOnce)
{
    Journal journal;
    TaskList list;
    auto* task = new PlainTask("a", &journal, false);
    EXPECT_TRUE(list.AddTask(task));
    EXPECT_FALSE(list.AddTask(task));
    EXPECT_FALSE(list.AddTask(nullptr));
    // One run and one deletion show that the refused calls left no second entry behind.
    list.Run(0);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run a", "delete a"}));
}

TEST_F(TaskTest, ATaskRemovedAndAddedAgainInOnePassStaysListed)
{
    Journal journal;
    TaskList list;
    auto* target = new PlainTask("target", &journal);
    auto* juggler = new PlainTask("juggler", &journal);
    // Runs while target's old entry is still waiting to be removed: the first add succeeds in
    // spite of it, the second meets the new entry and is refused.
    juggler->action = [&] {
        EXPECT_TRUE(list.RemoveTask(target));
        EXPECT_TRUE(list.AddTask(target));
        EXPECT_FALSE(list.AddTask(target));
        // Makes the action happen once, so the second pass shows target running undisturbed.
        juggler->action = nullptr;
    };
    list.AddTask(juggler);
    list.AddTask(target);
    list.Run(0);
    // Being listed again does not undo the skip: target sits out the rest of this pass and runs
    // from the next one on.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run juggler"}));
    list.Run(0);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run juggler", "run juggler", "run target"}));
    EXPECT_TRUE(list.RemoveTask(target));
    EXPECT_FALSE(list.RemoveTask(target));
    // A removed task belongs to the caller again; the list will not delete it.
    delete target;
}

TEST_F(TaskTest, RemovalDuringAPassSkipsTheTaskAndNeverDeletesIt)
{
    Journal journal;
    TaskList list;
    auto* first = new PlainTask("first", &journal);
    // Would answer false if it ran, so a missed skip would show up as both a run and a deletion.
    auto* second = new PlainTask("second", &journal, false);
    first->action = [&] { EXPECT_TRUE(list.RemoveTask(second)); };
    list.AddTask(first);
    list.AddTask(second);
    list.Run(0);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run first"}));
    EXPECT_FALSE(list.RemoveTask(second)) << "erased at the end of the pass";
    delete second;
    // Lives on the stack, which is fine only because it never enters a list that would delete it.
    PlainTask never("never listed", &journal);
    EXPECT_FALSE(list.RemoveTask(&never));
}

TEST_F(TaskTest, TasksAddedDuringAPassRunInItUnlessTheLastTaskAddedThem)
{
    struct Case
    {
        bool earlyAdds;
        std::vector<std::string> firstPass;
    };
    const Case cases[] = {
        {true, {"run early", "run late", "run added"}},
        {false, {"run early", "run late"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        TaskList list;
        auto* early = new PlainTask("early", &journal);
        auto* late = new PlainTask("late", &journal);
        PlainTask* adder = c.earlyAdds ? early : late;
        // Takes the adder by value, as the lambda outlives this statement; the list and journal
        // live until the end of the loop's turn.
        adder->action = [&list, &journal, adder] {
            list.AddTask(new PlainTask("added", &journal));
            adder->action = nullptr;
        };
        list.AddTask(early);
        list.AddTask(late);
        list.Run(0);
        EXPECT_EQ(journal.events, c.firstPass) << c.earlyAdds;
        journal.events.clear();
        list.Run(0);
        // Whoever added it, the new task is listed by now and runs last, after the two older ones.
        EXPECT_EQ(journal.events, (std::vector<std::string>{"run early", "run late", "run added"}));
        list.DeleteAll();
    }
}

TEST_F(TaskTest, DeleteAllDuringAPassDeletesEachTaskOnce)
{
    Journal journal;
    TaskList list;
    // Answers false after clearing the list twice, so there are three reasons to delete it and
    // still only one deletion may follow.
    auto* clearer = new PlainTask("clearer", &journal, false);
    clearer->action = [&] {
        list.DeleteAll();
        list.DeleteAll();
    };
    list.AddTask(clearer);
    list.AddTask(new PlainTask("other", &journal));
    list.Run(0);
    // The other task is never run: clearing cancels the rest of the pass, though the deletions
    // wait for its end.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"run clearer", "delete clearer", "delete other"}));
    journal.events.clear();
    list.Run(0);
    EXPECT_TRUE(journal.events.empty());
}

TEST_F(TaskTest, ATaskThatDeletesItselfFromTheListAtDestructionIsSafe)
{
    Journal journal;
    TaskList list;
    list.AddTask(new PlainTask("plain", &journal));
    struct Remover : PlainTask
    {
        Remover(TaskList* list, Journal* journal) : PlainTask("remover", journal), m_list(list) {}
        // Calls back into the list while DeleteAll is deleting this very task. This body runs
        // before the base destructor writes its journal entry.
        ~Remover() override { m_list->RemoveTask(this); }
        TaskList* m_list;
    };
    list.AddTask(new Remover(&list, &journal));
    list.DeleteAll();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"delete plain", "delete remover"}));
}

} // namespace
