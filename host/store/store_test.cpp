#include "host/store/store.h"
#include "host/store/store_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace host::store {
namespace {

Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/store_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/prefsdb.dat";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string ValueOf(Store& store, ViewId view, const std::string& key)
    {
        Bytes value;
        return store.Get(view, key, value) ? Text(value) : "<none>";
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(StoreTest, CommittedRowsSurviveReopeningAndUncommittedOnesDoNot)
{
    {
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        const ViewId globals = store.MakeView(kRootView, "globals");
        ASSERT_TRUE(store.Put(globals, "kept", B("1")));
        ASSERT_TRUE(store.Commit());
        ASSERT_TRUE(store.Put(globals, "lost", B("2")));
        ASSERT_TRUE(store.Put(globals, "kept", B("changed")));
    }
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    const ViewId globals = store.FindView(kRootView, "globals");
    ASSERT_NE(globals, 0);
    EXPECT_EQ(ValueOf(store, globals, "kept"), "1");
    EXPECT_EQ(ValueOf(store, globals, "lost"), "<none>");
}

TEST_F(StoreTest, PutUpdatesTheKeysRowAndKeepsBinaryValuesWhole)
{
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    const ViewId view = store.MakeView(kRootView, "v");
    const Bytes binary = {0, 1, 0, 255, 'x', 0};
    store.Put(view, "k", B("first"));
    store.Put(view, "k", binary);
    store.Put(view, "empty", Bytes());
    // Keys are data, never SQL.
    store.Put(view, "'); DROP TABLE rows; --", B("safe"));
    Bytes value;
    ASSERT_TRUE(store.Get(view, "k", value));
    EXPECT_EQ(value, binary);
    ASSERT_TRUE(store.Get(view, "empty", value));
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(ValueOf(store, view, "'); DROP TABLE rows; --"), "safe");
    EXPECT_EQ(ValueOf(store, view, "K"), "<none>"); // keys are case-sensitive
}

TEST_F(StoreTest, NamedViewsKeepTheirRowsApart)
{
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    const ViewId install = store.MakeView(kRootView, "install");
    const ViewId a = store.MakeView(store.MakeView(install, "keyA"), "globals");
    const ViewId b = store.MakeView(store.MakeView(install, "keyB"), "globals");
    ASSERT_NE(a, b);
    EXPECT_EQ(store.MakeView(store.FindView(install, "keyA"), "globals"), a);
    store.Put(a, "name", B("a"));
    store.Put(b, "name", B("b"));
    EXPECT_EQ(ValueOf(store, a, "name"), "a");
    EXPECT_EQ(ValueOf(store, b, "name"), "b");
    EXPECT_EQ(store.FindView(install, "keyC"), 0);
    EXPECT_TRUE(store.Items(install).empty()); // named views are not numbered items
}

TEST_F(StoreTest, ItemsKeepTheirOrderAndARemovedOneTakesItsRowsAlong)
{
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    const ViewId users = store.MakeView(kRootView, "users");
    for (const char* name : {"zero", "one", "two"}) {
        const ViewId user = store.AddItem(users);
        store.Put(user, "name", B(name));
        store.Put(store.MakeView(user, "deeper"), "x", B(name));
    }
    const ViewId removed = store.Items(users)[0];
    const ViewId removedDeeper = store.FindView(removed, "deeper");
    ASSERT_TRUE(store.RemoveView(removed));
    std::vector<ViewId> items = store.Items(users);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ValueOf(store, items[0], "name"), "one");
    EXPECT_EQ(ValueOf(store, items[1], "name"), "two");
    EXPECT_EQ(ValueOf(store, removed, "name"), "<none>");
    EXPECT_EQ(ValueOf(store, removedDeeper, "x"), "<none>");
    // A new item goes after the others, also after the last was removed.
    ASSERT_TRUE(store.RemoveView(items[1]));
    store.Put(store.AddItem(users), "name", B("three"));
    items = store.Items(users);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ValueOf(store, items[1], "name"), "three");
    ASSERT_TRUE(store.Commit());
    store.Close();
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_EQ(store.Items(store.FindView(kRootView, "users")), items);
}

TEST_F(StoreTest, AFileThatIsNotAStoreIsMovedAsideAndAFreshOneMade)
{
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"text", "this is not a database at all, just some text that is long enough to look like a header"},
        {"empty header", std::string(100, '\0')},
        {"cut database header", std::string("SQLite format 3") + std::string(1, '\0') + std::string(50, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::ofstream(m_path, std::ios::binary) << c.content;
        std::ofstream(m_path + "-journal", std::ios::binary) << "stale journal";
        std::ofstream(m_path + ".damaged", std::ios::binary) << "an earlier casualty";
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        EXPECT_EQ(store.MovedAsidePath(), m_path + ".damaged2");
        std::ifstream aside(m_path + ".damaged2", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.content);
        // A journal left beside the old file is never applied to the new one.
        EXPECT_FALSE(Exists(m_path + "-journal"));
        const ViewId view = store.MakeView(kRootView, "v");
        ASSERT_TRUE(store.Put(view, "k", B("v")));
        ASSERT_TRUE(store.Commit());
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A spoiled file, or none at all: its good copy takes its place, and the
// first commit after keeps the players in the good copy too.
TEST_F(StoreTest, ADamagedEmptyOrGoneStoreIsReplacedByItsLastGoodCopy)
{
    const struct
    {
        const char* name;
        std::function<std::string(const std::string&)> spoil;
        bool aside;
        bool gone = false; // the file is deleted instead of spoiled
    } cases[] = {
        {"cut", [](const std::string& bytes) { return bytes.substr(0, 1000); }, true},
        {"zeroed", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }, true},
        {"bits flipped in a table's page",
         [](const std::string& bytes) {
             std::string flipped = bytes;
             for (size_t at = 4096; at < 4096 + 16 && at < flipped.size(); ++at)
                 flipped[at] = char(flipped[at] ^ 0x5A);
             return flipped;
         },
         true},
        {"no bytes", [](const std::string&) { return std::string(); }, false},
        // A damaged schema that the database answers with "out of memory"
        // while it reads it: any failure but "busy" or "out of reach".
        {"a schema read as out of memory",
         [](const std::string&) {
             const char* fixtures = std::getenv("QL_TEST_FIXTURES");
             return ReadAll(std::string(fixtures ? fixtures : ".") +
                            "/../fuzz/corpus/store/schema_out_of_memory.db");
         },
         true},
        {"deleted", [](const std::string&) { return std::string(); }, false, true},
    };
    auto names = [this](Store& store) {
        std::string names;
        for (ViewId user : store.Items(store.FindView(kRootView, "users")))
            names += ValueOf(store, user, "name") + " ";
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string good = m_path + ".good";
        auto spoil = [&](const std::string& committed) {
            if (c.gone)
                std::remove(m_path.c_str());
            else
                std::ofstream(m_path, std::ios::binary | std::ios::trunc) << c.spoil(committed);
        };
        {
            Store store;
            ASSERT_TRUE(store.Open(m_path, good));
            EXPECT_EQ(store.HowFound(), Store::Found::kUsable);
            const ViewId users = store.MakeView(kRootView, "users");
            for (const char* name : {"ann", "bob", "cid"})
                ASSERT_TRUE(store.Put(store.AddItem(users), "name", B(name)));
            ASSERT_TRUE(store.Commit());
            EXPECT_TRUE(ReadAll(good) == ReadAll(m_path))
                << "the copy is the committed file: " << ReadAll(good).size() << " bytes of "
                << ReadAll(m_path).size();
            ASSERT_TRUE(store.Put(users, "pending", B("never committed")));
        }
        const std::string committed = ReadAll(m_path);
        ASSERT_GT(committed.size(), 4096u + 16u);
        ASSERT_EQ(c.spoil(committed).empty(), !c.aside) << "the case's file is missing";
        spoil(committed);
        {
            Store store;
            ASSERT_TRUE(store.Open(m_path, good));
            EXPECT_EQ(store.HowFound(), Store::Found::kRestored);
            EXPECT_EQ(!store.MovedAsidePath().empty(), c.aside);
            EXPECT_EQ(names(store), "ann bob cid ");
            EXPECT_EQ(ValueOf(store, store.FindView(kRootView, "users"), "pending"), "<none>");
            ASSERT_TRUE(store.Put(store.MakeView(kRootView, "globals"), "k", B("v")));
            ASSERT_TRUE(store.Commit());
        }
        // Read from a copy: opening the good copy itself would change it.
        const std::string copyOfGood = m_dir + "/copy_of_good";
        std::ofstream(copyOfGood, std::ios::binary) << ReadAll(good);
        {
            Store store;
            ASSERT_TRUE(store.Open(copyOfGood));
            EXPECT_EQ(names(store), "ann bob cid ") << "the good copy after the first commit";
        }

        // Without a good copy the store starts empty, and says so; a file
        // that is gone with its good copy is as one never made.
        spoil(committed);
        std::remove(good.c_str());
        Store store;
        ASSERT_TRUE(store.Open(m_path, good));
        EXPECT_EQ(store.HowFound(), c.gone ? Store::Found::kUsable : Store::Found::kStartedEmpty);
        EXPECT_EQ(store.FindView(kRootView, "users"), 0);
    }
}

TEST_F(StoreTest, AGoodCopyThatIsDamagedTooGivesAnEmptyStoreAndIsWrittenAgainAtTheNextCommit)
{
    const struct
    {
        const char* name;
        bool gone; // else damaged
        Store::Found found;
    } cases[] = {
        {"the file damaged", false, Store::Found::kStartedEmpty},
        // Nothing could be read from either: as a store never made.
        {"the file gone", true, Store::Found::kUsable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string good = m_path + ".good";
        if (!c.gone)
            std::ofstream(m_path, std::ios::binary) << "damaged";
        std::ofstream(good, std::ios::binary) << "damaged as well";
        Store store;
        ASSERT_TRUE(store.Open(m_path, good));
        EXPECT_EQ(store.HowFound(), c.found);
        EXPECT_EQ(store.MovedAsidePath().empty(), c.gone);
        ASSERT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("v")));
        ASSERT_TRUE(store.Commit());
        EXPECT_TRUE(ReadAll(good) == ReadAll(m_path))
            << ReadAll(good).size() << " bytes of " << ReadAll(m_path).size();
    }
}

TEST_F(StoreTest, AWriteThatCannotReachTheFileIsRefusedWithTheSystemsReason)
{
    {
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        ASSERT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("old")));
        ASSERT_TRUE(store.Commit());
    }
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // A reader that holds its lock keeps every commit out, as a disk that
    // takes nothing would.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM rows;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_TRUE(store.LastError().empty());
    const ViewId view = store.FindView(kRootView, "v");
    ASSERT_TRUE(store.Put(view, "k", B("new")));
    sqlite3_busy_timeout(reader, 0);
    EXPECT_FALSE(store.Commit());
    EXPECT_NE(store.LastError(), "");
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(store.Commit()) << "the change is still pending";
    EXPECT_TRUE(store.LastError().empty());
}

TEST_F(StoreTest, ADatabaseOfAnotherShapeIsMovedAside)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "CREATE TABLE rows(a); INSERT INTO rows VALUES(1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_EQ(store.MovedAsidePath(), m_path + ".damaged");
    EXPECT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("v")));
}

// Runs the statements on the file through a connection of its own.
void Execute(const std::string& path, const char* statements)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, statements, nullptr, nullptr, nullptr), SQLITE_OK) << statements;
    sqlite3_close(other);
}

// Whether the call returns within a few seconds: it runs in a child process,
// which is killed when it does not.
bool EndsInTime(const std::function<void()>& call)
{
    const pid_t child = fork();
    if (child == 0) {
        call();
        _exit(0);
    }
    for (int waited = 0; waited < 500; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

// What the call says, run in a child process of its own: where a limit it
// sets, such as the largest file it may write, must not reach the test.
std::string SaidByAChild(const std::function<std::string()>& call)
{
    int answer[2];
    if (pipe(answer) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        const std::string said = call();
        (void)!write(answer[1], said.data(), said.size());
        _exit(0);
    }
    close(answer[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; child > 0 && (got = read(answer[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(answer[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return said;
}

// A store with two top-level views, each with an item holding a row, whose
// view table the test then damages.
TEST_F(StoreTest, ViewsWhoseParentsLoopMakeTheStoreDamaged)
{
    struct Case
    {
        const char* what;
        const char* damage;
        bool damaged;
    };
    const Case cases[] = {
        {"a row takes the root's id under a top-level view", "INSERT INTO views(id, parent) VALUES(0, 1)",
         true},
        {"two views are each other's parent", "INSERT INTO views(id, parent) VALUES(50, 51), (51, 50)", true},
        {"a view is its own parent", "INSERT INTO views(id, parent, name) VALUES(60, 60, 'me')", true},
        {"a row takes the root's id under an item", "INSERT INTO views(id, parent) VALUES(0, 2)", true},
        {"a view whose parent is gone", "INSERT INTO views(id, parent, name) VALUES(70, 99, 'stray')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto damagedStore = [&] {
            std::filesystem::remove_all(m_dir);
            std::filesystem::create_directory(m_dir);
            Store store;
            ASSERT_TRUE(store.Open(m_path));
            for (const char* name : {"a", "b"}) {
                const ViewId item = store.AddItem(store.MakeView(kRootView, name));
                ASSERT_TRUE(store.Put(item, "k", B(name)));
            }
            ASSERT_TRUE(store.Commit());
            store.Close();
            Execute(m_path, c.damage);
        };
        // Removing a view of it ends (the first case looped for ever).
        damagedStore();
        EXPECT_TRUE(EndsInTime([&] {
            Store opened;
            if (!opened.Open(m_path) || !opened.RemoveView(opened.FindView(kRootView, "a")) ||
                !opened.Commit())
                _exit(1);
        }));
        damagedStore();
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        EXPECT_EQ(store.MovedAsidePath(), c.damaged ? m_path + ".damaged" : "");
        EXPECT_EQ(store.HowFound(), c.damaged ? Store::Found::kStartedEmpty : Store::Found::kUsable);
        EXPECT_EQ(store.FindView(kRootView, "b") != 0, !c.damaged);
    }
}

// A write that fails for want of room (files may not grow here) makes the
// database drop the whole transaction; the commit that follows reports that
// failure instead of a missing transaction, and fails rather than succeed
// without the changes.
TEST_F(StoreTest, ACommitAfterAFailedWriteDroppedTheChangesSaysWhy)
{
    {
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        ASSERT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("1")));
        ASSERT_TRUE(store.Commit());
    }
    const std::string said = SaidByAChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        Store store;
        if (!store.Open(m_path))
            return std::string();
        const ViewId view = store.FindView(kRootView, "v");
        struct stat info;
        stat(m_path.c_str(), &info);
        const rlimit limit = {rlim_t(info.st_size), rlim_t(info.st_size)};
        setrlimit(RLIMIT_FSIZE, &limit);
        // More than the database keeps in memory: it must write to grow.
        const bool put = store.Put(view, "big", Bytes(8 << 20, 'x'));
        const std::string putError = store.LastError();
        const bool committed = store.Commit();
        // Four lines: whether the write and the commit went through, and
        // what each said.
        return std::to_string(put) + "\n" + std::to_string(committed) + "\n" + putError + "\n" +
               store.LastError();
    });
    std::vector<std::string> lines;
    for (size_t start = 0, end; start <= said.size(); start = end + 1) {
        end = std::min(said.find('\n', start), said.size());
        lines.push_back(said.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 4u) << said;
    EXPECT_EQ(lines[0], "0") << "the write that could not grow the file";
    EXPECT_EQ(lines[1], "0") << "a commit without the changes";
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], lines[2]) << "the commit gives the write's reason";
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_EQ(ValueOf(store, store.FindView(kRootView, "v"), "k"), "1");
}

// A full disk, then space again: a change the disk refused was answered
// with its failure, and once there is room the next changes commit at the
// first try. Only changes that were taken and then lost with the refused one
// make the next commit fail, once, with the reason.
TEST_F(StoreTest, AfterAFullDiskTheFirstCommitOnceThereIsRoomKeepsItsChanges)
{
    const struct
    {
        const char* name;
        bool changedBeforeTheRefusal;
        const char* firstCommit; // "1" kept, "0" refused
    } cases[] = {
        {"nothing taken before", false, "1"},
        {"a change taken before and lost", true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        {
            Store store;
            ASSERT_TRUE(store.Open(m_path));
            ASSERT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("1")));
            ASSERT_TRUE(store.Commit());
        }
        const std::string said = SaidByAChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            Store store;
            if (!store.Open(m_path))
                return std::string();
            const ViewId view = store.FindView(kRootView, "v");
            if (c.changedBeforeTheRefusal)
                store.Put(view, "early", B("e"));
            struct stat info;
            stat(m_path.c_str(), &info);
            // The file may not grow: the disk is full.
            const rlimit full = {rlim_t(info.st_size), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &full);
            const bool refused = !store.Put(view, "big", Bytes(8 << 20, 'x'));
            // Room again.
            const rlimit room = {RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &room);
            const bool put = store.Put(store.AddItem(view), "name", B("ann"));
            const bool first = store.Commit();
            const std::string why = store.LastError();
            const bool second = store.Commit();
            return std::to_string(refused) + std::to_string(put) + std::to_string(first) +
                   std::to_string(second) + "\n" + why;
        });
        ASSERT_GE(said.size(), 5u) << said;
        EXPECT_EQ(said.substr(0, 2), "11") << "refused while full, taken with room";
        EXPECT_EQ(said.substr(2, 1), c.firstCommit) << said;
        EXPECT_EQ(said.substr(3, 1), "1") << "the second commit keeps the changes made with room";
        if (std::string(c.firstCommit) == "0") {
            EXPECT_GT(said.size(), 5u) << "the refused commit says why";
        }
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        const ViewId view = store.FindView(kRootView, "v");
        const std::vector<ViewId> items = store.Items(view);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(ValueOf(store, items[0], "name"), "ann");
        EXPECT_EQ(ValueOf(store, view, "big"), "<none>");
        EXPECT_EQ(ValueOf(store, view, "early"), "<none>");
    }
}

// A store that only reads holds no lock between its reads: another process
// (here another connection) commits meanwhile, and the reader sees it.
TEST_F(StoreTest, AStoreThatOnlyReadsNeverKeepsAnotherFromCommitting)
{
    Store reader;
    ASSERT_TRUE(reader.Open(m_path));
    const ViewId view = reader.MakeView(kRootView, "users");
    ASSERT_TRUE(reader.Put(view, "k", B("same")));
    ASSERT_TRUE(reader.Commit());
    EXPECT_TRUE(reader.Items(view).empty());
    EXPECT_EQ(ValueOf(reader, view, "k"), "same");
    // Writing the value the file holds already is no change either.
    ASSERT_TRUE(reader.Put(view, "k", B("same")));

    Store writer;
    ASSERT_TRUE(writer.Open(m_path));
    ASSERT_NE(writer.AddItem(writer.FindView(kRootView, "users")), 0);
    EXPECT_TRUE(writer.Commit()) << writer.LastError();
    EXPECT_EQ(reader.Items(view).size(), 1u);
    EXPECT_FALSE(reader.WasHeld());
}

// Another program holding the file past the wait: the store does not open,
// says why, and the file is neither moved aside nor replaced. Once let go,
// it opens with everything in it.
TEST_F(StoreTest, AFileAnotherProcessHoldsIsInUseAndNeverTakenForDamage)
{
    {
        Store store;
        ASSERT_TRUE(store.Open(m_path, m_path + ".good"));
        ASSERT_TRUE(store.Put(store.MakeView(kRootView, "v"), "k", B("1")));
        ASSERT_TRUE(store.Commit());
    }
    testing::LockHolder holder(m_path);
    ASSERT_TRUE(holder.Holding());
    {
        Store store;
        EXPECT_FALSE(store.Open(m_path, m_path + ".good"));
        EXPECT_EQ(store.HowFound(), Store::Found::kInUse);
        EXPECT_TRUE(store.WasHeld());
        EXPECT_NE(store.LastError().find("locked"), std::string::npos) << store.LastError();
        EXPECT_EQ(store.MovedAsidePath(), "");
        EXPECT_FALSE(Exists(m_path + ".damaged"));
    }
    holder.Release();
    Store store;
    ASSERT_TRUE(store.Open(m_path, m_path + ".good"));
    EXPECT_EQ(store.HowFound(), Store::Found::kUsable);
    EXPECT_EQ(ValueOf(store, store.FindView(kRootView, "v"), "k"), "1");
}

// Should another process damage the table while the store is open, removing
// a view still ends.
TEST_F(StoreTest, RemovingAViewEndsEvenWhenItsSubtreeLoops)
{
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    const ViewId top = store.MakeView(kRootView, "top");
    const ViewId below = store.MakeView(top, "below");
    ASSERT_TRUE(store.Put(below, "k", B("v")));
    ASSERT_TRUE(store.Commit());
    // Reopened, its transaction has read nothing yet: the other writer may
    // go ahead.
    store.Close();
    ASSERT_TRUE(store.Open(m_path));
    Execute(m_path,
            ("UPDATE views SET parent = " + std::to_string(below) + " WHERE id = " + std::to_string(top))
                .c_str());
    EXPECT_TRUE(EndsInTime([&] {
        if (!store.RemoveView(top))
            _exit(1);
    }));
}

// Tables the store's statements still prepare over, but that would lose what
// is written: each is moved aside like any damaged file.
TEST_F(StoreTest, TablesOfAnotherShapeAreMovedAside)
{
    const char* rows = "CREATE TABLE rows(view INTEGER NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
                       "PRIMARY KEY(view, key)) WITHOUT ROWID;";
    const char* views = "CREATE TABLE views(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT, "
                        "UNIQUE(parent, name));";
    const std::pair<const char*, std::string> cases[] = {
        {"an id that is no row id",
         std::string("CREATE TABLE views(id INTEGER PRMMARY KEY, parent INTEGER NOT NULL, name TEXT);") +
             rows},
        {"rows keyed by their view alone",
         std::string(views) + "CREATE TABLE rows(view INTEGER PRIMARY KEY, key TEXT, value BLOB);"},
        {"a column more", std::string("CREATE TABLE views(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, "
                                      "name TEXT, extra);") +
                              rows},
    };
    for (const auto& [what, schema] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directory(m_dir);
        Execute(m_path, schema.c_str());
        Store store;
        ASSERT_TRUE(store.Open(m_path));
        EXPECT_EQ(store.MovedAsidePath(), m_path + ".damaged");
        const ViewId view = store.MakeView(kRootView, "v");
        ASSERT_TRUE(store.Put(view, "k", B("1")));
        ASSERT_TRUE(store.Commit());
        Store again;
        ASSERT_TRUE(again.Open(m_path));
        EXPECT_EQ(ValueOf(again, again.FindView(kRootView, "v"), "k"), "1");
    }
    // The store's own tables, however their text is spaced, are no other shape.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directory(m_dir);
    Execute(m_path, (std::string(views) + rows).c_str());
    Store store;
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_EQ(store.MovedAsidePath(), "");
}

TEST_F(StoreTest, AFolderThatCannotHoldTheFileFailsToOpenWithoutMovingAnything)
{
    Store store;
    EXPECT_FALSE(store.Open(m_dir + "/missing/folder/prefsdb.dat"));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(store.MovedAsidePath().empty());
    EXPECT_FALSE(store.Put(1, "k", B("v")));
    EXPECT_TRUE(store.Items(kRootView).empty());
}

// A process killed at any moment, also in the middle of a commit, leaves the
// last committed state: every row of a batch carries the batch's number, so a
// half-written commit would show mixed numbers.
TEST_F(StoreTest, AKilledWriterNeverLeavesAHalfWrittenCommit)
{
    constexpr int kRows = 200;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Store store;
        if (!store.Open(m_path))
            _exit(1);
        const ViewId view = store.MakeView(kRootView, "v");
        for (int batch = 1;; ++batch) {
            for (int row = 0; row < kRows; ++row)
                store.Put(view, "row" + std::to_string(row),
                          B(std::to_string(batch) + std::string(300, 'x')));
            store.Commit();
            if (batch == 3)
                (void)!write(ready[1], "r", 1);
        }
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    usleep(3000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    Store store;
    ASSERT_TRUE(store.Open(m_path));
    EXPECT_TRUE(store.MovedAsidePath().empty());
    const ViewId view = store.FindView(kRootView, "v");
    ASSERT_NE(view, 0);
    const std::string first = ValueOf(store, view, "row0");
    ASSERT_NE(first, "<none>");
    EXPECT_GE(std::atoi(first.c_str()), 3);
    for (int row = 1; row < kRows; ++row)
        ASSERT_EQ(ValueOf(store, view, "row" + std::to_string(row)), first) << "row " << row;
}

} // namespace
} // namespace host::store
