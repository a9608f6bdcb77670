#pragma once

// What the game core's tests share: an engine with a platform object, a
// recording renderer, a window manager and a window script of its own, the
// fatal path turned into an exception, and the game's registries emptied.
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/fatal_test_support.h"
#include "game/core/game_window_interface.h"
#include "game/core/inventory_containers.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/core/session_hooks.h"
#include "game/core/window_classes.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/log.h"
#include "core/script/window_script.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class GameCoreTest : public QL50::ScriptTestBase
{
protected:
    void SetUp() override
    {
        QL50::ScriptTestBase::SetUp();
        const std::string logPath = QL50::GetLogPath().c_str();
        m_logDir = logPath.substr(0, logPath.rfind('/'));
        m_frame = std::make_unique<QL50::window_test::FrameScope>();
        m_manager = std::make_unique<QL50::TWindowManager>();
        m_script = std::make_unique<QL50::window_test::FakeWindowScript>();
        m_manager->SetScript(m_script.get());
        m_frame->platform->RemoveTask(m_script.get());
        m_screen = new QL50::TScreen();
        m_manager->SetScreen(m_screen);
        ThrowOnFatalErrors();
        ClearSessionHooks();
        ClearGameWindowClasses();
        SetGameWindowInterface(nullptr);
        SetSceneLogicInterface(nullptr);
        SetInventoryContainersCreator(nullptr);
        ResetRunFlags();
    }

    void TearDown() override
    {
        if (GetSession() != nullptr) {
            TearDownSession();
            DestroySession();
        }
        DestroyClockManager();
        ForgetLuaFunctions();
        if (m_windowScript) {
            SetGameScriptForTests(nullptr);
            m_windowScript.reset();
        }
        ClearSessionHooks();
        ClearGameWindowClasses();
        SetGameWindowInterface(nullptr);
        SetSceneLogicInterface(nullptr);
        SetInventoryContainersCreator(nullptr);
        EndOnFatalErrors();
        m_manager.reset();
        m_script.reset();
        m_frame.reset();
        QL50::ScriptTestBase::TearDown();
    }

    // The folder of the test's log, which it may also write to.
    std::string m_logDir;

    // Installs the fake through the service's installer. A slot never owns
    // what it holds, so the fixture keeps the fake until it goes, after
    // TearDown, and puts the service's default back first.
    template <class Service, class Fake>
    Fake* InstallFake(void (*install)(Service*), std::unique_ptr<Fake> fake)
    {
        Fake* installed = fake.get();
        install(installed);
        m_installedFakes.emplace_back(fake.release(), [install](void* gone) {
            install(nullptr);
            delete static_cast<Fake*>(gone);
        });
        return installed;
    }

    lua_State* L() const { return m_windowScript ? m_windowScript->GetState() : m_script->GetState(); }

    // From here on the game's globals live in a window script of the engine's
    // own, with its window library, as in the running game; what the test
    // defined in the stand-in script stays behind.
    void UseWindowScript()
    {
        ForgetLuaFunctions();
        m_windowScript = std::make_unique<QL50::TWindowScript>();
        SetGameScriptForTests(m_windowScript.get());
    }

    // Runs Lua text as a content script file of its own, the way the game's
    // script files run; false when it fails.
    bool ContentLua(const std::string& code)
    {
        const std::string name = "scripts/test_content_" + std::to_string(++m_contentFiles) + ".lua";
        AddFile(name, code);
        return Lua("dofile('" + name + "')");
    }

    // Runs Lua text in the window script; false when it fails.
    bool Lua(const std::string& code)
    {
        return luaL_dostring(L(), code.c_str()) == 0 || (lua_pop(L(), 1), false);
    }

    std::string LuaString(const std::string& expression)
    {
        if (luaL_dostring(L(), ("return tostring(" + expression + ")").c_str()) != 0) {
            const std::string error = lua_tostring(L(), -1);
            lua_pop(L(), 1);
            return "error: " + error;
        }
        const std::string value = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return value;
    }

    std::unique_ptr<QL50::window_test::FrameScope> m_frame;
    std::unique_ptr<QL50::TWindowManager> m_manager;
    std::unique_ptr<QL50::window_test::FakeWindowScript> m_script;
    QL50::TScreen* m_screen = nullptr;
    std::unique_ptr<QL50::TWindowScript> m_windowScript;
    int m_contentFiles = 0;
    // What InstallFake keeps; each one puts its service's default back as it goes.
    std::vector<std::shared_ptr<void>> m_installedFakes;
};

} // namespace zandor_interactive::test
