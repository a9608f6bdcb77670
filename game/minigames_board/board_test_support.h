/*
 * Gives board surface tests a scene logic that keeps item states in memory and writes changes to
 * the fixture's log, plus helpers that send mouse events straight to a surface. A test sets states
 * or the current scene through the board pointer, acts on the surface and then reads the states or
 * the log. A derived fixture runs this SetUp before adding its own files and animations.
 */
#pragma once

// What the board puzzles' tests share: the playing surfaces' fixture with a
// scene logic whose items hold states the surfaces read and write, the
// current scene, the click parameter and the areas put back to their start.
#include "game/surfaces/playing_surface_test_support.h"

#include "game/animation/keyed_animation.h"
#include "game/core/game_start.h"
#include "game/core/sequencer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zandor_interactive::test {

class BoardSceneLogic : public FakeSceneLogic
{
public:
    // The log is borrowed and written through this pointer, so it must outlive the scene logic.
    explicit BoardSceneLogic(std::vector<std::string>* log) : FakeSceneLogic(log), m_log(log) {}

    bool HasItem(const QL50::str& name) const override { return states.count(name.c_str()) != 0; }
    int GetItemState(const QL50::str& name, bool) const override
    {
        // An unknown item reads as -1 and is not added to the states.
        const auto found = states.find(name.c_str());
        return found != states.end() ? found->second : -1;
    }
    // An unknown item is neither created nor logged. A known one logs its line even when the state
    // stays the same, as "name = 2", with " quietly" added when notify is false.
    void ChangeItemState(const QL50::str& name, int state, bool notify) override
    {
        if (!HasItem(name))
            return;
        states[name.c_str()] = state;
        m_log->push_back(std::string(name.c_str()) + " = " + std::to_string(state) +
                         (notify ? "" : " quietly"));
    }
    // As the scene scripts set it: nothing for an item that is not there.
    void SetItemState(const QL50::str& name, int state) override { ChangeItemState(name, state, true); }
    QL50::str GetCurrentScene() const override { return currentScene.c_str(); }
    void SetClickParam(const QL50::str& text) override
    {
        m_log->push_back(std::string("click parameter ") + text.c_str());
    }
    void ResetAreaToKindState(const QL50::str& area) override
    {
        m_log->push_back(std::string(area.c_str()) + " back to its kind's state");
    }

    std::string currentScene;

private:
    std::vector<std::string>* m_log;
};

class BoardSurfaceTest : public PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        PlayingSurfaceTest::SetUp();
        auto logic = std::make_unique<BoardSceneLogic>(&log);
        // The plain pointers are taken before the move, which leaves logic empty. They own nothing
        // and are valid only while the fake stays installed.
        m_logic = logic.get();
        board = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "gui/border/visual_item_surface.lua"})
            AddFile(file, ContentFile(file));
    }

    // A registered 1000 ms animation, stopped at its start.
    std::shared_ptr<KeyedAnimation> RegisterAnimation(const char* name)
    {
        auto animation = std::make_shared<KeyedAnimation>(nullptr, 0, CreateBasicSequencer(1000, true, true));
        animation->SetName(name);
        Manager().RegisterAnimation(animation);
        return animation;
    }

    static void Press(BasicSurface& surface, QL50::TPoint at, bool handled = false)
    {
        surface.OnMouseDown(at, handled);
    }
    static void Release(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseUp(at, handled);
    }
    static void Move(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseMove(at, handled);
    }

    static void Click(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseDown(at, handled);
        // Set back between the two events, so a press that marks itself handled does not make the
        // release arrive as handled too.
        handled = false;
        surface.OnMouseUp(at, handled);
    }

    BoardSceneLogic* board = nullptr;
};

} // namespace zandor_interactive::test
