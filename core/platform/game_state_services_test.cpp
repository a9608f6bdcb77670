/*
 * Calls the installed engine services and checks their effect on the game state and on disk. The
 * game state, the portal bridge and the service table outlive a single test, so the fixture resets
 * all three afterwards, before the file layer's own teardown.
 */
#include "core/platform/game_state_services.h"

#include "core/platform/engine_services.h"
#include "core/platform/file_test_support.h"
#include "core/platform/game_state.h"
#include "core/platform/msn_zylom_handler.h"

#include "host/os/program_location.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace QL50 {
namespace {

class GameStateServicesTest : public testing::FileLayerTest
{
protected:
    void TearDown() override
    {
        TGameState::DeleteInstance();
        ResetPortalBridge();
        EngineServices().gameState = TEngineServices::GameState();
        FileLayerTest::TearDown();
    }
};

TEST_F(GameStateServicesTest, TheServicesReachTheGameState)
{
    InstallGameStateServices();
    TEngineServices::GameState& services = EngineServices().gameState;

    services.setState("level", "2");
    services.setStateInt("score", 40);
    // The "++" is cut off, the stored 40 plus one is kept under "score", and the empty value is
    // ignored.
    services.setState("++score", "");

    EXPECT_EQ(TGameState::GetInstance()->GetState("level"), str("2"));
    EXPECT_EQ(TGameState::GetInstance()->GetState("score"), str("41"));
    services.createPortalHandler("zylom");
    // Nothing in this test stores "systemmode", so the answer has to come out of the
    // createPortalHandler call.
    EXPECT_EQ(TGameState::GetInstance()->GetState("systemmode"), str("zylom"));
}

TEST_F(GameStateServicesTest, ModulesInTheDataFoldersAreNeverLoaded)
{
    // A valid module at the top of the user data folder, where the file index
    // would list it.
    const std::string built = host::os::ProgramDirectory() + "game_state_modules/full.vnmod";
    std::filesystem::copy_file(built, Game("user") + "/planted.vnmod");
    const std::string log = Game("module.log");
    // Stays set until after DeleteInstance, so it covers a module's whole life, from creation to
    // release.
    setenv("QL_TEST_MODULE_LOG", log.c_str(), 1);
    BuildFileIndex();
    bool listed = false;
    for (str name; NextFileInFolder(str(), name, false);)
        listed = listed || std::strstr(name.c_str(), "planted.vnmod") != nullptr;
    // If the index did not list the file, the final check could pass without proving anything.
    ASSERT_TRUE(listed);

    InstallGameStateServices();
    EngineServices().gameState.loadPlugInModules();
    TGameState::DeleteInstance();
    unsetenv("QL_TEST_MODULE_LOG");

    EXPECT_FALSE(std::filesystem::exists(log));
}

} // namespace
} // namespace QL50
