/*
 * Keeps the best scores in memory, highest first, and writes the whole list to a save file after a
 * change. A score arrives through Submit, which overwrites the current profile's entry or adds
 * one; both ways sort and save. Load accepts damaged files by keeping the whole entries, and a
 * flag remembers whether the file still equals the list. One table exists between the session
 * hook's create and destroy calls, and other code reaches it through a link that ignores calls
 * outside that time.
 */
#include "game/dialogs/score_table.h"

#include "game/core/binary_stream.h"
#include "game/core/fatal_error.h"
#include "game/core/profile_manager.h"
#include "game/core/save_failure_notice.h"
#include "game/core/save_file.h"
#include "game/core/session_hooks.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

// A function-local static, so the slot exists from its first use on and holds null until a table
// is created.
std::unique_ptr<ScoreTable>& TableSlot()
{
    static std::unique_ptr<ScoreTable> table;
    return table;
}

// Hands the table's calls on while it exists; the profile manager and the
// tally reach it through the core.
class ScoreTableLink : public ScoreTableInterface
{
public:
    void RemoveEntriesNamed(const str& name) override
    {
        if (ScoreTable* table = GetScoreTable())
            table->RemoveEntriesNamed(name);
    }
    void Submit(int score, int level) override
    {
        if (ScoreTable* table = GetScoreTable())
            table->Submit(score, level);
    }
};

// Names differing only in case belong to one player: "Ann" updates or removes "ann".
bool SameName(const str& a, const str& b)
{
    return a.Compare(b, str::kIgnoreCase) == 0;
}

// Equal neighbours count as sorted, and so does a list of no entry or one.
bool IsSorted(const std::list<ScoreEntry>& entries)
{
    for (auto it = entries.begin(); it != entries.end() && std::next(it) != entries.end(); ++it)
        if (it->score < std::next(it)->score)
            return false;
    return true;
}

} // namespace

ScoreTable::ScoreTable(str fileName) : m_fileName(std::move(fileName))
{
}

// Reads the fields in the order Save writes them: count, then name, level and score for each
// entry.
void ScoreTable::Load()
{
    m_entries.clear();
    m_fileMatches = true;
    std::vector<uint8_t> bytes;
    const SaveFileRead how = ReadSaveFile(m_fileName, bytes);
    // No file means an empty table that already matches the disk, so nothing is left to rewrite.
    if (how == SaveFileRead::kMissing)
        return;
    BinaryReader reader(bytes.data(), bytes.size());
    uint32_t count = 0;
    TransferValue(reader, count);
    // The count is not trusted: entries are read while whole ones are left.
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i) {
        ScoreEntry entry;
        TransferString(reader, entry.name);
        TransferValue(reader, entry.level);
        TransferValue(reader, entry.score);
        // An entry cut off midway is dropped, while those before it stay.
        if (!reader.HasFailed())
            m_entries.push_back(entry);
    }
    // Bytes left after the counted entries are damage as well, even when every read succeeded.
    const bool damaged = reader.HasFailed() || reader.BytesLeft() != 0;
    const bool tooLong = m_entries.size() > kMaxEntries;
    if (damaged || tooLong)
        LogWarning("SCORE", Format("%s is damaged: %d whole entries of %u kept", m_fileName,
                                   int(std::min(m_entries.size(), kMaxEntries)), count));
    // A list that is merely too long is logged but not announced; the notice is for damaged
    // contents or for a file restored from its good copy.
    if (damaged || how == SaveFileRead::kFromGoodCopy)
        NoticeDamagedSave(m_fileName, !damaged, damaged);
    // Must be decided before Sort, since afterwards the list would look sorted whatever the file
    // held.
    m_fileMatches = !damaged && !tooLong && IsSorted(m_entries);
    Sort();
    while (m_entries.size() > kMaxEntries)
        m_entries.pop_back();
}

// Does nothing without a current user. The newest result replaces the old one even when lower: 700
// followed by 500 leaves 500.
void ScoreTable::Submit(int score, int level)
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0)
        return;
    const str name = GetCurrentProfileName();
    if (!UpdateEntry(name, uint32_t(score), level))
        AddEntry(name, uint32_t(score), level);
}

void ScoreTable::RemoveCurrentProfile()
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0)
        return;
    RemoveEntriesNamed(GetCurrentProfileName());
}

void ScoreTable::RemoveEntriesNamed(const str& name)
{
    const size_t before = m_entries.size();
    m_entries.remove_if([&](const ScoreEntry& entry) { return SameName(entry.name, name); });
    // Also saves when nothing was removed but the file is out of step, which retries an earlier
    // failed write or stores a repaired list.
    if (m_entries.size() != before || !m_fileMatches)
        SaveTable();
}

// Returns false, without saving, when the name has no entry, which tells Submit to add one.
bool ScoreTable::UpdateEntry(const str& name, uint32_t score, int32_t level)
{
    for (ScoreEntry& entry : m_entries) {
        if (SameName(entry.name, name)) {
            entry.score = score;
            entry.level = level;
            Sort();
            SaveTable();
            return true;
        }
    }
    return false;
}

// Does not look for an existing entry of that name; Submit tries UpdateEntry first. In a full
// table the newcomer itself may be the one cut off, and on a tie with the last entry it is,
// because it is appended before a stable sort.
void ScoreTable::AddEntry(const str& name, uint32_t score, int32_t level)
{
    m_entries.push_back({name, score, level});
    Sort();
    while (m_entries.size() > kMaxEntries)
        m_entries.pop_back();
    SaveTable();
}

bool ScoreTable::Save(const str& fileName)
{
    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    uint32_t count = uint32_t(m_entries.size());
    TransferValue(writer, count);
    for (ScoreEntry& entry : m_entries) {
        TransferString(writer, entry.name);
        // Level goes before score, unlike the order in ScoreEntry's initializer. Load depends on
        // this order.
        TransferValue(writer, entry.level);
        TransferValue(writer, entry.score);
    }
    return WriteSaveFile(fileName, bytes);
}

void ScoreTable::Sort()
{
    // std::list::sort is stable: equal scores keep their order.
    m_entries.sort([](const ScoreEntry& a, const ScoreEntry& b) { return a.score > b.score; });
}

void ScoreTable::SaveTable()
{
    // A failed write leaves the flag false, so the next RemoveEntriesNamed tries again.
    m_fileMatches = Save(m_fileName);
    if (!m_fileMatches)
        LogWarning("SCORE", Format("Can not write %s; the old file stays", m_fileName));
}

ScoreTable* GetScoreTable()
{
    return TableSlot().get();
}

void CreateScoreTable()
{
    // The table is put in its slot before loading, so GetScoreTable already returns it while Load
    // runs.
    TableSlot() = std::make_unique<ScoreTable>();
    TableSlot()->Load();
}

void DestroyScoreTable()
{
    TableSlot().reset();
}

// Can be called repeatedly: the hook is registered once, and the link is static so the pointer
// handed out stays valid.
void InstallScoreTable()
{
    if (!IsSessionStepRegistered(kStepScoreTable))
        RegisterSessionHook(kStepScoreTable, {"score table", &CreateScoreTable, &DestroyScoreTable});
    static ScoreTableLink link;
    SetScoreTableInterface(&link);
}

// Gives an empty string when there is no profile manager or no user is selected.
str GetCurrentProfileName()
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr || profiles->GetCurrentUser() < 0)
        return str();
    return profiles->GetProfileName(profiles->GetCurrentUser());
}

} // namespace zandor_interactive
