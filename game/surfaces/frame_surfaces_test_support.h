#pragma once

// What the tests of the border, the dialogue surface and the movie surface
// share: the surface tests' fixture with the sample content's kit, borders
// (the common one and the code lock's) and dialogue, and a sound manager on
// the fake engine whose database knows "dialog_in" and "dialog_out" and
// whose music has the packages "menu" and "silent".
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_test_support.h"

#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/game_start.h"

#include <memory>
#include <string>

namespace zandor_interactive::test {

constexpr const char* kFrameSounds = R"(
return {
  music_lists = {
    { name = "menu", music_periode = 500, music = { "music/menu.ogg" } },
    { name = "silent", music = {} },
  },
  action_sounds = { dialog_in = { "sounds/in.ogg" }, dialog_out = { "sounds/out.ogg" },
                    button_click = { "sounds/click.ogg" } },
  reward_sounds = {},
  voiceovers = {},
}
)";

// The dialogue's rectangle in its description.
inline QL50::TRect DialogueRect()
{
    return QL50::TRect(312, 234, 712, 534);
}

class FrameSurfaceTest : public SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "gui/border/visual_item_surface.lua",
              "gui/border_codelock/visual_item_surface.lua", "gui/dialogue/visual_item_surface.lua"})
            AddFile(file, ContentFile(file));
        AddContentImages("gui/border/");
        AddContentImages("gui/border_codelock/");
        SetEngineSoundLayer(&soundLayer);
        AddFile("scripts/common_sounds.lua", kFrameSounds);
        CreateExtendedSoundManager();
    }

    void TearDown() override
    {
        DestroyExtendedSoundManager();
        SetEngineSoundLayer(nullptr);
        SurfaceTest::TearDown();
    }

    // The sample border (the common one unless the root names another),
    // loaded at the rectangle, which is also its frame.
    std::shared_ptr<BorderSurface> MakeBorder(const QL50::TRect& rect, const char* root = "gui/border/")
    {
        auto border = std::make_shared<BorderSurface>(root);
        border->SetRect(rect);
        LoadOrFail(*border);
        return border;
    }

    // The sample dialogue at its described rectangle with the sample border
    // over it, loaded and activated as its container would.
    std::shared_ptr<DialogueSurface> MakeDialogue()
    {
        auto dialogue = std::make_shared<DialogueSurface>("gui/dialogue/");
        dialogue->SetName("dialogue");
        dialogue->SetRect(DialogueRect());
        auto border = std::make_shared<BorderSurface>("gui/border/");
        border->SetRect(DialogueRect());
        dialogue->SetOverSurface(border);
        LoadOrFail(*dialogue);
        dialogue->Activate();
        return dialogue;
    }

    static void LoadOrFail(BasicSurface& surface)
    {
        try {
            surface.Load();
        } catch (const FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
        }
    }

    // How often the sound file started (in any group).
    int Played(const std::string& file) const
    {
        int count = 0;
        for (const auto& playback : engine->playbacks)
            count += playback->sound.rfind(file + "?", 0) == 0 ? 1 : 0;
        return count;
    }

    std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
    // Installed while the fixture runs.
    FakeEngineSoundLayer soundLayer{engine};
};

} // namespace zandor_interactive::test
