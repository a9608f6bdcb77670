/*
 * Turns a transition's name into a new object. CreateTransition walks a table that pairs names
 * with instances of the Make template, and calls the function of the first row whose whole name
 * matches.
 */
#include "game/surfaces/transition_factory.h"

#include "game/surfaces/path_slide_transitions.h"
#include "game/surfaces/transition_kinds.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Gives constructors a common function type, so that they can stand in a table.
template <class T> TransitionBase* Make()
{
    return new T();
}

struct Kind
{
    const char* name;
    TransitionBase* (*make)();
};

// A new kind needs a row here to be reachable by name; the order does not matter, as no two names
// are equal.
const Kind kKinds[] = {
    {"zoom_out", &Make<ZoomOutTransition>},
    {"fade_in", &Make<FadeInTransition>},
    {"fade_out", &Make<FadeOutTransition>},
    {"slide_left_in", &Make<SlideLeftInTransition>},
    {"slide_right_out", &Make<SlideRightOutTransition>},
    {"zoom_in", &Make<ZoomInTransition>},
    {"slide_top_bottom_out", &Make<SlideTopBottomOutTransition>},
    {"slide_bottom_top_in", &Make<SlideBottomTopInTransition>},
    {"pulse_in", &Make<PulseInTransition>},
    {"pulse_out", &Make<PulseOutTransition>},
    {"moving_pulse_in", &Make<ApproachInTransition>},
    {"moving_pulse_out", &Make<ApproachOutTransition>},
    {"slide_in", &Make<SlideInTransition>},
    {"slide_out", &Make<SlideOutTransition>},
};

} // namespace

TransitionBase* CreateTransition(const str& name)
{
    for (const Kind& kind : kKinds)
        if (name.Compare(str(kind.name), str::kIgnoreCase) == 0)
            return kind.make();
    // No return follows, so FatalError must not come back.
    FatalError(Format("Unknown transition %s", name));
}

} // namespace zandor_interactive
