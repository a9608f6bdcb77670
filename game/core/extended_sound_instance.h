#pragma once

#include "game/core/events.h"

#include "core/assets/sound_instance.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class EnginePlayback;
class ExtendedSound;
class Sequencer;

// One playing of an ExtendedSound. Its output volume is worked out from the
// caller's volume, the kind's volume in the sound manager, the ducking under
// voice-overs, the mute switch and a fade, and is pushed to the engine only
// when it changes. Ended fires (with a const std::shared_ptr<
// ExtendedSoundInstance>&) when the engine reports the end of the playing.
class ExtendedSoundInstance : public QL50::TSoundCallBack,
                              public std::enable_shared_from_this<ExtendedSoundInstance>
{
public:
    // Starts the playing unless the start offset lies past the end of a
    // sound that is not looped, or the engine cannot play it; either way the
    // first volume is pushed by the caller's Update (see ExtendedSound::Play).
    ExtendedSoundInstance(std::shared_ptr<ExtendedSound> sound, bool looped, float volume, int tag,
                          uint32_t fadeInMs, uint32_t startOffsetMs);
    ~ExtendedSoundInstance() override;

    ExtendedSoundInstance(const ExtendedSoundInstance&) = delete;
    ExtendedSoundInstance& operator=(const ExtendedSoundInstance&) = delete;

    // Ends the playing at once; safe to call any number of times. Fires no
    // Ended: the engine's later report does.
    void Stop();
    // One step of the fade and one volume push; false once the playing has
    // ended (a completed fade-out stops it).
    bool Update();
    // A fade to silence after which the playing stops. A fade-in under way
    // hands over the level it reached; a second call changes nothing.
    void FadeOut(uint32_t durationMs);
    // The two halves of Update.
    bool StepFade();
    float GetEffectiveVolume() const;
    // Pushes the output volume when it differs from the last one pushed.
    void PushVolume();

    bool IsPlaying() const { return m_engineInstance != nullptr; }
    std::shared_ptr<ExtendedSound> GetSound() const { return m_sound; }
    int GetTag() const { return m_tag; }

    void OnSoundEvent(const std::shared_ptr<QL50::TSoundInstance>& instance, bool finished) override;

    // The caller's volume; owners may change it and call Update.
    float volume = 0.0f;
    Event Ended;

private:
    bool IsCounted() const;
    void LowerVoiceCount();

    std::shared_ptr<ExtendedSound> m_sound;
    std::shared_ptr<EnginePlayback> m_engineInstance;
    int m_tag;
    // Below any output, so the first computation is always pushed.
    float m_lastPushedVolume = -1.0f;
    std::shared_ptr<Sequencer> m_fade;
    bool m_fadingOut = false;
    // What an interrupted fade-in left unused of the fade-out's range.
    float m_fadeOffset = 0.0f;
};

} // namespace zandor_interactive
