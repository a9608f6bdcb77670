/*
 * Gathers the machine's description from two text files, uname and sysconf. Each source is asked
 * on its own, so one that fails leaves only its own part empty or 0.
 */
#include "host/os/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace host::os {
namespace {

// The value of the first line of a "key: value" or key=value file whose key
// is the one asked for; quotes around the value are dropped.
std::string FirstValue(const char* path, const std::string& key, char separator)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Only the first separator splits the line, so a value may itself hold more of them.
        const size_t mark = line.find(separator);
        if (mark == std::string::npos)
            continue;
        std::string name = line.substr(0, mark);
        // Keys in /proc/cpuinfo are padded before the colon, so the padding must go before the
        // comparison.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (name != key)
            continue;
        std::string value = line.substr(mark + 1);
        // For a value of "Some Linux" in quotes, start is 1 and end is 10, so the ten characters
        // between the quotes stay.
        const size_t start = value.find_first_not_of(" \t\"");
        const size_t end = value.find_last_not_of(" \t\"");
        // A value of nothing but blanks and quotes has no start, and substr would throw on npos.
        return start == std::string::npos ? std::string() : value.substr(start, end - start + 1);
    }
    return std::string();
}

} // namespace

SystemInfo ReadSystemInfo()
{
    SystemInfo info;
    info.operatingSystem = FirstValue("/etc/os-release", "PRETTY_NAME", '=');
    utsname system;
    if (uname(&system) == 0) {
        const std::string kernel = std::string(system.sysname) + " " + system.release + " " + system.machine;
        info.operatingSystem =
            info.operatingSystem.empty() ? kernel : info.operatingSystem + " (" + kernel + ")";
    }
    info.processor = FirstValue("/proc/cpuinfo", "model name", ':');
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info.processorCount = processors > 0 ? unsigned(processors) : 0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure, which the unsigned casts would turn into a huge size.
    if (pages > 0 && pageSize > 0)
        info.memoryBytes = uint64_t(pages) * uint64_t(pageSize);
    return info;
}

} // namespace host::os
