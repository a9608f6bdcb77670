/*
 * Runs LoadPlugInModules on real shared libraries and compares the log they write with the
 * expected order of creating, events, destroying and unloading. The fixture gives each test its
 * own folder and log, and names the log to the modules through an environment variable. Tests
 * place modules first, then load them, then read the log. The last test uses a bare TDllGameState
 * without the fixture.
 */
#include "core/platform/dll_game_state.h"

#include "core/platform/game_state.h"
#include "core/platform/temp_folder_for_tests.h"

#include "host/os/program_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

namespace fs = std::filesystem;

// The test modules write what happens to them into a log of the test's own;
// each test copies the built modules into its own folder under the names it
// needs.
class PlugInModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = m_folder.Path() + "/module.log";
        setenv("QL_TEST_MODULE_LOG", m_log.c_str(), 1);
        fs::create_directory(Modules());
    }
    // The instance goes first, so modules that are still loaded can write to the log while its
    // variable is set.
    void TearDown() override
    {
        TGameState::DeleteInstance();
        unsetenv("QL_TEST_MODULE_LOG");
    }

    std::string Modules() const { return m_folder.Path() + "/modules"; }

    // Copies the built module variant ("full", "create_only", "null_handler").
    void Place(const std::string& variant, const std::string& name) const
    {
        const std::string built = host::os::ProgramDirectory() + "game_state_modules/" + variant + ".vnmod";
        fs::copy_file(built, Modules() + "/" + name);
    }

    // Reads the file afresh on each call; a log that was never written gives an empty list.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream file(m_log);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TTempFolder m_folder;
    std::string m_log;
};

// The modules are placed as b before a, so the expected log shows that loading follows the names
// and not the order of copying. The directory named folder.vnmod passes the name check but must
// not add to the count.
TEST_F(PlugInModuleTest, OnlyFilesWithTheExactExtensionLoadInNameOrder)
{
    Place("full", "b.vnmod");
    Place("full", "a.vnmod");
    Place("full", "fieldtest.vnmod");
    Place("full", "x.vnmod.bak");
    Place("full", "upper.VNMOD");
    fs::create_directory(Modules() + "/folder.vnmod");
    std::ofstream(Modules() + "/notes.txt") << "not a module";

    EXPECT_EQ(LoadPlugInModules(Modules().c_str()), 2);

    EXPECT_EQ(Log(), (std::vector<std::string>{"a.vnmod create", "b.vnmod create"}));
    // Both are asked in that order, so the later one's answer wins.
    EXPECT_EQ(TGameState::GetInstance()->GetState("modulename"), str("b.vnmod"));
}

// Each file fails at a different step of LoadModule: a missing export, a null handler, and a
// library that does not open. The broken file leaves no log line because none of its code ever
// runs.
TEST_F(PlugInModuleTest, ModulesThatCannotServeAreDroppedAndUnloaded)
{
    Place("create_only", "a_create_only.vnmod");
    Place("null_handler", "b_null_handler.vnmod");
    std::ofstream(Modules() + "/c_broken.vnmod") << "not a shared library";

    EXPECT_EQ(LoadPlugInModules(Modules().c_str()), 0);

    // The module without DestroyHandler is never asked for a handler; the
    // null handler is never handed to DestroyHandler.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"a_create_only.vnmod unload", "b_null_handler.vnmod create null",
                                        "b_null_handler.vnmod unload"}));
}

TEST_F(PlugInModuleTest, ALoadedModuleIsToldEveryKeyAndAnswersQueries)
{
    Place("full", "m.vnmod");
    ASSERT_EQ(LoadPlugInModules(Modules().c_str()), 1);
    TGameState& state = *TGameState::GetInstance();

    state.SetState("level", "4");
    state.SetState("swallow", "1");

    EXPECT_TRUE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryJumpToMenu());
    EXPECT_EQ(state.GetState("level"), str("4"));

    // Deleting the instance before reading the log is what brings in the destroy and unload lines.
    TGameState::DeleteInstance();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"m.vnmod create", "m.vnmod event level=4", "m.vnmod event swallow=1",
                                        "m.vnmod destroy", "m.vnmod unload"}));
}

// Neither a folder that does not exist nor an empty path is an error; both simply add no modules.
TEST_F(PlugInModuleTest, AMissingFolderLoadsNothing)
{
    EXPECT_EQ(LoadPlugInModules(str((Modules() + "/absent").c_str())), 0);
    EXPECT_EQ(LoadPlugInModules(str()), 0);
}

TEST(DllGameState, WithoutAModuleEveryCallGivesTheDefaults)
{
    TDllGameState state;
    EXPECT_FALSE(state.LoadModule("relative/path.vnmod"));
    EXPECT_FALSE(state.HandleEvent("k", "v"));
    const char* fallback = "fallback";
    // Both sides are char pointers, so this compares addresses: the caller's own default must come
    // back, not a copy.
    EXPECT_EQ(state.GetValue("k", fallback), fallback);
    EXPECT_FALSE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryJumpToMenu());
    EXPECT_FALSE(state.QueryMuteGame());
    EXPECT_FALSE(state.QueryHostPaused());
}

} // namespace
} // namespace QL50
