/*
 * Exercises player profiles end to end: real profile and storage managers run against files in a
 * user folder, driven from C++ and from Lua. Most tests start both managers, change a number held
 * in a store, then switch, delete, save or restart, and compare the bytes on disk with the value
 * in memory. The shared fixture destroys the storage manager before the profile manager, the
 * reverse of their start. Several tests destroy and start the managers again within one body to
 * play a second start of the game. A derived fixture replaces the platform timer so that autosaves
 * can be checked frame by frame.
 */
#include "game/core/profile_manager.h"

#include "game/core/persistence_test_support.h"
#include "game/core/score_table_interface.h"
#include "game/core/service_slot.h"
#include "game/core/storage.h"
#include "game/core/storage_manager.h"

#include "core/platform/prefs_db.h"
#include "core/platform/timer.h"
#include "host/os/read_only_test_support.h"
#include "host/store/store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using namespace QL50;
using testing::FatalMessageOf;

// A store of the game state and one of the preferences, each with one number.
template <int N> struct NumberStore
{
    // Bind comes before Reload, so the variable is already attached when the store reads its file.
    // A NumberStore made after a restart therefore holds the value saved for the current profile,
    // without a switch having to happen first.
    NumberStore()
    {
        store.Bind(value.GetVariable());
        store.Reload();
    }
    StoreRoot<N, Storage> store;
    StorageValueDefault<unsigned, 0> value;
};

// Stands in for the high-score table and notes the names it is told to remove. It keeps a
// reference to the test's vector, so that vector must outlive the spy.
class ScoreTableSpy : public ScoreTableInterface
{
public:
    explicit ScoreTableSpy(std::vector<std::string>& removed) : m_removed(removed) {}
    void RemoveEntriesNamed(const str& name) override { m_removed.push_back(name.c_str()); }

private:
    std::vector<std::string>& m_removed;
};

class ProfileManagerTest : public testing::PersistenceTest
{
protected:
    // Some tests have already destroyed both managers when they arrive here, so the two Destroy
    // calls must bear being made twice in a row. The base class goes last, when neither manager is
    // left.
    void TearDown() override
    {
        SetScoreTableInterface(nullptr);
        DestroyStorageManager();
        DestroyProfileManager();
        testing::PersistenceTest::TearDown();
    }

    // The profile manager must exist first: the stores take their file names from its current
    // profile and follow its switch events. Subscriptions a test makes after this call come behind
    // those made while the managers started.
    void StartManagers()
    {
        CreateProfileManager();
        CreateStorageManager();
    }

    // Dereferences without a check, so it may be used only between StartManagers and
    // DestroyProfileManager; outside that span GetProfileManager gives null.
    ProfileManager& Profiles() { return *GetProfileManager(); }

    // The list of players and its good copy, which would bring the list back:
    // the next start is a first one.
    void ForgetThePlayerList()
    {
        std::filesystem::remove(UserPath("prefsdb.dat"));
        std::filesystem::remove(UserPath("prefsdb.dat.good"));
        // The two files were removed through std::filesystem, behind the back of the file index,
        // so the index is cleared as well and cannot go on naming files that are gone.
        QL50::ClearFileIndex();
    }

    // Puts a space after each name, the last one included, so two players read as "ann bob " and
    // an empty list as "". The expected strings in the tests end in a space for that reason.
    std::string Names()
    {
        std::string names;
        for (int user = 0; user < Profiles().GetUserCount(); ++user)
            names += std::string(Profiles().GetProfileName(user).c_str()) + " ";
        return names;
    }

public:
    // Public because the tests form &ProfileManagerTest::CountCreated inside classes derived from
    // this one; C++ refuses a pointer to a protected member that is named through the base class.
    void CountCreated() { ++m_created; }

protected:
    int m_created = 0;

    // Looks the identificator up by the profile's index at the time of the call. Deleting a
    // profile moves the later ones down, so a test that deletes must take the file names
    // beforehand.
    std::string FileOf(int user, int store)
    {
        return std::string(Profiles().GetUserIdentificator(user).c_str()) + "_" + std::to_string(store) +
               ".dat";
    }
};

TEST_F(ProfileManagerTest, WithoutProfilesTheStoresUseTheDefaultFiles)
{
    StartManagers();
    EXPECT_EQ(Profiles().GetUserCount(), 0);
    EXPECT_EQ(Profiles().GetCurrentUser(), -1);
    EXPECT_STREQ(GetStoreStem(2).c_str(), "default_2");
    // The suffix follows the store number directly: store 5 with "S_visit1" gives
    // "default_5S_visit1.dat". Only the "user:" prefix and the extension are added around it.
    EXPECT_STREQ(MakeStoreFileName(5, "S_visit1").c_str(), "user:default_5S_visit1.dat");
    EXPECT_STREQ(Profiles().GetProfileName(-1).c_str(), "Edith");
    EXPECT_STREQ(Profiles().GetUserIdentificator(-1).c_str(), "default");
}

TEST_F(ProfileManagerTest, NewProfilesTakeTheNextIndexAndRefuseEmptyOrTakenNames)
{
    StartManagers();
    struct Case
    {
        const char* name;
        int result;
        int current;
        const char* names;
    };
    // The rows build on each other, as the profiles made by earlier rows stay. "TESTER" is refused
    // because it lowers to the "tester" of the first row, and a refusal leaves both the current
    // profile and the list as they were.
    const Case cases[] = {
        {"Tester", 0, 0, "tester "},
        {"", 1, 0, "tester "},
        {"TESTER", 2, 0, "tester "},
        {"Second", 0, 1, "tester second "},
        {"third", 0, 2, "tester second third "},
        {"second", 2, 2, "tester second third "},
    };
    int created = 0;
    Subscribe(new SimpleHandler<ProfileManagerTest>(this, &ProfileManagerTest::CountCreated),
              Profiles().UserCreated);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Profiles().CreateAndSwitchToNewUser(c.name), c.result);
        EXPECT_EQ(Profiles().GetCurrentUser(), c.current);
        EXPECT_EQ(Names(), c.names);
        created += c.result == 0 ? 1 : 0;
    }
    // Three of the six rows return 0, so the event must have come three times: a refused name
    // announces nothing.
    EXPECT_EQ(m_created, created);
    // Made within a second or two, yet each has files of its own.
    const std::set<std::string> identificators = {Profiles().GetUserIdentificator(0).c_str(),
                                                  Profiles().GetUserIdentificator(1).c_str(),
                                                  Profiles().GetUserIdentificator(2).c_str()};
    // The set drops duplicates, so a size of three proves three different identificators. The loop
    // below then checks that each starts with a number other than zero, which the fallback
    // "default" would not.
    EXPECT_EQ(identificators.size(), 3u);
    for (const std::string& identificator : identificators)
        EXPECT_NE(std::atoll(identificator.c_str()), 0) << identificator;
}

TEST_F(ProfileManagerTest, NamesTheNewPlayerDialogCouldNotGiveAreRefusedWhateverTheCaller)
{
    StartManagers();
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("Ann"), 0);
    struct Case
    {
        const char* name;
        const char* lua; // a Lua expression for the name
        int result;
    };
    // The escapes are Lua's decimal bytes, so a name reaches the manager exactly as a script could
    // send it, NUL included. For example \237\160\128 is ED A0 80, the surrogate U+D800, and
    // \244\144\128\128 is F4 90 80 80, U+110000, one past the last code point. Sixteen two-byte
    // characters make 32 bytes and still pass, because the limit counts characters.
    const Case cases[] = {
        {"an overlong NUL", R"("\192\128")", 3},
        {"an overlong slash", R"("\224\128\175")", 3},
        {"a surrogate", R"("\237\160\128")", 3},
        {"bytes that are never UTF-8", R"("\255\254")", 3},
        {"a lone continuation byte", R"("ab\128")", 3},
        {"a cut sequence", R"("ab\226\130")", 3},
        {"beyond the code space", R"("\244\144\128\128")", 3},
        {"an embedded NUL", R"("ab\0cd")", 3},
        {"a tab", R"("ab\tcd")", 3},
        {"DEL", R"("ab\127")", 3},
        {"a C1 control", R"("ab\194\133")", 3},
        {"a hundred thousand characters", R"(string.rep("x", 100000))", 3},
        {"seventeen characters", R"("abcdefghijklmnopq")", 3},
        {"sixteen characters", R"("abcdefghijklmnop")", 0},
        {"sixteen characters of two bytes", R"(string.rep("\195\169", 16))", 0},
        {"letters beyond Latin", R"("\230\151\165\230\156\172")", 0},
        {"a character of four bytes", R"("\240\159\152\128")", 0},
    };
    // Starts at one for "Ann", made above. It grows only with an accepted row, so the count check
    // also shows that a refused name left no record behind.
    int made = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int warningsBefore = int(LogLinesWith("WARNING").size());
        ASSERT_EQ(
            Script().DoLuaString((std::string("answer = CreateAndSwitchToNewUser(") + c.lua + ")").c_str()),
            0);
        EXPECT_EQ(Script().GetGlobalNumber("answer"), c.result);
        made += c.result == 0 ? 1 : 0;
        EXPECT_EQ(Profiles().GetUserCount(), made);
        // A refusal with 3 writes exactly one warning and an accepted name none. The count is
        // compared with the one taken before the call, since warnings of earlier rows remain in
        // the log.
        EXPECT_EQ(int(LogLinesWith("WARNING").size()), warningsBefore + (c.result == 3 ? 1 : 0));
    }
    EXPECT_EQ(Profiles().GetProfileName(0), str("ann"));
}

TEST_F(ProfileManagerTest, AProfileThatCannotBeStoredIsNotMadeAndTheOthersStay)
{
    StartManagers();
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("ann"), 0);
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("bob"), 0);
    // Both managers go before the file becomes read-only, so the next start has to open a database
    // it can read but not write.
    DestroyStorageManager();
    DestroyProfileManager();

    const std::string database = UserPath("prefsdb.dat");
    if (!host::os::testing::SetReadOnly(database, true))
        GTEST_SKIP() << "this machine lets no test make a file read-only";
    // Gives write access back when the test leaves by whatever path; a failing ASSERT returns at
    // once and would otherwise leave a read-only file behind for the clean-up.
    struct Restore
    {
        std::string path;
        ~Restore() { host::os::testing::SetReadOnly(path, false); }
    } restore{database};
    StartManagers();
    ASSERT_EQ(Profiles().GetUserCount(), 2);
    int created = 0;
    Subscribe(new SimpleHandler<ProfileManagerTest>(this, &ProfileManagerTest::CountCreated),
              Profiles().UserCreated);
    EXPECT_EQ(Profiles().CreateAndSwitchToNewUser("cid"), 4);
    EXPECT_NE(std::string(Profiles().GetLastSaveError().c_str()).find("readonly"), std::string::npos)
        << Profiles().GetLastSaveError().c_str();
    // The refused player must leave no trace: still two records, "bob" at index 1 still current,
    // no UserCreated event and one line in the log.
    EXPECT_EQ(Profiles().GetUserCount(), 2);
    EXPECT_EQ(Profiles().GetCurrentUser(), 1);
    EXPECT_EQ(Names(), "ann bob ");
    EXPECT_EQ(m_created, created);
    EXPECT_EQ(LogLinesWith("could not be saved").size(), 1u);

    DestroyStorageManager();
    DestroyProfileManager();
    host::os::testing::SetReadOnly(database, false);
    StartManagers();
    EXPECT_EQ(Names(), "ann bob ");
    EXPECT_EQ(Profiles().CreateAndSwitchToNewUser("cid"), 0) << "the name was never taken";
}

// Another program holds the list past the wait, whenever the hold begins:
// the game waits once, the title is told so, a new player is refused with a
// reason the dialog shows, nothing is moved aside, and no player is made up:
// before a player is in play there is none, and nothing is saved; a player
// already in play stays, the list's only one, and its saves go on to its
// own files. Once let go, every player is there again.
TEST_F(ProfileManagerTest, AListAnotherProcessHoldsIsToldWheneverTheHoldBeginsAndNoPlayerIsMadeUp)
{
    struct Case
    {
        const char* when;
        bool beforeTheStart;
        bool players; // the list has players, the second of them current
    };
    const Case cases[] = {
        {"before the start", true, true},
        {"after the start, with no player yet", false, false},
        {"after the start, with a player in play", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Each case begins with an empty user folder and an empty file index, so players and saves
        // of the case before cannot answer for this one.
        std::filesystem::remove_all(UserPath(""));
        std::filesystem::create_directories(UserPath(""));
        ClearFileIndex();
        std::string bob;
        if (c.players) {
            StartManagers();
            ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("ann"), 0);
            ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("bob"), 0);
            // Taken while "bob" is still index 1 of a readable list. It later tells which file
            // names the held game may write.
            bob = Profiles().GetUserIdentificator(1).c_str();
            DestroyStorageManager();
            DestroyProfileManager();
        }
        std::unique_ptr<host::store::testing::LockHolder> holder;
        if (c.beforeTheStart)
            holder = std::make_unique<host::store::testing::LockHolder>(UserPath("prefsdb.dat"));
        StartManagers();
        // Listed after the start and, where the hold begins late, before it begins. Whatever is on
        // disk later but not in this list was written during the run that met the hold.
        const std::vector<std::string> filesBefore = UserFiles();
        if (!holder)
            holder = std::make_unique<host::store::testing::LockHolder>(UserPath("prefsdb.dat"));
        ASSERT_TRUE(holder->Holding());
        const auto start = std::chrono::steady_clock::now();
        // True for the third case alone: the second has no players, and in the first the list was
        // already held when the start tried to read its current player.
        const bool inPlay = c.players && !c.beforeTheStart;
        {
            // The players window asks for every name: a hold met on the way
            // leaves the player in play alone, not names made up.
            const std::vector<str> names = Profiles().GetProfileNames();
            ASSERT_EQ(names.size(), inPlay ? 1u : 0u);
            if (inPlay) {
                EXPECT_STREQ(names[0].c_str(), "bob");
            }
            // The inner block ends this store before the managers are destroyed below. The value 7
            // is what SaveAll must write for a player in play and must not write when there is
            // none.
            NumberStore<2> game;
            game.value->Get() = 7;
            // From here on come a write of a setting, a new player and a save of the stores, each
            // of which could meet the held list anew. The time bound below would catch a wait
            // repeated at each of them.
            Profiles().SetFullScreen(false);
            EXPECT_EQ(Profiles().CreateAndSwitchToNewUser("cid"), 4);
            GetStorageManager()->SaveAll();
            // One wait of two seconds, not one for each read and write (which
            // took half a minute); the bound leaves room for a loaded machine.
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 15.0);
            EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), "sample@txt@players_in_use");
            EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), "") << "told once";
            EXPECT_NE(std::string(Profiles().GetLastSaveError().c_str()).find("another process"),
                      std::string::npos)
                << Profiles().GetLastSaveError().c_str();
            ASSERT_EQ(Script().DoLuaString("said = GetProfileSaveError()"), 0);
            EXPECT_STREQ(Script().GetGlobalString("said").c_str(), "sample@txt@player_not_saved_in_use");
            EXPECT_EQ(Names(), inPlay ? "bob " : "");
            // "bob" was index 1 in the list but is 0 here, since during the hold he is the one
            // player there is. His store stem still carries his own identificator, so the new
            // number does not lead to other files.
            EXPECT_EQ(Profiles().GetCurrentUser(), inPlay ? 0 : -1);
            EXPECT_EQ(std::string(GetStoreStem(2).c_str()), inPlay ? bob + "_2" : "default_2");
        }
        DestroyStorageManager();
        DestroyProfileManager();
        EXPECT_EQ(LogLinesWith("Preferences database user:prefsdb.dat is held by another process").size(),
                  1u);
        for (const std::string& file : UserFiles()) {
            EXPECT_EQ(file.find("damaged"), std::string::npos) << file;
            const bool before = std::find(filesBefore.begin(), filesBefore.end(), file) != filesBefore.end();
            // A new file is allowed in the third case only, and must begin with bob's "_2.dat";
            // the prefix match also lets through files with a further ending, such as a good copy.
            // In the second case bob is empty, which rules out any new file.
            EXPECT_TRUE(before || (!bob.empty() && !c.beforeTheStart && file.rfind(bob + "_2.dat", 0) == 0))
                << file << " was written while the list was held";
        }
        holder->Release();

        StartManagers();
        EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), "");
        EXPECT_EQ(Names(), c.players ? "ann bob " : "");
        if (c.players && !c.beforeTheStart) {
            EXPECT_EQ(Profiles().GetCurrentUser(), 1);
            NumberStore<2> game;
            EXPECT_EQ(game.value->Peek(), 7u) << "the save made while the list was held";
        }
        DestroyStorageManager();
        DestroyProfileManager();
    }
}

// A list lost with no good copy, damaged or gone from the disk: a player
// made again under a name takes up the saves made under it, while the name
// was kept beside them. The title says what happened; a list that is gone
// leaves nothing to say when no saves can be taken up.
TEST_F(ProfileManagerTest, APlayerMadeAgainAfterTheListWasLostTakesUpTheSavesOfTheName)
{
    const struct
    {
        const char* name;
        bool gone; // else damaged
        bool nameKept;
        const char* notice;
    } cases[] = {
        {"damaged, the name kept", false, true, "sample@txt@players_lost"},
        {"damaged, no name kept", false, false, "sample@txt@players_lost_for_good"},
        {"gone, the name kept", true, true, "sample@txt@players_gone"},
        {"gone, no name kept", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartManagers();
        // Checked in each round, so it also proves that the clean-up at the end of the previous
        // round left neither a list nor saves to report.
        EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), "") << "a first start has nothing to say";
        std::string identificator;
        {
            NumberStore<2> game;
            ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("Ann"), 0);
            identificator = Profiles().GetUserIdentificator(0).c_str();
            game.value->Get() = 7;
            GetStorageManager()->SaveAll();
        }
        DestroyStorageManager();
        DestroyProfileManager();
        ASSERT_TRUE(UserFileExists(identificator + "_player.txt"));
        if (!c.nameKept)
            std::filesystem::remove(UserPath(identificator + "_player.txt"));
        // Without this the start would bring the list back from its good copy, and the case would
        // test a restored list rather than a lost one.
        std::filesystem::remove(UserPath("prefsdb.dat.good"));
        if (c.gone)
            std::filesystem::remove(UserPath("prefsdb.dat"));
        else
            WriteUserFile("prefsdb.dat", "this is no list of players, and it is long enough to tell");
        // The files were changed directly on disk, so the index is rebuilt before the next start
        // looks for the list and for name records.
        QL50::BuildFileIndex();

        StartManagers();
        EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), c.notice);
        EXPECT_EQ(Profiles().GetUserCount(), 0);
        DestroyStorageManager();
        DestroyProfileManager();
        // A second start on the same folder, before any player is made again: the loss was
        // reported at the start above and must not be reported once more.
        StartManagers();
        EXPECT_STREQ(Profiles().TakeStartNotice().c_str(), "") << "told at one start only";
        NumberStore<2> game;
        // The case differs on purpose: "Ann" and "ANN" both lower to "ann", and that is the name
        // the kept record is matched by. Without the record the old save still holds its number,
        // so the new player must get another identificator and start at 0.
        ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("ANN"), 0);
        EXPECT_EQ(Profiles().GetUserIdentificator(0).c_str() == identificator, c.nameKept);
        EXPECT_EQ(game.value->Peek(), c.nameKept ? 7u : 0u);
        DestroyStorageManager();
        DestroyProfileManager();
        // Clears the folder for the next case but leaves the log files alone.
        for (const std::string& file : UserFiles())
            if (file.rfind("logfile", 0) != 0)
                std::filesystem::remove(UserPath(file));
        QL50::BuildFileIndex();
    }
}

TEST_F(ProfileManagerTest, ANewIdentificatorAvoidsNumbersThatSaveFilesStillUse)
{
    // A deleted profile's files stay on disk under its identificator.
    const long now = long(std::time(nullptr));
    std::set<std::string> taken;
    // Takes the current second and the four after it. Even if the clock moves on a little before
    // the profile is made, its first candidate is a number in use, and the manager has to step
    // past it.
    for (long second = now; second < now + 5; ++second) {
        WriteUserFile(std::to_string(second) + "_2.dat", "x");
        taken.insert(std::to_string(second));
    }
    // As the start-up finds them.
    QL50::BuildFileIndex();
    StartManagers();
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("fresh"), 0);
    EXPECT_EQ(taken.count(Profiles().GetUserIdentificator(0).c_str()), 0u)
        << Profiles().GetUserIdentificator(0).c_str();
}

TEST_F(ProfileManagerTest, ASwitchSavesTheOldProfilesStoresAndReloadsThemForTheNewOne)
{
    StartManagers();
    NumberStore<2> game;
    NumberStore<9> preferences;
    // Before the first profile the stores play on the default files.
    game.value->Get() = 5;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("first"), 0);
    // The switch from no profile to "first" saved the changed store under the old name. The number
    // is stored as four bytes, lowest first, and the length 4 is given because the literal
    // contains NULs, at which a plain C string would end.
    EXPECT_EQ(ReadUserFile("default_2.dat"), std::string("\x05\0\0\0", 4));
    EXPECT_FALSE(UserFileExists("default_9.dat")) << "a clean store is not written";
    EXPECT_EQ(game.value->Peek(), 0u) << "a new profile starts from the defaults";

    game.value->Get() = 7;
    preferences.value->Get() = 70;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("second"), 0);
    EXPECT_EQ(ReadUserFile(FileOf(0, 2)), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(ReadUserFile(FileOf(0, 9)), std::string("\x46\0\0\0", 4));
    game.value->Get() = 8;

    Profiles().SwitchToUser(0);
    EXPECT_EQ(game.value->Peek(), 7u);
    EXPECT_EQ(preferences.value->Peek(), 70u);
    EXPECT_EQ(ReadUserFile(FileOf(1, 2)), std::string("\x08\0\0\0", 4));
    Profiles().SwitchToUser(-1);
    // Without a profile the stores go back to the default files, where the 5 written before the
    // first profile is still waiting.
    EXPECT_EQ(game.value->Peek(), 5u);

    // With two profiles the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // message must give both the index asked for and the count.
    EXPECT_EQ(FatalMessageOf([&] { Profiles().SwitchToUser(2); }),
              "Can not switch to the profile 2 because current num of users is 2");
}

// A manager made after the storage manager, listening to both switch events.
struct SwitchListener
{
    // Reads the file at the moment of the event, not after the switch, so the test sees what a
    // listener would find. The reader must be set before the event can fire, as an empty
    // std::function throws when called.
    void Before() { savedBefore = reader(); }
    void After() { valueAfter = store->value->Peek(); }

    std::function<std::string()> reader;
    NumberStore<2>* store = nullptr;
    std::string savedBefore;
    // Starts at 99, a value no test here expects, so a listener that was never called cannot pass
    // for one that saw the reloaded 0.
    unsigned valueAfter = 99;
};

TEST_F(ProfileManagerTest, LaterListenersOfASwitchFindTheStoresSavedAndThenReloaded)
{
    StartManagers();
    NumberStore<2> game;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("first"), 0);
    const std::string file = FileOf(0, 2);
    SwitchListener listener;
    listener.store = &game;
    // The file name is captured by value while "first" is current, so the reader keeps looking at
    // the old profile's file during the switch to "second".
    listener.reader = [this, file] { return ReadUserFile(file); };
    Subscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::Before),
              Profiles().BeforeUserSwitch);
    Subscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::After),
              Profiles().AfterUserSwitch);

    game.value->Get() = 9;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("second"), 0);
    EXPECT_EQ(listener.savedBefore, std::string("\x09\0\0\0", 4));
    EXPECT_EQ(listener.valueAfter, 0u);
    // A newly made handler is enough to unsubscribe, so it is matched by its object and method and
    // not by its address. It has to happen here, because the listener is a local that dies before
    // TearDown destroys the managers.
    Unsubscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::Before),
                Profiles().BeforeUserSwitch);
    Unsubscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::After),
                Profiles().AfterUserSwitch);
}

TEST_F(ProfileManagerTest, DeletingAProfileSwitchesToTheOneBeforeItOrToTheLast)
{
    struct Case
    {
        int current;
        int deleted;
        const char* names;
        int switchedTo;
    };
    // Deleting index 0 has no player before it, so the last of the two left, index 1, becomes
    // current. Deleting 2 goes to 1 and deleting 1 goes to 0, whichever player was current before.
    const Case cases[] = {
        {2, 0, "b c ", 1},
        {0, 2, "a b ", 1},
        {1, 1, "a c ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        StartManagers();
        std::vector<std::string> removed;
        ScoreTableSpy spy(removed);
        // Declared after the spy, so it is destroyed first and the spy is no longer installed when
        // it goes away.
        ScopedService<ScoreTableInterface> installed(&SetScoreTableInterface, spy);
        for (const char* name : {"a", "b", "c"})
            ASSERT_EQ(Profiles().CreateAndSwitchToNewUser(name), 0);
        Profiles().SwitchToUser(c.current);
        const std::string deletedName = Profiles().GetProfileName(c.deleted).c_str();
        Profiles().DeleteUser(c.deleted);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Profiles().GetCurrentUser(), c.switchedTo);
        EXPECT_EQ(removed, std::vector<std::string>{deletedName}) << "the high scores forget the player";
        DestroyStorageManager();
        DestroyProfileManager();
        ForgetThePlayerList();
    }
}

TEST_F(ProfileManagerTest, DeletingAProfileNeverWritesItsStateIntoAnotherProfilesFiles)
{
    StartManagers();
    NumberStore<2> game;
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(Profiles().CreateAndSwitchToNewUser(name), 0);
    // The three file names are fixed now, while a, b and c are at 0, 1 and 2; after the first
    // deletion the same indexes would lead to other players' files.
    const std::string fileOfA = FileOf(0, 2);
    const std::string fileOfB = FileOf(1, 2);
    const std::string fileOfC = FileOf(2, 2);
    game.value->Get() = 3;
    Profiles().SwitchToUser(1);
    game.value->Get() = 22;
    Profiles().SwitchToUser(0);
    EXPECT_EQ(game.value->Peek(), 0u);

    // "a" is current and changed; "b" takes its index when it goes.
    game.value->Get() = 11;
    // Changed state is normally saved at a switch. Here index 0 means "b" once the record of "a"
    // is gone, so a save at the wrong moment would put 11 over b's 22 (0x16). The switch then goes
    // to the last player, "c", now at index 1.
    Profiles().DeleteUser(0);
    EXPECT_EQ(Names(), "b c ");
    EXPECT_EQ(ReadUserFile(fileOfB), std::string("\x16\0\0\0", 4)) << "b keeps its own state";
    EXPECT_FALSE(UserFileExists(fileOfA)) << "a's state went with a";
    EXPECT_EQ(Profiles().GetCurrentUser(), 1);
    EXPECT_EQ(ReadUserFile(fileOfC), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(game.value->Peek(), 3u) << "the store reloaded for c";

    // A profile below the current one goes: the current one keeps its state.
    game.value->Get() = 33;
    Profiles().DeleteUser(0);
    EXPECT_EQ(Names(), "c ");
    EXPECT_EQ(Profiles().GetCurrentUser(), 0);
    EXPECT_FALSE(UserFileExists(fileOfB)) << "b's state went with b";
    // 0x21 is 33: c's unsaved change went to c's own file although its index fell from 1 to 0
    // during the deletion.
    EXPECT_EQ(ReadUserFile(fileOfC), std::string("\x21\0\0\0", 4)) << "c's state in c's file";
    EXPECT_EQ(game.value->Peek(), 33u);
}

// A deleted player's files go with it, temporary ones of a write cut short
// too; the files of a player whose number begins the same stay, and a new
// player made in the same second starts from scratch.
TEST_F(ProfileManagerTest, DeletingAProfileDeletesItsSaveFilesAndANewOneStartsAfresh)
{
    StartManagers();
    NumberStore<2> game;
    NumberStore<9> preferences;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("keeps"), 0);
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("goes"), 0);
    const std::string keeps = Profiles().GetUserIdentificator(0).c_str();
    const std::string goes = Profiles().GetUserIdentificator(1).c_str();
    game.value->Get() = 6;
    preferences.value->Get() = 60;
    GetStorageManager()->SaveAll();
    // Plants files of stores that this test has not opened, a file with a visit suffix and a
    // temporary one. The deletion must therefore go by the names on disk and not by the stores in
    // use.
    for (const char* name : {"_1.dat", "_3.dat", "_8.dat", "_5S_visit1.dat", "_2.dat.tmp"})
        WriteGameFile(goes + name, "left");
    WriteUserFile(goes + "_9.dat.tmp", "cut short before the start");
    // Begins with the same digits but has a 9 where the underscore should be. A match on the bare
    // number would delete this other player's save.
    WriteGameFile(goes + "9_2.dat", "a number that begins the same");
    Profiles().SwitchToUser(0);
    game.value->Get() = 5;

    Profiles().DeleteUser(1);
    std::vector<std::string> left;
    for (const std::string& name : UserFiles())
        if (name.rfind(goes + "_", 0) == 0)
            left.push_back(name);
    EXPECT_EQ(left, std::vector<std::string>());
    EXPECT_TRUE(UserFileExists(goes + "9_2.dat"));
    EXPECT_EQ(ReadUserFile(keeps + "_2.dat"), std::string("\x05\0\0\0", 4)) << "the other player keeps hers";

    // The clock's second may hand the gone player's number out again.
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("new"), 0);
    // Were the number given out again with old files still there, the stores would load 6 and 60
    // here instead of the defaults.
    EXPECT_EQ(game.value->Peek(), 0u);
    EXPECT_EQ(preferences.value->Peek(), 0u);
}

unsigned g_now = 0;
unsigned TestTimer()
{
    return g_now;
}

// The player's progress while the game runs, frame by frame on the test's
// clock: each frame the changes of the case, then the manager's autosave.
class AutosaveTest : public ProfileManagerTest
{
protected:
    void SetUp() override
    {
        ProfileManagerTest::SetUp();
        // 0xFFFFFC00 lies 1024 ms before the 32-bit wrap, so the timer passes zero after 64 frames
        // of 16 ms. Spans must be taken as unsigned differences; comparing plain times would stall
        // or hurry a save there.
        g_now = 0xFFFFFC00u; // the timer wraps during the case
        QL50::SetPlatformTimerSource(&TestTimer);
    }
    void TearDown() override
    {
        // The real timer returns before the managers are destroyed, so their shutdown does not run
        // on the test's frozen clock.
        QL50::SetPlatformTimerSource(nullptr);
        ProfileManagerTest::TearDown();
    }

    // Runs frames of 16 ms for the milliseconds; change(t) runs first in
    // each. The times at which the file's bytes changed.
    std::vector<unsigned> Play(unsigned milliseconds, const std::string& file,
                               const std::function<void(unsigned)>& change)
    {
        // The times returned count from the start of this call, while g_now runs on from one call
        // to the next. A write that leaves the same bytes is not seen, so the cases change the
        // value whenever they expect a write.
        std::vector<unsigned> writes;
        std::string before = ReadUserFile(file);
        for (unsigned t = 0; t <= milliseconds; t += 16, g_now += 16) {
            change(t);
            GetStorageManager()->Autosave();
            const std::string now = ReadUserFile(file);
            if (now != before)
                writes.push_back(t);
            before = now;
        }
        return writes;
    }
};

TEST_F(AutosaveTest, AChangeReachesTheDiskWithinFiveSecondsAndWritesKeepASecondApart)
{
    StartManagers();
    NumberStore<2> game;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("player"), 0);
    const std::string file = FileOf(0, 2);

    // One object found.
    std::vector<unsigned> writes = Play(8000, file, [&](unsigned t) {
        if (t == 0)
            game.value->Get() = 1;
    });
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_LE(writes[0], 5000u);
    EXPECT_EQ(ReadUserFile(file), std::string("\x01\0\0\0", 4));

    // A change every frame for ten seconds: written while it goes on, never
    // twice in one second, and the last one within five seconds.
    writes = Play(16000, file, [&](unsigned t) {
        if (t <= 10000)
            game.value->Get() = 2 + t / 16;
    });
    ASSERT_GE(writes.size(), 2u);
    EXPECT_LE(writes[0], 5000u);
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i] - writes[i - 1], 1000u);
    // The last change falls at 10000 ms, since 10000 is a multiple of 16, and five seconds more
    // give the bound of 15000.
    EXPECT_LE(writes.back(), 15000u);
    EXPECT_EQ(ReadUserFile(file), std::string("\x73\x02\0\0", 4)) << "2 + 10000 / 16 = 627";

    // A read is no change.
    EXPECT_EQ(Play(8000, file, [&](unsigned) { (void)game.value->Peek(); }), std::vector<unsigned>());
}

TEST_F(AutosaveTest, LosingTheFocusWritesAtOnceUnlessAWriteWasJustDone)
{
    StartManagers();
    NumberStore<2> game;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("player"), 0);
    const std::string file = FileOf(0, 2);
    // Well after the save of the switch to the new player.
    g_now += 2000;
    std::vector<unsigned> writes = Play(3000, file, [&](unsigned t) {
        if (t == 0)
            game.value->Get() = 1;
        if (t == 96)
            GetStorageManager()->SaveSoon();
    });
    // The change at 0 alone could have waited for the autosave; SaveSoon at 96, the seventh frame,
    // brings the write into that same frame.
    EXPECT_EQ(writes, std::vector<unsigned>{96});
    // Right after a screen switch saved.
    writes = Play(3000, file, [&](unsigned t) {
        if (t == 0) {
            game.value->Get() = 2;
            GetStorageManager()->SaveProgress();
        }
        if (t == 304)
            game.value->Get() = 3;
        if (t == 400)
            GetStorageManager()->SaveSoon();
    });
    // SaveProgress writes in frame 0. The request at 400 comes too soon after it, so it waits for
    // the first frame at least 1000 ms later: 62 * 16 is 992, still too early, and 63 * 16 is
    // 1008.
    EXPECT_EQ(writes, (std::vector<unsigned>{0, 1008}));
}

TEST_F(AutosaveTest, BeforeTheFirstProfileNothingIsWritten)
{
    StartManagers();
    NumberStore<2> game;
    // The value changes in nearly every frame, yet the autosave must not create the default file.
    // A switch to a first profile does write it, so the restraint belongs to the autosave.
    EXPECT_EQ(Play(8000, "default_2.dat", [&](unsigned t) { game.value->Get() = t; }),
              std::vector<unsigned>());
    for (const std::string& name : UserFiles())
        EXPECT_EQ(name.rfind("prefsdb.dat", 0), 0u) << name;
}

TEST_F(ProfileManagerTest, AStoredCurrentProfileThatDoesNotExistStartsWithoutAProfile)
{
    {
        // Writes the database directly: one record at index 0 and a current user of 4. The block
        // closes it before the manager opens the same file.
        TPrefsDB prefs(true);
        prefs.SetValue("name", "only", 0);
        prefs.SetInt("curuser", 4, TPrefsDB::kGlobals);
    }
    StartManagers();
    EXPECT_EQ(Profiles().GetCurrentUser(), -1);
    const std::vector<std::string> warnings = LogLinesWith("WARNING");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("profile 4"), std::string::npos) << warnings[0];
    // The bad index costs only the choice of player: the record at 0 is still there and can be
    // switched to.
    Profiles().SwitchToUser(0);
    EXPECT_EQ(Profiles().GetCurrentUser(), 0);
}

TEST_F(ProfileManagerTest, RestartingTheStoryDeletesStoresZeroToEightAndKeepsThePreferences)
{
    StartManagers();
    NumberStore<2> game;
    NumberStore<9> preferences;
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("player"), 0);
    const std::string id = Profiles().GetUserIdentificator(0).c_str();
    game.value->Get() = 4;
    preferences.value->Get() = 40;
    GetStorageManager()->SaveAll();
    WriteGameFile(id + "_5S_visit1.dat", "visit");
    WriteGameFile(id + "_0.dat", "zero");
    // Has a store number within the deleted range but another player's prefix, so it must still be
    // there afterwards.
    WriteGameFile("other_2.dat", "another profile");
    // Changed since the last save: must survive the reload that follows.
    preferences.value->Get() = 41;
    // Told once the stores hold the new story, as after a switch.
    SwitchListener listener;
    listener.store = &game;
    Subscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::After),
              GetStorageManager()->StoryRestarted);

    GetStorageManager()->DeleteUserStoreFiles();
    Unsubscribe(new SimpleHandler<SwitchListener>(&listener, &SwitchListener::After),
                GetStorageManager()->StoryRestarted);
    EXPECT_EQ(listener.valueAfter, 0u) << "the listener heard before the reload";
    // What may remain is the preferences store with its good copy, the player's name record, the
    // other player's file and the list itself. The comparison is of whole lists, so an extra file
    // fails it as well as a missing one.
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{id + "_9.dat", id + "_9.dat.good", id + "_player.txt",
                                                     "other_2.dat", "prefsdb.dat", "prefsdb.dat.good"}));
    EXPECT_EQ(game.value->Peek(), 0u);
    EXPECT_EQ(preferences.value->Peek(), 41u);
    // 0x29 is 41: the late change was written to the file before the stores were read again,
    // otherwise the reload would have brought back 40.
    EXPECT_EQ(ReadUserFile(id + "_9.dat"), std::string("\x29\0\0\0", 4));
}

TEST_F(ProfileManagerTest, TheLuaFunctionMakesProfilesWhileTheManagerExists)
{
    StartManagers();
    ASSERT_EQ(
        Script().DoLuaString("first = CreateAndSwitchToNewUser('Lua') again = CreateAndSwitchToNewUser('lua')"
                             " empty = CreateAndSwitchToNewUser('')"),
        0);
    EXPECT_EQ(Script().GetGlobalNumber("first"), 0);
    EXPECT_EQ(Script().GetGlobalNumber("again"), 2);
    EXPECT_EQ(Script().GetGlobalNumber("empty"), 1);
    DestroyStorageManager();
    DestroyProfileManager();
    // The function has to leave Lua together with the manager it works on; a script must find nil
    // rather than a function without a manager behind it.
    ASSERT_EQ(Script().DoLuaString("gone = CreateAndSwitchToNewUser == nil"), 0);
    // Reads the boolean through Lua's own stack, and the pop below takes the pushed value off
    // again so the stack is as deep as before.
    lua_getglobal(Script().GetState(), "gone");
    EXPECT_TRUE(lua_toboolean(Script().GetState(), -1));
    lua_pop(Script().GetState(), 1);
}

TEST_F(ProfileManagerTest, TheFullScreenChoiceIsKeptForTheWholeInstallation)
{
    struct Case
    {
        const char* setting; // "defaultfullscreen", or null for none
        bool stored;         // whether a choice is stored
        bool on;
        bool preferred;
    };
    // The first three rows store no choice and show the setting at work, with full screen when
    // there is none. In the fourth a stored 1 wins over the setting "0", and in the last a stored
    // 0 wins over the full-screen default.
    const Case cases[] = {
        {nullptr, false, false, true}, {"0", false, false, false},    {"1", false, false, true},
        {"0", true, true, true},       {nullptr, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "none") + (c.stored ? " stored" : ""));
        if (c.setting)
            SetSetting("defaultfullscreen", c.setting);
        StartManagers();
        if (c.stored)
            Profiles().SetFullScreen(c.on);
        EXPECT_EQ(Profiles().IsFullScreenPreferred(), c.preferred);
        if (c.stored) {
            EXPECT_EQ(Profiles().GetPrefsDB().GetValue("fullscreen", "none", TPrefsDB::kGlobals) == "1",
                      c.on);
        }
        DestroyStorageManager();
        DestroyProfileManager();
        // The choice belongs to the installation and lives in the same database as the players, so
        // without this a row that stores one would decide the rows after it.
        ForgetThePlayerList();
        SetSetting("defaultfullscreen", "");
    }
}

} // namespace
} // namespace zandor_interactive
