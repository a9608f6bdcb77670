// The high-score table: its order (ties, unsigned scores, the eleventh name,
// lower scores, letter case), the current player's submissions, the file's
// bytes written and read back, damaged and unordered files, the removal that
// writes only when the file may differ, and an unwritable file.
#include "game/dialogs/score_table.h"

#include "game/core/persistence_test_support.h"
#include "game/core/profile_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// The name is a borrowed pointer, so the string behind it must outlive the call that takes the
// Result. The loop over "p1" to "p10" may pass a temporary's c_str() because that temporary lives
// until the whole Record statement ends.
struct Result
{
    const char* name;
    uint32_t score;
    int level;
};

class ScoreTableTest : public testing::PersistenceTest
{
protected:
    void TearDown() override
    {
        // Runs after every test, also where no session table or profile manager was made, so that
        // these globals do not reach the next test. The interface is reset before the table it may
        // refer to is destroyed.
        SetScoreTableInterface(nullptr);
        DestroyScoreTable();
        DestroyProfileManager();
        testing::PersistenceTest::TearDown();
    }

    // What Submit does for a player of the name.
    static void Record(ScoreTable& table, const Result& r)
    {
        // UpdateEntry has to come first: it returns false only for a name without an entry, and
        // AddEntry appends without replacing. Adding straight away would give a returning player a
        // second entry.
        if (!table.UpdateEntry(r.name, r.score, r.level))
            table.AddEntry(r.name, r.score, r.level);
    }
    static std::string Entries(const ScoreTable& table)
    {
        std::string text;
        // Writes name:score:level with one space between entries, so a lone entry reads
        // "ann:300:2". The order is the table's own, which lets one string comparison check both
        // contents and sorting.
        for (const ScoreEntry& e : table.GetEntries())
            text += std::string(text.empty() ? "" : " ") + e.name.c_str() + ":" + std::to_string(e.score) +
                    ":" + std::to_string(e.level);
        return text;
    }
    static std::string Bytes(std::initializer_list<uint8_t> bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }
    // One entry as the file holds it.
    static std::string EntryBytes(const std::string& name, int level, uint32_t score)
    {
        // The length counts the closing NUL, so "ann" is written as 4. The level goes before the
        // score here, the reverse of the field order in Result, and the parameters follow the
        // file.
        std::string bytes = Number(uint32_t(name.size() + 1)) + name + std::string(1, '\0');
        return bytes + Number(uint32_t(level)) + Number(score);
    }
    static std::string Number(uint32_t value)
    {
        // Lowest byte first: 1000 is 0x3E8 and gives E8 03 00 00. Each cast keeps just the low
        // eight bits of the shifted value.
        return Bytes({uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
    }
};

TEST_F(ScoreTableTest, KeepsTenEntriesBestFirstOneForEachNameInAnyLetterCase)
{
    struct Case
    {
        const char* what;
        std::vector<Result> submitted;
        std::string expected;
    };
    // The tie cases pin down that equal scores keep the order they had before sorting. A new entry
    // is appended and so lands below its equal, while an updated one is sorted from where it
    // stood: bob at 600 is ahead of ann and stays there at 500. In the unsigned case 3000000000
    // would be -1294967296 as a signed number and sort last.
    const std::vector<Case> cases = {
        {"a lower score replaces the higher", {{"ann", 500, 1}, {"ann", 300, 2}}, "ann:300:2"},
        {"names in another letter case share the entry", {{"ann", 500, 1}, {"ANN", 700, 2}}, "ann:700:2"},
        {"a new equal score goes below", {{"ann", 500, 1}, {"bob", 500, 1}}, "ann:500:1 bob:500:1"},
        {"an entry raised to a tie stays below",
         {{"ann", 500, 1}, {"bob", 300, 1}, {"bob", 500, 2}},
         "ann:500:1 bob:500:2"},
        {"an entry lowered to a tie stays above",
         {{"bob", 600, 1}, {"ann", 500, 1}, {"bob", 500, 2}},
         "bob:500:2 ann:500:1"},
        {"scores compare unsigned",
         {{"ann", 2000000000u, 1}, {"bob", 3000000000u, 1}},
         "bob:3000000000:1 ann:2000000000:1"},
    };
    for (const Case& c : cases) {
        // Each submission saves to the same file, so a case starts by removing what the one before
        // it left.
        std::filesystem::remove(UserPath("score.dat"));
        ScoreTable table;
        for (const Result& r : c.submitted)
            Record(table, r);
        EXPECT_EQ(Entries(table), c.expected) << c.what;
    }
}

TEST_F(ScoreTableTest, TheEleventhNameEntersOnlyAboveTheLowest)
{
    ScoreTable table;
    // The scores run from 100 for p1 to 1000 for p10, so p1 is last. An eleventh entry with 50
    // sorts below it and is cut; because it was not kept, the later 2000 is added as a new name,
    // pushes p1 out and leaves p2 with 200 at the end.
    for (int i = 1; i <= 10; ++i)
        Record(table, {("p" + std::to_string(i)).c_str(), uint32_t(100 * i), 1});
    Record(table, {"late", 50, 1});
    EXPECT_EQ(table.GetEntries().size(), 10u);
    EXPECT_EQ(table.GetEntries().back().name, "p1") << "the lower eleventh goes at once";
    Record(table, {"late", 2000, 1});
    EXPECT_EQ(table.GetEntries().front().name, "late");
    EXPECT_EQ(table.GetEntries().back().name, "p2") << "the lowest made room";
    EXPECT_EQ(table.GetEntries().size(), 10u);
}

TEST_F(ScoreTableTest, TheCurrentPlayersScoreIsWrittenAsTheFileFormatSaysAndReadBack)
{
    CreateProfileManager();
    ScoreTable table;
    table.Submit(1000, 2);
    EXPECT_FALSE(UserFileExists("score.dat")) << "no player, no entry";
    ASSERT_EQ(GetProfileManager()->CreateAndSwitchToNewUser("Ann"), 0);
    table.Submit(1000, 2);
    // In order: count 1, name length 4, "ann" with its NUL, level 2, score 1000. The first letter
    // is 0x61, a small a, although the player was created as "Ann".
    EXPECT_EQ(ReadUserFile("score.dat"),
              Bytes({0x01, 0, 0, 0, 0x04, 0, 0, 0, 0x61, 0x6E, 0x6E, 0, 0x02, 0, 0, 0, 0xE8, 0x03, 0, 0}));
    ScoreTable reread;
    reread.Load();
    EXPECT_EQ(Entries(reread), "ann:1000:2");
    // The finished game restarted: the player's entry goes, an empty table
    // is four zero bytes.
    reread.RemoveCurrentProfile();
    EXPECT_EQ(ReadUserFile("score.dat"), Bytes({0, 0, 0, 0}));
}

TEST_F(ScoreTableTest, AnUnorderedFileIsSortedOnLoadAndRewrittenByARemovalThatRemovesNothing)
{
    // The file is whole but in the wrong order, which must count as not matching the table.
    // Otherwise the removal of "nobody" would skip the write and the file would stay unsorted.
    const std::string unordered = Number(2) + EntryBytes("low", 1, 10) + EntryBytes("high", 2, 90);
    WriteUserFile("score.dat", unordered);
    ScoreTable table;
    table.Load();
    EXPECT_EQ(Entries(table), "high:90:2 low:10:1");
    EXPECT_EQ(ReadUserFile("score.dat"), unordered) << "loading writes nothing";
    table.RemoveEntriesNamed("nobody");
    EXPECT_EQ(ReadUserFile("score.dat"), Number(2) + EntryBytes("high", 2, 90) + EntryBytes("low", 1, 10));
}

TEST_F(ScoreTableTest, ARemovalThatRemovesNothingWritesNothingWhileTheFileMatches)
{
    ScoreTable empty;
    empty.Load();
    empty.RemoveEntriesNamed("nobody");
    EXPECT_FALSE(UserFileExists("score.dat")) << "a game without a tally writes none";

    WriteUserFile("score.dat", Number(1) + EntryBytes("ann", 1, 10));
    ScoreTable table;
    table.Load();
    // Were it written, the file would be the table again.
    WriteUserFile("score.dat", "marker");
    // The marker survives only if this call neither writes nor needs the file: the table works
    // from the entries it loaded earlier. The next removal does find ann, in another letter case,
    // and so replaces the marker with a zero count.
    table.RemoveEntriesNamed("nobody");
    EXPECT_EQ(ReadUserFile("score.dat"), "marker");
    table.RemoveEntriesNamed("ANN");
    EXPECT_EQ(ReadUserFile("score.dat"), Number(0));
}

TEST_F(ScoreTableTest, ADamagedFileGivesItsWholeEntriesAndOneWarning)
{
    const std::string two = EntryBytes("ann", 1, 90) + EntryBytes("bob", 1, 80);
    // The scores fall from 100 to 90, so the entries are already in order and the surplus one is
    // the only reason for the warning. The entry lost is p10.
    std::string eleven = Number(11);
    for (int i = 0; i < 11; ++i)
        eleven += EntryBytes("p" + std::to_string(i), 1, uint32_t(100 - i));
    struct Case
    {
        const char* what;
        std::string bytes;
        size_t kept;
    };
    // Each case breaks one thing. Number(4) followed by "ca" promises four bytes and has two;
    // "bob" with length 3 has its level and score but no NUL, so that entry alone is dropped and
    // ann stays.
    const std::vector<Case> cases = {
        {"cut in the middle of an entry", Number(3) + two + Number(4) + "ca", 2},
        {"a count past the end", Number(0xFFFFFFFFu) + two, 2},
        {"a name length past the end", Number(2) + EntryBytes("ann", 1, 90) + Number(999) + "bob", 1},
        {"a name without its NUL",
         Number(2) + EntryBytes("ann", 1, 90) + Number(3) + "bob" + Number(1) + Number(1), 1},
        {"eleven entries", eleven, 10},
        {"bytes after the last entry", Number(2) + two + "x", 2},
    };
    for (const Case& c : cases) {
        WriteUserFile("score.dat", c.bytes);
        // The result is dropped on purpose: a call returns the lines logged since the previous
        // one, so this makes the count below start at zero. The check for no warnings after the
        // reread relies on the same behaviour.
        LogLinesWith("");
        ScoreTable table;
        table.Load();
        EXPECT_EQ(table.GetEntries().size(), c.kept) << c.what;
        EXPECT_EQ(LogLinesWith("WARNING").size(), 1u) << c.what;
        // Rewritten whole at the next removal.
        table.RemoveEntriesNamed("nobody");
        ScoreTable reread;
        reread.Load();
        EXPECT_EQ(Entries(reread), Entries(table)) << c.what;
        EXPECT_EQ(LogLinesWith("WARNING").size(), 0u) << c.what;
    }
}

TEST_F(ScoreTableTest, AFileThatCanNotBeWrittenIsKeptWithAWarning)
{
    const std::string old = Number(1) + EntryBytes("ann", 1, 10);
    WriteUserFile("score.dat", old);
    // A directory under the temporary file's name makes the save fail before score.dat is touched.
    // Removing it further down lets the next save succeed.
    std::filesystem::create_directories(UserPath("score.dat.tmp"));
    ScoreTable table;
    table.Load();
    LogLinesWith("");
    Record(table, {"bob", 20, 1});
    EXPECT_EQ(Entries(table), "bob:20:1 ann:10:1") << "the table keeps the change";
    EXPECT_EQ(ReadUserFile("score.dat"), old);
    EXPECT_EQ(LogLinesWith("WARNING").size(), 1u);
    // The file no longer matches: a removal of nothing tries again.
    std::filesystem::remove(UserPath("score.dat.tmp"));
    table.RemoveEntriesNamed("nobody");
    EXPECT_EQ(ReadUserFile("score.dat"), Number(2) + EntryBytes("bob", 1, 20) + EntryBytes("ann", 1, 10));
}

TEST_F(ScoreTableTest, TheSessionsTableIsReadWhenMadeAndForgetsADeletedProfile)
{
    // The file must exist before CreateScoreTable, which reads it. Bob is created last and is
    // therefore the current player, so deleting profile 0, ann, shows that the removal goes by the
    // deleted name. The submission then passes through the global interface and replaces bob's 80
    // with 120 in the same table.
    WriteUserFile("score.dat", Number(2) + EntryBytes("ann", 1, 90) + EntryBytes("bob", 2, 80));
    InstallScoreTable();
    CreateScoreTable();
    CreateProfileManager();
    ASSERT_EQ(GetProfileManager()->CreateAndSwitchToNewUser("ann"), 0);
    ASSERT_EQ(GetProfileManager()->CreateAndSwitchToNewUser("bob"), 0);
    ASSERT_EQ(Entries(*GetScoreTable()), "ann:90:1 bob:80:2");
    GetProfileManager()->DeleteUser(0);
    EXPECT_EQ(Entries(*GetScoreTable()), "bob:80:2") << "the deleted one's, not the current one's";
    GetScoreTableInterface().Submit(120, 3);
    EXPECT_EQ(Entries(*GetScoreTable()), "bob:120:3");
    DestroyScoreTable();
    EXPECT_EQ(GetScoreTable(), nullptr);
}

} // namespace
} // namespace zandor_interactive
