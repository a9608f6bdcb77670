#pragma once

// What the tests that draw inventory icons share: the offscreen GL fixture
// with the game's script and clocks, files written among the game's assets
// (flat pictures, Lua tables), the surfaces' maker of persistent item
// managers, and the icon table and persistent assets removed afterwards.
#include "game/inventory/icon_table.h"

#include "game/surfaces/content_gl_test_support.h"
#include "game/surfaces/surfaces_installer.h"

#include "game/core/persistent_assets.h"

#include "core/platform/file_index.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class IconGlTest : public ContentGlTest
{
protected:
    void SetUp() override
    {
        ContentGlTest::SetUp();
        InstallGameSurfaceReaders();
    }
    void TearDown() override
    {
        IconTable::Destroy();
        DestroyPersistentAssets();
        ContentGlTest::TearDown();
    }

    // A text file among the assets.
    void Asset(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = Game("assets/" + relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        QL50::BuildFileIndex();
    }

    // A picture of one opaque colour (0xRRGGBB) among the assets.
    void FlatAsset(const std::string& relative, int width, int height, uint32_t rgb)
    {
        MakePicture("flat", width, height, [rgb](int, int) { return 0xFF000000u | rgb; });
        const std::filesystem::path path = Game("assets/" + relative);
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::rename(Game("user/flat.png"), path);
        QL50::BuildFileIndex();
    }

    // The persistent assets of the script's ManagerMap entries.
    void Persistents(const std::string& managers)
    {
        Asset("scripts/persistents.lua", "PersistentAssets = {ManagerMap = {" + managers + "}}");
        CreatePersistentAssets();
    }
};

} // namespace zandor_interactive::test
