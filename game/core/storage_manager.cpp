#include "game/core/storage_manager.h"

#include "game/core/profile_manager.h"
#include "game/core/storage.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

StorageManager* g_storageManager = nullptr;

// The store numbers a profile's files are deleted for; store 9 keeps the
// preferences.
constexpr int kFirstUserStore = 0;
constexpr int kLastUserStore = 8;

} // namespace

StorageManager::StorageManager() : m_profiles(GetProfileManager())
{
    if (m_profiles != nullptr) {
        Subscribe(new SimpleHandler<StorageManager>(this, &StorageManager::SaveAll),
                  m_profiles->BeforeUserSwitch);
        Subscribe(new SimpleHandler<StorageManager>(this, &StorageManager::ReloadAll),
                  m_profiles->AfterUserSwitch);
    }
}

StorageManager::~StorageManager()
{
    if (m_profiles != nullptr && m_profiles == GetProfileManager()) {
        Unsubscribe(new SimpleHandler<StorageManager>(this, &StorageManager::SaveAll),
                    m_profiles->BeforeUserSwitch);
        Unsubscribe(new SimpleHandler<StorageManager>(this, &StorageManager::ReloadAll),
                    m_profiles->AfterUserSwitch);
    }
    for (Storage* store : m_stores)
        store->OnStorageManagerGone();
}

void StorageManager::Register(Storage* store)
{
    m_stores.push_back(store);
}

void StorageManager::Unregister(Storage* store)
{
    m_stores.erase(std::remove(m_stores.begin(), m_stores.end(), store), m_stores.end());
}

void StorageManager::SaveAll()
{
    // A store's events may make or destroy stores: walk a copy and skip what
    // went away meanwhile.
    const std::vector<Storage*> stores = m_stores;
    for (Storage* store : stores)
        if (std::find(m_stores.begin(), m_stores.end(), store) != m_stores.end())
            store->SaveIfDirty();
}

void StorageManager::SaveProgress()
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0)
        return;
    SaveAll();
}

void StorageManager::ReloadAll()
{
    const std::vector<Storage*> stores = m_stores;
    for (Storage* store : stores)
        if (std::find(m_stores.begin(), m_stores.end(), store) != m_stores.end())
            store->Reload();
}

void StorageManager::DeleteStoreFiles(int number)
{
    SaveAll();
    DeleteFilesAndReset(number);
    ReloadAll();
}

void StorageManager::DeleteUserStoreFiles()
{
    SaveAll();
    for (int number = kFirstUserStore; number <= kLastUserStore; ++number)
        DeleteFilesAndReset(number);
    ReloadAll();
}

void StorageManager::DeleteFilesAndReset(int number)
{
    // The index holds the files found at start-up and every file written
    // since; the prefix takes the files of every store name of the number.
    const str prefix = Format("%s%s", GetUserRoot(), GetStoreStem(number));
    std::vector<str> doomed;
    for (str name; NextFileInFolder(prefix, name, false);)
        doomed.push_back(name);
    // A file that cannot be deleted stays; the others go all the same.
    for (const str& name : doomed)
        FileDelete(name);
    const std::vector<Storage*> stores = m_stores;
    for (Storage* store : stores)
        if (store->GetStoreIndex() == number)
            store->Reset();
}

StorageManager* GetStorageManager()
{
    return g_storageManager;
}

void CreateStorageManager()
{
    DestroyStorageManager();
    g_storageManager = new StorageManager();
}

void DestroyStorageManager()
{
    delete g_storageManager;
    g_storageManager = nullptr;
}

str GetUserRoot()
{
    return "user:";
}

str GetStoreStem(int number)
{
    str identificator = "default";
    if (ProfileManager* profiles = GetProfileManager())
        identificator = profiles->GetUserIdentificator(profiles->GetCurrentUser());
    return Format("%s_%d", identificator, number);
}

str MakeStoreFileName(int number, const str& name)
{
    return Format("%s%s%s.dat", GetUserRoot(), GetStoreStem(number), name);
}

} // namespace zandor_interactive
