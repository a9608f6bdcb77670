#include "core/platform/task_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace QL50;

namespace {

class RecordingTask : public TTask
{
public:
    RecordingTask(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}
    bool Step(bool flag) override
    {
        m_log += m_name + (flag ? "+" : "-");
        if (onStep)
            onStep();
        return keep;
    }
    bool keep = true;
    std::function<void()> onStep;

private:
    std::string m_name;
    std::string& m_log;
};

} // namespace

TEST(TaskList, TasksRunInTheOrderAddedAndADroppingTaskLeaves)
{
    std::string log;
    RecordingTask a("a", log), b("b", log);
    TaskList list;
    list.AddTask(&a);
    list.AddTask(&b);
    b.keep = false;
    list.Run(true);
    list.Run(false);
    EXPECT_EQ(log, "a+b+a-");
    EXPECT_FALSE(list.RemoveTask(&b));
    EXPECT_TRUE(list.RemoveTask(&a));
    list.Run(false);
    EXPECT_EQ(log, "a+b+a-");
}

TEST(TaskList, ChangesMadeDuringARunTakeEffectWhenItEnds)
{
    std::string log;
    RecordingTask a("a", log), b("b", log), c("c", log);
    TaskList list;
    list.AddTask(&a);
    list.AddTask(&b);
    a.onStep = [&] {
        list.RemoveTask(&b);
        list.AddTask(&c);
    };
    list.Run(false);
    EXPECT_EQ(log, "a-");
    a.onStep = nullptr;
    list.Run(false);
    EXPECT_EQ(log, "a-a-c-");
}
