/*
 * Runs the preferences database against real files in a temporary folder and checks what a later
 * open finds there. Most tests write through one TPrefsDB, let it commit by call or by
 * destruction, and then open another on the same file. The installation is switched by changing
 * the "installkey" setting or a memory file named install.txt before the next open, since the
 * constructor reads them. Other tests damage, delete or lock the file, or open it with the store
 * directly, to check recovery, holds and the stored form.
 */
#include "core/platform/prefs_db.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/prefs_cipher.h"
#include "core/platform/settings.h"
#include "core/platform/temp_folder_for_tests.h"
#include "host/store/store_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace QL50 {
namespace {

constexpr char kKey[] = "Prefs0123456";

// Gives each test its own folder and puts the global settings and file index back afterwards,
// since these outlive a single test.
class PrefsDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        ClearFileIndex();
        // The folder becomes the first file root, which is where "user:prefsdb.dat" then resolves
        // to, as DatabasePath expects. The settings below must be in place before a test
        // constructs a TPrefsDB.
        SetFileRoots(m_folder.Path().c_str(), "", "");
        SetSetting(SettingKey::kEncryptionKey, kKey);
        SetSetting("installkey", "C:\\GAMES\\VELMOR");
    }
    void TearDown() override
    {
        // Takes back the install.txt that a test may have registered; left in place, it would
        // override the "installkey" setting in later tests.
        RegisterMemoryFile("install.txt", nullptr, 0);
        ClearFileIndex();
        SetFileRoots("", "", "");
        ClearSettings();
    }

    std::string DatabasePath() const { return m_folder.Path() + "/prefsdb.dat"; }

    // Reads with a marker as the default, so that a value that was not found can be told from one
    // that is stored but empty.
    static std::string Value(TPrefsDB& db, const char* key, int user)
    {
        return db.GetValue(key, "<default>", user).c_str();
    }

    TTempFolder m_folder;
};

TEST_F(PrefsDBTest, AFreshDatabaseHasNoUsersAndReadsTheGlobalsForTheCurrentUser)
{
    TPrefsDB db(true);
    EXPECT_EQ(db.GetUserCount(), 0);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    db.SetValue("volume", "7", TPrefsDB::kGlobals);
    // With no current user, kCurrentUser resolves to the globals, so the value written there is
    // found.
    EXPECT_EQ(Value(db, "volume", TPrefsDB::kCurrentUser), "7");
    EXPECT_EQ(Value(db, "missing", TPrefsDB::kCurrentUser), "<default>");
    EXPECT_EQ(db.GetInt("volume", 3, TPrefsDB::kGlobals), 7);
    EXPECT_EQ(db.GetInt("missing", 3, TPrefsDB::kGlobals), 3);
}

TEST_F(PrefsDBTest, WritingForAUserAddsTheUsersBeforeItAndReadingAddsNone)
{
    TPrefsDB db(true);
    // The list is empty, so users 0 and 1 are added on the way to user 2, which makes three.
    db.SetValue("name", "Third", 2);
    EXPECT_EQ(db.GetUserCount(), 3);
    EXPECT_EQ(Value(db, "name", 0), "<default>");
    EXPECT_EQ(Value(db, "name", 2), "Third");
    EXPECT_EQ(Value(db, "name", 5), "<default>");
    // -7 is neither a user number nor one of the two selectors, so it has no view: the read gives
    // the default, and the write below is refused without adding a user.
    EXPECT_EQ(Value(db, "name", -7), "<default>");
    db.SetValue("name", "nobody", -7);
    EXPECT_EQ(db.GetUserCount(), 3);
}

TEST_F(PrefsDBTest, TheCurrentUserSelectsThatUsersValues)
{
    TPrefsDB db(true);
    db.SetValue("name", "Zero", 0);
    // User 1 does not exist yet; selecting it only stores the number, and the write to
    // kCurrentUser on the next line adds it.
    db.SetCurrentUser(1);
    db.SetValue("level", "4", TPrefsDB::kCurrentUser);
    db.SetValue("music", "on", TPrefsDB::kGlobals);
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_EQ(Value(db, "level", 1), "4");
    EXPECT_EQ(Value(db, "level", TPrefsDB::kCurrentUser), "4");
    // A user's missing value is not looked up in the globals; only the absence of a current user
    // leads there.
    EXPECT_EQ(Value(db, "music", 1), "<default>");
    EXPECT_EQ(Value(db, "music", TPrefsDB::kGlobals), "on");
    EXPECT_EQ(Value(db, "name", TPrefsDB::kCurrentUser), "<default>");
    // A stored -2 counts as no user.
    db.SetInt("curuser", -2, TPrefsDB::kGlobals);
    // The write to "curuser" made the number unread, so this call reads the stored -2 and turns it
    // into -1.
    EXPECT_EQ(db.GetCurrentUser(), -1);
    db.SetCurrentUser(-2);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    // The default of 99 shows that -1 was really stored, not merely remembered by the object.
    EXPECT_EQ(db.GetInt("curuser", 99, TPrefsDB::kGlobals), -1);
}

TEST_F(PrefsDBTest, DeletingAUserMovesTheLaterUsersDown)
{
    TPrefsDB db(true);
    // Each user stores its own number, so after a deletion the value tells which user moved to
    // which place.
    for (int user = 0; user < 3; ++user)
        db.SetInt("id", user, user);
    db.SetCurrentUser(1);
    EXPECT_EQ(db.GetInt("id", -1), 1); // now cached
    db.DeleteUser(0);
    EXPECT_EQ(db.GetUserCount(), 2);
    // The old users 1 and 2 are now 0 and 1, so their ids read 1 and 2.
    EXPECT_EQ(db.GetInt("id", -1, 0), 1);
    EXPECT_EQ(db.GetInt("id", -1, 1), 2);
    // Number 1 is now another user: the values read before must not linger.
    EXPECT_EQ(db.GetInt("id", -1), 2);
    // Numbers outside the list are ignored; -1, which is also kGlobals, removes nothing either.
    db.DeleteUser(5);
    db.DeleteUser(-1);
    EXPECT_EQ(db.GetUserCount(), 2);
}

TEST_F(PrefsDBTest, CommittedValuesSurviveAndAReadOnlyDatabaseKeepsNothing)
{
    {
        TPrefsDB db(true);
        db.SetValue("a", "committed", TPrefsDB::kGlobals, true);
        // Not committed here: the destructor at the end of the block writes it.
        db.SetValue("b", "kept at destruction", 0);
    }
    {
        TPrefsDB db(false);
        EXPECT_EQ(Value(db, "a", TPrefsDB::kGlobals), "committed");
        EXPECT_EQ(Value(db, "b", 0), "kept at destruction");
        // The value is put into the open store, but the commit is refused because the database is
        // not writable. The same object can therefore still read it, while the next one finds only
        // the default.
        db.SetValue("c", "never kept", TPrefsDB::kGlobals, true);
        db.Commit();
        EXPECT_EQ(Value(db, "c", TPrefsDB::kGlobals), "never kept");
    }
    TPrefsDB db(true);
    EXPECT_EQ(Value(db, "c", TPrefsDB::kGlobals), "<default>");
}

TEST_F(PrefsDBTest, ValuesNotCommittedAreLostWhenTheProcessEnds)
{
    // The child process stands for a run that ends abruptly: _exit runs no destructors, so the
    // commit in ~TPrefsDB does not happen and only the explicit commit reaches the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* db = new TPrefsDB(true);
        db->SetValue("committed", "yes", TPrefsDB::kGlobals, true);
        db->SetValue("pending", "yes", TPrefsDB::kGlobals, false);
        _exit(0); // without destroying the database
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure the child left through _exit and was not ended by a signal, which would make the
    // checks below meaningless.
    ASSERT_TRUE(WIFEXITED(status));
    TPrefsDB db(true);
    EXPECT_EQ(Value(db, "committed", TPrefsDB::kGlobals), "yes");
    EXPECT_EQ(Value(db, "pending", TPrefsDB::kGlobals), "<default>");
}

TEST_F(PrefsDBTest, ValuesAreStoredEnciphered)
{
    {
        TPrefsDB db(true);
        db.SetValue("secret", "plain text value", TPrefsDB::kGlobals, true);
    }
    std::ifstream file(DatabasePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find("plain text value"), std::string::npos);
    EXPECT_NE(bytes.find("secret"), std::string::npos); // keys stay readable

    // Walks the store by hand, from the root through "install" and the installation key to
    // "globals", which fixes the layout that existing files depend on.
    host::store::Store store;
    ASSERT_TRUE(store.Open(DatabasePath()));
    const auto installs = store.FindView(host::store::kRootView, "install");
    // The key is enciphered from the lowered setting, as ChooseInstallationKey does it.
    const std::string installKey = PrefsCipher(kKey).EncryptString("c:\\games\\velmor").c_str();
    const auto globals = store.FindView(store.FindView(installs, installKey), "globals");
    host::store::Bytes sealed;
    ASSERT_TRUE(store.Get(globals, "secret", sealed));
    EXPECT_EQ(sealed.size(), 24u); // 16 characters and a NUL, padded to whole blocks
    PrefsCipher cipher(kKey);
    uint8_t plain[32];
    ASSERT_EQ(cipher.Decrypt(sealed.data(), int(sealed.size()), plain, sizeof plain, false), 0);
    // The length of 17 takes in the literal's own NUL, because Seal enciphers the text together
    // with its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), size_t(cipher.LastLength())),
              std::string("plain text value", 17));

    host::store::Bytes lastKey;
    ASSERT_TRUE(store.Get(store.FindView(host::store::kRootView, "metaglobals"), "lastkey", lastKey));
    // The last key is stored with one NUL at its end.
    EXPECT_EQ(std::string(lastKey.begin(), lastKey.end()), installKey + std::string(1, '\0'));
}

TEST_F(PrefsDBTest, EachInstallationKeepsItsOwnGlobalsAndUsers)
{
    {
        TPrefsDB db(true);
        db.SetValue("where", "first", TPrefsDB::kGlobals);
        db.SetValue("name", "A", 0);
    }
    // Takes effect at the next construction, since the installation is chosen only when a database
    // is opened.
    SetSetting("installkey", "D:\\OTHER");
    {
        TPrefsDB db(true);
        EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "<default>");
        // User 0 belongs to the first installation, so the new one starts without users.
        EXPECT_EQ(db.GetUserCount(), 0);
        db.SetValue("where", "second", TPrefsDB::kGlobals);
    }
    SetSetting("installkey", "c:\\games\\VELMOR"); // letter case does not matter
    TPrefsDB db(true);
    EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "first");
    EXPECT_EQ(db.GetUserCount(), 1);
}

TEST_F(PrefsDBTest, TheInstallFileNamesTheInstallation)
{
    const auto install = [](const std::string& content) {
        // Static, so that the bytes handed to RegisterMemoryFile outlive the call of the lambda.
        static std::string kept;
        kept = content;
        RegisterMemoryFile("install.txt", kept.data(), unsigned(kept.size()));
    };
    install("Retail-Copy");
    {
        TPrefsDB db(true);
        db.SetValue("where", "retail", TPrefsDB::kGlobals);
    }
    install("Other-Copy");
    {
        TPrefsDB db(true);
        EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "<default>");
        db.SetValue("where", "other", TPrefsDB::kGlobals);
    }
    install("retail-copy"); // letter case does not matter
    {
        TPrefsDB db(true);
        EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "retail");
    }
    // The database opened just before stored its key as "lastkey", so the empty file leads back to
    // the retail installation.
    install(""); // an empty file keeps the last installation
    {
        TPrefsDB db(true);
        EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "retail");
    }
    RegisterMemoryFile("install.txt", nullptr, 0); // without the file, the setting counts
    TPrefsDB db(true);
    // The key now comes from the "installkey" setting, an installation in which nothing was
    // written, so the default is expected.
    EXPECT_EQ(Value(db, "where", TPrefsDB::kGlobals), "<default>");
}

TEST_F(PrefsDBTest, AnUnreadableFileIsKeptAsideAndTheGameStillStarts)
{
    const std::string garbage = "this was never a preferences database, and it is long enough to matter";
    m_folder.Write("prefsdb.dat", garbage);
    {
        TPrefsDB db(true);
        db.SetValue("a", "1", TPrefsDB::kGlobals, true);
        EXPECT_EQ(Value(db, "a", TPrefsDB::kGlobals), "1");
    }
    // The unreadable bytes must survive unchanged under the added suffix, while the new database
    // takes over the original name.
    std::ifstream aside(DatabasePath() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), garbage);
    TPrefsDB db(true);
    EXPECT_EQ(Value(db, "a", TPrefsDB::kGlobals), "1");
}

TEST_F(PrefsDBTest, AnEmptyOrDeletedFileIsReplacedByItsGoodCopyWithALineThatSaysWhich)
{
    struct Case
    {
        const char* name;
        bool deleted;
        const char* what;
    };
    const Case cases[] = {
        {"empty", false, "was empty"},
        {"deleted", true, "was missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The commit leaves a good copy beside the database, which is what the next open
            // restores from.
            TPrefsDB db(true);
            db.SetValue("a", "1", TPrefsDB::kGlobals, true);
        }
        if (c.deleted)
            std::remove(DatabasePath().c_str());
        else
            m_folder.Write("prefsdb.dat", "");
        // Each case logs into its own folder, so a line from the first case cannot satisfy the
        // check in the second.
        const std::string logs = m_folder.Path() + "/logs_" + c.name;
        mkdir(logs.c_str(), 0700);
        SetLogPath(logs.c_str());
        {
            TPrefsDB db(true);
            EXPECT_EQ(Value(db, "a", TPrefsDB::kGlobals), "1");
        }
        SetLogPath(nullptr);
        std::ifstream log(logs + "/logfile.txt");
        const std::string text((std::istreambuf_iterator<char>(log)), {});
        EXPECT_NE(text.find(std::string("Preferences database user:prefsdb.dat ") + c.what +
                            ", and the last good copy user:prefsdb.dat.good was put in its place."),
                  std::string::npos)
            << text;
    }
}

// Two copies of the game on one data folder, the second installed in another
// folder: each keeps its installation's players, and neither keeps the other
// from writing, however long it runs between its commits.
TEST_F(PrefsDBTest, TwoCopiesOnOneFileNeverKeepEachOtherFromWriting)
{
    TPrefsDB first(true);
    ASSERT_TRUE(first.SetValue("name", "ann", 0, true));
    EXPECT_EQ(Value(first, "name", 0), "ann");
    first.SetCurrentUser(0);
    // SetCurrentUser does not commit by itself, so the number is written here, before the second
    // copy opens the file.
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(first.GetCurrentUser(), 0);

    SetSetting("installkey", "D:\\ELSEWHERE\\VELMOR");
    TPrefsDB second(true);
    EXPECT_FALSE(second.IsInUse());
    EXPECT_EQ(second.GetUserCount(), 0) << "an installation of its own";
    EXPECT_TRUE(second.SetValue("name", "bob", 0, true)) << second.GetLastError().c_str();
    // The first copy writes again after the second has committed, and the second writes after
    // that, so each commit follows one by the other object.
    EXPECT_TRUE(first.SetValue("volume", "7", TPrefsDB::kGlobals, true)) << first.GetLastError().c_str();
    EXPECT_TRUE(second.SetValue("volume", "3", TPrefsDB::kGlobals, true)) << second.GetLastError().c_str();

    // The setting still names the second installation, so this opens bob's list; the first one is
    // read after the setting is put back.
    TPrefsDB again(true);
    EXPECT_EQ(again.GetUserCount(), 1);
    EXPECT_EQ(Value(again, "name", 0), "bob");
    EXPECT_EQ(Value(again, "volume", TPrefsDB::kGlobals), "3");
    SetSetting("installkey", "C:\\GAMES\\VELMOR");
    TPrefsDB firstAgain(true);
    EXPECT_EQ(Value(firstAgain, "name", 0), "ann");
    EXPECT_EQ(Value(firstAgain, "volume", TPrefsDB::kGlobals), "7");
}

// Another program takes the file after the open: whatever asks it first
// waits once, and from then on the file is not used at all: no users, no
// current user, the defaults, one line in the log, and the file as it was.
TEST_F(PrefsDBTest, AHoldThatBeginsAfterTheOpenIsWaitedForOnceAndLeavesNoUsers)
{
    struct Case
    {
        const char* what;
        std::function<void(TPrefsDB&)> meet;
    };
    // The read asks for user 0 while user 1 is current, so the cache cannot answer and the store
    // has to be used.
    const Case cases[] = {
        {"reading a value", [](TPrefsDB& db) { db.GetValue("name", "", 0); }},
        {"writing a value", [](TPrefsDB& db) { db.SetValue("volume", "3", TPrefsDB::kGlobals, true); }},
        {"adding a user", [](TPrefsDB& db) { db.SetValue("name", "cid", 2, true); }},
        {"deleting a user", [](TPrefsDB& db) { db.DeleteUser(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the database goes. A good copy from an earlier pass may be put back by the open,
        // but writing users 0 and 1 again still gives two users.
        std::remove(DatabasePath().c_str());
        {
            TPrefsDB db(true);
            db.SetValue("name", "ann", 0);
            db.SetValue("name", "bob", 1);
            db.SetCurrentUser(1);
            ASSERT_TRUE(db.Commit());
        }
        TLogCapture log;
        TPrefsDB db(true);
        // Reads the current user before the hold begins, so the -1 expected later must come from
        // the hold being noted.
        ASSERT_EQ(db.GetCurrentUser(), 1);
        host::store::testing::LockHolder holder(DatabasePath());
        ASSERT_TRUE(holder.Holding());
        const auto start = std::chrono::steady_clock::now();
        c.meet(db);
        EXPECT_TRUE(db.IsInUse());
        EXPECT_EQ(db.GetUserCount(), 0);
        EXPECT_EQ(db.GetCurrentUser(), -1);
        EXPECT_EQ(Value(db, "name", 1), "<default>");
        // These calls come after the hold was noted, so they must fail without a wait of their
        // own; the time check below covers them too.
        EXPECT_FALSE(db.SetValue("name", "dan", 0, true));
        EXPECT_FALSE(db.Commit());
        // One wait of two seconds, not one for each read and write (which
        // took half a minute); the bound leaves room for a loaded machine.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 15.0);
        EXPECT_NE(std::string(db.GetLastError().c_str()).find("another process"), std::string::npos);
        EXPECT_EQ(log.Count("Preferences database user:prefsdb.dat is held by another process"), 1);
        // Released before the file is opened again, since a hold met at the open would leave that
        // object without users as well.
        holder.Release();

        TPrefsDB again(true);
        // Neither the added user, the deletion nor the volume reached the file, so in every case
        // ann and bob are as they were committed.
        EXPECT_EQ(again.GetUserCount(), 2);
        EXPECT_EQ(Value(again, "name", 0), "ann");
        EXPECT_EQ(Value(again, "volume", TPrefsDB::kGlobals), "<default>");
    }
}

TEST_F(PrefsDBTest, AStoreThatCannotBeOpenedGivesDefaults)
{
    // Without file roots the name does not resolve to a file on disk, so the store is not opened
    // and no views exist for the write to use.
    SetFileRoots("", "", "");
    TPrefsDB db(true);
    db.SetValue("a", "1", 0, true);
    EXPECT_EQ(Value(db, "a", 0), "<default>");
    EXPECT_EQ(db.GetUserCount(), 0);
    EXPECT_EQ(db.GetCurrentUser(), -1);
}

// Writing and reading go through the same cipher object, so the value comes back as it was given.
TEST_F(PrefsDBTest, WithoutAKeyTheValuesStillRoundTrip)
{
    SetSetting(SettingKey::kEncryptionKey, "");
    TPrefsDB db(true);
    db.SetValue("a", "value", TPrefsDB::kGlobals);
    EXPECT_EQ(Value(db, "a", TPrefsDB::kGlobals), "value");
}

} // namespace
} // namespace QL50
