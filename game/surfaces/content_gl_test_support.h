#pragma once

// Tests that draw the sample content on the offscreen context: the content's
// files copied into the game folder's assets, the game's script with its
// globals, and a clock manager.
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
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

    // Every picture of a root of the sample content ("gui/border/"), under
    // the same names in the assets: a root's table names its drawn pieces
    // beside its palette.
    void CopyContentImages(const std::string& root)
    {
        const std::filesystem::path folder = std::filesystem::path(VMR4_CONTENT_DIR) / root / "images";
        const std::filesystem::path target = Game("assets/" + root + "images");
        std::filesystem::create_directories(target);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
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

    // The sample dialogue with the sample border over it, copied from the
    // content and loaded with their pictures at the rectangle; null after a
    // fatal error.
    std::shared_ptr<DialogueSurface> LoadSampleDialogue(const QL50::TRect& rect)
    {
        CopyContent({"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
                     "scripts/surfaces/basic_surface.lua", "gui/border/visual_item_surface.lua",
                     "gui/dialogue/visual_item_surface.lua", "gui/dialogue/images/palette.png"});
        CopyContentImages("gui/border/");
        auto dialogue = std::make_shared<DialogueSurface>("gui/dialogue/");
        dialogue->SetRect(rect);
        auto border = std::make_shared<BorderSurface>("gui/border/");
        border->SetRect(rect);
        dialogue->SetOverSurface(border);
        if (!LoadReady(dialogue))
            return nullptr;
        border->ReloadTextures();
        EXPECT_TRUE(border->IsReady());
        return dialogue;
    }

    QL50::TScript m_script;
};

} // namespace zandor_interactive::test
