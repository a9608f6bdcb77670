#pragma once

#include "game/surfaces/mini_game_surface.h"

namespace zandor_interactive {

// A mini-game surface of one kind over its base (the mini-game surface
// unless given): its kind, and the kind test that answers it before asking
// the base, so that each mini-game does not declare and define them again.
template <int Kind, class Base = MiniGameSurface> class SurfaceOfKind : public Base
{
public:
    static constexpr int kKind = Kind;

    using Base::Base;

    bool IsOfKind(int kind) const override { return kind == Kind || Base::IsOfKind(kind); }
};

} // namespace zandor_interactive
