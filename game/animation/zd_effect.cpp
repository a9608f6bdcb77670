/*
 * Gives effects their common timing and sound. Start rewinds the optional timeline and plays the
 * optional sound, Update advances the timeline and reports whether the effect goes on, and Finish
 * only moves the timeline, leaving the end to be noticed by Update.
 */
#include "game/animation/zd_effect.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/sequencer.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The sound options an effect's start sound plays with.
constexpr int kEffectSoundTag = 988;
constexpr int kEffectSoundFadeIn = 0;

} // namespace

ZdEffect::ZdEffect(uint32_t durationMs, bool blocking, const str& soundName, int kind)
    : m_soundName(soundName), m_blocking(blocking), m_kind(kind)
{
    if (durationMs != 0)
        m_timeline = CreateBasicSequencer(durationMs, true, true);
}

ZdEffect::~ZdEffect()
{
    if (m_sound)
        m_sound->Stop();
}

bool ZdEffect::Update()
{
    if (!m_timeline)
        return true;
    m_timeline->Update();
    return !m_timeline->IsAtEnd();
}

void ZdEffect::Start()
{
    if (m_timeline)
        m_timeline->Restart();
    // The instance is kept so that the destructor can stop a sound that outlasts the effect.
    if (m_soundName.IsNotEmpty())
        m_sound = PlaySoundFromDatabase(m_soundName, 1.0f, false, kEffectSoundTag, kEffectSoundFadeIn);
}

void ZdEffect::Finish()
{
    if (m_timeline)
        m_timeline->SkipToEnd();
}

} // namespace zandor_interactive
