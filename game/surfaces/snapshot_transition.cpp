#include "game/surfaces/snapshot_transition.h"

#include "game/surfaces/clip_rect_scope.h"

#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"

#include <optional>

namespace zandor_interactive {

using namespace QL50;

SnapshotTransition::SnapshotTransition(uint32_t durationMs) : m_duration(durationMs)
{
}

SnapshotTransition::~SnapshotTransition()
{
    m_snapshot.reset();
    m_sequencer.reset();
}

void SnapshotTransition::Start()
{
    // The run under way, if any, is dropped without a word: only this
    // transition holds its sequencer, and the handler goes with it.
    m_endAtNextUpdate = false;
    m_sequencer = CreateBasicSequencer(m_duration, true, true);
    Subscribe(new ParametricHandler<SnapshotTransition, std::shared_ptr<Sequencer>>(
                  this, &SnapshotTransition::OnSequencerFinished),
              m_sequencer->Finished);
    m_sequencer->Restart();
    if (!TakeSnapshot()) {
        LogWarning("SURFACE",
                   "The picture of a surface for its transition could not be taken; the transition ends");
        m_snapshot.reset();
        m_endAtNextUpdate = true;
        return;
    }
    OnRunStarted();
}

bool SnapshotTransition::TakeSnapshot()
{
    m_snapshot = TTexture::Create(kScreenWidth, kScreenHeight, true, 1);
    TRenderer* renderer = TRenderer::GetInstance();
    if (!m_snapshot || renderer == nullptr)
        return false;
    m_snapshot->Clear();
    if (!renderer->BeginRenderTarget(m_snapshot))
        return false;
    if (renderer->Begin2d()) {
        RenderOwner(RenderType::kAll);
        renderer->End2d();
    }
    renderer->EndRenderTarget();
    return true;
}

void SnapshotTransition::Update()
{
    if (m_endAtNextUpdate) {
        m_endAtNextUpdate = false;
        m_sequencer.reset();
        FireFinished();
        return;
    }
    if (!m_sequencer)
        return;
    // A copy: the end of the run may reach handlers that restart it.
    const std::shared_ptr<Sequencer> sequencer = m_sequencer;
    sequencer->Update();
    if (sequencer == m_sequencer)
        OnRunUpdated();
}

void SnapshotTransition::Render()
{
    if (!m_snapshot || !m_sequencer)
        return;
    const SnapshotPlacement placement = GetPlacement(float(m_sequencer->GetProgress()));
    std::optional<ClipRectScope> clip;
    if (ClipsToArea())
        clip.emplace(GetArea());
    m_snapshot->DrawSprite(placement.x, placement.y, placement.alpha, placement.scale, 0.0f, 0);
}

void SnapshotTransition::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    // The picture goes first: a handler of Finished may delete the
    // transition, and nothing of it may be touched after the firing.
    m_snapshot.reset();
    FireFinished();
}

} // namespace zandor_interactive
