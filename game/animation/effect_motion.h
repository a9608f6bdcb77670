#pragma once

#include "game/animation/motion.h"

namespace zandor_interactive {

// A step that, once started, stays running until its manager is emptied.
class EffectMotion : public Motion
{
public:
    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionEffect; }
    MotionKind GetKind() const override { return kMotionEffect; }
};

} // namespace zandor_interactive
