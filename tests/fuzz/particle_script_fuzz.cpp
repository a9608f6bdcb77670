// Particle scripts: loaded, run and animated for a few frames. Scripts are
// Lua, so this also reaches the script bridge, its coroutines and the
// libraries scripts are given. Endless loops are no fault of the engine:
// each script has an instruction budget.
#include "core/script/script.h"
#include "core/text/lua_particle_system.h"
#include "tests/fuzz/fuzz_support.h"

#include <lua.hpp>

namespace {

void OutOfBudget(lua_State* L, lua_Debug*)
{
    luaL_error(L, "the fuzzing budget of instructions is spent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("particles/fuzz.lua", data, size);
    TLuaParticleSystem system;
    // Threads made later copy the hook of the state they come from.
    lua_sethook(system.GetScript().GetState(), &OutOfBudget, LUA_MASKCOUNT, 2000000);
    if (system.Load("particles/fuzz.lua")) {
        for (int frame = 0; frame < 3; ++frame)
            system.Update(16);
    }
    return 0;
}
