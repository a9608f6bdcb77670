/*
 * Runs a list of tasks once per pass and deletes those whose step returns false. While a pass is
 * going, RemoveTask and DeleteAll only note their work in m_removed and m_doomed, because erasing
 * entries then could break the loop's iterators; Run carries it out once the loop is over.
 * RemoveTask by itself does not delete the task.
 */
#include "core/platform/task_list.h"

#include <algorithm>
#include <iterator>

namespace QL50 {
namespace {

template <class List> bool Holds(const List& list, TTask* task)
{
    return std::find(list.begin(), list.end(), task) != list.end();
}

template <class List> long Count(const List& list, TTask* task)
{
    return static_cast<long>(std::count(list.begin(), list.end(), task));
}

} // namespace

TaskList::~TaskList()
{
    DeleteAll();
}

bool TaskList::AddTask(TTask* task)
{
    // A task removed during the pass still has its entry, so counts are compared: one entry and
    // one pending removal let it be added again, but not a second time.
    if (task == nullptr || Holds(m_doomed, task) || Count(m_tasks, task) > Count(m_removed, task)) {
        return false;
    }
    m_tasks.push_back(task);
    return true;
}

bool TaskList::RemoveTask(TTask* task)
{
    const auto entry = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (entry == m_tasks.end()) {
        return false;
    }
    if (m_running) {
        m_removed.push_back(task);
    } else {
        m_tasks.erase(entry);
    }
    return true;
}

void TaskList::Run(int pass)
{
    m_running = true;
    for (auto entry = m_tasks.begin(); entry != m_tasks.end();) {
        const auto next = std::next(entry);
        TTask* task = *entry;
        if ((m_removed.empty() || !Holds(m_removed, task)) && task->IsReady(pass) && !task->Run()) {
            m_tasks.erase(entry);
            // A task that called DeleteAll and then ended is also in m_doomed, and would be
            // deleted twice if left there.
            const auto doomed = std::find(m_doomed.begin(), m_doomed.end(), task);
            if (doomed != m_doomed.end()) {
                m_doomed.erase(doomed);
            }
            delete task;
        }
        entry = next;
    }
    // Reset before the removals below, so that RemoveTask erases entries instead of noting them
    // again.
    m_running = false;

    // Taken out first: a task's removal or destructor may touch the list.
    std::vector<TTask*> removed;
    removed.swap(m_removed);
    for (TTask* task : removed) {
        RemoveTask(task);
    }
    std::vector<TTask*> doomed;
    doomed.swap(m_doomed);
    for (TTask* task : doomed) {
        delete task;
    }
}

void TaskList::DeleteAll()
{
    if (m_running) {
        for (TTask* task : m_tasks) {
            if (!Holds(m_doomed, task)) {
                m_removed.push_back(task);
                m_doomed.push_back(task);
            }
        }
        return;
    }
    // Taken out first, so that a destructor that removes its own task finds
    // nothing to erase.
    std::list<TTask*> tasks;
    tasks.swap(m_tasks);
    std::vector<TTask*> removed;
    removed.swap(m_removed);
    std::vector<TTask*> doomed;
    doomed.swap(m_doomed);
    for (TTask* task : tasks) {
        if (!Holds(removed, task)) {
            delete task;
        }
    }
    for (TTask* task : doomed) {
        delete task;
    }
}

} // namespace QL50
