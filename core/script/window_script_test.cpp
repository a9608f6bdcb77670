/*
 * Exercises the window script through real Lua code, with a real window manager, a screen and a
 * clock moved by hand. A typical test loads a chunk that returns a function, starts it as the
 * dialog coroutine with RunFunction, then posts messages or moves the clock and calls Frame so
 * that the manager delivers them. Results come back through Lua globals, which the fixture's Lua
 * helper reads on the main state while the coroutine may still be waiting. Movies run on a fake
 * host that writes a journal. The last test does without the fixture and goes through the engine's
 * start-up and close services.
 */
#include "core/script/window_script.h"

#include "core/assets/flash_host.h"
#include "core/platform/game_state.h"
#include "core/script/lua_coroutine.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

// A clock that stands still until the test moves it.
class ManualClock : public TClock
{
public:
    // Uses new because the constructor is private, which std::make_shared could not call.
    static std::shared_ptr<ManualClock> Make() { return std::shared_ptr<ManualClock>(new ManualClock()); }
    uint32_t GetTime() override { return now; }
    uint32_t now = 1000;

private:
    ManualClock() = default;
};

// A movie host whose player is there: it plays until told to stop.
struct MovieJournal
{
    // Hosts write here even from their destructors, so a journal must outlive its hosts. The tests
    // keep it on the stack and end the movie before it goes out of scope.
    std::vector<std::string> events;
    bool playing = true;
};

// Stands in for a host with a working player. Its journal entries show the order in which the
// script makes, stops and deletes hosts.
class PlayingHost : public TFlashHost
{
public:
    PlayingHost(const str& movie, MovieJournal* journal) : TFlashHost(movie), m_journal(journal)
    {
        m_journal->events.push_back(std::string("made ") + movie.c_str());
    }
    ~PlayingHost() override { m_journal->events.push_back(std::string("deleted ") + GetMovieName().c_str()); }
    bool Start(bool, bool, bool) override
    {
        m_started = true;
        return true;
    }
    // Only a started host records the stop, so a repeated call adds no second entry.
    void Stop() override
    {
        if (m_started) {
            m_journal->events.push_back(std::string("stopped ") + GetMovieName().c_str());
        }
        m_started = false;
    }
    bool IsPlaying() override { return m_started && m_journal->playing; }
    // Keeps just the last assignment, as "name=value". GetVariable returns that text for whatever
    // name is asked, so "score=5" in a test can only have come from the host and not from the
    // script's default.
    void SetVariable(const str& name, const str& value) override { m_variables = name + "=" + value; }
    str GetVariable(const str&) override { return m_variables; }

private:
    MovieJournal* m_journal;
    str m_variables;
};

// With no journal set it makes the real host, so one fixture serves both the tests without a
// player and those with a playing movie.
class MovieWindowScript : public TWindowScript
{
public:
    MovieJournal* journal = nullptr;

protected:
    std::unique_ptr<TFlashHost> CreateMovieHost(const str& movie) override
    {
        if (journal == nullptr) {
            return TWindowScript::CreateMovieHost(movie);
        }
        return std::make_unique<PlayingHost>(movie, journal);
    }
};

// A window class of the game's, registered by name.
class GameWindow : public TWindow
{
public:
    static TWindow* Create() { return new GameWindow(); }
    // The address of the creation function is the class's identity, so the id matches the creator
    // that the test registers by name.
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&GameWindow::Create); }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TWindow::IsKindOf(id); }
    // Counts the calls and then runs the base step, so the test can tell that a window built from
    // a description gets this step exactly once.
    void PostChildrenInit(const TWindowStyle& style) override
    {
        ++postInits;
        TWindow::PostChildrenInit(style);
    }
    // Static and therefore kept between tests; the test that reads it sets it to zero first.
    static int postInits;
};
int GameWindow::postInits = 0;

// A window that refuses to join a tree.
class RefusingWindow : public TWindow
{
public:
    static TWindow* Create() { return new RefusingWindow(); }
    // Refusing to attach makes AddWindow put a plain window in this one's place.
    bool OnAttach() override { return false; }
};

// The real window script on a manager, a screen and the platform's task
// list, with a clock that the test moves.
class WindowScriptTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_frame = std::make_unique<FrameScope>();
        m_manager = std::make_unique<TWindowManager>();
        m_screen = new TScreen();
        m_manager->SetScreen(m_screen);
        m_script = new MovieWindowScript();
        // The clock is set before the manager gets the script, so waits are timed on the manual
        // clock from the start.
        m_script->SetClock(m_clock);
        m_manager->SetScript(m_script); // the platform's task list owns it
        // Taken while no coroutine exists, so this is the main state. Later GetState can return
        // the dialog's thread instead.
        L = m_script->GetState();
    }

    void TearDown() override
    {
        // The manager goes before the frame scope, the reverse of SetUp, and the game state is
        // deleted so that its values do not reach the next test.
        m_manager.reset();
        m_frame.reset();
        TGameState::DeleteInstance();
        ScriptTestBase::TearDown();
    }

    // Runs a text on the main state, outside the script's coroutine.
    std::string Lua(const std::string& code)
    {
        lua_State* M = MainState();
        const int top = lua_gettop(M);
        if (luaL_dostring(M, code.c_str()) != 0) {
            ADD_FAILURE() << code << ": " << lua_tostring(M, -1);
        }
        // Strings and numbers come back as text, booleans as "true" or "false". Nil and no result
        // both give an empty string, which is why the tests wrap values that may be nil in
        // tostring.
        std::string result = lua_gettop(M) > top && lua_isstring(M, -1) ? lua_tostring(M, -1) : "";
        if (lua_gettop(M) > top && lua_isboolean(M, -1)) {
            result = lua_toboolean(M, -1) ? "true" : "false";
        }
        // Drops results and error messages alike, so the helper leaves the main stack at its old
        // height.
        lua_settop(M, top);
        return result;
    }

    lua_State* MainState()
    {
        lua_State* main = L;
        return main;
    }

    // Runs the manager's update with a zero step. Time for the waits moves only when a test
    // changes the clock, so frames alone do not use up a time-out.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_manager->Update(0.0f);
        }
    }

    std::string TopName() const
    {
        TWindow* top = m_manager->GetTopModal();
        return top != nullptr ? top->GetName().c_str() : "";
    }

    std::shared_ptr<ManualClock> m_clock = ManualClock::Make();
    std::unique_ptr<FrameScope> m_frame;
    std::unique_ptr<TWindowManager> m_manager;
    TScreen* m_screen = nullptr;
    MovieWindowScript* m_script = nullptr;
    lua_State* L = nullptr;
};

TEST_F(WindowScriptTest, AMainLoopOpensModalWindowsTakesCommandsWhileWaitingAndEnds)
{
    AddFile("scripts/mainloop.lua", R"(
        return function()
            gLog = {}
            local answer = DoModal("scripts/window/ask.lua")
            table.insert(gLog, "ask gave " .. tostring(answer) .. ", left " .. tostring(gReturnValue))
            DoMainWindow("scripts/window/main.lua")
            table.insert(gLog, "main closed")
        end)");
    AddFile("scripts/window/ask.lua", R"(
        MakeDialog {
            Window { name = "panel", x = 10, y = 20, w = 100, h = 50,
                Window { name = "inner", w = 30, h = 10 } },
        }
        gSizeAfterBuild = gDialogWidth .. "x" .. gDialogHeight)");
    AddFile("scripts/window/main.lua", R"(MakeDialog { Window { name = "menu", w = 200, h = 100 } })");
    AddFile("scripts/window/dialog.lua", R"(ModalReturn(gDialogTable.name .. ":" .. gDialogTable.body))");

    // Runs the main loop up to its first wait, inside DoModal, so the dialog is already built when
    // the call returns.
    ASSERT_TRUE(m_script->RunScript("scripts/mainloop.lua"));
    ASSERT_TRUE(m_script->IsYielded());
    EXPECT_EQ(m_script->GetWaitState(), TWindowScript::kWaiting);
    EXPECT_EQ(TopName(), "scripts/window/ask.lua");
    TWindow* ask = m_manager->GetTopModal();
    TWindow* inner = ask->FindChild("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent()->GetName(), str("panel"));
    // The description gives a position and a size, the rectangle holds edges: 10 + 100 is 110 and
    // 20 + 50 is 70.
    EXPECT_EQ(RectText(ask->FindChild("panel")->GetRect()), "10,20,110,70");
    EXPECT_EQ(Lua("return gSizeAfterBuild"), "30x10"); // the window made last
    EXPECT_EQ(m_script->GetCurrentParent(), ask);      // every window was popped again
    EXPECT_EQ(Lua("return GetWindowDepth()"), "2");

    // An engine call while the dialog waits runs inside it as a command.
    m_script->DoLuaString("CloseWindow(42)");
    EXPECT_EQ(TopName(), "scripts/window/ask.lua"); // the close message is queued
    Frame(2);                                       // the close, then the closed dialog's message
    // The value passed to CloseWindow became DoModal's result, and gReturnValue was cleared
    // afterwards, so it cannot leak into the next dialog.
    EXPECT_EQ(Lua("return gLog[1]"), "ask gave 42, left nil");
    EXPECT_EQ(TopName(), "scripts/window/main.lua");

    // The game opens a dialog over the main window: handed over as a
    // command, it waits in turn, and its result is the yield result.
    m_manager->DisplayDialog("scripts/window/dialog.lua", "body", "title", "quest");
    // The dialog is up without a frame, because the main window was waiting and took the command
    // at once.
    EXPECT_EQ(TopName(), "scripts/window/dialog.lua");
    m_manager->PostMessage(
        new TMessage(TMessage::kCloseWindow, m_manager->GetTopModal()->GetIdText(), nullptr));
    Frame(2);
    // The dialog file joins the name and body of gDialogTable, so "quest" arrived as the name and
    // "body" as the body.
    EXPECT_EQ(Lua("return gYieldResult"), "quest:body");
    EXPECT_EQ(TopName(), "scripts/window/main.lua");
    // The main window's own wait goes on after the dialog over it has closed.
    EXPECT_TRUE(m_script->IsYielded());

    m_manager->PostMessage(
        new TMessage(TMessage::kCloseWindow, m_manager->GetTopModal()->GetIdText(), nullptr));
    Frame(2);
    EXPECT_EQ(Lua("return gLog[2]"), "main closed");
    // Closing the main window lets the main loop function return, which ends the coroutine and
    // leaves only the screen.
    EXPECT_FALSE(m_script->IsYielded());
    EXPECT_EQ(m_manager->GetTopModal(), m_screen);
}

TEST_F(WindowScriptTest, WaitsEndOnAMessageOnTheirTimeOutOrAtTheNextFrame)
{
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            gLog = {}
            local m = WaitForMessage(500)
            table.insert(gLog, m and m.name or "nil")
            m = WaitForMessage(500)
            table.insert(gLog, m and m.name or "nil")
            m = WaitForMessage()
            table.insert(gLog, m and m.name or "nil")
            m = WaitForMessage(-5) -- already past: the next frame, not in 49 days
            table.insert(gLog, m and m.name or "nil")
            gDone = true
        end)"),
              0);
    m_script->RunFunction(0, 1);
    // Posted at time 1000, where the first wait began. The second wait starts in the same frame,
    // so its time-out falls at 1500.
    m_manager->PostMessage(new TMessage(1001, "hello", nullptr));
    Frame(); // delivered at once, well before the time-out
    EXPECT_EQ(Lua("return table.concat(gLog, ',')"), "hello");

    // The clock reads 1499, one tick short, so the frame must not end the wait. The next tick
    // reaches 1500 and does.
    m_clock->now += 499;
    Frame();
    EXPECT_EQ(Lua("return table.concat(gLog, ',')"), "hello");
    m_clock->now += 1;
    Frame();
    EXPECT_EQ(Lua("return table.concat(gLog, ',')"), "hello,nil");
    Frame(); // without a time-out: the next frame
    EXPECT_EQ(Lua("return table.concat(gLog, ',')"), "hello,nil,nil");
    // Read as an unsigned 32-bit number, -5 would be 4294967291 ticks. The wait must treat it as
    // already over and end in this frame.
    Frame();
    EXPECT_EQ(Lua("return table.concat(gLog, ',')"), "hello,nil,nil,nil");
    EXPECT_EQ(Lua("return tostring(gDone)"), "true");
}

TEST_F(WindowScriptTest, BothQueuesAreReadFirstInFirstOut)
{
    Lua("gNotes = {} function Note(x) table.insert(gNotes, x) end");
    // Nothing waits yet: messages are queued.
    m_script->DeliverMessage(new TMessage(1001, "first", nullptr), nullptr);
    m_script->DeliverMessage(new TMessage(1001, "second", nullptr), nullptr);
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            local a = WaitForMessage()
            local b = WaitForMessage()
            gMessages = a.name .. "," .. b.name
            Yield()
            gLast = WaitForMessage(5)
        end)"),
              0);
    // Both waits find a queued message, so the function reaches its Yield within this call,
    // without a frame.
    m_script->RunFunction(0, 1);
    EXPECT_EQ(Lua("return gMessages"), "first,second");

    // Engine calls while the coroutine is yielded but not waiting for a
    // message are queued as commands.
    ASSERT_TRUE(m_script->IsYielded());
    m_script->DoLuaString("Note('a')");
    m_script->DoLuaString("Note('b')");
    // Neither note has run yet: a plain Yield is not a wait for a message, so the commands cannot
    // be handed over directly.
    EXPECT_EQ(Lua("return table.getn(gNotes)"), "0");
    Frame(); // past the Yield, into the wait
    // Each round moves the clock by the wait's whole time-out of 5, which gives the queued
    // commands and the wait itself frames to finish in.
    for (int i = 0; i < 3; ++i) {
        m_clock->now += 5;
        Frame();
    }
    EXPECT_EQ(Lua("return table.concat(gNotes, ',')"), "a,b");
}

TEST_F(WindowScriptTest, FlushMessagesDropsMessagesButRunsAndKeepsCommands)
{
    Lua("gNotes = {} function Note(x) table.insert(gNotes, x) end");
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            Yield()
            FlushMessages()
            gAfter = WaitForMessage(0)
            gAfter = WaitForMessage(0)
            gDone = true
        end)"),
              0);
    m_script->RunFunction(0, 1);
    // One message and one command are queued before the flush starts, so the test can see that it
    // treats them differently.
    m_script->DeliverMessage(new TMessage(1001, "old", nullptr), nullptr); // queued
    m_script->DoLuaString("Note('queued')");                               // queued as a command
    Frame();                                                               // into the flush's wait
    ASSERT_EQ(m_script->GetWaitState(), TWindowScript::kWaiting);
    m_script->DoLuaString("Note('injected')"); // arrives during the flush
    // The flush waits like a dialog does, so this command runs inside it at once, ahead of the one
    // queued earlier.
    EXPECT_EQ(Lua("return table.concat(gNotes, ',')"), "injected");
    m_clock->now += 1;
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    // The queued command was held back during the flush and ran after it, so it comes second
    // although it was sent first.
    EXPECT_EQ(Lua("return table.concat(gNotes, ',')"), "injected,queued");
    EXPECT_EQ(Lua("return tostring(gAfter)"), "nil"); // the old message was flushed
    EXPECT_EQ(Lua("return tostring(gDone)"), "true");
}

// The command puts a message into the queue itself. The wait it interrupts then returns that
// message and the coroutine ends, all inside one DoLuaString call and without a frame.
TEST_F(WindowScriptTest, ACommandHandedToTheWaitingDialogRunsOnceEvenWhenTheDialogThenEnds)
{
    Lua(R"(
        gRuns = 0
        function CountAndQueue()
            gRuns = gRuns + 1
            table.insert(gMessageQueue, CreateNamedMessage(1001, "from command"))
        end)");
    ASSERT_EQ(luaL_loadstring(L, "return function() gFinal = WaitForMessage().name end"), 0);
    m_script->RunFunction(0, 1);
    ASSERT_EQ(m_script->GetWaitState(), TWindowScript::kWaiting);
    m_script->DoLuaString("CountAndQueue()");
    EXPECT_FALSE(m_script->IsYielded());
    EXPECT_EQ(Lua("return gFinal"), "from command");
    // A command that was both run and left in the queue would show up here as 2, or run later in
    // another dialog.
    EXPECT_EQ(Lua("return gRuns"), "1");
}

// A registered free function has no object to work on, so the script reaches it through this
// global, which the test sets before the call and clears at its end.
TWindowScript* g_reentered = nullptr;

void CallIntoScript()
{
    g_reentered->DoLuaString("Note('deep')");
}

TEST_F(WindowScriptTest, ACallFromEngineCodeRunningOnTheWaitingThreadIsQueuedNotResumed)
{
    Lua("gNotes = {} function Note(x) table.insert(gNotes, x) end");
    RegisterScriptFunction(L, "CallIntoScript", &CallIntoScript);
    g_reentered = m_script;
    ASSERT_EQ(luaL_loadstring(L, "return function() gGot = WaitForMessage(100000).name end"), 0);
    m_script->RunFunction(0, 1);
    ASSERT_EQ(m_script->GetWaitState(), TWindowScript::kWaiting);

    // Engine code runs a function on the waiting coroutine's own thread, and
    // it calls into the script: resuming the coroutine there would tear the
    // call apart, so the command waits in the queue.
    lua_State* co = m_script->GetState();
    // Pushes the function on the waiting thread's own stack. The protected call takes it off again
    // and leaves no results, so the wait finds its stack unchanged.
    lua_getglobal(co, "CallIntoScript");
    {
        // Enters a deeper engine call than the one the dialog waits at. The script resumes a wait
        // directly only at its own depth, which is what sends the command to the queue.
        TLuaCallScope scope(co);
        ASSERT_EQ(lua_pcall(co, 0, 0, 0), 0);
    }
    // No note was taken and one command is queued, so the call neither ran nor was lost.
    EXPECT_EQ(Lua("return table.getn(gNotes) .. ' ' .. table.getn(gCommandQueue)"), "0 1");
    EXPECT_TRUE(m_script->IsYielded());

    m_manager->PostMessage(new TMessage(1001, "after", nullptr));
    Frame();
    // The queued command ran in the frame that brought the message, and the wait still returned
    // the message itself.
    EXPECT_EQ(Lua("return table.concat(gNotes, ',')"), "deep");
    EXPECT_EQ(Lua("return gGot"), "after");
    g_reentered = nullptr;
}

TEST_F(WindowScriptTest, ANullMessageWithACommandReachesTheDialogAsCommandOnly)
{
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            local m, command = HandleGetMessage()
            gType = m.type
            gResult = command()
        end)"),
              0);
    // Calls HandleGetMessage directly, without the library's wait around it, so the coroutine sees
    // the message and the command as they are passed.
    m_script->RunFunction(0, 1);
    ASSERT_EQ(luaL_loadstring(L, "return 'ran'"), 0);
    // Wraps the chunk just loaded. DeliverMessage does not take the command over, so it stays a
    // local of the test.
    TLuaFunction command(L);
    m_script->DeliverMessage(nullptr, &command);
    // The null message was replaced by a new command-only message, whose type number is 8, so Lua
    // code can read its fields as usual.
    EXPECT_EQ(Lua("return gType"), "8");
    EXPECT_EQ(Lua("return gResult"), "ran");
    // The function ended during the delivery itself, which the wait state tells apart from a
    // coroutine that was never run or still waits.
    EXPECT_EQ(m_script->GetWaitState(), TWindowScript::kFinished);
}

TEST_F(WindowScriptTest, ALuaMessageComesBackAsTheSameObject)
{
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            gSent = CreateNamedMessage(1001, "ping")
            PostMessage(gSent)
            repeat gGot = WaitForMessage() until gGot
            gSame = rawequal(gGot, gSent)
        end)"),
              0);
    // A wait without a time-out can end with nil at the next frame, so the script repeats it until
    // its message comes. rawequal then compares the objects themselves, without a metamethod.
    m_script->RunFunction(0, 1);
    Frame(2);
    EXPECT_EQ(Lua("return gSame"), "true");
    EXPECT_EQ(Lua("return gGot.type .. ' ' .. gGot.name .. ' ' .. tostring(gGot.foo)"), "1001 ping nil");
}

TEST_F(WindowScriptTest, ADialogFileMayWaitAtItsTopLevel)
{
    AddFile("scripts/window/wait.lua", R"(
        MakeDialog { Window { name = "w" } }
        repeat gTopLevel = WaitForMessage() until gTopLevel
        CloseWindow(gTopLevel.name))");
    ASSERT_EQ(luaL_loadstring(L, "return function() gAnswer = DoModal('scripts/window/wait.lua') end"), 0);
    // The wait lies at the top level of the dialog file, so the coroutine must yield from within
    // the code that reads the file and continue there later.
    m_script->RunFunction(0, 1);
    Frame(3); // the file waits inside ReadFile
    EXPECT_EQ(TopName(), "scripts/window/wait.lua");
    m_manager->PostMessage(new TMessage(1001, "go", nullptr));
    Frame(3);
    // The dialog's answer is the name of the message that its file received, which shows that the
    // file went on after the wait and not from its start.
    EXPECT_EQ(Lua("return gAnswer"), "go");
    EXPECT_EQ(m_manager->GetTopModal(), m_screen);
}

TEST_F(WindowScriptTest, HostileScriptsEndInLuaErrorsInsideTheDialogCoroutine)
{
    for (const HostileCoroutineCase& c : kHostileCoroutineCases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so a case that sets nothing cannot pass on the outcome of the one
        // before.
        Lua("outcome = nil");
        // Wraps the case in a function, so that it runs as a dialog coroutine and its error arises
        // there, not on the main state.
        const std::string body = std::string("return function() ") + c.script + " end";
        ASSERT_EQ(luaL_loadstring(L, body.c_str()), 0);
        m_script->RunFunction(0, 1);
        Frame(2);
        EXPECT_EQ(Lua("return outcome"), c.expected);
    }
}

TEST_F(WindowScriptTest, PauseKeepsMessagesForTheNextWaitAndEndsEarlyOnAKey)
{
    // Replaces GetTimer for the script, while the waits still run on the manual clock. The test
    // therefore moves both by hand.
    Lua("gNow = 0 function GetTimer() return gNow end");
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            Pause(100)
            gKept = WaitForMessage().name
            Pause(1000, true)
            gEarly = gNow
        end)"),
              0);
    m_script->RunFunction(0, 1);
    // Arrives during the first pause, which must neither end on it nor drop it: the following wait
    // is the one that gets it.
    m_manager->PostMessage(new TMessage(TMessage::kButtonPress, "ok", nullptr));
    Frame();
    Lua("gNow = 100");
    m_clock->now += 100;
    Frame(2);
    EXPECT_EQ(Lua("return gKept"), "ok");
    // The second pause began at 100 and would last until 1100. The key at 300 ends it after 200.
    Lua("gNow = 300");
    m_manager->PostMessage(new TMessage(TMessage::kPressAnyKey, "key", nullptr));
    Frame();
    EXPECT_EQ(Lua("return gEarly"), "300");
}

TEST_F(WindowScriptTest, DeferredCommandsRunOnTheMainStateAndAnswerTheYield)
{
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            gDeferredCommand = function() gOnMain = coroutine.running() == nil return "result" end
            gGot = Yield()
        end)"),
              0);
    // Makes sure that no command left from earlier is found when the coroutine yields.
    Lua("gDeferredCommand = nil");
    m_script->RunFunction(0, 1);
    // There is no frame in between: the command runs and the coroutine is resumed with its result
    // before RunFunction returns.
    EXPECT_EQ(Lua("return gGot"), "result");
    // coroutine.running gives nil on the main state, so this shows that the command did not run on
    // the dialog's thread.
    EXPECT_EQ(Lua("return gOnMain"), "true");
    // The command was cleared after its run, so a later plain Yield does not repeat it.
    EXPECT_EQ(Lua("return tostring(gDeferredCommand)"), "nil");
    EXPECT_FALSE(m_script->IsYielded());

    // A failing command is logged and answers nil.
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            gDeferredCommand = function() error("broken command") end
            gGot = Yield() or "nil"
        end)"),
              0);
    // The error stays with the command: the coroutine is resumed with nil, which the script turns
    // into the text "nil".
    m_script->RunFunction(0, 1);
    EXPECT_EQ(Lua("return gGot"), "nil");
    EXPECT_TRUE(Logged("broken command"));
}

TEST_F(WindowScriptTest, MovieStartsAreAnsweredNoPlayer)
{
    // A valid movie header: no player can play it.
    AddFile("assets/movies/intro.swf", std::string("FWS\x06\x0d\0\0\0\0\0\x18\x10\0", 13));
    ASSERT_EQ(luaL_loadstring(L, R"(
        return function()
            gStarted = StartMovie("movies/intro.swf", true, false)
            gPlaying = IsMoviePlaying()
            gVariable = GetMovieVariable("score", "x")
            gSet = SetMovieVariable("score", "5")
        end)"),
              0);
    // No journal is set, so the script makes the real host, and the movie functions go through the
    // deferred command of the coroutine.
    m_script->RunFunction(0, 1);
    EXPECT_EQ(Lua("return gStarted"), "false");
    EXPECT_EQ(Lua("return gPlaying"), "false");
    EXPECT_EQ(Lua("return gVariable"), "x");
    EXPECT_EQ(Lua("return gSet"), "false");
    EXPECT_EQ(Lua("return IsMovieReady()"), "false");
    // The host that failed to start was deleted and not kept as a stopped one.
    EXPECT_EQ(m_script->GetMovieHost(), nullptr);
    EXPECT_TRUE(Logged("no movie player is available to play assets/movies/intro.swf"));
    EXPECT_EQ(Lua("return _StartMovie('movies/missing.swf', false, false)"), "false");
    EXPECT_TRUE(Logged("the movie movies/missing.swf was not found"));
    // An empty name is refused before a host is made.
    EXPECT_EQ(Lua("return _StartMovie('', false, false)"), "false");
    // Outside the dialog coroutine the movie functions simply run, leaving no
    // command behind for the next resume.
    EXPECT_EQ(Lua("return tostring(StartMovie('movies/intro.swf'))"), "false");
    EXPECT_EQ(Lua("return tostring(IsMoviePlaying())"), "false");
    EXPECT_EQ(Lua("return tostring(gDeferredCommand)"), "nil");
}

TEST_F(WindowScriptTest, ANewMovieStopsAndDeletesThePreviousHostFirst)
{
    MovieJournal journal;
    m_script->journal = &journal;
    EXPECT_EQ(Lua("return _StartMovie('a.swf', false, false)"), "true");
    EXPECT_EQ(Lua("return _SetMovieVariable('score', '5')"), "true");
    // The default was "x", so this answer came from the playing host.
    EXPECT_EQ(Lua("return _GetMovieVariable('score', 'x')"), "score=5");
    EXPECT_EQ(Lua("return _StartMovie('b.swf', false, false)"), "true");
    // The first host is stopped and deleted before the second is made, so two hosts do not exist
    // at the same time.
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"made a.swf", "stopped a.swf", "deleted a.swf", "made b.swf"}));
    Lua("StopMovie()");
    EXPECT_EQ(m_script->GetMovieHost(), nullptr);
    EXPECT_EQ(journal.events.back(), "deleted b.swf");
}

TEST_F(WindowScriptTest, StoppingAMovieFromTheEngineLeavesTheLuaStackAsItWas)
{
    MovieJournal journal;
    m_script->journal = &journal;
    EXPECT_EQ(Lua("return _StartMovie('a.swf', false, false)"), "true");
    // A value of the caller's on the stack, which must survive the stop in its place.
    lua_pushstring(L, "kept");
    const int top = lua_gettop(L);
    m_script->StopMovieKeepingStack();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_pop(L, 1);
    EXPECT_EQ(m_script->GetMovieHost(), nullptr);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"made a.swf", "stopped a.swf", "deleted a.swf"}));
}

TEST_F(WindowScriptTest, SplashesWithoutAnythingToShowLeaveNoWindowAndMoviesEndOnAKey)
{
    ASSERT_EQ(luaL_loadstring(L, "return function() DisplaySplash(nil, nil, 100) gDone = true end"), 0);
    m_script->RunFunction(0, 1);
    // With neither a movie nor a picture the function returns at once, without waiting for its
    // time of 100.
    EXPECT_EQ(Lua("return tostring(gDone)"), "true");
    Frame();
    EXPECT_EQ(m_manager->GetTopModal(), m_screen); // nothing is left to take the input

    MovieJournal journal;
    m_script->journal = &journal;
    ASSERT_EQ(
        luaL_loadstring(L, "return function() DisplaySplash('intro.swf', nil, 100) gMovieDone = true end"),
        0);
    m_script->RunFunction(0, 1);
    EXPECT_EQ(TopName(), "DisplaySplash");
    // Ten times the splash's time of 100 passes, yet the window must stay for as long as the movie
    // plays.
    m_clock->now += 1000;
    Frame(3); // a movie does not time out
    EXPECT_EQ(TopName(), "DisplaySplash");
    m_manager->PostMessage(new TMessage(TMessage::kPressAnyKey, "", nullptr));
    Frame(2);
    EXPECT_EQ(Lua("return tostring(gMovieDone)"), "true");
    // The key ended the wait, and the script deleted the host on its way out.
    EXPECT_EQ(journal.events.back(), "deleted intro.swf");
    EXPECT_EQ(m_manager->GetTopModal(), m_screen);
}

TEST_F(WindowScriptTest, DescriptionsMakeRegisteredClassesAndSubstituteForRefusedWindows)
{
    GameWindow::postInits = 0;
    m_manager->RegisterWindowClass("GameWindow", &GameWindow::Create);
    m_manager->RegisterWindowClass("Refusing", &RefusingWindow::Create);
    Lua(R"(
        PushModal("dlg")
        MakeDialog {
            GameWindow { name = "game", w = 40, h = 30, Window { name = "child" } },
            Refusing { name = "stand-in", Window { name = "kept" } },
            function() DoWindow({ typename = "Unknown" }) end,
        })");
    TWindow* dialog = m_manager->GetTopModal();
    TWindow* game = dialog->FindChild("game");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsKindOf(GameWindow::GetClassId()));
    // One description made one window, and its step after the children ran once, although the
    // window has a child of its own.
    EXPECT_EQ(GameWindow::postInits, 1);
    EXPECT_FALSE(game->HasFlags(TWindow::kInitPending));
    EXPECT_FALSE(game->HasFlags(TWindow::kPostInitPending));
    EXPECT_EQ(game->FindChild("child")->GetParent(), game);
    TWindow* standIn = dialog->FindChild("stand-in");
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->IsClass(TWindow::GetClassId()));
    EXPECT_NE(standIn->FindChild("kept"), nullptr);
    EXPECT_EQ(dialog->GetChildren().Size(), 2u); // the unknown class made nothing
    EXPECT_EQ(m_script->GetParents(), std::vector<TWindow*>{dialog});
    // Calling the class function sets the typename at once, even when the closure that would build
    // the window is not used.
    EXPECT_EQ(Lua("local t = {} GameWindow(t) return t.typename"), "GameWindow");
}

TEST_F(WindowScriptTest, DestroyWindowRefusesModalWindows)
{
    Lua("PushModal('dlg') MakeDialog { Window { name = 'child' } }");
    TWindow* dialog = m_manager->GetTopModal();
    // The dialog is itself the current parent and is found by its own name, so the check against
    // the modal stack has to stop it.
    Lua("DestroyWindow('dlg')");
    EXPECT_EQ(m_manager->GetTopModal(), dialog);
    EXPECT_FALSE(m_manager->IsPendingDestruction(dialog));
    EXPECT_TRUE(Logged("DestroyWindow(dlg) refused"));
    Lua("DestroyWindow('child')");
    // The child is out of the tree as soon as the call returns, whenever the window itself is
    // deleted.
    EXPECT_EQ(dialog->FindChild("child"), nullptr);
    Lua("PopModal('dlg')"); // the way out of a modal window
    EXPECT_EQ(m_manager->GetTopModal(), m_screen);
}

TEST_F(WindowScriptTest, TextFunctionsOfTheLibrary)
{
    // Each row is a piece of Lua and the text it must return. Numbers are joined without
    // separators, so the colour 1, 0, 0, 1 reads "1001", and two rows spread evenly over a height
    // of 90 lie at 30 and 60.
    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        {"return TagHotKey('ctrl-S', 'Save game')", "<u>S</u>ave game"},
        {"return TagHotKey('alt-a', 'Load game')", "Lo<u>a</u>d game"},
        {"return TagHotKey('x', 'Save game')", "Save game"},
        {"return TagHotKey('', 'Save game')", "Save game"},
        {"local l, k = StripKeyFromLabel('&Quit') return l .. '|' .. k", "Quit|@Q"},
        {"local l, k = StripKeyFromLabel('Quit') return l .. '|' .. k", "Quit|"},
        {"local l, k = StripKeyFromLabel('Quit&') return l .. '|' .. k", "Quit|"},
        {"return GetString('#Plain text')", "Plain text"},
        {"local c = Color(255, 0, 0) return c[1] .. c[2] .. c[3] .. c[4]", "1001"},
        {"return tostring(GetTag({}, 'nothing'))", "nil"},
        {"gCurrentDefaultStyle = { parent = { font = 'big' } } return GetTag({}, 'font')", "big"},
        {"gDialogHeight = 90 local d = DistributeY(2) return d[1] .. ',' .. d[2]", "30,60"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lua(c.code), c.result) << c.code;
    }
    // The draws are random, so the loop checks only the bounds, once for a positive range and once
    // for a wholly negative one.
    for (int i = 0; i < 50; ++i) {
        const int die = std::stoi(Lua("return RandRange(1, 6)"));
        EXPECT_TRUE(die >= 1 && die <= 6);
        const int negative = std::stoi(Lua("return RandRange(-3, -1)"));
        EXPECT_TRUE(negative >= -3 && negative <= -1);
    }
}

TEST_F(WindowScriptTest, WindowFunctionsWorkOnTheTopModalAndItsParents)
{
    EXPECT_EQ(Lua("return GetWindowDepth()"), "1");
    Lua("MakeDialog { Window { name = 'below', w = 10, h = 10 } }");
    Lua("PushModal('dlg') MakeDialog { Window { name = 'panel', w = 50, h = 50, Window { name = 'btn' } } }");
    EXPECT_EQ(Lua("return GetWindowDepth()"), "2");
    // Looked up from the screen because the window belongs to it and not to the dialog opened over
    // it.
    TWindow* below = m_screen->FindChild("below");
    EXPECT_EQ(Lua("return SetWindowVisible('below', false)"), "true"); // found in a parent
    EXPECT_FALSE(below->HasFlags(TWindow::kVisible));
    EXPECT_EQ(Lua("return SetWindowVisible('missing', false)"), "false");
    Lua("SetPosition('panel', 80000, 10)");
    // 80000 is not taken as an offset: the left edge comes out at 487, and the width of 50 puts
    // the right edge at 537. The y of 10 is used as given.
    EXPECT_EQ(RectText(m_manager->GetTopModal()->FindChild("panel")->GetRect()), "487,10,537,60");
    Lua("PopWindow() PopWindow()"); // the last parent stays
    EXPECT_EQ(m_script->GetParents(), std::vector<TWindow*>{m_manager->GetTopModal()});
    Lua("ClearModalChildren()");
    EXPECT_EQ(m_manager->GetTopModal()->FindChild("panel"), nullptr);
    // The button went with the panel that held it, so no level has the name and the answer is
    // false.
    EXPECT_EQ(Lua("return GetButtonToggleState('btn')"), "false");
}

TEST_F(WindowScriptTest, GameStateFunctionsReachTheGameState)
{
    // The "++" before a name adds one to its value and ignores the second argument, so an unset
    // count becomes 1.
    Lua("SetState(kLevel, 3) SetState(kPause, true) SetState('++count', 'ignored')");
    EXPECT_EQ(Lua("return GetState('level')"), "3");
    // States are kept as text, and true is stored as "1".
    EXPECT_EQ(Lua("return GetState('pause')"), "1");
    EXPECT_EQ(Lua("return GetState('count')"), "1");
    // Reads the same value from the engine's side, which shows that the Lua functions keep no copy
    // of their own.
    EXPECT_EQ(TGameState::GetInstance()->GetState("level"), str("3"));
    EXPECT_EQ(Lua("return QueryMuteGame()"), "false");
    Lua("SetState(kMute, 1)");
    EXPECT_EQ(Lua("return QueryMuteGame()"), "true");
    EXPECT_EQ(Lua("return QueryRestartMode()"), "false");
    EXPECT_EQ(Lua("return QueryJumpToMenu()"), "false");
}

TEST_F(WindowScriptTest, ListScriptsLoadThroughTheScriptAndUnloadDelayed)
{
    AddFile("lists/menu.lua", "menu = { 'sounds/menu/' }");
    AddFile("sounds/menu/click.ogg", "not really a sound");
    Lua("Load('lists/menu.lua', 'menu')");
    TAssetLoader* loader = m_script->FindLoader("lists/menu.lua", "menu");
    ASSERT_NE(loader, nullptr);
    Lua("DelayedUnload('lists/menu.lua', 'menu')");
    // The delayed form only notes the request. The loader stays until Flush carries it out.
    EXPECT_NE(m_script->FindLoader("lists/menu.lua", "menu"), nullptr);
    Lua("Flush()");
    EXPECT_EQ(m_script->FindLoader("lists/menu.lua", "menu"), nullptr);
    Lua("Flush()"); // nothing left to unload

    // Dialogs load their lists from inside the dialog coroutine.
    ASSERT_EQ(
        luaL_loadstring(L, "return function() Load('lists/menu.lua', 'menu') WaitForMessage(100000) end"), 0);
    // The load must also work on the coroutine's thread. The dialog then waits, so the loader is
    // looked up while the coroutine is still alive.
    m_script->RunFunction(0, 1);
    EXPECT_TRUE(m_script->IsYielded());
    EXPECT_NE(m_script->FindLoader("lists/menu.lua", "menu"), nullptr);
    Lua("LoaderReset()"); // forgets the order, keeps the loaders
    EXPECT_NE(m_script->FindLoader("lists/menu.lua", "menu"), nullptr);
}

TEST_F(WindowScriptTest, TheCloseStepEndsTheDialogCoroutine)
{
    ASSERT_EQ(luaL_loadstring(L, "return function() WaitForMessage(100000) gNever = true end"), 0);
    m_script->RunFunction(0, 1);
    ASSERT_TRUE(m_script->IsYielded());
    // Ends the coroutine in the middle of its wait, so the line after the wait does not run.
    m_script->EndCoroutine();
    EXPECT_FALSE(m_script->IsYielded());
    m_manager->PostMessage(new TMessage(1001, "late", nullptr));
    Frame();
    // The late message finds no dialog: it neither revives the ended coroutine nor gets lost.
    EXPECT_EQ(Lua("return tostring(gNever)"), "nil");
    EXPECT_EQ(Lua("return gMessageQueue[1].name"), "late"); // kept for the next dialog
}

} // namespace

namespace {

TEST(WindowScriptServicesTest, TheEngineStartUpMakesTheWindowScriptAndTheCloseStepEndsItsCoroutine)
{
    FrameScope frame;
    // The service slots are global, so the test keeps a copy and puts it back at its end.
    TEngineServices::WindowManager saved = EngineServices().windowManager;
    InstallWindowManagerServices();
    TEngineServices::WindowManager& slots = EngineServices().windowManager;
    slots.create();
    slots.createWindowScript();
    // The cast proves that the start-up service installed a real TWindowScript behind the
    // manager's interface.
    auto* script = dynamic_cast<TWindowScript*>(GetWindowManager()->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->GetLabelSwitch());
    slots.setScriptFlag(); // the string table has loaded
    EXPECT_TRUE(script->GetLabelSwitch());

    lua_State* L = script->GetState();
    ASSERT_EQ(luaL_loadstring(L, "return function() WaitForMessage(100000) end"), 0);
    script->RunFunction(0, 1);
    ASSERT_TRUE(script->IsYielded());
    // A game that asks its own question on a close keeps the thread that runs it.
    GetWindowManager()->SetScriptThreadKeptOnClose(true);
    // With the thread kept, the close step must leave the waiting coroutine alone. The second
    // call, after the flag is cleared, ends it.
    slots.endScriptThread();
    EXPECT_TRUE(script->IsYielded());
    GetWindowManager()->SetScriptThreadKeptOnClose(false);
    slots.endScriptThread();
    EXPECT_FALSE(script->IsYielded());

    // Runs the shutdown in order, teardown before destroy, while the installed slots are still in
    // place.
    slots.teardown();
    slots.destroy();
    EngineServices().windowManager = saved;
}

} // namespace
