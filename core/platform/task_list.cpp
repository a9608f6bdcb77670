#include "core/platform/task_list.h"

#include <algorithm>

namespace QL50 {
namespace {

bool Erase(std::vector<TTask*>& list, TTask* task)
{
    auto found = std::find(list.begin(), list.end(), task);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

bool Contains(const std::vector<TTask*>& list, TTask* task)
{
    return std::find(list.begin(), list.end(), task) != list.end();
}

} // namespace

void TaskList::AddTask(TTask* task)
{
    if (task)
        m_added.push_back(task);
}

bool TaskList::RemoveTask(TTask* task)
{
    if (Erase(m_added, task))
        return true;
    if (!Contains(m_tasks, task) || Contains(m_removed, task))
        return false;
    if (m_running)
        m_removed.push_back(task);
    else
        Erase(m_tasks, task);
    return true;
}

void TaskList::Run(bool flag)
{
    if (m_running)
        return;
    ApplyChanges();
    m_running = true;
    // By index: a step may not change m_tasks, only queue changes.
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        TTask* task = m_tasks[i];
        if (Contains(m_removed, task))
            continue;
        if (!task->Step(flag))
            m_removed.push_back(task);
    }
    m_running = false;
    ApplyChanges();
}

void TaskList::Clear()
{
    m_tasks.clear();
    m_added.clear();
    m_removed.clear();
}

void TaskList::ApplyChanges()
{
    for (TTask* task : m_removed)
        Erase(m_tasks, task);
    m_removed.clear();
    m_tasks.insert(m_tasks.end(), m_added.begin(), m_added.end());
    m_added.clear();
}

} // namespace QL50
