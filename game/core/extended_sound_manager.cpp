/*
 * Builds the game's sound service from a Lua table and then drives it frame by frame.
 * CreateExtendedSoundManager puts one manager behind a file-level pointer, which the free play
 * functions go through and which is null until the constructor has returned. An update that is not
 * suspended steps the ducking factor, then the music, then the playing list, so the volumes are
 * pushed after this frame's factor is known. Counted sounds raise a voice count as they start, the
 * count picks the ducking target, and LowerVoiceCount has to be called to bring the level back.
 */
#include "game/core/extended_sound_manager.h"

#include "game/core/clock_manager.h"
#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

ExtendedSoundManager* g_soundManager = nullptr;

const char* const kPlayFromDatabase = "play_from_database";
const char* const kConfigurationScript = "scripts/common_sounds.lua";

// The target of the ducking while a voice-over plays, and how fast the
// factor moves towards its target: a full change takes three seconds.
constexpr float kDuckedLevel = 0.25f;
// At this rate the way from 1 down to 0.25, a distance of 0.75, takes 0.75 / 0.00025 = 3000 ms, so
// another kDuckedLevel changes that time too.
constexpr float kDuckRatePerMs = 0.25f * 0.001f;

} // namespace

ExtendedSoundManager::ExtendedSoundManager()
{
    std::fill(std::begin(m_kindVolume), std::end(m_kindVolume), kDefaultKindVolume);
    m_musicClock =
        GetClockManager() != nullptr ? GetClockManager()->FindClock(kMusicClock) : GetCurrentGameClock();
    std::unique_ptr<TLuaTable> configuration = RunConfigurationScript();
    LoadConfiguration(*configuration);

    EngineSoundLayer& engine = GetEngineSoundLayer();
    engine.SetMasterVolume(1.0f);
    for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind)
        engine.SetGroupVolume(kind, m_kindVolume[kind]);
    if (TPlatform* platform = TPlatform::Instance()) {
        m_random.Seed(platform->Rand());
        platform->AdoptTask(this);
    }
    RegisterLuaFunction(kPlayFromDatabase, this, &ExtendedSoundManager::PlayFromScript);
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<ExtendedSoundManager>(this, &ExtendedSoundManager::Suspend),
                  session->PauseEvent);
        Subscribe(new SimpleHandler<ExtendedSoundManager>(this, &ExtendedSoundManager::Resume),
                  session->ResumeEvent);
    }
}

// Withdraws the Lua function and the task before the sounds stop, so that neither can call into a
// manager that is going away. The global pointer is cleared last, so code run by StopSounds can
// still find the manager.
ExtendedSoundManager::~ExtendedSoundManager()
{
    UnregisterLuaFunction(kPlayFromDatabase);
    if (TPlatform* platform = TPlatform::Instance())
        platform->RemoveTask(this);
    StopSounds();
    if (Session* session = GetSession()) {
        Unsubscribe(new SimpleHandler<ExtendedSoundManager>(this, &ExtendedSoundManager::Suspend),
                    session->PauseEvent);
        Unsubscribe(new SimpleHandler<ExtendedSoundManager>(this, &ExtendedSoundManager::Resume),
                    session->ResumeEvent);
    }
    // Instances that outlive the manager find none from here on.
    if (g_soundManager == this)
        g_soundManager = nullptr;
}

// Runs the file anew on each call, by a chunk that assigns dofile's result to a global, and then
// fetches that global as a table. Callers dereference the result unchecked, so a failure has to
// end in FatalError and not in a null.
std::unique_ptr<TLuaTable> ExtendedSoundManager::RunConfigurationScript()
{
    TScript* script = GetGameScript();
    if (script == nullptr)
        FatalError("There is no script to run the sound configuration scripts/common_sounds.lua in");
    lua_State* L = script->GetState();
    const int top = lua_gettop(L);
    const int status = script->DoLuaString(
        Format("configuration_script_result = dofile( \"%s\" )", str(kConfigurationScript)));
    // Drops whatever the run left on the Lua stack before the status is looked at, so that success
    // and failure leave the same height.
    lua_settop(L, top);
    if (status != 0)
        FatalError(Format("The sound configuration %s failed to run", str(kConfigurationScript)));
    std::unique_ptr<TLuaTable> result = script->GetGlobalTable("configuration_script_result");
    if (!result)
        FatalError(Format("The sound configuration %s returned no table", str(kConfigurationScript)));
    return result;
}

void ExtendedSoundManager::LoadConfiguration(TLuaTable& configuration)
{
    std::unique_ptr<TLuaTable> musicLists = configuration.GetTable("music_lists");
    std::unique_ptr<TLuaTable> actionSounds = configuration.GetTable("action_sounds");
    const char* missing = !musicLists ? "music_lists" : (!actionSounds ? "action_sounds" : nullptr);
    if (missing != nullptr)
        FatalError(
            Format("The sound configuration %s has no table '%s'", str(kConfigurationScript), str(missing)));
    m_database.LoadTable(*actionSounds, svtActionSounds);
    LoadMusicLists(*musicLists);
    if (std::unique_ptr<TLuaTable> rewardSounds = configuration.GetTable("reward_sounds"))
        m_database.LoadTable(*rewardSounds, svtRewardSounds);
}

// Takes looped before volume, the reverse of PlaySoundFromDatabase, and drops the instance, so a
// script gets no handle on what it started.
void ExtendedSoundManager::PlayFromScript(str name, bool looped, float volume, int tag, int fadeInMs)
{
    PlaySoundFromDatabase(name, volume, looped, tag, fadeInMs);
}

bool ExtendedSoundManager::Update()
{
    if (!m_suspended)
        RefreshSounds();
    return true;
}

void ExtendedSoundManager::RefreshSounds()
{
    UpdateDucking();
    UpdateMusic();
    VolumePass();
}

// Packs the survivors to the front in their old order: if the second of three has ended, the third
// moves to slot 1 and the list shrinks to 2. StepFade runs only for an instance that still plays,
// and a false from it ends the instance too.
void ExtendedSoundManager::VolumePass()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_playing.size(); ++i) {
        ExtendedSoundInstance& instance = *m_playing[i];
        if (instance.IsPlaying() && instance.StepFade()) {
            instance.PushVolume();
            if (kept != i)
                m_playing[kept] = std::move(m_playing[i]);
            ++kept;
        } else {
            instance.Stop();
        }
    }
    m_playing.resize(kept);
}

void ExtendedSoundManager::StopSounds()
{
    // Stopping fires nothing, yet the list is taken first so that nothing
    // that runs meanwhile walks it.
    std::vector<std::shared_ptr<ExtendedSoundInstance>> playing;
    playing.swap(m_playing);
    for (const std::shared_ptr<ExtendedSoundInstance>& instance : playing)
        instance->Stop();
}

void ExtendedSoundManager::RegisterInstance(std::shared_ptr<ExtendedSoundInstance> instance)
{
    m_playing.push_back(std::move(instance));
}

uint32_t ExtendedSoundManager::MusicClockNow() const
{
    return m_musicClock->GetTime();
}

void ExtendedSoundManager::UpdateDucking()
{
    // Music time: the game clock, which a caller that changes a volume may
    // have pushed, reads differently, and the difference would wrap.
    const uint32_t now = MusicClockNow();
    const uint32_t elapsed = now - m_lastDuckTime;
    // Stored even when the factor is already at its target; otherwise the first step after a long
    // quiet spell would cover that whole spell and jump. A 16 ms frame gives a step of 0.004.
    m_lastDuckTime = now;
    const float target = m_voiceCount > 0 ? kDuckedLevel : 1.0f;
    if (m_duck == target)
        return;
    const float step = float(elapsed) * kDuckRatePerMs;
    const float difference = target - m_duck;
    m_duck += std::clamp(difference, -step, step);
    // Rounding in the addition can land a hair past the target; setting it exactly lets the
    // equality test above end the stepping.
    if ((difference > 0.0f && m_duck > target) || (difference < 0.0f && m_duck < target))
        m_duck = target;
}

std::shared_ptr<ExtendedSoundInstance>
ExtendedSoundManager::PlaySoundFromDatabase(const str& name, float volume, bool looped, int tag, int fadeInMs)
{
    // A negative fade would become a huge unsigned number, -1 turning into 4294967295 ms, so it is
    // raised to 0 first.
    std::shared_ptr<ExtendedSoundInstance> instance =
        m_database.Play(name, volume, looped, tag, static_cast<uint32_t>(std::max(fadeInMs, 0)), m_random);
    // Only an instance that really started is counted, as a count with no playing sound behind it
    // would hold the other kinds down.
    if (instance && instance->IsPlaying() && instance->GetSound()->GetKind() > kLastUncountedKind)
        ++m_voiceCount;
    return instance;
}

std::shared_ptr<ExtendedSoundInstance> ExtendedSoundManager::PlayVoiceover(const str& name)
{
    if (!m_database.Contains(name)) {
        // Voice-overs are read when they are played, never kept.
        std::unique_ptr<TLuaTable> configuration = RunConfigurationScript();
        std::unique_ptr<TLuaTable> voiceovers = configuration->GetTable("voiceovers");
        std::unique_ptr<TLuaTable> entry = voiceovers ? voiceovers->GetTable(name) : nullptr;
        if (!entry)
            return nullptr;
        m_database.AddEntry(name, *entry, svtVoiceOver);
    }
    std::shared_ptr<ExtendedSoundInstance> instance = PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
    ForgetSound(name);
    return instance;
}

float ExtendedSoundManager::GetKindVolume(int kind) const
{
    return kind >= 0 && kind < kSoundVolumeTypeCount ? m_kindVolume[kind] : 0.0f;
}

void ExtendedSoundManager::SetKindVolume(int kind, float volume)
{
    if (kind >= 0 && kind < kSoundVolumeTypeCount)
        m_kindVolume[kind] = volume;
}

// With a music volume of 0.8 and full ducking the result is 0.8 * 0.25 = 0.2; a kind out of range
// gives 0.
float ExtendedSoundManager::GetOutputKindVolume(int kind) const
{
    if (kind == svtVoiceOver)
        return m_kindVolume[svtVoiceOver];
    return GetKindVolume(kind) * m_duck;
}

// Stops at 0: the count is unsigned, and going below would wrap it to 4294967295 and keep the
// ducking on.
void ExtendedSoundManager::LowerVoiceCount()
{
    if (m_voiceCount > 0)
        --m_voiceCount;
}

ExtendedSoundManager* GetExtendedSoundManager()
{
    return g_soundManager;
}

void CreateExtendedSoundManager()
{
    // The old manager goes first, since its destructor unregisters the same Lua name that the new
    // constructor registers.
    DestroyExtendedSoundManager();
    const ClockScope music(kMusicClock);
    g_soundManager = new ExtendedSoundManager();
}

void DestroyExtendedSoundManager()
{
    ExtendedSoundManager* manager = g_soundManager;
    delete manager;
    g_soundManager = nullptr;
}

std::shared_ptr<ExtendedSoundInstance> PlaySoundFromDatabase(const str& name, float volume, bool looped,
                                                             int tag, int fadeInMs)
{
    return g_soundManager != nullptr
               ? g_soundManager->PlaySoundFromDatabase(name, volume, looped, tag, fadeInMs)
               : nullptr;
}

std::shared_ptr<ExtendedSoundInstance> PlayVoiceover(const str& name)
{
    return g_soundManager != nullptr ? g_soundManager->PlayVoiceover(name) : nullptr;
}

} // namespace zandor_interactive
