#pragma once

#include "core/platform/task.h"

#include <list>
#include <vector>

namespace QL50 {

// Runs its tasks once per pass, in the order they were added, and owns them:
// a task whose Run answers false is deleted, as is every task left when the
// list is cleared or destroyed. Tasks may add and remove tasks (themselves
// included) and clear the list while it runs; removals and deletions asked for
// then take effect when the pass ends.
class TaskList
{
public:
    TaskList() = default;
    ~TaskList();

    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Appends the task, also while the list runs. A task that is listed already
    // is refused (false): two entries would run it twice and delete it while
    // the other still held it. An entry waiting to be removed at the end of
    // the pass does not count, so a task removed and added again in one pass
    // stays listed; a task that the pass will delete is refused.
    bool AddTask(TTask* task);
    // Takes the task off the list without deleting it; false when it is not
    // listed. While the list runs the task is skipped for the rest of the pass
    // and its entry goes at the pass's end.
    bool RemoveTask(TTask* task);
    // One pass: every listed task that is ready for the pass runs once. A task
    // added during the pass runs in it, unless the pass's last task added it.
    void Run(int pass);
    // Deletes every task; while the list runs, at the end of the pass.
    void DeleteAll();

    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
    std::list<TTask*> m_tasks;
    std::vector<TTask*> m_removed; // removed while running
    std::vector<TTask*> m_doomed;  // to delete at the end of the pass
};

} // namespace QL50
