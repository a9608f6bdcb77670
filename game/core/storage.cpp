#include "game/core/storage.h"

#include "game/core/binary_stream.h"
#include "game/core/fatal_error.h"
#include "game/core/profile_manager.h"
#include "game/core/save_failure_notice.h"
#include "game/core/save_file.h"
#include "game/core/storage_manager.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

Storage::Storage()
{
    if (StorageManager* manager = GetStorageManager()) {
        m_managed = true;
        m_manager = manager;
        manager->Register(this);
    }
}

Storage::~Storage()
{
    if (m_saveOnDestruction && m_loaded && MaySave() && IsDirty())
        SaveNow();
    if (m_manager != nullptr)
        m_manager->Unregister(this);
    // A variable that outlives its store must not reach it any more.
    for (const std::shared_ptr<NoValueVar>& variable : m_variables)
        variable->SetStorage(nullptr);
}

void NoValueVar::NoteMarked()
{
    if (m_storage != nullptr)
        m_storage->OnVariableMarked();
}

void Storage::OnVariableMarked()
{
    if (m_manager != nullptr)
        m_manager->NoteStoreChanged();
}

str Storage::GetName() const
{
    return m_name;
}

void Storage::Reset()
{
    FireSimple(BeforeReset);
    AssignAll();
    FireSimple(AfterReset);
}

void Storage::Bind(const std::shared_ptr<NoValueVar>& variable)
{
    if (m_loaded)
        FatalError("Load was already called, no new variables can be binded");
    if (!variable)
        return;
    m_variables.push_back(variable);
    variable->SetStorage(this);
}

bool Storage::Reload()
{
    return Load(GetName());
}

bool Storage::Load(const str& name)
{
    m_name = name;
    SetStoreIndex();
    FireSimple(BeforeLoad);
    const str fileName = MakeFileName();
    std::vector<uint8_t> bytes;
    const SaveFileRead how = ReadSaveFile(fileName, bytes);
    const bool read = how != SaveFileRead::kMissing;
    // Values come from the defaults first, so nothing of the previous
    // profile or visit survives a file that ends early.
    AssignAll();
    if (read) {
        BinaryReader reader(bytes.data(), bytes.size());
        for (const std::shared_ptr<NoValueVar>& variable : m_variables) {
            variable->Transfer(reader);
            if (reader.HasFailed()) {
                variable->Assign();
                break;
            }
        }
        // The player hears what was kept: the good copy in the file's place,
        // or what could be read (a good copy that does not read whole either
        // counts as that).
        if (reader.HasFailed() || how == SaveFileRead::kFromGoodCopy)
            NoticeDamagedSave(fileName, how == SaveFileRead::kFromGoodCopy && !reader.HasFailed());
    }
    m_loaded = true;
    if (!read)
        FireSimple(DefaultsAssigned);
    ClearAll();
    FireSimple(AfterLoad);
    return !read;
}

bool Storage::SaveIfDirty()
{
    if (!IsDirty() || !MaySave())
        return true;
    SetStoreIndex();
    return SaveNow();
}

void Storage::Transfer(BinaryStream& stream)
{
    for (const std::shared_ptr<NoValueVar>& variable : m_variables)
        variable->Transfer(stream);
}

bool Storage::IsDirty() const
{
    for (const std::shared_ptr<NoValueVar>& variable : m_variables)
        if (variable->IsSet())
            return true;
    return false;
}

str Storage::MakeFileName() const
{
    return MakeStoreFileName(m_storeIndex, m_name);
}

void Storage::AssignAll()
{
    for (const std::shared_ptr<NoValueVar>& variable : m_variables)
        variable->Assign();
}

void Storage::ClearAll()
{
    for (const std::shared_ptr<NoValueVar>& variable : m_variables)
        variable->ClearSet();
}

bool Storage::MaySave() const
{
    // Once the storage manager or the profile manager is gone the file name
    // no longer tells the right profile; nor does it while the list of
    // players is held with no player in play.
    return !m_managed ||
           (m_manager != nullptr && GetProfileManager() != nullptr && GetProfileManager()->MayStoresSave());
}

bool Storage::SaveNow()
{
    FireSimple(BeforeSave);
    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    Transfer(writer);
    const str fileName = MakeFileName();
    WriteFailure failure;
    const bool saved = WriteSaveFile(fileName, bytes, &failure);
    if (saved)
        ClearAll();
    else
        NoticeSaveFailure(fileName, failure);
    FireSimple(AfterSave);
    return saved;
}

} // namespace zandor_interactive
