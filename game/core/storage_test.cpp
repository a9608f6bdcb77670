/*
 * Checks the variable store from outside: a test binds variables to a store, loads it, changes
 * values through Get and saves, then compares the raw bytes in the user folder or loads them into
 * a new store and looks through Peek. Binding has to come before the first Load, and the binding
 * order fixes the layout of the file. The later tests damage, block or interrupt a save, or take
 * the managers away, and check which values survive. Cases in one test share the user folder, the
 * log and the once-a-run notice to the player, so they clear these between themselves.
 */
#include "game/core/storage.h"

#include "game/core/binary_stream.h"
#include "game/core/persistence_test_support.h"
#include "game/core/profile_manager.h"
#include "game/core/save_failure_notice.h"
#include "game/core/storage_manager.h"

#include "host/os/path_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using namespace QL50;
using testing::FatalMessageOf;

// The values leave a gap at 2, so an enumeration saved by its position rather than its number
// would show: Third is expected in the file as 3, 0, 0, 0.
enum class Kind : int
{
    First = 1,
    Third = 3,
};

// Bytes as they are written in the tests' expectations.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    // The cast keeps the low eight bits, so 0xFE gives the byte FE even where char is signed. NUL
    // bytes are ordinary content of the string and count in its size.
    for (int value : values)
        bytes.push_back(char(value));
    return bytes;
}

// A store of the game-state number with whatever variables a test binds.
using TestStore = StoreRoot<2, Storage>;

// The store and the caller share the variable, so a test can still read it while the store writes
// or reloads it. Call it before the store's first Load, since Bind is fatal afterwards; the order
// of the calls is the order of the values in the file.
template <class T> std::shared_ptr<PersistentVar<T>> BindNew(Storage& store, const T& defaultValue = T())
{
    auto variable = std::make_shared<PersistentVar<T>>(defaultValue);
    store.Bind(variable);
    return variable;
}

// Records the order in which a store's events fire.
struct EventLog
{
    // The handlers hold this log's address and nothing here takes them back, so the store must
    // fire no more events once the log is gone.
    explicit EventLog(Storage& store)
    {
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::BeforeReset), store.BeforeReset);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::AfterReset), store.AfterReset);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::DefaultsAssigned), store.DefaultsAssigned);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::BeforeLoad), store.BeforeLoad);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::AfterLoad), store.AfterLoad);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::BeforeSave), store.BeforeSave);
        Subscribe(new SimpleHandler<EventLog>(this, &EventLog::AfterSave), store.AfterSave);
    }
    void BeforeReset() { names += "BeforeReset "; }
    void AfterReset() { names += "AfterReset "; }
    void DefaultsAssigned() { names += "DefaultsAssigned "; }
    void BeforeLoad() { names += "BeforeLoad "; }
    void AfterLoad() { names += "AfterLoad "; }
    void BeforeSave() { names += "BeforeSave "; }
    void AfterSave() { names += "AfterSave "; }
    // Hands over the names and empties the log, so each expectation sees only what fired since the
    // last call. Every name brings a trailing space, which is why the expected strings end in one.
    std::string Take() { return std::exchange(names, std::string()); }

    std::string names;
};

// Without a profile manager the file stem falls back to "default", so a TestStore loaded under the
// name "" is kept in default_2.dat.
class StorageTest : public testing::PersistenceTest
{
protected:
    // Builds a store with the binder, loads it (the defaults, which are the
    // values, as there is no file), reaches one variable and saves.
    std::string SavedBytes(const std::function<std::function<void()>(Storage&)>& bind)
    {
        {
            TestStore store;
            // Binding happens here, before Load makes it fatal. The binder returns the function
            // that marks one variable, to be called after Load, since a load leaves nothing
            // marked.
            const std::function<void()> touch = bind(store);
            store.Load("");
            touch();
            EXPECT_TRUE(store.SaveIfDirty());
        }
        const std::string bytes = ReadUserFile("default_2.dat");
        // Without this the next case would load these bytes instead of its own defaults. The good
        // copy beside the file may stay, because it brings nothing back once the file itself is
        // gone.
        QL50::FileDelete("user:default_2.dat");
        return bytes;
    }
};

// Filters lines that were already taken from the log, so one take can be searched for several
// texts. The match is case-sensitive and the order is kept.
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// The returned function holds its own share of the variable. Get marks it although the value does
// not change, and one marked variable is enough to have the whole store written, defaults
// included.
template <class T> std::function<void()> Toucher(const std::shared_ptr<PersistentVar<T>>& variable)
{
    return [variable] { variable->Get(); };
}

TEST_F(StorageTest, ValuesAreWrittenInTheirFixedEncodings)
{
    struct Case
    {
        const char* name;
        std::function<std::function<void()>(Storage&)> bind;
        std::string bytes;
    };
    // The expected bytes carry no names or type tags, only values in binding order. A text is a
    // four-byte count that includes its NUL, low byte first, then the bytes: "abc" gives 4, 0, 0,
    // 0, a, b, c, 0. A container is a four-byte count followed by its entries.
    const Case cases[] = {
        {"a text", [](Storage& s) { return Toucher(BindNew<str>(s, "abc")); },
         Bytes({4, 0, 0, 0, 'a', 'b', 'c', 0})},
        {"the empty text", [](Storage& s) { return Toucher(BindNew<str>(s, "")); }, Bytes({1, 0, 0, 0, 0})},
        {"UTF-8 counts bytes", [](Storage& s) { return Toucher(BindNew<str>(s, "\xC3\xA9\xE2\x82\xAC")); },
         Bytes({6, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0})},
        {"a map in key order",
         [](Storage& s) {
             // Given as b, a but expected as a, b, because std::map iterates by key and not by
             // insertion.
             return Toucher(BindNew<std::map<str, unsigned>>(s, {{"b", 2}, {"a", 1}}));
         },
         Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 2, 0, 0, 0, 'b', 0, 2, 0, 0, 0})},
        {"empty containers",
         [](Storage& s) {
             // Four empty containers are four counts of zero, four bytes each, hence the 16 zero
             // bytes expected below.
             auto first = BindNew<std::vector<int>>(s);
             BindNew<std::list<std::pair<str, unsigned>>>(s);
             BindNew<std::set<str>>(s);
             BindNew<std::map<str, std::vector<str>>>(s);
             return Toucher(first);
         },
         std::string(16, '\0')},
        {"an unsigned and a bool are five bytes",
         [](Storage& s) {
             // 0x01020304 is written low byte first as 4, 3, 2, 1. The bool takes a single byte
             // with no padding, which makes five.
             auto first = BindNew<unsigned>(s, 0x01020304u);
             BindNew<bool>(s, true);
             return Toucher(first);
         },
         Bytes({4, 3, 2, 1, 1})},
        {"int, float and an enumeration",
         [](Storage& s) {
             // In two's complement -2 is FF FF FF FE, written from its low end. 1.0f has the bit
             // pattern 3F 80 00 00, which comes out as 0, 0, 0x80, 0x3F.
             auto first = BindNew<int>(s, -2);
             BindNew<float>(s, 1.0f);
             BindNew<Kind>(s, Kind::Third);
             return Toucher(first);
         },
         Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 3, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SavedBytes(c.bind), c.bytes);
    }
}

// Every type the game keeps, with values unlike the defaults of the store
// that reads them back.
struct Everything
{
    explicit Everything(Storage& store)
        : number(BindNew<int>(store, -1)), count(BindNew<unsigned>(store, 3)), flag(BindNew<bool>(store)),
          volume(BindNew<float>(store, 0.5f)), text(BindNew<str>(store, "default")),
          numbers(BindNew<std::vector<unsigned>>(store)),
          scenes(BindNew<std::list<std::pair<str, unsigned>>>(store)), names(BindNew<std::set<str>>(store)),
          lists(BindNew<std::map<str, std::vector<str>>>(store)),
          volumes(BindNew<std::map<Kind, float>>(store)),
          flags(BindNew<std::map<str, std::pair<bool, float>>>(store))
    {
    }
    // Each assignment goes through Get and so marks its variable. The values reach for edges: a
    // count above the largest signed int (2147483647), a text whose bytes outnumber its letters,
    // empty texts as entries and an empty list inside a map.
    void Fill()
    {
        number->Get() = -123456;
        count->Get() = 4000000000u;
        flag->Get() = true;
        volume->Get() = 0.85f;
        text->Get() = "caf\xC3\xA9";
        numbers->Get() = {1, 2, 3};
        scenes->Get() = {{"ho_study", 1}, {"", 2}};
        names->Get() = {"b", "a", ""};
        lists->Get() = {{"ho_study", {"list_cup", "list_quill"}}, {"empty", {}}};
        volumes->Get() = {{Kind::First, 0.25f}, {Kind::Third, 1.0f}};
        flags->Get() = {{"x", {true, 2.5f}}};
    }

    // Members are initialised in the order they are declared here, whatever the initialiser list
    // says, so this order decides the binding order and with it the file layout. The writing and
    // the reading store use the same struct and therefore agree.
    std::shared_ptr<PersistentVar<int>> number;
    std::shared_ptr<PersistentVar<unsigned>> count;
    std::shared_ptr<PersistentVar<bool>> flag;
    std::shared_ptr<PersistentVar<float>> volume;
    std::shared_ptr<PersistentVar<str>> text;
    std::shared_ptr<PersistentVar<std::vector<unsigned>>> numbers;
    std::shared_ptr<PersistentVar<std::list<std::pair<str, unsigned>>>> scenes;
    std::shared_ptr<PersistentVar<std::set<str>>> names;
    std::shared_ptr<PersistentVar<std::map<str, std::vector<str>>>> lists;
    std::shared_ptr<PersistentVar<std::map<Kind, float>>> volumes;
    std::shared_ptr<PersistentVar<std::map<str, std::pair<bool, float>>>> flags;
};

TEST_F(StorageTest, EveryKeptTypeReadsBackAsItWasSaved)
{
    {
        TestStore store;
        Everything values(store);
        EXPECT_TRUE(store.Load(""));
        // There is no explicit save: the store is left dirty and writes itself when the block
        // ends. The values object is destroyed first, but the store's own shared pointers keep the
        // variables alive until they are written.
        values.Fill();
    }
    TestStore store;
    Everything values(store);
    EXPECT_FALSE(store.Load("")) << "a file was read";
    EXPECT_EQ(values.number->Peek(), -123456);
    EXPECT_EQ(values.count->Peek(), 4000000000u);
    EXPECT_TRUE(values.flag->Peek());
    // Exact comparison is right here, since the four bytes of a float come back bit for bit.
    EXPECT_EQ(values.volume->Peek(), 0.85f);
    EXPECT_STREQ(values.text->Peek().c_str(), "caf\xC3\xA9");
    EXPECT_EQ(values.numbers->Peek(), (std::vector<unsigned>{1, 2, 3}));
    ASSERT_EQ(values.scenes->Peek().size(), 2u);
    EXPECT_STREQ(values.scenes->Peek().front().first.c_str(), "ho_study");
    EXPECT_EQ(values.names->Peek().size(), 3u);
    ASSERT_EQ(values.lists->Peek().count("ho_study"), 1u);
    EXPECT_EQ(values.lists->Peek().at("ho_study").size(), 2u);
    EXPECT_TRUE(values.lists->Peek().at("empty").empty());
    EXPECT_EQ(values.volumes->Peek().at(Kind::First), 0.25f);
    EXPECT_EQ(values.flags->Peek().at("x"), std::make_pair(true, 2.5f));
    EXPECT_FALSE(store.IsDirty()) << "reading through Peek marks nothing";
}

// The store of the damaged-file cases: a number, a text, a list of texts and
// a number, with defaults unlike the saved values.
struct Damaged
{
    // Each default differs from the value saved by the tests, so the text from Describe shows for
    // each variable whether it was read or defaulted.
    explicit Damaged(Storage& store)
        : first(BindNew<unsigned>(store, 7)), text(BindNew<str>(store, "d")),
          list(BindNew<std::vector<str>>(store, {"x"})), last(BindNew<unsigned>(store, 9))
    {
    }
    // Reads through Peek only, so describing a store never marks it. The untouched defaults give
    // "7 d [x;] 9", the whole file "1 hello [p;q;] 5".
    std::string Describe() const
    {
        std::string out = std::to_string(first->Peek()) + " " + text->Peek().c_str() + " [";
        for (const str& entry : list->Peek())
            out += std::string(entry.c_str()) + ";";
        return out + "] " + std::to_string(last->Peek());
    }

    std::shared_ptr<PersistentVar<unsigned>> first;
    std::shared_ptr<PersistentVar<str>> text;
    std::shared_ptr<PersistentVar<std::vector<str>>> list;
    std::shared_ptr<PersistentVar<unsigned>> last;
};

// Loads the damaged-file store twice, each in a store made afresh: what the
// first load mends, the second finds mended.
void ExpectTwoLoadsToGive(const std::string& expected)
{
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "the first load" : "the second load");
        // Made inside the loop, so the second load starts from the disk alone and not from what
        // the first one left in memory.
        TestStore store;
        Damaged values(store);
        store.Load("");
        EXPECT_EQ(values.Describe(), expected);
    }
}

// These files are written by hand with no good copy beside them, so damage can only fall back to
// the defaults. Each case first loads the whole file and then the damaged one into the same store,
// which would expose a value left over from the first load.
TEST_F(StorageTest, ADamagedFileKeepsWhatItHoldsInFullAndDefaultsTheRestWithOneWarning)
{
    // The whole file: 1, "hello", ["p", "q"], 5.
    const std::string whole = Bytes({1, 0, 0, 0, 6, 0, 0, 0}) + std::string("hello", 6) +
                              Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'p', 0, 2, 0, 0, 0, 'q', 0, 5, 0, 0, 0});
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* values;
    };
    // In the whole file the number takes bytes 0 to 3, the text 4 to 13, the list 14 to 29 and the
    // last number 30 to 33. A cut at 24 keeps "p" in full, yet the list is taken whole or not at
    // all and stays [x;]. After the first value that fails, the rest keep their defaults even when
    // bytes follow: the text without its NUL has a 5 behind it, but the last number stays 9.
    const Case cases[] = {
        {"cut inside the first number", whole.substr(0, 2), "7 d [x;] 9"},
        {"cut inside the text", whole.substr(0, 10), "1 d [x;] 9"},
        {"cut inside the list", whole.substr(0, 24), "1 hello [x;] 9"},
        {"cut inside the last number", whole.substr(0, whole.size() - 1), "1 hello [p;q;] 9"},
        {"a count of 0xFFFFFFFF", whole.substr(0, 14) + Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "1 hello [x;] 9"},
        {"a text longer than the file", Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), "1 d [x;] 9"},
        {"a text without its NUL", Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 5, 0, 0, 0}), "1 d [x;] 9"},
        {"a text of length 0", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "1 d [x;] 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile("default_2.dat", whole);
        // The store name goes between the number and the extension, so Load("bad") reads this file
        // while Load("") reads the whole one.
        WriteUserFile("default_2bad.dat", c.bytes);
        TestStore store;
        Damaged values(store);
        // The previous load's values must not survive into the damaged one.
        store.Load("");
        ASSERT_EQ(values.Describe(), "1 hello [p;q;] 5");
        // The result is dropped on purpose: this takes away the earlier lines, so the warnings
        // counted below come from the damaged load alone.
        LogLinesWith("");
        // False because a file was read, damaged or not; true is kept for the case where the
        // defaults were assigned for want of a file.
        EXPECT_FALSE(store.Load("bad"));
        EXPECT_EQ(values.Describe(), c.values);
        const std::vector<std::string> warnings = LogLinesWith("WARNING");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("user:default_2bad.dat"), std::string::npos) << warnings[0];
        // The defaults that stand in for lost values are not marked, so destroying the store does
        // not write them over the damaged file.
        EXPECT_FALSE(store.IsDirty());
    }
    // A whole file gives no warning; bytes beyond what is bound are ignored.
    WriteUserFile("default_2.dat", whole + "more");
    TestStore store;
    Damaged values(store);
    LogLinesWith("");
    store.Load("");
    EXPECT_EQ(values.Describe(), "1 hello [p;q;] 5");
    EXPECT_TRUE(LogLinesWith("WARNING").empty());
}

// Every save leaves a good copy beside the file, which a damaged file gives
// way to, also where the damage reads as sound values (a flipped byte). The
// player is told once a run what was kept.
TEST_F(StorageTest, ADamagedFileGivesWayToItsGoodCopyAndThePlayerIsToldWhatWasKept)
{
    // Flipping bit 2 turns the first byte from 1 into 5. The file still has its full length and
    // parses as a sound number, so only comparing it with the good copy can show the damage.
    const auto flip = [](std::string bytes) {
        bytes[0] = char(bytes[0] ^ 0x04);
        return bytes;
    };
    const struct
    {
        const char* name;
        std::function<std::string(const std::string&)> file;
        std::function<std::string(const std::string&)> goodCopy; // null: none
        const char* values;
        bool told;
        const char* warning;
        std::function<std::string(const std::string&)> temporary; // null: none
    } cases[] = {
        {"a flipped byte", flip, [](const std::string& good) { return good; }, "1 hello [p;q;] 5", true,
         "its good copy was read", nullptr},
        // Only the good copy's own bytes waiting whole make it the newer.
        {"a flipped byte, a part of the file waiting beside it", flip,
         [](const std::string& good) { return good; }, "1 hello [p;q;] 5", true, "its good copy was read",
         [](const std::string& bytes) { return bytes.substr(0, 10); }},
        {"cut short", [](const std::string& bytes) { return bytes.substr(0, 10); },
         [](const std::string& good) { return good; }, "1 hello [p;q;] 5", true, "its good copy was read",
         nullptr},
        {"cut short, no good copy", [](const std::string& bytes) { return bytes.substr(0, 10); }, nullptr,
         "1 d [x;] 9", true, "has no good copy", nullptr},
        {"sound, its good copy damaged", [](const std::string& bytes) { return bytes; }, flip,
         "1 hello [p;q;] 5", false, nullptr, nullptr},
        {"sound, its good copy cut", [](const std::string& bytes) { return bytes; },
         [](const std::string& good) { return good.substr(0, good.size() - 1); }, "1 hello [p;q;] 5", false,
         nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notice lasts for the whole run, so without this a case that tells the player would
        // make the later ones look told as well.
        ResetSaveFailureNotice();
        {
            // The files come from a real save, since these cases need the good copy that a save
            // writes as well as the file. They are altered only after the store is gone.
            TestStore store;
            Damaged values(store);
            store.Load("");
            values.first->Get() = 1;
            values.text->Get() = "hello";
            values.list->Get() = {"p", "q"};
            values.last->Get() = 5;
            ASSERT_TRUE(store.SaveIfDirty());
        }
        ASSERT_TRUE(UserFileExists("default_2.dat.good"));
        const std::string whole = ReadUserFile("default_2.dat");
        const std::string good = ReadUserFile("default_2.dat.good");
        WriteUserFile("default_2.dat", c.file(whole));
        if (c.goodCopy)
            WriteUserFile("default_2.dat.good", c.goodCopy(good));
        else
            QL50::FileDelete("user:default_2.dat.good");
        if (c.temporary)
            WriteUserFile("default_2.dat.tmp", c.temporary(whole));
        LogLinesWith("");
        ExpectTwoLoadsToGive(c.values);
        EXPECT_EQ(IsDamagedSaveNoticed(), c.told);
        const std::vector<std::string> warnings = LogLinesWith("WARNING");
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // Two loads give two lines: the first load does not stop the second from finding the
            // file damaged again.
            ASSERT_EQ(warnings.size(), 2u) << "a line each load";
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        }
        // Takes the good copies and temporary files too, which would otherwise take part in the
        // next case's loads.
        for (const std::string& file : UserFiles())
            std::filesystem::remove(UserPath(file));
    }
    ResetSaveFailureNotice();
    // The good copy of a file that is gone brings nothing back.
    WriteUserFile("default_2.dat.good", "left behind");
    TestStore store;
    Damaged values(store);
    EXPECT_TRUE(store.Load(""));
    EXPECT_EQ(values.Describe(), "7 d [x;] 9");
    EXPECT_FALSE(IsDamagedSaveNoticed());
}

// The user folder as each sync of a save finds it, copied aside: what a run
// killed there leaves on the disk.
struct KilledRuns
{
    std::string folder;
    std::string copies;
    // What each sync was for, in order; entry i belongs to the folder named i under copies.
    std::vector<std::string> syncs;
};
// The sync observer is a plain function without a context argument, so it finds its run through
// this pointer. It is set only while the observed save runs.
KilledRuns* g_killedRuns = nullptr;

void CopyAtSync(const std::string& what)
{
    // The count before the new entry is added names the folder, so the first sync is copied to
    // "0". The copies lie outside the user folder, or each copy would contain the earlier ones.
    const std::string copy = g_killedRuns->copies + "/" + std::to_string(g_killedRuns->syncs.size());
    std::filesystem::copy(g_killedRuns->folder, copy, std::filesystem::copy_options::recursive);
    g_killedRuns->syncs.push_back(what);
}

// Wherever a run ends in a save, the next load finds the old values or the
// new ones, and never tells of damage. Ended after the good copy took the
// new values, but before the file did, the new values wait whole beside it:
// the load takes them up, says so in the log and finishes the save.
TEST_F(StorageTest, ARunKilledAnywhereInASaveLeavesTheOldOrTheNewValuesAndNoWordOfDamage)
{
    // Only sets the values; the caller saves. The list and the last number are the same both
    // times, so old and new differ in the first number and the text, and a mixture such as "2 old"
    // would match neither.
    const auto saveValues = [](Damaged& values, unsigned first, const char* text) {
        values.first->Get() = first;
        values.text->Get() = text;
        values.list->Get() = {"p", "q"};
        values.last->Get() = 5;
    };
    KilledRuns runs{UserPath(""), m_root + "/killed", {}};
    std::filesystem::create_directory(runs.copies);
    std::string newFile;
    {
        TestStore store;
        Damaged values(store);
        store.Load("");
        saveValues(values, 1, "old");
        ASSERT_TRUE(store.SaveIfDirty());
        saveValues(values, 2, "new");
        // Set before the observer is installed, because CopyAtSync uses it at once. The first save
        // above ran unobserved, so the copies hold only the syncs of the second.
        g_killedRuns = &runs;
        host::os::SetSyncObserver(&CopyAtSync);
        // The result is kept and checked later, so that a failed check cannot leave the test with
        // the observer still installed and pointing at a run that is gone.
        const bool saved = store.SaveIfDirty();
        host::os::SetSyncObserver(nullptr);
        g_killedRuns = nullptr;
        ASSERT_TRUE(saved);
        newFile = ReadUserFile("default_2.dat");
    }
    // The table below keeps pointers into this string, so it has to outlive the cases.
    const std::string folder = "folder " + m_root + "/user";
    const struct
    {
        const char* name;
        const char* sync;
        const char* values;
        bool takenUp;
    } cases[] = {
        {"the new file written aside", "file", "1 old [p;q;] 5", false},
        {"the new good copy written aside", "file", "1 old [p;q;] 5", false},
        {"the good copy in place", folder.c_str(), "2 new [p;q;] 5", true},
        {"the file in place", folder.c_str(), "2 new [p;q;] 5", false},
    };
    // The rows are matched to the syncs by position: both files are written aside first, then each
    // rename is followed by a sync of the folder. With a different count the loop would look for
    // copies that do not exist.
    ASSERT_EQ(runs.syncs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runs.syncs[i], c.sync);
        ResetSaveFailureNotice();
        std::filesystem::remove_all(UserPath(""));
        std::filesystem::copy(runs.copies + "/" + std::to_string(i), UserPath(""),
                              std::filesystem::copy_options::recursive);
        // The folder was exchanged behind the platform's back, so the index of files has to be
        // built again before a load relies on it.
        QL50::BuildFileIndex();
        LogLinesWith("");
        ExpectTwoLoadsToGive(c.values);
        EXPECT_FALSE(IsDamagedSaveNoticed());
        // Taken once and searched twice below. The lines cover both loads, so a single "taken up"
        // line means that the second load found nothing left to finish.
        const std::vector<std::string> lines = LogLinesWith("");
        EXPECT_TRUE(LinesWith(lines, "WARNING").empty());
        EXPECT_EQ(LinesWith(lines, "its good copy, which is whole, was taken up").size(), c.takenUp ? 1u : 0u)
            << "once: the save is finished";
        if (c.takenUp) {
            EXPECT_EQ(ReadUserFile("default_2.dat"), newFile);
            EXPECT_FALSE(UserFileExists("default_2.dat.tmp"));
        }
    }
}

TEST_F(StorageTest, OnlyAVariableReachedThroughGetMakesTheStoreWrite)
{
    TestStore store;
    auto count = BindNew<unsigned>(store, 4);
    auto name = BindNew<str>(store, "n");
    store.Load("");
    // True with no file written: false is reserved for a write that was needed and failed.
    EXPECT_TRUE(store.SaveIfDirty());
    EXPECT_FALSE(UserFileExists("default_2.dat"));

    EXPECT_EQ(count->Peek(), 4u);
    store.Reset();
    EXPECT_TRUE(store.SaveIfDirty());
    EXPECT_FALSE(UserFileExists("default_2.dat")) << "neither Peek nor Reset marks the store";

    // A read through Get counts as a change.
    EXPECT_STREQ(name->Get().c_str(), "n");
    EXPECT_TRUE(store.IsDirty());
    EXPECT_TRUE(store.SaveIfDirty());
    // Only the text was reached, yet the number is written too, with its default 4: a store is
    // saved completely or not at all.
    EXPECT_EQ(ReadUserFile("default_2.dat"), Bytes({4, 0, 0, 0, 2, 0, 0, 0, 'n', 0}));
    EXPECT_FALSE(store.IsDirty());
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"default_2.dat", "default_2.dat.good"}))
        << "no temporary file is left";
}

TEST_F(StorageTest, EventsFireInTheirOrderAroundLoadSaveAndReset)
{
    TestStore store;
    EventLog events(store);
    auto value = BindNew<int>(store, 1);
    EXPECT_TRUE(store.Load(""));
    EXPECT_EQ(events.Take(), "BeforeLoad DefaultsAssigned AfterLoad ");
    store.SaveIfDirty();
    EXPECT_EQ(events.Take(), "") << "a clean store does not save";
    value->Get() = 2;
    store.SaveIfDirty();
    EXPECT_EQ(events.Take(), "BeforeSave AfterSave ");
    // The save just before left a file, so this load reads it and DefaultsAssigned does not fire.
    EXPECT_FALSE(store.Reload());
    EXPECT_EQ(events.Take(), "BeforeLoad AfterLoad ");
    store.Reset();
    EXPECT_EQ(events.Take(), "BeforeReset AfterReset ");
    // The file holds 2, but Reset goes back to the default given at binding and does not read the
    // file.
    EXPECT_EQ(value->Peek(), 1);

    // A store without variables loads with its events and never writes.
    TestStore empty;
    EventLog emptyEvents(empty);
    EXPECT_TRUE(empty.Load("none"));
    empty.SaveIfDirty();
    EXPECT_EQ(emptyEvents.Take(), "BeforeLoad DefaultsAssigned AfterLoad ");
    EXPECT_FALSE(UserFileExists("default_2none.dat"));
}

TEST_F(StorageTest, BindingAfterALoadAndReachingAnUnboundValueAreFatal)
{
    TestStore store;
    BindNew<int>(store);
    store.Load("");
    EXPECT_EQ(FatalMessageOf([&] { BindNew<int>(store); }),
              "Load was already called, no new variables can be binded");
    // A reload must not open the store for binding again, so the same call is tried once more.
    store.Reload();
    EXPECT_EQ(FatalMessageOf([&] { BindNew<int>(store); }),
              "Load was already called, no new variables can be binded");

    StorageValue<unsigned> unbound;
    const std::string unboundMessage = "Can not return value from PersistentVar because this value is not "
                                       "binded to any PersistentStorrage!!!";
    EXPECT_EQ(FatalMessageOf([&] { unbound->Get(); }), unboundMessage);
    EXPECT_EQ(FatalMessageOf([&] { unbound->Peek(); }), unboundMessage);

    // A value bound after its owner's store went away is unbound again.
    StorageValueDefault<int, -1> outlives;
    {
        TestStore gone;
        // The store shares the variable with its owner, so the variable outlives the store. The
        // store has to detach it when it goes, or the Get after the block would try to mark a
        // store that no longer exists.
        gone.Bind(outlives.GetVariable());
        gone.Load("");
        EXPECT_EQ(outlives->Peek(), -1);
    }
    EXPECT_EQ(FatalMessageOf([&] { outlives->Get(); }), unboundMessage);
}

// A save that fails at any step leaves the old file and its good copy as
// they were, the changes marked, and tells the player whether the disk is
// full; once the way is clear again the next save writes both. A link to
// /dev/full is a disk that is full, for whichever file is written through it.
TEST_F(StorageTest, ASaveThatCannotWriteKeepsTheOldFileItsGoodCopyAndTheChanges)
{
    const struct
    {
        const char* name;
        const char* blocked;
        bool folder; // else a full disk
        const char* why;
    } cases[] = {
        {"a folder where the file goes first", "default_2.dat.tmp", true, "Is a directory"},
        {"a folder where the good copy goes first", "default_2.dat.good.tmp", true, "Is a directory"},
        {"the disk full for the file", "default_2.dat.tmp", false, "No space left on device"},
        {"the disk full for the good copy", "default_2.dat.good.tmp", false, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is told once a run, so the notice is reset for each case to be able to count
        // its own line.
        ResetSaveFailureNotice();
        TestStore store;
        auto value = BindNew<unsigned>(store, 1);
        store.Load("");
        // The first save succeeds and leaves 2 in the file and its good copy. The blocked save
        // then tries to write 3, so bytes from the failed try would show.
        value->Get() = 2;
        ASSERT_TRUE(store.SaveIfDirty());
        const std::string saved = ReadUserFile("default_2.dat");
        const std::string good = ReadUserFile("default_2.dat.good");

        if (c.folder)
            std::filesystem::create_directory(UserPath(c.blocked));
        else
            std::filesystem::create_symlink("/dev/full", UserPath(c.blocked));
        value->Get() = 3;
        LogLinesWith("");
        EXPECT_FALSE(store.SaveIfDirty());
        EXPECT_EQ(ReadUserFile("default_2.dat"), saved);
        EXPECT_EQ(ReadUserFile("default_2.dat.good"), good) << "the good copy is never given up";
        std::vector<std::string> left = {"default_2.dat", "default_2.dat.good"};
        // The blocking folder was made by the test and is expected to stay; for the full disk no
        // entry is expected under the temporary name.
        if (c.folder)
            left.push_back(c.blocked);
        EXPECT_EQ(UserFiles(), left) << "nothing is left half written";
        EXPECT_TRUE(store.IsDirty());
        const std::vector<std::string> lines = LogLinesWith("");
        const std::vector<std::string> errors = LinesWith(lines, "ERROR");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("user:default_2.dat"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
        EXPECT_EQ(LinesWith(lines, "Telling the player that progress is not saved in " + m_root +
                                       "/user, where the disk is full")
                      .size(),
                  c.folder ? 0u : 1u);

        // Removes the link itself and not what it points to, and does no harm if the name is
        // already gone.
        std::filesystem::remove(UserPath(c.blocked));
        // No new Get is needed, because the failed save left the variable marked.
        EXPECT_TRUE(store.SaveIfDirty());
        EXPECT_EQ(ReadUserFile("default_2.dat"), Bytes({3, 0, 0, 0}));
        EXPECT_EQ(ReadUserFile("default_2.dat.good").substr(0, 4), Bytes({3, 0, 0, 0}));
        EXPECT_EQ(UserFiles(), (std::vector<std::string>{"default_2.dat", "default_2.dat.good"}));
        // The next case starts without a file and so with its default. The store of this case is
        // clean by now, so its destructor does not write the file again.
        QL50::FileDelete("user:default_2.dat");
        QL50::FileDelete("user:default_2.dat.good");
    }
    ResetSaveFailureNotice();
}

TEST_F(StorageTest, ADirtyStoreSavesWhenDestroyedOnlyWhileBothManagersExist)
{
    struct Case
    {
        const char* name;
        bool destroyStorageManager;
        bool destroyProfileManager;
        bool saveOnDestruction;
        bool saves;
    };
    const Case cases[] = {
        {"both managers", false, false, true, true},
        {"switched off", false, false, false, false},
        {"no storage manager", true, false, true, false},
        {"no profile manager", false, true, true, false},
        {"neither", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile manager comes first, because the storage manager looks it up in its
        // constructor to subscribe to the user switch. The store comes last, because it notes at
        // construction whether a storage manager exists.
        CreateProfileManager();
        CreateStorageManager();
        auto store = std::make_unique<TestStore>();
        ASSERT_EQ(GetStorageManager()->GetStores().size(), 1u);
        auto value = BindNew<unsigned>(*store, 1);
        store->Load("");
        value->Get() = 2;
        store->SetSaveOnDestruction(c.saveOnDestruction);
        // Going before the storage manager is allowed: that one compares its stored pointer with
        // the current profile manager and unsubscribes only when they are the same.
        if (c.destroyProfileManager)
            DestroyProfileManager();
        if (c.destroyStorageManager)
            DestroyStorageManager();
        // Destroying the store at this point, and not at the end of the scope, lets the checks
        // below see what the destructor wrote and that the store took itself off the manager's
        // list.
        store.reset();
        EXPECT_EQ(UserFileExists("default_2.dat"), c.saves);
        if (GetStorageManager() != nullptr) {
            EXPECT_TRUE(GetStorageManager()->GetStores().empty());
        }
        // Destroying it a second time does nothing, as the global pointer is already null.
        DestroyStorageManager();
        DestroyProfileManager();
        QL50::FileDelete("user:default_2.dat");
    }
}

TEST_F(StorageTest, DeletingOneNumbersFilesResetsItsStoresAndSavesTheOthersFirst)
{
    CreateProfileManager();
    CreateStorageManager();
    {
        TestStore deleted;
        StoreRoot<3, Storage> kept;
        auto gone = BindNew<unsigned>(deleted, 1);
        auto stays = BindNew<unsigned>(kept, 1);
        deleted.Load("");
        kept.Load("");
        gone->Get() = 2;
        ASSERT_TRUE(deleted.SaveIfDirty());
        ASSERT_TRUE(UserFileExists("default_2.dat"));
        // Left unsaved on purpose. DeleteStoreFiles reloads store 3 as well, which would lose this
        // value if the dirty stores were not saved first.
        stays->Get() = 2;

        GetStorageManager()->DeleteStoreFiles(2);
        EXPECT_FALSE(UserFileExists("default_2.dat"));
        // The file is deleted after the saving and before the reload, so the reload finds none and
        // assigns the default 1.
        EXPECT_EQ(gone->Peek(), 1u) << "back to its default";
        EXPECT_EQ(ReadUserFile("default_3.dat"), Bytes({2, 0, 0, 0})) << "saved before the reload";
        EXPECT_EQ(stays->Peek(), 2u);
    }
    // The block above has ended, so both stores have left the manager's list before it is
    // destroyed.
    DestroyStorageManager();
    DestroyProfileManager();
    QL50::FileDelete("user:default_2.dat");
    QL50::FileDelete("user:default_3.dat");
}

} // namespace
} // namespace zandor_interactive
