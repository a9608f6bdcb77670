#pragma once

// What the scene logic's tests share: the surfaces' fixture with a
// visual-item surface "room" holding a few sets, a sound manager over the
// recording engine layer, a logical sequence made current with one block
// (not initialising), and items read from Lua tables in the game's script.
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <memory>
#include <string>

namespace zandor_interactive::test {

// The sets of the surface "room": two pictures' hit regions and a region
// set; every set starts enabled.
constexpr const char* kSceneSurfaceScript = R"lua(surface = {
    surface_items = {Items = {
        {name = "lamp_off", hit_test_region = {x = 10, y = 10, width = 20, height = 20}},
        {name = "lamp_on", hit_test_region = {x = 40, y = 10, width = 20, height = 20}},
        {name = "door_rg_zone", hit_test_region = {x = 70, y = 10, width = 20, height = 20}},
        {name = "shelf", hit_test_region = {x = 10, y = 50, width = 40, height = 10}},
    }},
})lua";

// Database sounds of the items: two loops, an item sound and the default
// click.
constexpr const char* kSceneSounds = R"(
return {
  music_lists = { { name = "theme", music_periode = 0, music = { "music/theme.ogg" } } },
  action_sounds = {
    hum = { "sounds/hum.ogg" }, wind = { "sounds/wind.ogg" }, lamp_Clickable = { "sounds/lamp.ogg" },
    default_Travelling = { "sounds/default.ogg" }, box_Travelling = { "sounds/box.ogg" },
  },
}
)";

class SceneLogicTest : public SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        SetGameScriptForTests(m_script.get());
        AddFile("scripts/surfaces/visual_item_surface.lua", kSceneSurfaceScript);
        SetEngineSoundLayer(&soundLayer);
        AddFile("scripts/common_sounds.lua", kSceneSounds);
        CreateExtendedSoundManager();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
    }

    void TearDown() override
    {
        sequence.reset();
        surface.reset();
        DestroyExtendedSoundManager();
        SetEngineSoundLayer(nullptr);
        SetGameScriptForTests(nullptr);
        SurfaceTest::TearDown();
    }

    // The table that the Lua expression makes.
    std::unique_ptr<QL50::TLuaTable> Table(const std::string& expression)
    {
        EXPECT_TRUE(Lua("__table = " + expression)) << expression;
        return m_script->GetGlobalTable("__table");
    }

    // An item of the kind read from the definition, owned by the block.
    template <class Kind> Kind& Load(const std::string& definition)
    {
        std::unique_ptr<QL50::TLuaTable> table = Table(definition);
        auto item = std::make_unique<Kind>(block);
        item->LoadCommon(*table);
        return static_cast<Kind&>(*block->AddItem(std::move(item)));
    }

    // The block as the sequence starts it: every item in its kind state,
    // indexed and linked by its child names, then started.
    void Start()
    {
        block->initialising = true;
        for (const auto& item : block->GetItems())
            item->ResetToKindState();
        block->IndexItems();
        for (const auto& item : block->GetItems())
            for (const QL50::str& name : item->GetChildNames())
                if (LogicalItem* child = block->FindItem(name)) {
                    item->AddChild(child);
                    child->AddParent(item.get());
                }
        for (const auto& item : block->GetItems())
            if (!item->IsStarted())
                item->AfterLoad();
        block->initialising = false;
    }

    // The surface "room", loaded.
    std::shared_ptr<VisualItemSurface> Room()
    {
        if (!surface) {
            surface = std::make_shared<VisualItemSurface>("dev/test/");
            surface->SetName("room");
            surface->SetRect(QL50::TRect(0, 0, 200, 100));
            surface->Load();
        }
        return surface;
    }
    VisualItemSet* Set(const char* name) { return Room()->GetItemManager()->GetSet(name, false); }
    // How many pushes the set has on the room's activity stack; 0 when none.
    uint32_t Pushes(const char* name)
    {
        const ActivityRecord* record = Room()->GetActivityStack()->FindRecord(Set(name));
        return record != nullptr ? record->pushCount : 0;
    }

    // Playings of the database sound's file, in order.
    std::vector<std::shared_ptr<FakePlaybackState>> Playbacks(const std::string& file) const
    {
        std::vector<std::shared_ptr<FakePlaybackState>> found;
        for (const auto& playback : engine->playbacks)
            if (playback->sound.find(file) != std::string::npos)
                found.push_back(playback);
        return found;
    }

    std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
    // Installed while the fixture runs.
    FakeEngineSoundLayer soundLayer{engine};
    std::unique_ptr<PuzzleLogicalSequence> sequence;
    PuzzleLogicalBlock* block = nullptr;
    std::shared_ptr<VisualItemSurface> surface;
};

} // namespace zandor_interactive::test
