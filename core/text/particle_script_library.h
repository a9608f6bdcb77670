#pragma once

namespace QL50 {

// The Lua library that every particle script state runs first, under the
// chunk name "particles.lua": expression values and their operators, the
// attribute methods Init and Anim, CompileParameters (which the engine's
// compile step calls back), the blend-mode constants and the small helpers
// for emission rates, time-outs, gravity and the effect editor.
const char* GetParticleScriptLibrary();

} // namespace QL50
