#pragma once

#include "game/animation/motion.h"

namespace zandor_interactive {

// Runs Lua once: its first tick queues the code with its manager and
// finishes, and the code runs at the end of that update. Code read from a
// save runs only as one checked call of a function the game registered or
// its scripts define; anything else is dropped with a warning.
class LuaMotion : public Motion
{
public:
    LuaMotion() = default;
    LuaMotion(const QL50::str& name, unsigned placement, unsigned priority, const QL50::str& code);

    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionLua; }
    MotionKind GetKind() const override { return kMotionLua; }
    void Tick() override;
    void Transfer(BinaryStream& stream) override;

    const QL50::str& GetCode() const { return m_code; }

private:
    QL50::str m_code;
};

} // namespace zandor_interactive
