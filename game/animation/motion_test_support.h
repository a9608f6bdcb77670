#pragma once

// What the motion tests share: the animation tests' engine, hand-moved
// platform time and animation manager, a Lua function of the content's own
// that writes down its calls, and helpers that make chains.
#include "game/animation/animation_motion.h"
#include "game/animation/animation_test_support.h"
#include "game/animation/delay_motion.h"
#include "game/animation/effect_motion.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/lua_motion.h"
#include "game/animation/motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/multi_motion.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace zandor_interactive::test {

class MotionTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        ASSERT_TRUE(ContentLua("marks = '' function Mark(x) marks = marks .. tostring(x) end"));
    }

    // What Mark was called with so far.
    std::string Marks() { return LuaString("marks"); }

    static std::shared_ptr<Motion> Delay(const char* name, unsigned priority, uint32_t ms)
    {
        return std::make_shared<DelayMotion>(name, kPlacementManager, priority, ms);
    }
    static std::shared_ptr<Motion> Call(const char* name, unsigned priority, const char* code)
    {
        return std::make_shared<LuaMotion>(name, kPlacementManager, priority, code);
    }
    static std::shared_ptr<Motion> Play(const char* name, unsigned priority, const char* animation)
    {
        return std::make_shared<AnimationMotion>(name, kPlacementManager, priority, animation);
    }
    static MotionQueue Chain(std::initializer_list<std::shared_ptr<Motion>> motions)
    {
        MotionQueue chain;
        for (const auto& motion : motions)
            chain.push_back(motion);
        return chain;
    }

    // A registered one-shot animation of the length, held by the test too.
    std::shared_ptr<KeyedAnimation> Animation(const char* name, uint32_t ms)
    {
        auto animation = std::make_shared<KeyedAnimation>(nullptr, 0, CreateBasicSequencer(ms, true, true));
        animation->SetName(name);
        Manager().RegisterAnimation(animation);
        return animation;
    }

    // Frames of 16 ms, each ending with the manager's update.
    static void Run(MotionManager& manager, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            manager.Update();
        }
    }

    static std::string Names(const MotionQueue& queue)
    {
        std::string names;
        for (const auto& motion : queue)
            names += std::string(names.empty() ? "" : " ") + motion->GetName().c_str();
        return names;
    }

    template <class Call> static std::string FatalOf(Call&& call)
    {
        try {
            call();
        } catch (const FatalErrorRaised& raised) {
            return raised.message;
        }
        return "";
    }

    int Warnings(const std::string& category) { return LogCount("WARNING (#" + category + ")"); }
};

} // namespace zandor_interactive::test
