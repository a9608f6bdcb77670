#include "game/surfaces/transition_base.h"

namespace zandor_interactive {

TransitionBase::~TransitionBase()
{
    m_renderCallback.reset();
}

void TransitionBase::SetFocusRect(const QL50::TRect&)
{
}

void TransitionBase::FireFinished()
{
    FireSimple(Finished);
}

void TransitionBase::RenderOwner(RenderType::Type what)
{
    // A copy: the owner may let go of its transitions while it draws.
    const RenderCallback callback = m_renderCallback;
    if (callback)
        callback->Invoke(what);
}

} // namespace zandor_interactive
