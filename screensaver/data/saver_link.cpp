#include "screensaver/data/saver_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace saver {

namespace {

// The program's folder in the data folder, and the links' below it.
constexpr std::size_t kOwnParts = 2;

struct LinkPlace
{
    int folder = -1;
    std::string name;

    ~LinkPlace()
    {
        if (folder >= 0)
            close(folder);
    }
};

// Opens the link's folder; false when it cannot be (problem said) or, when
// create is not set, is not there (problem empty).
bool OpenLinkPlace(const std::string& link, bool create, LinkPlace& place, std::string& problem)
{
    const std::size_t slash = link.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == link.size()) {
        problem = "the link \"" + link + "\" is not an absolute path";
        return false;
    }
    place.name = link.substr(slash + 1);
    place.folder = OpenOwnFolder(link.substr(0, slash), kOwnParts, create, problem);
    return place.folder >= 0;
}

// What a link points to; "" for anything else.
std::string LinkTarget(int folder, const std::string& name)
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || std::size_t(length) >= buffer.size())
        return {};
    return std::string(buffer.data(), std::size_t(length));
}

} // namespace

std::string PlainLinkName(const std::string& folderName)
{
    // The cache folder's name but for its spaces, which no word of a
    // command holds.
    std::string name;
    for (char c : EncodeFolderName(folderName))
        name += c == '_' ? std::string("%5F") : std::string(1, c == ' ' ? '_' : c);
    return name;
}

std::string ProgramLinkPath(const Environment& environment, const std::string& folderName)
{
    const std::string root = DataRoot(environment);
    if (root.empty() || folderName.empty())
        return {};
    return root + "/xscreensaver/" + PlainLinkName(folderName);
}

bool MakeProgramLink(const std::string& link, const std::string& program, std::string& problem)
{
    LinkPlace place;
    if (!OpenLinkPlace(link, true, place, problem))
        return false;
    // Made beside it and renamed over it, so that XScreenSaver never finds
    // the name missing, nor a half-made link.
    std::random_device random;
    std::string temporary;
    int made = -1;
    for (int attempt = 0; attempt < 100 && made != 0; ++attempt) {
        temporary = ".link-" + std::to_string(random()) + ".part";
        made = symlinkat(program.c_str(), place.folder, temporary.c_str());
        if (made != 0 && errno != EEXIST)
            break;
    }
    if (made != 0) {
        problem = "cannot make the link " + link + ": " + std::strerror(errno);
        return false;
    }
    if (renameat(place.folder, temporary.c_str(), place.folder, place.name.c_str()) != 0) {
        problem = "cannot make the link " + link + ": " + std::strerror(errno);
        unlinkat(place.folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

bool RemoveProgramLink(const std::string& link, const std::string& program, std::string& problem)
{
    LinkPlace place;
    if (!OpenLinkPlace(link, false, place, problem))
        return problem.empty();
    struct stat info;
    if (fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        problem = "cannot look at " + link + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISLNK(info.st_mode))
        return true;
    const std::string target = LinkTarget(place.folder, place.name);
    const bool pointsAtNothing = fstatat(place.folder, place.name.c_str(), &info, 0) != 0;
    if (target != program && !pointsAtNothing)
        return true;
    if (unlinkat(place.folder, place.name.c_str(), 0) != 0 && errno != ENOENT) {
        problem = "cannot remove the link " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace saver
