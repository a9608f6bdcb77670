#pragma once

// What the tests of the playing surfaces share: a game window behind the
// dialogs interface whose container holds a HUD that writes down what it is
// asked, a scene logic with areas the test names, and a fixture on the motion
// tests' engine (hand-moved time, sounds, animations, the motion keeper) with
// a session, a game-state store and a story of three episodes, visits 1 to 3.
#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/motion_test_support.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"

#include "core/renderer/renderer.h"
#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive::test {

// A stand-in for a HUD control: only which one it is matters to surfaces.
inline std::shared_ptr<IControl> FakeControl(int& tag)
{
    return std::shared_ptr<IControl>(std::shared_ptr<int>(), reinterpret_cast<IControl*>(&tag));
}

// The sets and the "menu" button scenes and the act map use of the HUD: the
// sets start disabled, the button hidden.
constexpr const char* kHudSceneSets[] = {"hud_pr_coins1", "hud_pr_coins2", "hud_pr_coins3", "hud_pr_hintbg"};

class FakeHud : public BasicSurface, public HudInterface
{
public:
    explicit FakeHud(std::vector<std::string>* log) : BasicSurface("hud/"), m_log(log)
    {
        SetName("hud");
        SetContainerType(ContainerSlot::kHud);
        for (const char* name : kHudSceneSets) {
            items.AddItem(new VisualItem(name));
            items.GetSet(name, false)->SetEnabled(false);
        }
        items.AddItem(new VisualItem("hud_pr_menu"));
        buttons
            .AddButton("menu", true, {items.GetSet("hud_pr_menu", false)}, {}, {}, {}, {}, nullptr, "",
                       nullptr)
            ->SetVisibilityImmediately(false);
    }

    bool IsOfKind(int kind) const override { return kind == kHudSurfaceKind || BasicSurface::IsOfKind(kind); }
    void SetVisible(bool show) override
    {
        Write(show ? "shown" : "hidden");
        BasicSurface::SetVisible(show);
    }
    void OnItemHook0(std::shared_ptr<BasicSurface>, VisualItemSet*) override {}
    void ResetToBaseState() override { Write("base state"); }
    void ClearHintTarget() override { Write("hint target cleared"); }
    void UpdateScoreCounter() override { Write("score counter"); }
    void SetResetButtonVisible(bool visible) override { Write(visible ? "reset shown" : "reset hidden"); }
    void SetSkipButtonVisible(bool visible) override { Write(visible ? "skip shown" : "skip hidden"); }
    void ResetMinigameButtons() override { Write("buttons reset"); }
    void CancelJbBonus(bool refund, bool) override { Write(refund ? "bonus refunded" : "bonus used up"); }
    void ShowTooltipDot(const QL50::str& guide, float x, float y) override
    {
        Write("dot " + std::string(guide.c_str()) + " at " + std::to_string(int(x)) + "," +
              std::to_string(int(y)));
    }
    void SetSecondJewelValue(unsigned jewels) override { Write("jewels text " + std::to_string(jewels)); }
    void SetAdventureFlag(bool on) override { Write(std::string("adventure ") + (on ? "on" : "off")); }
    void SetSceneInteractionFlag(bool on) override
    {
        Write(std::string("scene interaction ") + (on ? "on" : "off"));
    }
    void SetJewelCounterVisible(bool visible) override
    {
        Write(visible ? "jewel counter shown" : "jewel counter hidden");
    }
    void UpdateHudCoinsCounter(bool first, bool second, bool third) override
    {
        Write(std::string("coins ") + (first ? "1" : "0") + (second ? "1" : "0") + (third ? "1" : "0"));
    }
    void UpdateHintButton(bool visible) override
    {
        Write(visible ? "hint button shown" : "hint button hidden");
    }
    void SwitchControl(std::shared_ptr<IControl> control) override
    {
        Write("control switched");
        controls.push_back(control);
    }
    void HideAdventureHud() override { Write("adventure parts hidden"); }
    void SetBackButtonVisible(bool visible) override { Write(visible ? "back shown" : "back hidden"); }
    void SetStatusMessageFontSize(int size) override { Write("status font " + std::to_string(size)); }
    void ShowStatusMessage(const QL50::str& text, bool forGood) override
    {
        Write(std::string("status '") + text.c_str() + "'" + (forGood ? " for good" : ""));
    }
    void RefreshJournalPickers() override { Write("journal pickers refreshed"); }
    void ClearActHubFlag() override { Write("act hub flag cleared"); }
    VisualItemManager* GetHudItems() override { return &items; }
    ItemButtonContainer* GetHudButtons() override { return &buttons; }

    bool IsSetEnabled(const char* name) const { return items.GetSet(name, false)->IsEnabled(); }

    VisualItemManager items;
    ItemButtonContainer buttons;
    // The controls it was asked to switch to, in order.
    std::vector<std::shared_ptr<IControl>> controls;

private:
    void Write(const std::string& what) { m_log->push_back("hud " + what); }

    std::vector<std::string>* m_log;
};

// The game window: open or not, with its container, the HUD in its slot
// unless the test takes it out, and what the player holds.
class FakeGameWindow : public GameWindowInterface
{
public:
    explicit FakeGameWindow(std::vector<std::string>* log) : m_log(log) {}

    std::shared_ptr<HudInterface> GetHud(bool allowMissing) override
    {
        return open ? GetHudSurface(container, allowMissing) : nullptr;
    }
    std::shared_ptr<BasicSurface> GetMainSurface() override
    {
        return open ? container.GetSurfaceByType(ContainerSlot::kMain, true) : nullptr;
    }
    std::shared_ptr<InventoryEntry> GetHeldItem() override
    {
        // Only whether there is one matters to the surfaces.
        static int entry = 0;
        return holding ? std::shared_ptr<InventoryEntry>(std::shared_ptr<int>(),
                                                         reinterpret_cast<InventoryEntry*>(&entry))
                       : nullptr;
    }
    void FinishGuideEntries(int type) override
    {
        m_log->push_back("guides finished " + std::to_string(type));
    }
    void RemoveCursorFromOverlays() override
    {
        m_log->push_back(std::string("cursor off the overlays") +
                         (ExitRequested() ? " after the quit flag" : ""));
    }
    void OnBalloonClosed(std::shared_ptr<Balloon> balloon) override { closedBalloons.push_back(balloon); }

    bool open = true;
    bool holding = false;
    SurfaceContainer container;
    // The balloons the guides were told the player clicked away.
    std::vector<std::shared_ptr<Balloon>> closedBalloons;

private:
    std::vector<std::string>* m_log;
};

class FakeSceneLogic : public SceneLogicInterface
{
public:
    explicit FakeSceneLogic(std::vector<std::string>* log) : m_log(log) {}

    bool Exists() const override { return true; }
    bool HasArea(const QL50::str& area) const override { return areas.count(area.c_str()) != 0; }
    void RunAreaCallback(const QL50::str& area, const QL50::str& key) override
    {
        if (HasArea(area))
            Write(std::string(area.c_str()) + " " + key.c_str());
    }
    void ResetAreaGoverningItem(const QL50::str& area) override
    {
        Write(std::string("governing item of ") + area.c_str() + " to 0");
    }
    Event* GetParalaxAreaSetEvent(const QL50::str& area) override
    {
        const auto found = paralaxAreas.find(area.c_str());
        return found != paralaxAreas.end() ? &found->second : nullptr;
    }
    void OnParalaxLayerWrapped(const QL50::str& area, const QL50::str& layer) override
    {
        Write(std::string(area.c_str()) + " layer " + layer.c_str());
    }
    void ClickParalaxArea(const QL50::str& area, VisualItemSet* set) override
    {
        Write(std::string(area.c_str()) + " clicked on " + set->GetName().c_str());
    }
    std::optional<std::shared_ptr<IControl>> GetActiveAreaHudControl() const override
    {
        return activeAreaControl;
    }
    int GetLOState(const QL50::str& name) const override
    {
        const auto found = states.find(name.c_str());
        return found != states.end() ? found->second : 0;
    }
    void EnterArea(const QL50::str& scene) override { Write(std::string("enter ") + scene.c_str()); }
    void QueueDelayedLuaCall(const QL50::str& code, int delayMs, const QL50::str& surface, int option,
                             const QL50::str& queue) override
    {
        // The scene's queue takes no call without a delay: it would never run.
        if (delayMs <= 0)
            return;
        delayedCalls.push_back(std::to_string(delayMs) + " ms on '" + surface.c_str() + "' mode " +
                               std::to_string(option) + " queue '" + queue.c_str() + "': " + code.c_str());
    }

    // Areas with their scene's logical area item of the name.
    std::set<std::string> areas;
    // The parallax areas and their set events.
    std::map<std::string, Event> paralaxAreas;
    // The current block's active area item's HUD control; none: no such item.
    std::optional<std::shared_ptr<IControl>> activeAreaControl;
    // The logical items' states as the scene scripts read them.
    std::map<std::string, int> states;
    // The delayed Lua calls queued, in order.
    std::vector<std::string> delayedCalls;

private:
    void Write(const std::string& what) { m_log->push_back(what); }

    std::vector<std::string>* m_log;
};

constexpr const char* kPlayingSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    empty_click2 = { "sounds/empty_click.ogg" },
    non_usable_place = { "sounds/not_here.ogg" },
    puzzle_done = { "sounds/puzzle_done.ogg" },
  },
}
)";

constexpr const char* kThreeVisits = R"(return {
    {EpisodeName = "one", Character = 0, Visit = 1, Act = 1, EnteringScene = "dig", Scenes = {"dig"}},
    {EpisodeName = "two", Character = 0, Visit = 2, Act = 1, EnteringScene = "dig", Scenes = {"dig"}},
    {EpisodeName = "three", Character = 0, Visit = 3, Act = 1, EnteringScene = "dig", Scenes = {"dig"}},
})";

class PlayingSurfaceTest : public MotionTest
{
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        DestroyExtendedSoundManager();
        MakeManager(kPlayingSounds);
        // Drawings to it count as drawn to the screen.
        m_renderer = UseRecordingRenderer();
        AddFile("scripts/functions.lua", kSurfaceFunctions);
        AddFile("scripts/surfaces/basic_surface.lua", "surface = {config = {}}");
        AddFile("scripts/surfaces/visual_item_surface.lua", "surface = {}");
        AddFile("scripts/surfaces/paralax_surface.lua", "surface = {}");
        AddFile("scripts/flow.lua", kThreeVisits);
        CreateSession();
        CreateGameMotionManager();
        CreateGameFlowManager();
        CreateGameStateStore();
        auto logic = std::make_unique<FakeSceneLogic>(&log);
        m_logic = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        m_window = std::make_unique<FakeGameWindow>(&log);
        m_hud = std::make_shared<FakeHud>(&log);
        m_window->container.AddSurface(m_hud);
        SetGameWindowInterface(m_window.get());
    }

    void TearDown() override
    {
        SetGameWindowInterface(nullptr);
        m_hud.reset();
        m_window.reset();
        SetSceneLogicInterface(nullptr);
        DestroyGameStateStore();
        DestroyGameFlowManager();
        DestroyGameMotionManager();
        MotionTest::TearDown();
    }

    // A surface of the class, named, placed and loaded as the factory would.
    template <class S>
    std::shared_ptr<S> Make(const char* name, const QL50::TRect& rect = {100, 100, 300, 300})
    {
        auto surface = std::make_shared<S>("scene/");
        surface->SetName(name);
        surface->SetRect(rect);
        surface->Load();
        return surface;
    }

    // One frame drawn to the screen.
    void Draw(BasicSurface& surface) { DrawToScreen(*m_renderer, surface); }

    // The log since the last call.
    std::vector<std::string> Take() { return TakeLines(log); }

    // The sound files started since the last call, without their group.
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> sounds;
        for (size_t i = m_soundsSeen; i < engine->playbacks.size(); ++i) {
            const std::string& sound = engine->playbacks[i]->sound;
            sounds.push_back(sound.substr(0, sound.find('?')));
        }
        m_soundsSeen = engine->playbacks.size();
        return sounds;
    }

    GameStateStore& Store() { return *GetGameStateStore(); }

    // A half animation playing toward, or resting at, the middle of its run,
    // where it shows what it shows.
    static bool ShowsHalf(const KeyedAnimation& animation)
    {
        const Sequencer& sequencer = *animation.GetSequencer();
        const double progress = sequencer.GetProgress();
        return sequencer.IsStopped() ? progress > 0.4 && progress < 0.6 : progress < 0.5;
    }

    // The story told by this flow file from now on, at its first episode.
    void UseFlow(const char* flow)
    {
        DestroyGameFlowManager();
        AddFile("scripts/flow.lua", flow);
        CreateGameFlowManager();
    }

    std::vector<std::string> log;
    QL50::TRenderer* m_renderer = nullptr;
    FakeSceneLogic* m_logic = nullptr;
    std::unique_ptr<FakeGameWindow> m_window;
    std::shared_ptr<FakeHud> m_hud;

private:
    size_t m_soundsSeen = 0;
};

} // namespace zandor_interactive::test
