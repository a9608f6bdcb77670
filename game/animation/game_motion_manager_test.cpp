/*
 * Tests the keeper of parked motions by comparing its store file byte for byte and by running
 * restored chains on screens. Small helpers assemble files by hand, so the loader can be given
 * sound, cut and contradictory ones. A file has to be written before the keeper exists, because
 * the keeper's constructor loads it. Screens then take the motions back with LoadMotionStates and
 * park them with SaveMotionStates, while Restart puts a save and a reload in between. An update of
 * a screen counts as 16 ms, which the frame counts in the tests rely on.
 */
#include "game/animation/motion_test_support.h"

#include "game/core/binary_stream.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace zandor_interactive {
namespace {

// Copies the bytes in the order the running machine uses; 5 becomes 05 00 00 00 on a little-endian
// one.
std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

std::string F32(float value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The length counts the closing zero: "D7" is written as 3, the two letters and a zero, 7 bytes in
// all. An empty text takes 5, the figure used for the smallest motion record.
std::string Text(const std::string& text)
{
    return U32(uint32_t(text.size() + 1)) + text + std::string(1, '\0');
}

// The base record with its follower names.
std::string Record(const std::string& name, uint32_t priority, uint32_t state, float progress,
                   std::initializer_list<std::string> followers)
{
    // The fixed 1 after the priority is the placement. The kind goes in front of this and the
    // kind's own data behind it, both added by the caller.
    std::string bytes =
        Text(name) + U32(priority) + U32(1) + U32(state) + F32(progress) + U32(uint32_t(followers.size()));
    for (const std::string& follower : followers)
        bytes += Text(follower);
    return bytes;
}

// One key's state: motions already encoded with their kinds, then the running
// names; a whole file adds the key count, the key and the counter.
std::string StoreFile(const std::string& key, uint32_t motionCount, const std::string& motions,
                      std::initializer_list<std::string> running, uint32_t counter = 0)
{
    // The leading 1 is the number of keys. The motion count is passed apart from the motion bytes,
    // so a test can claim more records than it supplies.
    std::string bytes = U32(1) + Text(key) + U32(motionCount) + motions + U32(uint32_t(running.size()));
    for (const std::string& name : running)
        bytes += Text(name);
    return bytes + U32(counter);
}

// Collects what Lua passes to Note. It outlives a single test, so SetUp and ExpectSavedCall empty
// it.
std::string g_noted;

void Note(const QL50::str& text)
{
    g_noted += text.c_str();
}

class GameMotionManagerTest : public test::MotionTest
{
protected:
    void SetUp() override
    {
        test::MotionTest::SetUp();
        g_noted.clear();
    }

    void TearDown() override
    {
        // The keeper goes before the base fixture is taken down, because its destructor may still
        // write the store.
        DestroyGameMotionManager();
        test::MotionTest::TearDown();
    }

    // The 8 is the store number the keeper is declared with.
    std::string StorePath() const { return m_userDir + "/default_8.dat"; }
    std::string ReadStore() const
    {
        std::ifstream in(StorePath(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Put there by hand: no good copy of an earlier save stands beside it.
    void WriteStore(const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a keeper loads it.
        std::ofstream(StorePath(), std::ios::binary) << bytes;
        std::remove((StorePath() + ".good").c_str());
    }

    // The first call makes the keeper and so loads the store; later calls return the same one
    // until it is destroyed.
    GameMotionManager& Keeper()
    {
        CreateGameMotionManager();
        return *GetGameMotionManager();
    }
    // The session's end and the next start: the store is saved and read.
    void Restart()
    {
        DestroyGameMotionManager();
        CreateGameMotionManager();
    }
    void SaveStore()
    {
        // Called only for its mark: SaveIfDirty then writes the file even when nothing has
        // changed.
        Keeper().GetStates();
        ASSERT_TRUE(Keeper().GetStore().SaveIfDirty());
    }

    // Two managers made one after the other with the same key stand for one screen that is closed
    // and opened again.
    std::unique_ptr<MotionManager> Screen(const char* key)
    {
        auto manager = std::make_unique<MotionManager>();
        manager->SetKey(key);
        manager->SetPersistent(true);
        return manager;
    }

    // D7, a 2000 ms delay, then L7, both persistent, parked for "pipes".
    void ParkPipes()
    {
        auto chain = Chain({Delay("D7", 1, 2000), Call("L7", 1, "Mark('L7')")});
        Keeper().AddMotion("pipes", chain);
    }

    // The Lua text to restore, what it must add to the marks, what must reach Note, and how many
    // new MOTION warnings it must cause.
    struct SavedCallCase
    {
        const char* code;
        const char* marks;
        const char* noted;
        int warnings;
    };
    // A saved call motion "L" holding the case's code, followed by "M", which
    // always marks "|after": the code runs (or is refused) and the chain goes on.
    void ExpectSavedCall(const SavedCallCase& c)
    {
        ASSERT_TRUE(Lua("marks = ''"));
        g_noted.clear();
        // An existing keeper has to go before the file is written, or its own save on destruction
        // could replace these bytes.
        DestroyGameMotionManager();
        WriteStore(StoreFile("s", 2,
                             U32(5) + Record("L", 1, 3, 0.0f, {"M"}) + Text(c.code) + U32(5) +
                                 Record("M", 1, 1, 0.0f, {}) + Text("Mark('|after')"),
                             {"L"}));
        Keeper();
        // Counted from here because the log carries over from one case to the next.
        const int before = Warnings("MOTION");
        auto screen = Screen("s");
        screen->LoadMotionStates();
        Run(*screen, 2);
        EXPECT_EQ(Marks(), std::string(c.marks) + "|after") << c.code;
        EXPECT_EQ(g_noted, c.noted) << c.code;
        EXPECT_EQ(Warnings("MOTION") - before, c.warnings) << c.code;
    }

    // The bytes ParkPipes must lead to: D7 as kind 2 with its follower's name and 2000 ms, then L7
    // as kind 5 with its Lua text. D7 alone is running and the counter is 0.
    const std::string kPipesFile = StoreFile("pipes", 2,
                                             U32(2) + Record("D7", 1, 1, 0.0f, {"L7"}) + U32(2000) + U32(5) +
                                                 Record("L7", 1, 1, 0.0f, {}) + Text("Mark('L7')"),
                                             {"D7"});
};

// A key without a state is no error: the screen simply ends up with nothing running.
TEST_F(GameMotionManagerTest, AStoreWithoutAFileStartsEmpty)
{
    EXPECT_TRUE(Keeper().PeekStates().empty());
    EXPECT_EQ(Keeper().GetNameCounter(), 0u);
    auto screen = Screen("pipes");
    screen->LoadMotionStates();
    EXPECT_TRUE(screen->GetRunning().empty());
}

TEST_F(GameMotionManagerTest, AParkedChainIsWrittenAsItsRecordsAndWritingTwiceKeepsTheLinks)
{
    ParkPipes();
    const GameMotionManager::States& states = Keeper().PeekStates();
    ASSERT_EQ(states.count("pipes"), 1u);
    EXPECT_EQ(states.at("pipes").motions.size(), 2u);
    SaveStore();
    EXPECT_EQ(ReadStore(), kPipesFile);
    // The second save shows that writing followers out as names leaves the motions in memory as
    // they were.
    SaveStore();
    EXPECT_EQ(ReadStore(), kPipesFile);
    // Taken back in the same run, the chain is still linked.
    auto screen = Screen("pipes");
    screen->LoadMotionStates();
    // 126 updates of 16 ms are the first to pass the 2000 ms of D7; one more lets L7 run.
    Run(*screen, 126); // 2016 ms
    Run(*screen, 1);
    EXPECT_EQ(Marks(), "L7");
}

TEST_F(GameMotionManagerTest, AChainReadFromTheFileKeepsItsBytesWhenWrittenAgainAndRunsWhenItsScreenOpens)
{
    WriteStore(kPipesFile);
    Keeper();
    EXPECT_EQ(Warnings("STORAGE"), 0);
    const MotionManagerState& state = Keeper().PeekStates().at("pipes");
    // After loading, D7 knows its follower by name only. The next save has to produce the same
    // bytes from that name, with no screen having linked the two.
    EXPECT_EQ(state.motions.at("D7")->GetSavedFollowerNames().size(), 1u);
    SaveStore();
    EXPECT_EQ(ReadStore(), kPipesFile);

    Restart();
    auto screen = Screen("pipes");
    screen->LoadMotionStates();
    EXPECT_EQ(Names(screen->GetRunning()), "D7");
    // 124 updates make 1984 ms, just short of the delay; the two after that reach 2016 ms and run
    // L7.
    Run(*screen, 124); // 1984 ms
    EXPECT_EQ(Names(screen->GetRunning()), "D7");
    Run(*screen, 2);
    EXPECT_EQ(Marks(), "L7");
    EXPECT_EQ(LogCount("WARNING (#"), 0);
}

TEST_F(GameMotionManagerTest, AGroupReadFromTheFileKeepsItsChildNamesUntilTakenBack)
{
    // Three records but one running name: the group lists "a" and "b" after its base record, and
    // the children, delays of 100 and 200 ms, are records of their own that the group runs.
    const std::string file = StoreFile("hall", 3,
                                       U32(1) + Record("G", 1, 1, 0.0f, {}) + U32(2) + Text("a") + Text("b") +
                                           U32(2) + Record("a", 1, 1, 0.0f, {}) + U32(100) + U32(2) +
                                           Record("b", 1, 1, 0.0f, {}) + U32(200),
                                       {"G"});
    WriteStore(file);
    SaveStore();
    EXPECT_EQ(ReadStore(), file);

    // Taken back, the group runs both children and ends with the longer one.
    Restart();
    auto screen = Screen("hall");
    screen->LoadMotionStates();
    auto group = std::dynamic_pointer_cast<MultiMotion>(screen->FindMotion("G"));
    ASSERT_TRUE(group);
    EXPECT_EQ(Names(group->GetChildren()), "a b");
    // 112 ms is past the 100 ms of "a" only; at 208 ms "b" is done too and the group ends with it.
    Run(*screen, 7); // 112 ms
    EXPECT_EQ(Names(group->GetChildren()), "b");
    Run(*screen, 6); // 208 ms
    EXPECT_TRUE(screen->GetRunning().empty());
}

TEST_F(GameMotionManagerTest, AnAnimationParkedPartWayGoesOnFromThere)
{
    Keeper();
    auto animation = Animation("swing", 1000);
    auto screen = Screen("pipes");
    auto chain = Chain({Play("P", 1, "swing"), Call("L", 1, "Mark('L')")});
    screen->AddMotion(chain);
    // Drops the test's own references, so that the motions live on only through the screen and
    // later the keeper.
    chain.clear();
    Run(*screen, 50); // 800 ms
    screen->SaveMotionStates();
    screen.reset();
    animation->GetSequencer()->Restart(); // someone else played it meanwhile

    auto again = Screen("pipes");
    again->LoadMotionStates();
    // The sequencer was sent back to its start while the screen was closed, so 800 can only come
    // from the parked progress, 0.8 of 1000 ms.
    EXPECT_EQ(animation->GetSequencer()->GetCurrentTime(), 800u);
    // 800 + 192 ms is 992, still short of the end; two more updates pass 1000 and let L run.
    Run(*again, 12); // 992 ms
    EXPECT_EQ(Names(again->GetRunning()), "P");
    Run(*again, 2);
    EXPECT_EQ(Marks(), "L");
}

TEST_F(GameMotionManagerTest, ParkingKeepsPersistentMotionsAndRetiresTransientOnes)
{
    Keeper();
    auto screen = Screen("hall");
    // "a" runs; "t" (transient) and "p" wait for it.
    auto chain = Chain({Delay("a", 1, 500), Call("t", 0, "Mark('t')"), Call("p", 1, "Mark('p')")});
    screen->AddMotion(chain);
    chain.clear();
    Run(*screen, 10);
    screen->SaveMotionStates();
    screen.reset();
    const MotionManagerState& state = Keeper().PeekStates().at("hall");
    // "t" is left out because its priority is 0, while "a" and "p" have 1.
    EXPECT_EQ(state.motions.size(), 2u);
    EXPECT_EQ(state.running, std::list<QL50::str>{"a"});

    auto again = Screen("hall");
    again->LoadMotionStates();
    // "a" had run 160 ms when parked, and 25 updates add 400, which passes its 500. The mark "p"
    // shows that the link from "a" now skips the retired "t".
    Run(*again, 25);
    EXPECT_EQ(Marks(), "p");
    // The state stays, empty; a second take-back empties the manager.
    EXPECT_EQ(Keeper().PeekStates().at("hall").motions.size(), 0u);
    auto chain2 = Chain({Delay("x", 1, 500)});
    again->AddMotion(chain2);
    again->LoadMotionStates();
    EXPECT_EQ(again->GetRegisteredCount(), 0u);
    EXPECT_TRUE(again->GetRunning().empty());
}

TEST_F(GameMotionManagerTest, ADelayParkedPartWayGoesOnFromThereAfterARestart)
{
    Keeper();
    auto screen = Screen("pipes");
    auto chain = Chain({Delay("D", 1, 1000), Call("L", 1, "Mark('L')")});
    screen->AddMotion(chain);
    chain.clear();
    Run(*screen, 25); // 400 ms
    screen->SaveMotionStates();
    screen.reset();
    // 25 updates of 16 ms are 400 of 1000 ms. The tolerance allows for rounding in the float.
    EXPECT_NEAR(Keeper().PeekStates().at("pipes").motions.at("D")->GetProgress(), 0.4f, 1e-6);
    Restart();

    auto again = Screen("pipes");
    again->LoadMotionStates();
    // 400 + 592 ms is 992, so D must still be running. Had the restart lost the progress, the two
    // updates after this would not finish it.
    Run(*again, 37); // 592 ms
    EXPECT_EQ(Names(again->GetRunning()), "D");
    Run(*again, 2);
    EXPECT_EQ(Marks(), "L");
}

TEST_F(GameMotionManagerTest, RestoredLuaRunsOnlyOneCallOfAnAllowedFunction)
{
    RegisterLuaFunction("Note", &Note);
    ASSERT_TRUE(Lua("Guides = { Hud = 'HudCharacterShow' }"));
    // Accepted are single calls whose argument is a literal or a field such as Guides.Hud, with
    // spare spaces and a closing semicolon. Two calls in a row, a call within a call and a
    // function that is not allowed each run nothing and give one warning.
    const SavedCallCase cases[] = {
        {"Mark('content')", "content", "", 0},
        {"  Note ( 'registered' ) ; ", "", "registered", 0},
        {"Mark(Guides.Hud)", "HudCharacterShow", "", 0},
        {"Mark('a'); Mark('b')", "", "", 1},
        {"Mark(Mark('a'))", "", "", 1},
        {"dofile('scripts/evil.lua')", "", "", 1},
    };
    for (const SavedCallCase& c : cases)
        ExpectSavedCall(c);
}

// The game's own script holds the window library: a saved motion naming one of
// its functions, which read files or take over the screen, runs nothing.
TEST_F(GameMotionManagerTest, ASavedMotionInTheGameWindowScriptRunsNoLibraryFunction)
{
    UseWindowScript();
    RegisterLuaFunction("Note", &Note);
    ASSERT_TRUE(ContentLua("marks = '' function Mark(x) marks = marks .. tostring(x) end"));
    // Its Mark('evil') would show up in the marks if one of the refused calls ran this script
    // after all.
    AddFile("scripts/evil.lua", "Mark('evil')");
    // Mark, defined by the content script, and the registered Note both run; the window library's
    // functions are refused with one warning each, even Color, which is given no file.
    const SavedCallCase cases[] = {
        {"Mark('content')", "content", "", 0},           {"Note('registered')", "", "registered", 0},
        {"ReadFile('scripts/evil.lua')", "", "", 1},     {"SwapToModal('scripts/evil.lua')", "", "", 1},
        {"DoMainWindow('scripts/evil.lua')", "", "", 1}, {"Color(1,2,3,4)", "", "", 1},
    };
    for (const SavedCallCase& c : cases)
        ExpectSavedCall(c);
}

TEST_F(GameMotionManagerTest, AnUnknownKindInTheFileIsOneWarningNotAFatalError)
{
    // Kind 6 has no motion class behind it. The sound record D ahead of it is lost as well,
    // because a state that was not read to its end is not kept.
    WriteStore(StoreFile(
        "s", 2, U32(2) + Record("D", 1, 3, 0.0f, {}) + U32(100) + U32(6) + Record("X", 1, 3, 0.0f, {}),
        {"D"}));
    EXPECT_EQ(FatalOf([&] { Keeper(); }), "");
    EXPECT_EQ(LogCount("WARNING (#"), 1);
    EXPECT_TRUE(Keeper().PeekStates().empty());
}

// Reports a kind one above the highest known, which is the only way to reach the fatal check in
// WriteMotionRecord.
class SixthKind : public Motion
{
public:
    using Motion::Motion;
    MotionKind GetKind() const override { return MotionKind(6); }
};

TEST_F(GameMotionManagerTest, WritingAKindAboveTheKnownOnesIsFatal)
{
    auto chain = Chain({std::make_shared<SixthKind>("odd", kPlacementManager, 1)});
    Keeper().AddMotion("s", chain);
    EXPECT_EQ(FatalOf([&] { SaveStore(); }), "Unknown motion type");
    // Without this the odd motion would still be parked at TearDown, and the keeper's saving
    // destructor would meet the same fatal error.
    Keeper().ClearAllStates();
}

TEST_F(GameMotionManagerTest, ShortAndOverCountedFilesKeepWhatWasReadInFull)
{
    WriteStore(kPipesFile);
    // Cuts the file after every third byte. Wherever the cut falls, "pipes" must be there with
    // both motions or not at all.
    for (size_t size = 0; size < kPipesFile.size(); size += 3) {
        DestroyGameMotionManager();
        WriteStore(kPipesFile.substr(0, size));
        EXPECT_EQ(FatalOf([&] { Keeper(); }), "") << size;
        const size_t states = Keeper().PeekStates().size();
        EXPECT_TRUE(states == 0 || Keeper().PeekStates().at("pipes").motions.size() == 2) << size;
    }
    // Three counts far beyond the bytes behind them: motions in a state, keys in the file and
    // followers of a motion. Each must fail the read without a fatal error.
    for (const std::string& bytes :
         {U32(1) + Text("k") + U32(0xFFFFFFFFu), U32(0x7FFFFFFFu),
          StoreFile("k", 1, U32(2) + Text("D") + U32(1) + U32(1) + U32(1) + F32(0) + U32(0x10000000u), {})}) {
        DestroyGameMotionManager();
        WriteStore(bytes);
        EXPECT_EQ(FatalOf([&] { Keeper(); }), "");
        EXPECT_TRUE(Keeper().PeekStates().empty());
    }
}

TEST_F(GameMotionManagerTest, GroupsNestedAsDeepAsAFileAllowsRunAndTooManyMotionsAreDamage)
{
    // Four digits keep the names in nesting order when sorted, G0000 to G1023.
    auto name = [](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "G%04d", i);
        return std::string(text);
    };
    std::string motions;
    const int deepest = 1024;
    // Each group holds the next one and the last holds none, which gives 1024 levels, as many as
    // kMostParkedMotions admits.
    for (int i = 0; i < deepest; ++i)
        motions +=
            U32(1) + Record(name(i), 1, 3, 0, {}) + (i + 1 < deepest ? U32(1) + Text(name(i + 1)) : U32(0));
    WriteStore(StoreFile("deep", deepest, motions, {"G0000"}));
    auto screen = Screen("deep");
    Keeper();
    screen->LoadMotionStates();
    EXPECT_EQ(screen->GetRegisteredCount(), size_t(deepest));
    // One update is enough: the innermost group has nothing to wait for, and the end of each group
    // ends the one around it.
    Run(*screen, 1);
    EXPECT_EQ(screen->GetRegisteredCount(), 0u);

    DestroyGameMotionManager();
    // With 1025 motions the count alone is refused, before a record is read, and the whole state
    // is dropped with one warning.
    WriteStore(StoreFile("deep", deepest + 1, motions + U32(0) + Record("extra", 1, 1, 0, {}), {}));
    EXPECT_TRUE(Keeper().PeekStates().empty());
    EXPECT_EQ(LogCount("WARNING (#STORAGE)"), 1);
}

TEST_F(GameMotionManagerTest, BadLinksInTheFileAreDroppedAndTheRestRuns)
{
    // The count is what the file claims, so the doubled name has 2 although one motion remains.
    struct Case
    {
        std::string motions;
        uint32_t count;
        const char* marks;
        int warnings;
    };
    const std::string lua = U32(5);
    // In the second case the link to itself and the name "gone", which no record has, give one
    // warning between them.
    const Case cases[] = {
        // a and b follow each other: the link that closes the loop goes.
        {lua + Record("a", 1, 3, 0, {"b"}) + Text("Mark('a')") + lua + Record("b", 1, 1, 0, {"a"}) +
             Text("Mark('b')"),
         2, "ab", 1},
        // a follows itself.
        {lua + Record("a", 1, 3, 0, {"a", "gone"}) + Text("Mark('a')"), 1, "a", 1},
        // A name twice: the later record wins.
        {lua + Record("a", 1, 3, 0, {}) + Text("Mark('first')") + lua + Record("a", 1, 3, 0, {}) +
             Text("Mark('second')"),
         2, "second", 0},
        // A group that holds itself.
        {U32(1) + Record("a", 1, 3, 0, {}) + U32(1) + Text("a"), 1, "", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Lua("marks = ''"));
        DestroyGameMotionManager();
        WriteStore(StoreFile("s", c.count, c.motions, {"a"}));
        Keeper();
        const int before = Warnings("MOTION");
        auto screen = Screen("s");
        screen->LoadMotionStates();
        // More updates than any of the chains needs, so a loop left in place would show as
        // repeated marks.
        Run(*screen, 5);
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(Warnings("MOTION") - before, c.warnings);
    }
}

TEST_F(GameMotionManagerTest, ARestoredAnimationThatIsGoneEndsWithAWarning)
{
    // The saved motion is halfway through an animation that no longer exists, with "l" waiting
    // behind it.
    WriteStore(StoreFile("s", 2,
                         U32(3) + Record("p", 1, 3, 0.5f, {"l"}) + Text("vanished") + U32(5) +
                             Record("l", 1, 1, 0, {}) + Text("Mark('l')"),
                         {"p"}));
    Keeper();
    auto screen = Screen("s");
    EXPECT_EQ(FatalOf([&] { screen->LoadMotionStates(); }), "");
    screen->FindMotion("p")->StoreProgress();
    // With no animation to ask, storing the progress replaces the saved 0.5 with 0.
    EXPECT_EQ(screen->FindMotion("p")->GetProgress(), 0.0f);
    Run(*screen, 2);
    EXPECT_EQ(Marks(), "l");
    // Loading, storing the progress and running all meet the missing animation, yet it is reported
    // once.
    EXPECT_EQ(Warnings("ANIMATION"), 1);
}

TEST_F(GameMotionManagerTest, TwoChainsForOneKeyMayNotShareAName)
{
    ParkPipes();
    // D8 is free, so the refusal comes at the second motion, whose name ParkPipes has already
    // filed.
    auto second = Chain({Delay("D8", 1, 10), Delay("D7", 1, 10)});
    EXPECT_EQ(FatalOf([&] { Keeper().AddMotion("pipes", second); }), "Motion name D7 is not unique");
    EXPECT_EQ(FatalOf([&] { Keeper().StartMotion("pipes", true, nullptr); }), "Invalid motion");
}

TEST_F(GameMotionManagerTest, AScreenClosedAfterTheTearDownParksNothing)
{
    Keeper();
    auto screen = Screen("hall");
    auto chain = Chain({Delay("a", 1, 500)});
    screen->AddMotion(chain);
    DestroyGameMotionManager();
    // With no keeper there is nowhere to park to or load from, so both calls leave the manager's
    // own motions alone.
    screen->SaveMotionStates();
    screen->LoadMotionStates();
    EXPECT_EQ(Names(screen->GetRunning()), "a");
}

TEST_F(GameMotionManagerTest, AProfileSwitchDropsEveryMotionAndAManagerOutlivingTheProfilesIsSafe)
{
    CreateProfileManager();
    auto screen = Screen("hall");
    auto chain = Chain({Call("l", 1, "Mark('l')"), Delay("d", 1, 100)});
    screen->AddMotion(chain);
    chain.clear();
    screen->GetRunning().front()->Tick(); // queues its Lua
    FireSimple(GetProfileManager()->BeforeUserSwitch);
    EXPECT_EQ(screen->GetRegisteredCount(), 0u);
    EXPECT_TRUE(screen->GetRunning().empty());
    screen->Update();
    // The motion was dropped by the switch, but the Lua its tick had queued is still carried out.
    EXPECT_EQ(Marks(), "l");
    DestroyProfileManager();
    screen.reset(); // would unsubscribe from the deleted profile manager
}

} // namespace
} // namespace zandor_interactive
