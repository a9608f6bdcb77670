#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/text/particle_function.h"
#include "core/text/particle_functions.h"
#include "core/text/particle_program.h"

#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {

class MersenneTwister;
class TParticleCollection;
class TParticleRenderer;
class TScript;
class TScriptCode;

// A particle effect driven by a Lua script. The script runs once, in a Lua
// state of the system's own, and declares the particle attributes, the number
// of particles, the texture, the renderer's options, and how particles start
// (Init statements) and change every frame (Anim statements). Those
// statements are written as ordinary arithmetic on expression values; each
// is compiled at once into a flat post-order stream of particle function
// nodes, so that per frame nothing is parsed or looked up by name. The
// script's own global Update (seconds) runs every frame and decides how many
// particles to create.
//
// Every system has a Lua state of its own: one shared state would let the
// globals of one effect's script (its attributes among them) leak into the
// next one's, so the engine setting "lpsonescript" that once asked for that
// is not honoured.
//
// Owners create a system, register their parameters, load a script, then
// each frame update it while it is not done and draw it.
class TLuaParticleSystem
{
public:
    // A null renderer gives the system a 2D renderer of its own; one that is
    // given stays the caller's.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();

    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // Runs a particle script: a name containing ".lua" is a script file,
    // which must exist and compile (false otherwise, silently); anything else
    // is Lua text run as it stands. Errors the script raises are logged and
    // do not make it fail. Running another script adds to what the first
    // declared.
    virtual bool Load(const str& name);
    // One frame: the script's Update with the seconds, then the animation of
    // every live particle, newest first.
    virtual void Update(unsigned elapsedMs);

    // Makes the function available to the script as the global of that
    // name, whose value is computed per particle when an expression reads it.
    // The function stays the caller's and must outlive the system. Answers
    // the member's (negative) base. Register before Load.
    int AddParameter(const str& name, TParticleFunction* function);

    void Draw(const TVec3& origin);
    // Clamped to 0..1.
    void SetAlpha(float opacity);
    float GetAlpha() const { return m_opacity; }
    bool IsDone() const { return m_done; }
    void Done() { m_done = true; }
    unsigned GetParticleCount() const;

    // The script of the system: owners run statements in it.
    TScript& GetScript() { return *m_script; }
    TParticleRenderer& GetRenderer() { return *m_renderer; }
    const TParticleCollection& GetCollection() const { return *m_collection; }
    const ParticleStream& GetInitStream() const { return m_init.GetStream(); }
    const ParticleStream& GetAnimStream() const { return m_anim.GetStream(); }
    const str& GetFolder() const { return m_folder; }

    // Behind the script functions of the same names.
    void CreateParticles(float count);
    // A negative count, or records that cannot be had, reserve nothing.
    void SetNumParticles(int count);
    // Looks the texture up by its name and relative to the script's folder,
    // loaded or not; anything but a usable texture changes nothing.
    void SetTexture(const str& name);
    void SetRendererOption(const str& name, const TVec4& value);

    // The parameter registered index-th (from 0), or null.
    TParticleFunction* GetParameter(int index) const;

    // The random generator of every particle system of the process: made and
    // seeded from a new GUID by the first system, deleted with the last.
    // Null while no system lives.
    static MersenneTwister* GetSharedRandom();
    // Seeds the shared generator again while it exists; for tests that need
    // the same draws every run.
    static void SeedSharedRandom(const uint32_t* key, int length);

private:
    void InitScript();
    void DefineFunction(const char* name, TParticleFunctionCreator creator);
    std::shared_ptr<TParticleFunction> CreateFunction(const str& name);
    // The engine's functions of the particle vocabulary.
    void RegisterGlobals(lua_State* L);
    // Runs a built-in chunk; its failures are logged.
    void RunChunk(const char* text, const char* chunkName);
    void AnimateParticles(unsigned elapsedMs);
    // Sets up the view of particle records for a pass.
    void PrepareRecordView(ParticleRecordView& view, unsigned elapsedMs);
    // Runs a program for up to kParticleLanes records; answers in alive
    // which of them live on.
    void RunProgram(const TParticleProgram& program, ParticleRecordView& view, TParticleStack& scratch,
                    float* const* records, unsigned count, bool* alive);
    void Append(std::shared_ptr<TParticleFunction> node, unsigned argCount, uint8_t width);
    // Moves the compile list to the end of a program, unless its statement
    // was refused.
    void Accumulate(TParticleProgram& program);
    void PushMember(lua_State* L, ParticleMember member);
    // The member the value at index holds, or false when it holds none.
    bool ToMember(lua_State* L, int index, ParticleMember& member);

    // Script functions.
    int CompileParam(lua_State* L);
    int GetParticleMemberParts(lua_State* L);
    int Allocate(lua_State* L);
    void AccumulateInitStream();
    void AccumulateAnimStream();
    void SetRendererOption1(str name, float x);
    void SetRendererOption2(str name, float x, float y);
    void SetRendererOption3(str name, float x, float y, float z);
    void SetRendererOption4(str name, float x, float y, float z, float w);

    bool m_ownsRenderer = false;
    TParticleRenderer* m_renderer = nullptr;
    std::unique_ptr<TParticleCollection> m_collection;
    std::unique_ptr<TScript> m_script;
    std::shared_ptr<TScriptCode> m_scriptCode;
    str m_folder;
    // Floats per record of the attributes allocated so far, and the width
    // of each attribute in allocation order.
    unsigned m_attributeWidth = 0;
    std::vector<uint8_t> m_attributeWidths;
    std::vector<TParticleFunction*> m_parameters;
    std::map<str, TParticleFunctionCreator> m_creators;
    TParticleProgram m_init;
    TParticleProgram m_anim;
    ParticleStream m_compileList;
    // The values of a batch of particles being evaluated.
    std::vector<float> m_batchStack;
    // Set when a part of the statement being compiled was refused.
    bool m_compileRefused = false;
    // The registry reference of the members' metatable.
    int m_memberMetatable = LUA_NOREF;
    float m_opacity = 1.0f;
    bool m_done = false;
    float m_budget = 0.0f;
};

} // namespace QL50
