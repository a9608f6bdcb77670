#pragma once

#include "game/core/score_table_interface.h"

#include "core/platform/str.h"

#include <cstdint>
#include <list>

// The installation's high-score table: one entry per player name (matched in
// any letter case), at most ten, best score first. Every change rewrites
// "user:score.dat": a count, then per entry the name (length with its NUL,
// the bytes, the NUL), the level and the score, all numbers 4-byte little
// endian.
//
// The table is read back when it is made, so that scores outlive the run. A
// damaged file gives what it holds in whole entries and one warning. A
// removal that removes nothing writes only when the file on disk may differ
// from the table (it was damaged, out of order, too long, or a save failed).
namespace zandor_interactive {

struct ScoreEntry
{
    QL50::str name;
    uint32_t score = 0;
    int32_t level = 0;
};

class ScoreTable : public ScoreTableInterface
{
public:
    static constexpr size_t kMaxEntries = 10;
    static constexpr const char* kFileName = "user:score.dat";

    explicit ScoreTable(QL50::str fileName = kFileName);

    // Replaces the table with the file's entries, sorted and cut to size; an
    // absent file leaves it empty.
    void Load();

    // The current player's result; nothing without a current player.
    void Submit(int score, int level) override;
    void RemoveCurrentProfile();
    void RemoveEntriesNamed(const QL50::str& name) override;

    // Overwrites the entry of the name (also with a lower score), sorts and
    // saves; false when the name has no entry.
    bool UpdateEntry(const QL50::str& name, uint32_t score, int32_t level);
    // Appends, sorts, cuts to ten and saves.
    void AddEntry(const QL50::str& name, uint32_t score, int32_t level);
    // False when the file could not be written; the old file then stays.
    bool Save(const QL50::str& fileName);

    const std::list<ScoreEntry>& GetEntries() const { return m_entries; }

private:
    void Sort();
    void SaveTable();

    const QL50::str m_fileName;
    std::list<ScoreEntry> m_entries;
    // The file holds exactly the table (or there is none and the table is
    // empty), so a change that changed nothing need not write it.
    bool m_fileMatches = true;
};

// The session's table, or null outside a session.
ScoreTable* GetScoreTable();
// Made (and read from its file) and gone with the session; also serves the
// profiles and the chapter tally while it exists.
void CreateScoreTable();
void DestroyScoreTable();
// Registers the table's set-up and tear-down steps with the session.
void InstallScoreTable();

// The name of the current player, empty without one.
QL50::str GetCurrentProfileName();

} // namespace zandor_interactive
