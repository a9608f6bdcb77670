#pragma once

// What the tests of the dialogue contents share: the frame surfaces' fixture
// (the sample border and dialogue, a sound manager on the fake engine) with
// a sound database that tells the click sounds apart and knows a voice-over,
// the sample's content script and dialogs, and the test-only dialogs of
// tests/fixtures/dialogs/.
#include "game/dialogs/dialogue_content.h"

#include "game/core/game_preferences_store.h"
#include "game/core/game_state_store.h"
#include "game/core/profile_manager.h"
#include "game/core/statistics_manager.h"
#include "game/surfaces/frame_surfaces_test_support.h"

#include "core/platform/file_index.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zandor_interactive::test {

constexpr const char* kContentSounds = R"(
return {
  music_lists = { { name = "menu", music = {} } },
  action_sounds = { dialog_in = { "sounds/in.ogg" }, dialog_out = { "sounds/out.ogg" },
                    button_click = { "sounds/click.ogg" }, button_click2 = { "sounds/click2.ogg" },
                    button_click3 = { "sounds/click3.ogg" }, jb_upgrades_buy = { "sounds/buy.ogg" },
                    score_tick = { "sounds/tick.ogg" }, chapter_finished = { "sounds/finished.ogg" } },
  reward_sounds = {},
  voiceovers = { hello = { "sounds/hello.ogg" } },
}
)";

// The description of the sample's dialogue and border as the game window's
// dialogue slot, without the fades.
constexpr const char* kSampleDialogueSurfaceInfo =
    "SurfaceInfo = {ContainerSurfaceType = 10, Visible = false, "
    "Load = {SurfaceType = 'dialogue_surface', SurfaceRoot = 'gui/dialogue/', "
    "TopLeftX = 312, TopLeftY = 234, Width = 400, Height = 300, "
    "OverSurface = {SurfaceType = 'border_surface', SurfaceRoot = 'gui/border/', "
    "TopLeftX = 312, TopLeftY = 234, Width = 400, Height = 300}}}";

// A file of tests/fixtures/.
inline std::string FixtureFile(const std::string& file)
{
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures != nullptr ? fixtures : "") + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class DialogueContentTest : public FrameSurfaceTest
{
protected:
    void SetUp() override
    {
        FrameSurfaceTest::SetUp();
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kContentSounds);
        CreateExtendedSoundManager();
        // The frame's pictures, which a dialogue needs before it appears.
        for (const char* palette : {"gui/dialogue/images/palette.png", "gui/border/images/palette.png"})
            AddFile(palette, ContentFile(palette));
        AddFile("scripts/dialogue_contents/visual_item_content.lua",
                ContentFile("scripts/dialogue_contents/visual_item_content.lua"));
        for (const char* name : {"common_exit", "game_reset", "credits", "options", "upgrades", "rules"})
            AddDialog(name, ContentFile(std::string("dialog/kinds/") + name + "/visual_item_content.lua"));
        AddFile("dialog/kinds/rules/data.lua", ContentFile("dialog/kinds/rules/data.lua"));
        for (const char* name : {"info", "textual", "jewel_exit", "jewel_skip", "chapter_tally"})
            AddDialog(name, FixtureFile(std::string("dialogs/") + name + "/visual_item_content.lua"));
    }

    // The dialogue set appearing (its pictures never load here): shown at
    // its next step without an appear transition, else once that ends.
    static void Appear(DialogueSurface& dialogue)
    {
        dialogue.SetVisibleStatus(ElementVisibility::kAppearing);
        if (dialogue.GetAppearTransition() == nullptr)
            dialogue.UpdateVisibility();
    }

    // The dialog's data and its palette under its root.
    void AddDialog(const std::string& name, const std::string& data)
    {
        const std::string root = "dialog/kinds/" + name + "/";
        AddFile(root + "visual_item_content.lua", data);
        AddFile(root + "images/palette.png", ContentFile("gui/border/images/palette.png"));
    }
};

// The stores the contents read and write, for the length of a test: the
// profiles (with the preferences database), the preferences, the game state
// and the statistics, each fresh.
struct StoresScope
{
    StoresScope()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zi_stores_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_user = pattern;
        // The preferences database lives in the user folder.
        QL50::SetFileRoots(m_user.c_str(), "", "");
        CreateProfileManager();
        CreateGamePreferencesStore();
        CreateGameStateStore();
        CreateStatisticsManager();
    }
    ~StoresScope()
    {
        DestroyStatisticsManager();
        DestroyGameStateStore();
        DestroyGamePreferencesStore();
        DestroyProfileManager();
        QL50::SetFileRoots("", "", "");
        std::error_code ignored;
        std::filesystem::remove_all(m_user, ignored);
    }
    StoresScope(const StoresScope&) = delete;
    StoresScope& operator=(const StoresScope&) = delete;

private:
    std::string m_user;
};

} // namespace zandor_interactive::test
