#pragma once

// What the animation tests share: the sound tests' fake engine and hand-moved
// platform time (frames of 16 ms), the clock manager, a sound manager that
// knows "click" and "coin", a user folder for store files and the animation
// manager. Fatal errors throw test::FatalErrorRaised.
#include "game/animation/animation_manager.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/zd_effect.h"
#include "game/core/sequencer.h"
#include "game/core/sound_test_support.h"

#include "core/platform/file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class AnimationTest : public SoundCoreTest
{
protected:
    void SetUp() override
    {
        SoundCoreTest::SetUp();
        m_userDir = m_logDir + "/user";
        std::filesystem::create_directories(m_userDir);
        QL50::SetFileRoots(m_userDir.c_str(), "", "");
        MakeManager();
        CreateAnimationManager();
    }

    void TearDown() override
    {
        DestroyAnimationManager();
        QL50::SetFileRoots("", "", "");
        SoundCoreTest::TearDown();
    }

    AnimationManager& Manager() { return *GetAnimationManager(); }

    // Playings of the sound file the fake engine started, whatever group.
    int PlayedCount(const std::string& file) const
    {
        int count = 0;
        for (const auto& playback : engine->playbacks)
            count += playback->sound.rfind(file, 0) == 0 ? 1 : 0;
        return count;
    }

    // Platform time moves by whole frames; the timelines read it at their
    // next update.
    static void Step(int frames = 1) { Advance(16u * unsigned(frames)); }

    std::string m_userDir;
};

// A key at the time with a value on x alone.
inline KeyRecord Key(uint32_t time, float x, const char* name = "")
{
    KeyRecord key;
    key.time = time;
    key.value = QL50::TVec3(x, 0.0f, 0.0f);
    key.name = name;
    return key;
}

// An effect that writes down what is done to it.
class RecordingEffect : public ZdEffect
{
public:
    explicit RecordingEffect(uint32_t durationMs, std::vector<std::string>* record = nullptr,
                             const char* name = "", bool blocking = false, const char* sound = "")
        : ZdEffect(durationMs, blocking, sound, 12), m_record(record), m_name(name)
    {
    }
    void DrawContent() override { Note("draw "); }
    void PreDraw() override { Note("predraw "); }
    void OnEnd() override { Note("end "); }

private:
    void Note(const char* what)
    {
        if (m_record != nullptr)
            m_record->push_back(what + m_name);
    }

    std::vector<std::string>* m_record;
    std::string m_name;
};

// Remembers the key events of animations.
struct KeyListener
{
    void OnKey(const KeyedAnimationEventArg& arg)
    {
        keys.push_back(std::string(arg.animationName.c_str()) + ":" + arg.keyName.c_str());
    }
    void Listen(KeyedAnimation& animation)
    {
        Subscribe(
            new ParametricHandler<KeyListener, const KeyedAnimationEventArg&>(this, &KeyListener::OnKey),
            animation.KeyEvent);
    }
    std::vector<std::string> keys;
};

} // namespace zandor_interactive::test
