#pragma once

#include "game/core/autosave_schedule.h"
#include "game/core/events.h"

#include "core/platform/str.h"

#include <vector>

namespace zandor_interactive {

class ProfileManager;
class Storage;

// Knows every store: saves them all before the player profile changes,
// reloads them all for the new profile afterwards, writes the player's
// progress a few seconds after it changes (see AutosaveSchedule), and
// deletes a profile's save files when the story starts again from scratch
// or the profile goes. It is made right after the profile manager, so its
// handlers run first on both switch events.
class StorageManager
{
public:
    StorageManager();
    virtual ~StorageManager();
    StorageManager(const StorageManager&) = delete;
    StorageManager& operator=(const StorageManager&) = delete;

    // Called by every store's constructor and destructor.
    void Register(Storage* store);
    void Unregister(Storage* store);

    // Every dirty store, in registration order.
    void SaveAll();
    // SaveAll once the player has a profile: before that nothing is written,
    // so that a first start leaves no save files behind. The game window
    // calls it at every switch of its main slot, so progress never waits for
    // the end of the run to reach the disk.
    void SaveProgress();
    void ReloadAll();

    // A variable of a store was marked for saving (see PersistentVar::Get).
    void NoteStoreChanged() { m_changed = m_changed || !m_saving; }
    // Called every frame: writes the progress when the schedule says it is
    // due, by the platform timer.
    void Autosave();
    // The window lost the focus: the progress goes as soon as it may.
    void SaveSoon();
    // On by default; off, only the switches and the exit write (the
    // baseline that the autosave's cost is measured against).
    void SetAutosaveEnabled(bool on) { m_autosave = on; }
    // Deletes the current profile's files of the store number (under every
    // store name), resets the stores of that number and reloads every store.
    // Dirty stores are saved first, so the reload loses nothing.
    void DeleteStoreFiles(int number);
    // The same for stores 0 to 8, with one reload at the end; the
    // preferences (store 9) keep their file. StoryRestarting fires first,
    // StoryRestarted once the stores hold the new story.
    void DeleteUserStoreFiles();

    // The player's story starts afresh from its first episode: what the old
    // one holds in memory beside its stores goes with them, as at a switch
    // of the player.
    Event StoryRestarting;
    // The stores were emptied and reloaded: what shows the old story's
    // marks takes the new story's, as after a switch of the player.
    Event StoryRestarted;

    const std::vector<Storage*>& GetStores() const { return m_stores; }

private:
    void DeleteFilesAndReset(int number);
    // SaveAll; false when a write failed.
    bool SaveStores();
    // Folds the changes seen since the last frame into the schedule.
    void TakeChanges(unsigned now);

    std::vector<Storage*> m_stores;
    ProfileManager* m_profiles = nullptr;
    AutosaveSchedule m_schedule;
    bool m_changed = false;
    bool m_autosave = true;
    // Saving marks variables itself (owners record their state before the
    // write); that is no change of the player's.
    bool m_saving = false;
};

// The storage manager while the session has one, else null.
StorageManager* GetStorageManager();
void CreateStorageManager();
void DestroyStorageManager();

// The folder of the save files: "user:".
QL50::str GetUserRoot();
// "<identificator>_<number>" of the current profile ("default" without one).
QL50::str GetStoreStem(int number);
// "user:" + stem + store name + ".dat".
QL50::str MakeStoreFileName(int number, const QL50::str& name);
// Deletes every save file of the identificator, and their temporary files:
// what a deleted profile leaves.
void DeleteProfileFiles(const QL50::str& identificator);

} // namespace zandor_interactive
