#pragma once

// What the HUD controls' tests share: the surface tests' fixture (hand-moved
// platform time, clocks, a recording renderer, the game's script), an
// animation manager with the inventory's shift animation and the controls'
// show-and-hide animations, the session with its characters' containers,
// and slots and arrows made of plain items.
#include "game/hud/ho_container.h"
#include "game/hud/inventory_container_hud_drawer.h"
#include "game/hud/inventory_entry_drawer.h"

#include "game/inventory/character_inventories.h"
#include "game/inventory/icon_table.h"
#include "game/inventory/inventory_container.h"
#include "game/inventory/inventory_entry.h"
#include "game/inventory/inventory_installer.h"

#include "game/animation/animation_manager.h"
#include "game/animation/animation_test_support.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/file.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

using EntryPtr = std::shared_ptr<InventoryEntry>;

// Remembers the key events of an animation and the controls' events.
struct HudRecorder
{
    void OnShown(const std::shared_ptr<IControl>&) { events.push_back("shown"); }
    void OnHidden(const std::shared_ptr<IControl>&) { events.push_back("hidden"); }
    void OnClicked(const EntryPtr& entry)
    {
        events.push_back("clicked " + std::string(entry->GetName().c_str()));
    }
    void Listen(IControl& control)
    {
        Subscribe(
            new ParametricHandler<HudRecorder, const std::shared_ptr<IControl>&>(this, &HudRecorder::OnShown),
            control.Shown);
        Subscribe(new ParametricHandler<HudRecorder, const std::shared_ptr<IControl>&>(
                      this, &HudRecorder::OnHidden),
                  control.Hidden);
    }
    void ListenToClicks(InventoryContainerHudDrawer& bar)
    {
        Subscribe(new ParametricHandler<HudRecorder, const EntryPtr&>(this, &HudRecorder::OnClicked),
                  bar.EntryClicked);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

class HudTest : public SurfaceTest
{
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        m_userDir = m_logDir + "/user";
        std::filesystem::create_directories(m_userDir);
        QL50::SetFileRoots(m_userDir.c_str(), "", "");
        CreateAnimationManager();
        InstallGameInventory();
        CreateSession();
        shift =
            AddAnimation("InventoryItemsShift", {Key(0, 0.0f), Key(100, 1.0f, "Invisible"), Key(200, 0.0f)});
        items = std::make_unique<VisualItemManager>();
    }

    void TearDown() override
    {
        items.reset();
        animations.clear();
        shift.reset();
        IconTable::Destroy();
        DestroyAnimationManager();
        QL50::SetFileRoots("", "", "");
        SurfaceTest::TearDown();
    }

    // A registered animation of the keys, paused at its start; the test
    // holds it, so the manager keeps it.
    std::shared_ptr<KeyedAnimation> AddAnimation(const char* name, std::vector<KeyRecord> keys)
    {
        const uint32_t duration = keys.back().time;
        auto animation = std::make_shared<KeyedAnimation>(keys.data(), keys.size(), duration, name, nullptr,
                                                          true, CreateBasicSequencer(duration, true, true));
        GetAnimationManager()->RegisterAnimation(animation);
        animations.push_back(animation);
        return animation;
    }

    // The animation entering its named key, as its update would tell it.
    static void EnterKey(KeyedAnimation& animation, const char* key)
    {
        FireParametric<const KeyedAnimationEventArg&>(animation.KeyEvent,
                                                      KeyedAnimationEventArg{animation.GetName(), key});
    }

    // A slot: a set of one item whose 80 x 80 text box is centred on the
    // point, fully opaque.
    VisualItemSet* AddSlot(const std::string& name, int x, int y)
    {
        auto* item = new VisualItem(name.c_str());
        const QL50::TColor white(1.0f, 1.0f, 1.0f, 1.0f);
        item->SetTextGraphic(new ZdTextGraphic("", 80, 80, 0, "", 10, white),
                             QL50::TRect(x - 40, y - 40, x + 40, y + 40));
        items->AddItem(item);
        return items->GetSet(name.c_str(), false);
    }

    std::vector<VisualItemSet*> Slots(int count)
    {
        std::vector<VisualItemSet*> slots;
        for (int i = 0; i < count; ++i)
            slots.push_back(AddSlot("hud_rg_caseslot" + std::to_string(i + 1), 100 + 100 * i, 700));
        return slots;
    }

    // An arrow button over a set of one item.
    std::shared_ptr<ItemButton> Arrow(const char* name)
    {
        auto* item = new VisualItem(name);
        item->SetHitRect(QL50::TRect(0, 0, 20, 20));
        items->AddItem(item);
        return ItemButton::CreateFromSets(name, true, {items->GetSet(name, false)}, {}, {}, {}, {}, nullptr,
                                          "", nullptr);
    }

    static InventoryContainer& Container(int character) { return *FindInventoryContainer(character); }

    static EntryPtr Add(int character, const char* name)
    {
        auto entry = std::make_shared<InventoryEntry>(name);
        Container(character).AddEntry(entry);
        return entry;
    }

    static void Enter(Character::Type character)
    {
        FireParametric<Character::Type>(GetSession()->CharacterEntering, character);
    }
    static void Leave(Character::Type character)
    {
        FireParametric<Character::Type>(GetSession()->CharacterLeaving, character);
    }

    // Platform time moves; the sequencers read it at their next update.
    static void Wait(unsigned ms) { FakeNow() += ms; }

    std::string m_userDir;
    std::shared_ptr<KeyedAnimation> shift;
    std::vector<std::shared_ptr<KeyedAnimation>> animations;
    std::unique_ptr<VisualItemManager> items;
};

} // namespace zandor_interactive::test
