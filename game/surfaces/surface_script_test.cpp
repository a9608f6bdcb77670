/*
 * Loads surface descriptions from small Lua scripts and checks what the surface takes from them:
 * its close callback, its cheat set and a reset clock. All scripts run in one shared Lua state, so
 * several tests make sure that nothing leaks from one load into the next: both GetSurfaceRoot and
 * the `surface` global must be nil afterwards. Failed loads surface as FatalErrorRaised, whose
 * message is compared.
 */
#include "game/surfaces/basic_surface.h"

#include "game/surfaces/surface_test_support.h"

#include "game/core/cheat_set.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TRect;

class SurfaceScriptTest : public test::SurfaceTest
{
protected:
    // Make() of the fixture always uses the default root; here the root is the part that varies.
    // Nothing is loaded until the test calls LoadConfig().
    std::shared_ptr<test::TestSurface> WithRoot(const char* root)
    {
        return std::make_shared<test::TestSurface>("s", &log, TRect(0, 0, 100, 100), root);
    }

    // The fatal message of loading the surface's description, or "".
    std::string LoadFails(BasicSurface& surface)
    {
        // Only the fatal error is turned into text; another exception type would pass through and
        // fail the test.
        try {
            surface.LoadConfig();
            return "";
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
    }
};

TEST_F(SurfaceScriptTest, EachSurfaceSeesItsOwnRootAndTheFunctionIsGoneAfterwards)
{
    // gRoots grows with each run and so records the root each load saw, while gKept holds a second
    // reference to the function that outlives the load. The callback text has the root joined in
    // while the script runs, so it stays right after the function is gone.
    AddFile("scripts/surfaces/basic_surface.lua", R"lua(
gRoots = (gRoots or '') .. GetSurfaceRoot() .. ';'
gKept = GetSurfaceRoot
surface = {config = {LuaCallbackOnCloseSurface = "return '" .. GetSurfaceRoot() .. "'"}})lua");
    auto first = WithRoot("scenes/first/");
    auto second = WithRoot("scenes/second/");
    first->LoadConfig();
    second->LoadConfig();
    EXPECT_EQ(LuaString("gRoots"), "scenes/first/;scenes/second/;");
    EXPECT_EQ(first->GetCloseCallback(), "return 'scenes/first/'");
    EXPECT_EQ(second->GetCloseCallback(), "return 'scenes/second/'");
    EXPECT_EQ(LuaString("GetSurfaceRoot"), "nil");
    EXPECT_FALSE(IsRegisteredLuaFunction("GetSurfaceRoot"));

    // The surface is destroyed before the kept function is called, so the call must not depend on
    // it.
    second.reset();
    EXPECT_EQ(LuaString("gKept()"), "nil") << "a kept copy answers nothing once its load is over";
    EXPECT_EQ(LuaString("surface"), "nil");
}

TEST_F(SurfaceScriptTest, AScriptThatReplacesTheFunctionStillLeavesItNil)
{
    // The script puts its own function under the name, so the clean-up has to clear the global
    // whatever it holds by then.
    AddFile("scripts/surfaces/basic_surface.lua", "GetSurfaceRoot = function() return 'mine' end");
    WithRoot("r/")->LoadConfig();
    EXPECT_EQ(LuaString("GetSurfaceRoot"), "nil");
}

TEST_F(SurfaceScriptTest, AScriptThatLeavesNoTableDoesNotInheritThePreviousSurfaces)
{
    AddFile("scripts/surfaces/basic_surface.lua", R"lua(
if GetSurfaceRoot() == "first/" then
    surface = {config = {LuaCallbackOnCloseSurface = "gFirstClosed = true"}}
end)lua");
    auto first = WithRoot("first/");
    first->LoadConfig();
    EXPECT_EQ(first->GetCloseCallback(), "gFirstClosed = true");
    // The first load has already cleared the global, so a table is planted by hand; without it the
    // second load would find nothing stale to inherit.
    ASSERT_TRUE(Lua("surface = {config = {LuaCallbackOnCloseSurface = 'stale'}}"));

    auto second = WithRoot("second/");
    second->LoadConfig();
    EXPECT_EQ(second->GetCloseCallback(), "") << "the global is cleared before the script runs";
    EXPECT_EQ(LuaString("surface"), "nil") << "and after it was taken";
}

TEST_F(SurfaceScriptTest, MissingPartsOfTheDescriptionLeaveAnEmptyCallback)
{
    // Each script gets one step further: no global, a global of the wrong type, no config, no
    // callback. The last equals the one before it, since a nil field in a Lua table is simply
    // absent.
    const char* scripts[] = {
        "-- nothing",
        "surface = 'not a table'",
        "surface = {}",
        "surface = {config = {}}",
        "surface = {config = {LuaCallbackOnCloseSurface = nil}}",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        AddFile("scripts/surfaces/basic_surface.lua", script);
        auto surface = WithRoot("r/");
        EXPECT_EQ(LoadFails(*surface), "");
        EXPECT_EQ(surface->GetCloseCallback(), "");
    }
}

TEST_F(SurfaceScriptTest, BadRootsAndScriptsAreFatal)
{
    // gRan would be set if the script ran, which shows that the empty root is refused first.
    AddFile("scripts/surfaces/basic_surface.lua", "gRan = true; surface = {}");
    EXPECT_EQ(LoadFails(*WithRoot("")), "Please define surface root");
    EXPECT_EQ(LuaString("gRan"), "nil") << "before any script runs";

    AddFile("scripts/surfaces/basic_surface.lua", "error('broken')");
    EXPECT_EQ(LoadFails(*WithRoot("r/")),
              "Can not initialize surface with scripts/surfaces/basic_surface.lua");
    EXPECT_FALSE(IsRegisteredLuaFunction("GetSurfaceRoot")) << "the function goes also when the load fails";

    // Calls the loader directly with a class name, which becomes the file name under
    // scripts/surfaces/ in the message.
    EXPECT_THROW(LoadConfigScript(*WithRoot("r/"), "no_such_class"), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Can not initialize surface with scripts/surfaces/no_such_class.lua");

    // The open brace makes this fail while it is parsed, before a line runs, and the function must
    // still be removed.
    AddFile("scripts/surfaces/syntax.lua", "surface = {");
    EXPECT_THROW(LoadConfigScript(*WithRoot("r/"), "syntax"), test::FatalErrorRaised);
    EXPECT_EQ(LuaString("GetSurfaceRoot"), "nil");
}

TEST_F(SurfaceScriptTest, TheCheatSetComesFromTheRoot)
{
    AddFile("scenes/hall/cheats.lua", "return {{name = 'Win', callback = 'gWon = true'}}");
    auto surface = WithRoot("scenes/hall/");
    surface->LoadConfig();
    ASSERT_NE(surface->GetCheatSet(), nullptr);
    // The script spells the name "Win", so the lookup by "win" has to ignore case.
    ASSERT_NE(surface->GetCheatSet()->FindCheat("win"), nullptr);
    EXPECT_EQ(surface->GetCheatSet()->FindCheat("win")->GetCallback(), "gWon = true");

    auto plain = WithRoot("scenes/plain/");
    plain->LoadConfig();
    // A root without a cheat file still gets a set, an empty one, not null.
    ASSERT_NE(plain->GetCheatSet(), nullptr);
    EXPECT_TRUE(plain->GetCheatSet()->GetCheats().empty()) << "no file, no cheats";
}

TEST_F(SurfaceScriptTest, LoadingResetsTheSurfaceClock)
{
    auto surface = WithRoot("r/");
    surface->Activate();
    surface->UpdateVisibility();
    // Moves the timer by hand through the returned reference; no real time passes, so the clock
    // reads exactly 700.
    test::FakeNow() += 700;
    EXPECT_EQ(surface->GetClock()->GetTime(), 700u);
    surface->LoadConfig();
    EXPECT_EQ(surface->GetClock()->GetTime(), 0u);
    test::FakeNow() += 700;
    EXPECT_EQ(surface->GetClock()->GetTime(), 0u) << "it stays paused until the next update";
}

} // namespace
} // namespace zandor_interactive
