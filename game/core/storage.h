#pragma once

#include "game/core/events.h"
#include "game/core/persistent_var.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class BinaryStream;
class StorageManager;

// A store: an ordered list of bound variables kept in one save file per
// store number, store name and player profile. It is constructed (binding
// allowed), then loaded any number of times (binding fatal), then destroyed.
// A store is written only when some variable was reached through Get since
// the last load or save, and then completely.
//
// Saving writes the whole file under a temporary name and renames it over
// the old one, so a save that cannot finish leaves the old file as it was;
// the variables then stay marked for the next try. Loading first gives every
// variable its default and then reads the file: a short or damaged file
// keeps the values it holds in full, the others keep their defaults, and one
// warning names the file.
//
// Store owners hold a StoreRoot<N, Storage> member, never derive from it.
class Storage
{
public:
    Storage();
    virtual ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    Event BeforeReset;
    Event AfterReset;
    // Only when no file was found, after the defaults are in place.
    Event DefaultsAssigned;
    // Before the file name is built.
    Event BeforeLoad;
    Event AfterLoad;
    // Around a save that really happens.
    Event BeforeSave;
    Event AfterSave;

    // The name given to the last Load: "" for most stores, "S_visit1" for a
    // per-visit one.
    virtual QL50::str GetName() const;
    // Every variable takes its default; nothing is marked for saving.
    virtual void Reset();
    // Fatal once the store was loaded.
    virtual void Bind(const std::shared_ptr<NoValueVar>& variable);
    // Load(GetName()).
    virtual bool Reload();
    // True when no file could be read and the defaults were assigned.
    virtual bool Load(const QL50::str& name);
    // Writes the file when some variable is marked; false when a write was
    // needed and failed.
    virtual bool SaveIfDirty();
    // Every bound variable in binding order, either way.
    virtual void Transfer(BinaryStream& stream);
    virtual void SetStoreIndex() = 0;

    int GetStoreIndex() const { return m_storeIndex; }
    bool IsLoaded() const { return m_loaded; }
    bool IsDirty() const;
    // "user:<identificator>_<number><name>.dat" for the current profile.
    QL50::str MakeFileName() const;

    // Whether the destructor saves a dirty store; on by default.
    void SetSaveOnDestruction(bool on) { m_saveOnDestruction = on; }

    // Called by the storage manager that the store registered with when it
    // goes away first: from then on the store never saves.
    void OnStorageManagerGone() { m_manager = nullptr; }
    // A bound variable went from clean to marked.
    void OnVariableMarked();

protected:
    int m_storeIndex = 0;

private:
    void AssignAll();
    void ClearAll();
    bool MaySave() const;
    bool SaveNow();

    bool m_loaded = false;
    std::vector<std::shared_ptr<NoValueVar>> m_variables;
    QL50::str m_name;
    bool m_saveOnDestruction = true;
    // Set when a storage manager existed at construction; a managed store
    // saves only while that manager and the profile manager exist.
    bool m_managed = false;
    StorageManager* m_manager = nullptr;
};

template <int N, class Base = Storage> class StoreRoot : public Base
{
public:
    void SetStoreIndex() override { this->m_storeIndex = N; }
};

} // namespace zandor_interactive
