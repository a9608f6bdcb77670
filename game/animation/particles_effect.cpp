/*
 * Runs a Lua particle script as an effect with two timelines, one for generating and one for
 * letting the particles fade. The constructor binds position, colour and scale to the system by
 * address and loads the script, and Start switches generation on. Each Update moves the source,
 * then steps the system by the elapsed clock time, then checks the timeline of the current phase.
 * BeginStay makes the change between phases, and the effect is over when Update returns false.
 */
#include "game/animation/particles_effect.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/core/service_slot.h"
#include "game/core/table_readers.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/2d_particle_renderer.h"
#include "core/text/lua_particle_system.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kCategory = "PARTICLES";
// What a table's position reads for a missing coordinate: far off screen.
constexpr double kMissingCoordinate = -6987546.0;
constexpr uint32_t kTableParticleCount = 25;
// The system is advanced once before it is first shown.
constexpr unsigned kFirstAdvanceMs = 10;

// The engine's particle system, without a renderer of its own.
struct MakeEngineParticleSystem
{
    std::unique_ptr<TLuaParticleSystem> operator()() const
    {
        return std::make_unique<TLuaParticleSystem>(nullptr);
    }
};

// Holds the replacement factory, with the engine's own system as the default.
ServiceSlot<ParticleSystemFactory, MakeEngineParticleSystem> g_factory;

// An installed factory may return null, which is why m_system is tested before each use in the
// effect.
std::unique_ptr<TLuaParticleSystem> MakeParticleSystem()
{
    return g_factory.Get()();
}

// Each coordinate falls back on its own, so a table with only x still gets a y far off screen.
TVec3 ReadPosition(TLuaTable& position)
{
    return TVec3(float(position.GetNumber("x", kMissingCoordinate)),
                 float(position.GetNumber("y", kMissingCoordinate)), 0.0f);
}

} // namespace

// Effects that already exist keep their system, because the factory is asked once, in the
// constructor.
void SetParticleSystemFactory(ParticleSystemFactory factory)
{
    g_factory.Install(std::move(factory));
}

ParticlesEffect::ParticlesEffect(const str& scriptName, const TVec3& start, const TVec3& end,
                                 uint32_t firstDurationMs, uint32_t secondDurationMs, bool blocking,
                                 const str& startSound, float scale, uint32_t particleCount,
                                 const TColor& colour)
    : ZdEffect(firstDurationMs, blocking, startSound, kKind), m_clock(GetCurrentGameClock()),
      m_particleCount(particleCount), m_scriptName(scriptName)
{
    // Taken at construction, so the first Update steps the system by the time since then and not
    // by the whole clock value.
    m_lastReading = m_clock->GetTime();
    // An effect of no first duration has no timeline to move along.
    if (GetSequencer())
        m_position.SetMotion(start, end, GetSequencer());
    else
        m_position.SetPosition(TVec2(start.x, start.y));
    m_system = MakeParticleSystem();
    if (m_system) {
        // The parameters are bound before Load, so that the script finds them when it is loaded.
        // The system keeps referring to these members, so they have to outlive it.
        m_system->AddParameter(str("dPos"), &m_position);
        m_system->AddParameter(str("dColor"), &m_colour);
        m_system->AddParameter(str("dScale"), &m_scale);
        m_colour.SetColor(colour.r, colour.g, colour.b, colour.a);
        m_scale.SetScale(scale);
        if (!m_system->Load(scriptName))
            LogError(kCategory, Format("Can not load particle script '%s'", scriptName));
        m_system->SetAlpha(1.0f);
        m_system->Update(kFirstAdvanceMs);
    }
    // Created here for both kinds of effect, with or without a first duration; BeginStay restarts
    // it so that the fading time counts from the end of generation.
    m_stay = CreateBasicSequencer(secondDurationMs, true, true);
}

ParticlesEffect::~ParticlesEffect()
{
    // The script's functions point at the parameters: the system goes first.
    m_system.reset();
}

void ParticlesEffect::RunScript(const str& text)
{
    if (m_system)
        m_system->GetScript().DoLuaString(text);
}

void ParticlesEffect::Start()
{
    // A system that is done gets no new request for particles, but the rest of the start still
    // takes place.
    if (m_system && !m_system->IsDone()) {
        RunScript(str("gActive = true;"));
        m_stay->Restart();
        // Builds a line of Lua such as "particles = 25;" for an effect made from a table.
        RunScript(str("particles = ") + FormatUnsignedValue(m_particleCount) + str(";"));
    }
    // Without this, an effect that has no timeline and was finished earlier would leave its
    // generating phase at the first update after a restart.
    m_finishRequested = false;
    ZdEffect::Start();
}

bool ParticlesEffect::Update()
{
    const uint32_t elapsed = GetElapsedSince(*m_clock, m_lastReading);
    m_lastReading = m_clock->GetTime();
    // Every particle created in this step reads the same source point.
    m_position.Advance();
    if (m_system)
        m_system->Update(elapsed);
    // The update that ends the first phase still returns true. With durations of 1000 and 500,
    // reaching 1000 only begins the stay, and false comes from the later update that brings m_stay
    // to its end at 500.
    if (!m_staying) {
        const std::shared_ptr<Sequencer> timeline = GetSequencer();
        if (timeline) {
            timeline->Update();
            if (!timeline->IsAtEnd())
                return true;
        } else if (!m_finishRequested) {
            return true;
        }
        BeginStay();
        return true;
    }
    m_stay->Update();
    return !m_stay->IsAtEnd();
}

void ParticlesEffect::BeginStay()
{
    // The source stops following the first timeline and no longer moves during the stay.
    m_position.Detach();
    RunScript(str("gActive = false;"));
    m_staying = true;
    m_stay->Restart();
}

void ParticlesEffect::DrawContent()
{
    if (!m_system) {
        // Drawing is repeated every frame, so the flag keeps the log to one entry per effect.
        if (!m_reportedNoSystem)
            LogError(kCategory, Format("Particle effect '%s' has no particle system to draw", m_scriptName));
        m_reportedNoSystem = true;
        return;
    }
    if (m_system->IsDone())
        return;
    // A script whose picture could not be had would show bare quads.
    const auto* plain = dynamic_cast<const T2dParticleRenderer*>(&m_system->GetRenderer());
    // Only a renderer of this type can be asked for its texture. For another type the cast gives
    // null and the system is drawn without the check.
    if (plain != nullptr && !plain->HasTexture())
        return;
    // No offset is needed, as the source point already reaches the script through dPos.
    m_system->Draw(TVec3(0.0f, 0.0f, 0.0f));
}

// Repeats the first two steps of BeginStay for an effect that ends without having reached the
// stay. After a stay they change nothing.
void ParticlesEffect::OnEnd()
{
    m_position.Detach();
    RunScript(str("gActive = false;"));
}

void ParticlesEffect::Finish()
{
    ZdEffect::Finish();
    // Update reads this only when there is no timeline to end the first phase.
    m_finishRequested = true;
    if (m_system)
        m_system->Done();
}

std::shared_ptr<ParticlesEffect> CreateParticlesEffect(const str& scriptName, const TVec3& start,
                                                       const TVec3& end, uint32_t firstDurationMs,
                                                       uint32_t secondDurationMs, bool blocking,
                                                       const str& startSound, float scale,
                                                       uint32_t particleCount, const TColor& colour)
{
    return std::make_shared<ParticlesEffect>(scriptName, start, end, firstDurationMs, secondDurationMs,
                                             blocking, startSound, scale, particleCount, colour);
}

std::shared_ptr<ParticlesEffect> CreateParticlesEffectFromTable(TLuaTable& table)
{
    const str script = table.GetString("script", str());
    const uint32_t duration = TableNumberToUnsigned(table.GetNumber("duration", -1.0));
    const uint32_t stayDuration = TableNumberToUnsigned(table.GetNumber("stayDuration", -1.0));
    TVec3 start;
    WithRequiredSubtable(
        table, str("start_pos"), [&start](TLuaTable& position) { start = ReadPosition(position); }, false);
    // Has to follow the reading of start_pos: without an end_pos, a start of (100, 200) is also
    // the end and the source stands still. An end_pos that lacks y does not inherit 200 but gets
    // the off-screen value.
    TVec3 end = start;
    WithRequiredSubtable(
        table, str("end_pos"), [&end](TLuaTable& position) { end = ReadPosition(position); }, true);
    auto effect = CreateParticlesEffect(script, start, end, duration, stayDuration, false, str(), 1.0f,
                                        kTableParticleCount, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Set after creation, since the constructor takes no such argument.
    effect->SetKeepFlag(true);
    return effect;
}

} // namespace zandor_interactive
