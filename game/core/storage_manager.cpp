#include "game/core/storage_manager.h"

#include "game/core/profile_manager.h"
#include "game/core/storage.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/timer.h"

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
    SaveStores();
}

bool StorageManager::SaveStores()
{
    // A store's events may make or destroy stores: walk a copy and skip what
    // went away meanwhile.
    const std::vector<Storage*> stores = m_stores;
    bool succeeded = true;
    const bool outer = !m_saving;
    m_saving = true;
    for (Storage* store : stores)
        if (std::find(m_stores.begin(), m_stores.end(), store) != m_stores.end())
            succeeded = store->SaveIfDirty() && succeeded;
    if (outer) {
        m_saving = false;
        // Whatever wrote, the schedule's wait starts again from here.
        TakeChanges(PlatformTimer());
        m_schedule.NoteWritten(PlatformTimer(), succeeded, !succeeded);
    }
    return succeeded;
}

void StorageManager::SaveProgress()
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0)
        return;
    SaveAll();
}

void StorageManager::TakeChanges(unsigned now)
{
    if (m_changed)
        m_schedule.NoteChange(now);
    m_changed = false;
}

void StorageManager::Autosave()
{
    if (!m_autosave)
        return;
    const unsigned now = PlatformTimer();
    TakeChanges(now);
    if (!m_schedule.IsDue(now))
        return;
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0) {
        // Before the first profile nothing is written; the switch to it
        // saves what changed meanwhile.
        m_schedule.NoteWritten(now, true, false);
        return;
    }
    SaveStores();
}

void StorageManager::SaveSoon()
{
    m_schedule.NoteFocusLost(PlatformTimer());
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
    FireSimple(StoryRestarting);
    SaveAll();
    for (int number = kFirstUserStore; number <= kLastUserStore; ++number)
        DeleteFilesAndReset(number);
    ReloadAll();
    FireSimple(StoryRestarted);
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

void DeleteProfileFiles(const str& identificator)
{
    // The underscore keeps "12_" from taking the files of "123".
    const str prefix = Format("%s%s_", GetUserRoot(), identificator);
    std::vector<str> doomed;
    for (str name; NextFileInFolder(prefix, name, false);)
        doomed.push_back(name);
    // Temporary files of a write cut short are left behind by a crash, the
    // start-up's scan may have missed them.
    for (int number = 0; number <= 9; ++number)
        doomed.push_back(Format("%s%d.dat.tmp", prefix, number));
    for (const str& name : doomed)
        if (FileExists(name) && !FileDelete(name))
            LogLine(Format("Can not delete %s of a deleted profile", name));
}

} // namespace zandor_interactive
