/*
 * Keeps the source point a particle script reads, copied from a two-key motion while one is held.
 */
#include "game/animation/particles_parameters.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/sequencer.h"

namespace zandor_interactive {

using namespace QL50;

ParticlesPosition::ParticlesPosition() = default;
ParticlesPosition::~ParticlesPosition() = default;

void ParticlesPosition::SetMotion(const TVec3& start, const TVec3& end, std::shared_ptr<Sequencer> sequencer)
{
    m_motion = CreateMoveKeyAnimation(start, end, std::move(sequencer));
    // Copied at once so that the point is right before the first Advance; z is dropped.
    SetPosition(TVec2(m_motion->GetValue().x, m_motion->GetValue().y));
}

void ParticlesPosition::Detach()
{
    m_motion.reset();
}

void ParticlesPosition::SetPosition(const TVec2& position)
{
    m_values[0] = position.x;
    m_values[1] = position.y;
}

void ParticlesPosition::Advance()
{
    // Without a motion the point keeps what SetPosition last wrote.
    if (!m_motion)
        return;
    m_motion->Update(false);
    SetPosition(TVec2(m_motion->GetValue().x, m_motion->GetValue().y));
}

} // namespace zandor_interactive
