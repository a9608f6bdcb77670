#pragma once

#include "game/core/events.h"
#include "game/surfaces/surface_types.h"

#include "core/platform/rect.h"

#include <memory>

namespace zandor_interactive {

// How a surface appears or disappears. The surface that adopts a transition
// gives it a callback that draws the surface (with its linked surfaces) and
// its rectangle, and subscribes to Finished; while the surface is appearing or
// disappearing it calls Update each frame and Render instead of drawing
// itself. The surface owns its transitions.
class TransitionBase
{
public:
    TransitionBase() = default;
    virtual ~TransitionBase();
    TransitionBase(const TransitionBase&) = delete;
    TransitionBase& operator=(const TransitionBase&) = delete;

    // Begins a run; a run under way is dropped without firing Finished.
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual int GetType() const = 0;
    // The point a switch came from, as a one-pixel rectangle; only the kinds
    // that zoom take notice.
    virtual void SetFocusRect(const QL50::TRect& rect);
    virtual void FireFinished();

    // Fired, without arguments, when a run ends.
    Event Finished;

    using RenderCallback = std::shared_ptr<ParametricSubscriber<RenderType::Type>>;
    void SetRenderCallback(RenderCallback callback) { m_renderCallback = std::move(callback); }
    const RenderCallback& GetRenderCallback() const { return m_renderCallback; }
    void SetArea(const QL50::TRect& area) { m_area = area; }
    const QL50::TRect& GetArea() const { return m_area; }

protected:
    // Draws the owner with the mask; nothing without an owner.
    void RenderOwner(RenderType::Type what);

private:
    QL50::TRect m_area;
    RenderCallback m_renderCallback;
};

} // namespace zandor_interactive
