#include "screensaver/data/saver_store.h"

#include "host/store/store.h"
#include "host/store/store_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saver {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The store's folder is the program's own (the user's config base above it
// is theirs): the folder and the file are reached without following a link,
// and are made private before the database library creates the file with
// its own, wider, default permissions. True once the file is there; false
// with the problem said, or with the problem empty when the store is not
// there and create is not set.
bool ReachStore(const std::string& store, bool create, std::string& problem)
{
    problem.clear();
    if (store.empty())
        return false;
    const int folder = OpenOwnFolder(FolderOf(store), 1, create, problem);
    if (folder < 0)
        return false;
    const std::string name = BaseName(store);
    const int file =
        openat(folder, name.c_str(),
               (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int error = errno;
    struct stat info;
    bool ok = file >= 0 && fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    if (file < 0 && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        problem = store + " is a symbolic link: the screensaver writes and removes nothing through it";
    else if (file < 0 && (error != ENOENT || create))
        problem = "cannot open " + store + ": " + std::strerror(error);
    else if (file >= 0 && !ok)
        problem = store + " is not a file";
    if (file >= 0)
        close(file);
    close(folder);
    return ok;
}

std::string& MovedAside()
{
    static std::string path;
    return path;
}

// A damaged store is moved aside by the open and a new one started; the
// settings it held are gone from the dialogs, so the user is told where the
// old file went: here for the log, and by the settings dialog.
bool OpenStore(host::store::Store& database, const std::string& store)
{
    if (!database.Open(store))
        return false;
    if (!database.MovedAsidePath().empty()) {
        MovedAside() = database.MovedAsidePath();
        std::fprintf(stderr,
                     "The settings store %s was damaged: it was kept as %s and a new one was started.\n",
                     store.c_str(), database.MovedAsidePath().c_str());
    }
    return true;
}

host::store::ViewId FindPath(host::store::Store& store, const ViewPath& view)
{
    host::store::ViewId id = host::store::kRootView;
    for (const std::string& name : view) {
        id = store.FindView(id, name);
        if (!id)
            return 0;
    }
    return id;
}

} // namespace

std::string StorePath(const Environment& environment)
{
    std::string base = environment("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = environment("HOME");
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/velmor6-screensaver/store.db";
}

ViewPath SaverKey(const std::string& folderName)
{
    return {"savers", folderName};
}

ViewPath FlashVarsKey(const std::string& folderName)
{
    return {"savers", folderName, "FlashVars"};
}

ViewPath SaversKey()
{
    return {"savers"};
}

ViewPath DesktopKey()
{
    return {"desktop"};
}

std::string TakeStoreMovedAside()
{
    std::string path;
    path.swap(MovedAside());
    return path;
}

bool CheckStorePath(const std::string& store, std::string& problem)
{
    return ReachStore(store, false, problem) || problem.empty();
}

std::string ReadStoreText(const std::string& store, const ViewPath& view, const std::string& name)
{
    std::string problem;
    if (!ReachStore(store, false, problem))
        return {};
    host::store::Store database;
    if (!OpenStore(database, store))
        return {};
    const host::store::ViewId id = FindPath(database, view);
    host::store::Bytes value;
    if (!id || !database.Get(id, name, value))
        return {};
    return std::string(value.begin(), value.end());
}

std::vector<std::string> StoreNames(const std::string& store, const ViewPath& view)
{
    std::string problem;
    if (!ReachStore(store, false, problem))
        return {};
    return host::store::ReadViewKeys(store, view);
}

bool WriteStoreText(const std::string& store, const ViewPath& view, const std::string& name,
                    const std::string& value)
{
    std::string problem;
    if (!ReachStore(store, true, problem))
        return false;
    host::store::Store database;
    if (!OpenStore(database, store))
        return false;
    host::store::ViewId id = host::store::kRootView;
    for (const std::string& part : view) {
        id = database.MakeView(id, part);
        if (!id)
            return false;
    }
    return database.Put(id, name, host::store::Bytes(value.begin(), value.end())) && database.Commit();
}

bool RemoveStoreView(const std::string& store, const ViewPath& view)
{
    std::string problem;
    if (!ReachStore(store, false, problem))
        return problem.empty();
    host::store::Store database;
    if (!OpenStore(database, store))
        return false;
    const host::store::ViewId id = FindPath(database, view);
    if (!id)
        return true;
    return database.RemoveView(id) && database.Commit();
}

} // namespace saver
