/*
 * Carries one playing from its start to its stop or its reported end. Update steps the fade, stops
 * the playing when a fade-out has run its time, and otherwise pushes a changed volume. A set
 * m_engineInstance means the playing is live. Stop and OnSoundEvent both clear it, and whichever
 * comes first lowers the voice count for counted kinds, so the count drops once per playing.
 */
#include "game/core/extended_sound_instance.h"

#include "game/core/basic_sequencer.h"
#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/sound_volume_types.h"

namespace zandor_interactive {

using namespace QL50;

ExtendedSoundInstance::ExtendedSoundInstance(std::shared_ptr<ExtendedSound> sound, bool looped,
                                             float callerVolume, int tag, uint32_t fadeInMs,
                                             uint32_t startOffsetMs)
    : m_sound(std::move(sound)), m_tag(tag)
{
    if (fadeInMs > 0)
        m_fade = CreateBasicSequencer(fadeInMs, true, false);
    EngineSound& engineSound = m_sound->GetEngineSound();
    // Seconds become whole milliseconds: 2.0 gives 2000, so a start offset of 2000 is already too
    // late.
    const uint32_t lengthMs = static_cast<uint32_t>(engineSound.GetDuration() * 1000.0f);
    // A start past the end of a sound that does not loop plays nothing; a
    // looped one always starts from its beginning.
    if (looped || startOffsetMs < lengthMs) {
        m_engineInstance = engineSound.Play(looped);
        if (m_engineInstance) {
            m_engineInstance->SetCallback(this);
            if (!looped && startOffsetMs != 0)
                m_engineInstance->SetPosition(float(startOffsetMs) * 0.001f);
        }
    }
    // Set before Update, which pushes the first volume and would otherwise send the default of 0.
    volume = callerVolume;
    Update();
}

ExtendedSoundInstance::~ExtendedSoundInstance()
{
    m_fade.reset();
    Stop();
}

bool ExtendedSoundInstance::IsCounted() const
{
    return m_sound->GetKind() > kLastUncountedKind;
}

void ExtendedSoundInstance::LowerVoiceCount()
{
    if (ExtendedSoundManager* manager = GetExtendedSoundManager())
        manager->LowerVoiceCount();
}

void ExtendedSoundInstance::Stop()
{
    if (!m_engineInstance)
        return;
    if (IsCounted())
        LowerVoiceCount();
    // The member is emptied before the engine is told to stop, so a report arriving during that
    // call finds no live playing and cannot lower the count again.
    const std::shared_ptr<EnginePlayback> playback = std::move(m_engineInstance);
    m_engineInstance.reset();
    playback->Stop();
}

bool ExtendedSoundInstance::Update()
{
    if (!m_engineInstance)
        return false;
    if (!StepFade()) {
        Stop();
        return false;
    }
    PushVolume();
    return true;
}

void ExtendedSoundInstance::PushVolume()
{
    const float output = GetEffectiveVolume();
    if (output != m_lastPushedVolume && m_engineInstance) {
        m_lastPushedVolume = output;
        m_engineInstance->SetVolume(output);
    }
}

bool ExtendedSoundInstance::StepFade()
{
    if (!m_fade)
        return true;
    m_fade->Update();
    if (m_fade->IsAtEnd()) {
        if (m_fadingOut)
            return false;
        m_fade.reset();
    }
    return true;
}

float ExtendedSoundInstance::GetEffectiveVolume() const
{
    float fade = 1.0f;
    if (m_fade) {
        const float progress = static_cast<float>(m_fade->GetProgress());
        // After a fade-in cut off at 0.4 the offset is 0.6: the fade-out starts at 1 - 0 - 0.6 =
        // 0.4 and reaches 0 at progress 0.4. Beyond that the value is negative and is held at 0.
        const float value = (m_fadingOut ? 1.0f - progress : progress) - m_fadeOffset;
        fade = value < 0.0f ? 0.0f : value;
    }
    // Written as a negation so that NaN also gives silence.
    if (!(volume > 0.0f))
        return 0.0f;
    const ExtendedSoundManager* manager = GetExtendedSoundManager();
    if (manager == nullptr)
        return volume * fade;
    if (manager->IsMuted())
        return 0.0f;
    const float kindVolume = manager->GetOutputKindVolume(m_sound->GetKind());
    if (!(kindVolume > 0.0f))
        return 0.0f;
    return volume * kindVolume * fade;
}

void ExtendedSoundInstance::FadeOut(uint32_t durationMs)
{
    if (m_fade && m_fadingOut)
        return;
    if (m_fade) {
        // Brings the progress up to the present moment before the level is taken over.
        m_fade->Update();
        m_fadeOffset = 1.0f - static_cast<float>(m_fade->GetProgress());
        m_fade.reset();
    }
    m_fade = CreateBasicSequencer(durationMs, true, false);
    m_fadingOut = true;
}

void ExtendedSoundInstance::OnSoundEvent(const std::shared_ptr<TSoundInstance>&, bool)
{
    // After Stop the member is already null, so a late report leaves the count alone and only
    // fires Ended.
    if (m_engineInstance && IsCounted())
        LowerVoiceCount();
    m_engineInstance.reset();
    // The handlers may drop every other owner of this instance.
    if (const std::shared_ptr<ExtendedSoundInstance> self = weak_from_this().lock())
        FireParametric<const std::shared_ptr<ExtendedSoundInstance>&>(Ended, self);
}

} // namespace zandor_interactive
