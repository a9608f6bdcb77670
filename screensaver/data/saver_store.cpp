#include "screensaver/data/saver_store.h"

#include "host/store/store.h"
#include "host/store/store_keys.h"

#include <cstdio>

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

// The folder and the file are made private before the database library
// creates the file with its own, wider, default permissions.
bool PrepareStoreFile(const std::string& store)
{
    std::string problem;
    if (!CreatePrivateFolders(FolderOf(store), problem))
        return false;
    const int file = open(store.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    close(file);
    return true;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A damaged store is moved aside by the open and a new one started; the
// settings it held are gone from the dialogs, so the user is told where the
// old file went.
bool OpenStore(host::store::Store& database, const std::string& store)
{
    if (!database.Open(store))
        return false;
    if (!database.MovedAsidePath().empty())
        std::fprintf(stderr,
                     "The settings store %s was damaged: it was kept as %s and a new one was started.\n",
                     store.c_str(), database.MovedAsidePath().c_str());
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

std::string ReadStoreText(const std::string& store, const ViewPath& view, const std::string& name)
{
    if (store.empty() || !Exists(store))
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
    if (store.empty() || !Exists(store))
        return {};
    return host::store::ReadViewKeys(store, view);
}

bool WriteStoreText(const std::string& store, const ViewPath& view, const std::string& name,
                    const std::string& value)
{
    if (store.empty() || !PrepareStoreFile(store))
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
    if (store.empty() || !Exists(store))
        return true;
    host::store::Store database;
    if (!OpenStore(database, store))
        return false;
    const host::store::ViewId id = FindPath(database, view);
    if (!id)
        return true;
    return database.RemoveView(id) && database.Commit();
}

} // namespace saver
