#pragma once

// What the tests of item buttons and their containers share without drawing:
// the sound tests' fake engine and hand-moved time, a sound database that
// knows the click and a hover sound, and an item manager whose sets are
// rectangles to hit. Their render events stand in for the surface's drawing.
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/sound_test_support.h"

#include <memory>
#include <string>

namespace zandor_interactive::test {

constexpr const char* kButtonSounds = R"(
return {
  music_lists = { { name = "menu", music_periode = 500, music = { "music/menu.ogg" } } },
  action_sounds = { button_click = { "sounds/button_click.ogg" }, hover = { "sounds/hover.ogg" } },
  reward_sounds = {},
  voiceovers = {},
}
)";

class ItemButtonTest : public SoundCoreTest
{
protected:
    void SetUp() override
    {
        SoundCoreTest::SetUp();
        MakeManager(kButtonSounds);
        m_items = std::make_unique<VisualItemManager>();
    }
    void TearDown() override
    {
        m_container.reset();
        m_items.reset();
        SoundCoreTest::TearDown();
    }

    // A set of one item that is hit inside the rectangle.
    VisualItemSet* AddSet(const char* name, const QL50::TRect& hit)
    {
        auto* item = new VisualItem(name);
        item->SetHitRect(hit);
        m_items->AddItem(item);
        return m_items->GetSet(name, false);
    }

    // What the surface's drawing does to a button: its normal item is asked
    // to draw.
    static void Render(ItemButton& button)
    {
        FireSimple(button.GetLook(ItemButton::kLookNormal).front()->GetItem(0)->RenderEvent);
    }
    // Frames of the length, each drawing the button.
    static void RenderFrames(ItemButton& button, int frames, unsigned ms = 15)
    {
        for (int i = 0; i < frames; ++i) {
            Advance(ms);
            Render(button);
        }
    }

    int PlayedCount(const std::string& file) const
    {
        int count = 0;
        for (const auto& playback : engine->playbacks)
            count += playback->sound.rfind(file, 0) == 0 ? 1 : 0;
        return count;
    }

    std::unique_ptr<VisualItemManager> m_items;
    std::unique_ptr<ItemButtonContainer> m_container = std::make_unique<ItemButtonContainer>();
};

} // namespace zandor_interactive::test
