#pragma once

// What tests that watch the processes a program leaves behind share: a
// process's state read from /proc, where a zombie counts as gone.

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace test {

// The process's name and parent from its stat file; false when it is gone
// or a zombie.
inline bool ProcessInfo(pid_t pid, std::string& name, pid_t& parent)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    rest >> state >> parent;
    return state != 'Z' && state != 'X';
}

// Every living process below root, root left out.
inline std::set<pid_t> Descendants(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        std::string name;
        pid_t parent = 0;
        if (pid > 0 && ProcessInfo(pid, name, parent))
            parents[pid] = parent;
    }
    if (proc)
        closedir(proc);
    std::set<pid_t> below;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if ((parent == root || below.count(parent)) && below.insert(pid).second)
                grew = true;
    }
    return below;
}

inline bool Alive(pid_t pid)
{
    std::string name;
    pid_t parent = 0;
    return ProcessInfo(pid, name, parent);
}

inline std::string ProcessName(pid_t pid)
{
    std::string name;
    pid_t parent = 0;
    ProcessInfo(pid, name, parent);
    return name;
}

} // namespace test
