#pragma once

#include <vector>

namespace QL50 {

// A piece of work run once per pass of a task list.
class TTask
{
public:
    virtual ~TTask() = default;
    // False takes the task off the list.
    virtual bool Step(bool flag) = 0;
};

// The engine's per-pass task lists. Tasks are not owned. A task added or
// removed while the list runs takes effect when the run ends, so a step may
// add or remove tasks, itself included.
class TaskList
{
public:
    // The task runs from the next run on.
    void AddTask(TTask* task);
    // False when the task is not listed.
    bool RemoveTask(TTask* task);
    void Run(bool flag);
    void Clear();

    bool IsRunning() const { return m_running; }

private:
    void ApplyChanges();

    bool m_running = false;
    std::vector<TTask*> m_tasks;
    std::vector<TTask*> m_added;
    std::vector<TTask*> m_removed;
};

} // namespace QL50
