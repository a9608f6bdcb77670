#pragma once

// Tests that draw the sample content on the offscreen context: the content's
// files copied into the game folder's assets, the game's script with its
// globals, and a clock manager.
#include "game/surfaces/visual_items_test_support.h"

#include "game/core/clock_manager.h"
#include "game/core/game_start.h"
#include "game/core/lua_functions.h"

#include "core/platform/file_index.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace zandor_interactive::test {

class ContentGlTest : public VisualItemsTest
{
protected:
    void SetUp() override
    {
        VisualItemsTest::SetUp();
        SetGameScriptForTests(&m_script);
        RegisterGameGlobals();
        CreateClockManager();
    }

    void TearDown() override
    {
        DestroyClockManager();
        ForgetLuaFunctions();
        SetGameScriptForTests(nullptr);
        VisualItemsTest::TearDown();
    }

    // The files of the sample content, under the same names in the assets.
    void CopyContent(std::initializer_list<const char*> files)
    {
        for (const char* file : files) {
            const std::filesystem::path target = Game(std::string("assets/") + file);
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/" + file, target,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        QL50::BuildFileIndex();
    }

    // Loads the surface with its textures; null after a fatal error.
    template <class S> std::shared_ptr<S> LoadReady(std::shared_ptr<S> surface)
    {
        try {
            surface->Load();
        } catch (const FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
            return nullptr;
        }
        surface->ReloadTextures();
        EXPECT_TRUE(surface->IsReady());
        return surface;
    }

    QL50::TScript m_script;
};

} // namespace zandor_interactive::test
