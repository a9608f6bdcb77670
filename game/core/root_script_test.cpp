// Configuration scripts run with their root function: the table they hand
// over, and the function's life.
#include "game/core/root_script.h"

#include "game/core/fatal_error.h"
#include "game/core/fatal_test_support.h"
#include "game/core/game_test_support.h"
#include "game/core/lua_functions.h"

#include "core/script/lua_table.h"

#include "host/os/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <unistd.h>

namespace zandor_interactive {
namespace {

std::unique_ptr<QL50::TLuaTable> RunScript(const char* root, const char* path)
{
    return RunRootScript("GetRoot", root, "result", path, "no run");
}

class RootScriptTest : public test::GameCoreTest
{
};

TEST_F(RootScriptTest, TheScriptSeesItsRootAndHandsOverOnlyItsOwnTable)
{
    AddFile("giving.lua", "seen = GetRoot(); kept = GetRoot; result = {}");
    AddFile("silent.lua", "");
    EXPECT_NE(RunScript("r/", "giving.lua"), nullptr);
    EXPECT_TRUE(Lua("assert(seen == 'r/' and kept() == nil and GetRoot == nil and result == nil)"));
    EXPECT_TRUE(Lua("result = {}"));
    EXPECT_EQ(RunScript("r/", "silent.lua"), nullptr);
}

TEST_F(RootScriptTest, AScriptThatDoesNotRunIsFatalWithTheCallersMessage)
{
    AddFile("broken.lua", "this is not Lua");
    EXPECT_EQ(test::FatalMessageOf([] { RunScript("r/", "broken.lua"); }), "no run");
    EXPECT_TRUE(Lua("assert(GetRoot == nil)"));
}

// A quit signal that cuts a looping script short is the program's quit: the
// caller goes on with nothing and the main loop quits, with no fault; nor is
// what fails for want of what the script would have done.
TEST_F(RootScriptTest, AScriptCutShortByAQuitSignalHandsOverNothingAndIsNoFault)
{
    AddFile("looping.lua", "result = {} while true do end");
    host::os::InstallQuitSignals();
    std::thread signaller([] {
        usleep(200000);
        kill(getpid(), SIGTERM);
    });
    std::unique_ptr<QL50::TLuaTable> table;
    const std::string fatal = test::FatalMessageOf([&] { table = RunScript("r/", "looping.lua"); });
    signaller.join();
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(Lua("assert(GetRoot == nil)"));

    // What the script left undone fails what follows (a set it would have
    // made is missing): that ends the program as its quit does, exit code 0
    // without a box.
    static int code = -1;
    QL50::SetFatalExitHooks(&test::RecordFatalBox, [](int exitCode) {
        code = exitCode;
        throw test::FatalErrorRaised{};
    });
    test::LastFatalMessage().clear();
    test::FatalMessageOf([] { FatalError("Set with name 'sky' not found"); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::LastFatalMessage(), "") << "no box";
    EXPECT_TRUE(Logged("Quit requested by a signal.")) << ReadLog();
    EXPECT_TRUE(Logged("Set with name 'sky' not found, as a script was cut short by the quit.")) << ReadLog();
    host::os::ClearQuitRequest();
    host::os::RestoreQuitSignals();
}

} // namespace
} // namespace zandor_interactive
