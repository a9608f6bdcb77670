/*
 * Turns a path asked for in any letter case into the spelling found on disk. ResolveCase goes
 * through the path segment by segment, and FindSpelling lists the folder resolved so far and
 * compares names folded by FoldCase. After the first miss the remaining segments are copied
 * without reading the disk.
 */
#include "host/os/case_path.h"

#include "host/os/directory.h"

#include <vector>

namespace host::os {

std::string FoldCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

namespace {

// The folder listing already keeps only the first of names that differ in
// case, so a folded comparison finds at most one entry.
bool FindSpelling(const std::string& folder, const std::string& segment, std::string& spelling)
{
    std::vector<FolderEntry> entries;
    if (!ReadFolder(folder.empty() ? std::string(".") : folder, entries))
        return false;
    const std::string wanted = FoldCase(segment);
    for (const FolderEntry& entry : entries) {
        if (FoldCase(entry.name) == wanted) {
            spelling = entry.name;
            return true;
        }
    }
    return false;
}

} // namespace

std::string ResolveCase(const std::string& base, const std::string& relative)
{
    std::string result = base;
    if (base.empty() && !relative.empty() && relative[0] == '/')
        result = "/";
    bool searching = true;
    size_t start = 0;
    // A path's last segment leaves start one past the size, which ends the loop; an empty segment
    // is skipped.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string segment = relative.substr(start, end - start);
        start = end + 1;
        if (segment.empty())
            continue;
        // The segment is both input and output: FindSpelling folds it before writing, and a miss
        // leaves it as asked.
        if (searching && segment != "." && segment != "..")
            searching = FindSpelling(result, segment, segment);
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += segment;
    }
    return result;
}

} // namespace host::os
