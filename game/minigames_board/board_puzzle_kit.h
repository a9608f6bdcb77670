#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <functional>
#include <memory>

namespace zandor_interactive {

// What the board puzzles share beyond the placement kit.

// A fraction in [0, 1) from a generator made for the one draw and seeded
// from the platform's random numbers.
double FreshRandomFraction();

// The Lua call that shows a particle message in the middle of the screen
// for the time.
QL50::str ParticlesCall(const QL50::str& script, int durationMs);

// Runs the Lua call on the scene's delayed calls after the delay.
void QueueLater(const QL50::str& code, int delayMs);

// A dialog's answer that calls a member of the surface while the surface
// still exists.
template <class S> class SurfaceAction : public SimpleSubscriber
{
public:
    SurfaceAction(std::weak_ptr<S> surface, void (S::*action)())
        : m_surface(std::move(surface)), m_action(action)
    {
    }
    void Invoke() override
    {
        if (std::shared_ptr<S> surface = m_surface.lock())
            std::invoke(m_action, *surface);
    }

private:
    std::weak_ptr<S> m_surface;
    void (S::*m_action)();
};

} // namespace zandor_interactive
