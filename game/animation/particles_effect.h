#pragma once

#include "game/animation/particles_parameters.h"
#include "game/animation/zd_effect.h"

#include "core/platform/color.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace QL50 {
class TClock;
class TLuaParticleSystem;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class Sequencer;

// Plays a particle script for a while at a point that travels in a straight
// line: the script generates for the first duration while its source "dPos"
// moves from the start to the end, then generation stops ("gActive" false)
// and the effect lives on for the second duration so that the particles in
// flight can fade, and then it ends. The script also reads "dColor" and
// "dScale", and "particles", the count it is asked for.
//
// Without a first duration the effect has no timeline: the source stays at
// the start and the effect generates until Finish or its list goes.
class ParticlesEffect : public ZdEffect
{
public:
    static constexpr int kKind = 12;

    ParticlesEffect(const QL50::str& scriptName, const QL50::TVec3& start, const QL50::TVec3& end,
                    uint32_t firstDurationMs, uint32_t secondDurationMs, bool blocking,
                    const QL50::str& startSound, float scale, uint32_t particleCount,
                    const QL50::TColor& colour);
    ~ParticlesEffect() override;

    // Asks the script for particles again (unless it has called Done), from
    // where the source stands, and starts the timelines over.
    void Start() override;
    bool Update() override;
    void DrawContent() override;
    void OnEnd() override;
    // Straight to the stay phase at the next update; the particles are
    // hidden for good.
    void Finish() override;

    QL50::TLuaParticleSystem* GetParticleSystem() const { return m_system.get(); }
    QL50::TVec2 GetSourcePosition() const { return m_position.GetPosition(); }
    bool IsStaying() const { return m_staying; }
    const QL50::str& GetScriptName() const { return m_scriptName; }
    uint32_t GetParticleCount() const { return m_particleCount; }

private:
    // Runs Lua text in the particle script, when there is one.
    void RunScript(const QL50::str& text);
    void BeginStay();

    std::shared_ptr<QL50::TClock> m_clock;
    // The system refers to these; it is declared after them, so it goes
    // first.
    ParticlesPosition m_position;
    ParticlesColor m_colour;
    ParticlesScale m_scale;
    std::unique_ptr<QL50::TLuaParticleSystem> m_system;
    uint32_t m_lastReading = 0;
    uint32_t m_particleCount;
    std::shared_ptr<Sequencer> m_stay;
    bool m_staying = false;
    // Finish on an effect without a timeline: there is no end to skip to.
    bool m_finishRequested = false;
    bool m_reportedNoSystem = false;
    QL50::str m_scriptName;
};

std::shared_ptr<ParticlesEffect> CreateParticlesEffect(const QL50::str& scriptName, const QL50::TVec3& start,
                                                       const QL50::TVec3& end, uint32_t firstDurationMs,
                                                       uint32_t secondDurationMs, bool blocking,
                                                       const QL50::str& startSound, float scale,
                                                       uint32_t particleCount, const QL50::TColor& colour);

// From "script", "duration" and "stayDuration" (both for ever when absent),
// "start_pos" (required) and "end_pos" (the start when absent), each with
// "x" and "y": 25 white particles of scale 1, kept by their list.
std::shared_ptr<ParticlesEffect> CreateParticlesEffectFromTable(QL50::TLuaTable& table);

// Makes the particle system of every new effect; null puts back the
// engine's own. Tests hand in systems that record, or none at all.
using ParticleSystemFactory = std::function<std::unique_ptr<QL50::TLuaParticleSystem>()>;
void SetParticleSystemFactory(ParticleSystemFactory factory);

} // namespace zandor_interactive
