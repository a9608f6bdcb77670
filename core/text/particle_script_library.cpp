/*
 * Builds expression trees in Lua and hands them to the engine. Operators on values and particle
 * members go through CreateValue, which stores the operands in the params of a new node. Init and
 * Anim run CompileParameters on a node and then add the result to the init or anim stream, so
 * compiling has to come before accumulating. The script extends ParticleMemberMT without creating
 * it, so that table must exist before the chunk runs. CreateValue also leaves its newest node in
 * the global t, which scripts can read. The remaining helpers cover spawning, rates, time-outs,
 * gravity and editor defaults.
 */
#include "core/text/particle_script_library.h"

namespace QL50 {

namespace {

// Expressions are tables {cmd = word, params = {...}} or plain component
// lists {x, y, ...}; nothing is computed when a script runs, the engine
// compiles what the tables describe.
const char kLibrary[] = R"lua(
kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}
ValueMT.__add = function(a, b) return CreateValue("add", {a, b}) end
ValueMT.__sub = function(a, b) return CreateValue("sub", {a, b}) end
ValueMT.__mul = function(a, b) return CreateValue("mul", {a, b}) end
ValueMT.__div = function(a, b) return CreateValue("div", {a, b}) end
-- Lua hands the operand of a unary minus over twice; the node takes one.
ValueMT.__unm = function(a) return CreateValue("unm", {a}) end
ValueMT.__lt = function(a, b) return CreateValue("lt", {a, b}) end
ValueMT.__le = function(a, b) return CreateValue("le", {a, b}) end
ValueMT.__index = function(value, key)
    if type(key) == "number" then
        return CreateValue("vindex", {value, key})
    end
    return ValueMT[key]
end

function CreateValue(name, args)
    t = setmetatable({cmd = name, params = args}, ValueMT)
    return t
end

ParticleMemberMT.__add = ValueMT.__add
ParticleMemberMT.__sub = ValueMT.__sub
ParticleMemberMT.__mul = ValueMT.__mul
ParticleMemberMT.__div = ValueMT.__div
ParticleMemberMT.__unm = ValueMT.__unm
ParticleMemberMT.__lt = ValueMT.__lt
ParticleMemberMT.__le = ValueMT.__le
ParticleMemberMT.__index = function(member, key)
    if type(key) == "number" then
        base, size = GetParticleMemberParts(member)
        return CreateValue("index", {base, key})
    end
    return ParticleMemberMT[key]
end
function ParticleMemberMT.Init(member, p)
    base, size = GetParticleMemberParts(member)
    CompileParameters({CreateValue("assign", {p, base, size})})
    AccumulateInitStream()
end
function ParticleMemberMT.Anim(member, p)
    base, size = GetParticleMemberParts(member)
    CompileParameters({CreateValue("assign", {p, base, size})})
    AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

function Init(statement)
    CompileParameters({statement})
    AccumulateInitStream()
end

function Anim(statement)
    CompileParameters({statement})
    AccumulateAnimStream()
end

-- Compiling an argument may compile nested values, which set the global
-- sizes of their own; each call keeps its own table.
function CompileParameters(t)
    local result = {}
    table.foreachi(t, function(i, v) result[i] = CompileParam(v) end)
    sizes = result
    return result
end

function Spawn(num)
    CreateParticles(num)
    Create()
end

function Value(x) return setmetatable({x}, ValueMT) end
function Vec2(x, y) return setmetatable({x, y}, ValueMT) end
function Vec3(x, y, z) return setmetatable({x, y, z}, ValueMT) end
function Color(r, g, b, a) return setmetatable({r, g, b, a}, ValueMT) end

function SetBlendMode(mode)
    SetRendererOption1(kBlendMode, mode)
end

function NewParticleGenerator()
    local timeAccumulator = 0
    ParticlesPerSecond = function(pps, ms)
        -- No rate, no particles: dividing by it would poison the
        -- accumulator for good.
        if not (pps > 0) then
            return 0
        end
        timeAccumulator = timeAccumulator + ms
        local newParticles = math.floor(timeAccumulator / 1000 * pps)
        timeAccumulator = timeAccumulator - math.floor(newParticles * 1000 / pps)
        return newParticles
    end
    return ParticlesPerSecond
end

function NewTimeout(seconds)
    local duration = seconds
    return function(s)
        if duration < 0 then
            return true
        end
        duration = duration - s
        return false
    end
end

function SetTexture(texture)
    _SetTexture(texture)
end

function RequireVelocity()
    if not pVelocity then
        pVelocity = Allocate(2)
    end
end

function SetUpGravity(accel)
    RequireVelocity()
    pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update()
end

function GUI_Slider(default) return default end
function GUI_Texture(default) return default end
function GUI_Select(default) return default end
function GUI_PickTexture(default) return default end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
function GUI_Graph(t) return t end
)lua";

} // namespace

// The pointer leads to a constant array with static lifetime, so callers may keep it but must not
// free it. Helpers with a state hold it in Lua closures: a particle generator turns elapsed
// milliseconds into whole particles and keeps the rest. At 3 per second and 500 ms it gives
// floor(1.5) = 1, charges floor(1000 / 3) = 333 ms and carries 167 ms into its next call.
const char* GetParticleScriptLibrary()
{
    return kLibrary;
}

} // namespace QL50
