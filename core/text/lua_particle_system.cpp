/*
 * Runs a Lua particle script and turns its statements into two programs, one for new particles and
 * one for each frame. CompileParam appends function nodes to m_compileList, and
 * AccumulateInitStream or AccumulateAnimStream then moves that list into m_init or m_anim.
 * Allocate lays out the floats of a record, and SetNumParticles reserves records of the width
 * reached by then, so attributes belong before the count. Each frame Update calls the script,
 * which may create particles, and then animates the live ones. Both paths evaluate through
 * RunProgram, and the systems share one random generator, counted by gLivingSystems.
 */
#include "core/text/lua_particle_system.h"

#include "core/assets/asset_manager.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/renderer/texture.h"
#include "core/script/lua_value.h"
#include "core/script/script.h"
#include "core/script/script_code.h"
#include "core/script/script_export.h"
#include "core/text/2d_particle_renderer.h"
#include "core/text/particle_collection.h"
#include "core/text/particle_script_library.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

namespace {

MersenneTwister* gRandom = nullptr;
int gLivingSystems = 0;

// Reached from scripts, whose Lua state exists only while its system is counted in gLivingSystems,
// so gRandom is set here.
int RandomRange(int lo, int hi)
{
    return gRandom->RandRange(lo, hi);
}

float RandomFloat()
{
    return static_cast<float>(RandomUnitFloat(*gRandom));
}

// Present, and not failed once a load that was never made has been made now.
bool IsUsableAsset(const std::shared_ptr<TAsset>& asset)
{
    if (asset == nullptr) {
        return false;
    }
    if (asset->GetLoadState() == TAsset::kNotLoaded) {
        asset->LoadNow();
    }
    // A load still in progress counts as usable; only a failed one does not.
    return asset->GetLoadState() != TAsset::kFailed;
}

} // namespace

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : m_renderer(renderer), m_collection(std::make_unique<TParticleCollection>())
{
    // The renderer has to be settled before InitScript, which asks it for its attribute script.
    if (m_renderer == nullptr) {
        m_renderer = new T2dParticleRenderer();
        m_ownsRenderer = true;
    }
    if (gRandom == nullptr) {
        // The 16 bytes of the GUID serve as four 32-bit key words, so the draws differ from one
        // run to the next unless SeedSharedRandom is called.
        uint8_t guid[16];
        TPlatform::CreateGuid(guid);
        uint32_t key[4];
        std::memcpy(key, guid, sizeof(key));
        gRandom = new MersenneTwister();
        gRandom->SeedByArray(key, 4);
    }
    ++gLivingSystems;
    InitScript();
}

TLuaParticleSystem::~TLuaParticleSystem()
{
    // The script's functions point at this system: the state goes first.
    m_script.reset();
    if (--gLivingSystems == 0) {
        delete gRandom;
        gRandom = nullptr;
    }
    if (m_ownsRenderer) {
        delete m_renderer;
    }
}

MersenneTwister* TLuaParticleSystem::GetSharedRandom()
{
    return gRandom;
}

void TLuaParticleSystem::SeedSharedRandom(const uint32_t* key, int length)
{
    if (gRandom != nullptr) {
        gRandom->SeedByArray(key, length);
    }
}

void TLuaParticleSystem::InitScript()
{
    m_script = std::make_unique<TScript>();
    lua_State* L = m_script->GetState();

    // A Lua library opener is a C function to be called through Lua with the library's name as its
    // argument, hence the push and lua_call instead of a direct call.
    lua_pushcfunction(L, luaopen_math);
    lua_pushstring(L, "math");
    lua_call(L, 1, 0);

    // The same table is held twice: luaL_ref pops the copy into the registry, and the original
    // becomes a global that scripts can fill with metamethods. PushMember and ToMember use the
    // registry reference, so a script that reassigns the global does not affect them.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    m_memberMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setglobal(L, "ParticleMemberMT");

    RegisterScriptFunction(L, "RandomRange", &RandomRange);
    RegisterScriptFunction(L, "RandomFloat", &RandomFloat);

    // These operator names are just words for CompileParam to look up. The names given to
    // DefineFunction below also become Lua functions.
    m_creators[str("assign")] = &FAssign::CreateInstance;
    m_creators[str("lt")] = &FLt::CreateInstance;
    m_creators[str("le")] = &FLe::CreateInstance;
    m_creators[str("add")] = &FAdd::CreateInstance;
    m_creators[str("mul")] = &FMul::CreateInstance;
    m_creators[str("unm")] = &FUnm::CreateInstance;
    m_creators[str("div")] = &FDiv::CreateInstance;
    m_creators[str("sub")] = &FSub::CreateInstance;
    m_creators[str("index")] = &FIndex::CreateInstance;
    m_creators[str("vindex")] = &FVIndex::CreateInstance;
    m_creators[str("newindex")] = &FNewIndex::CreateInstance;

    DefineFunction("fTimeScale", &FTimeScale::CreateInstance);
    DefineFunction("fAge", &FAge::CreateInstance);
    DefineFunction("fPick", &FPick::CreateInstance);
    DefineFunction("fSelect", &FSelect::CreateInstance);
    DefineFunction("fFade", &FFade::CreateInstance);
    DefineFunction("fHsl", &FHSL::CreateInstance);
    DefineFunction("fOpenCycle", &FOpenCycle::CreateInstance);
    DefineFunction("fClosedCycle", &FClosedCycle::CreateInstance);
    DefineFunction("fAlpha", &FAlpha::CreateInstance);
    DefineFunction("fDebug", &FDebug::CreateInstance);
    DefineFunction("fDistance", &FDistance::CreateInstance);
    DefineFunction("f2dRadius", &F2dRadius::CreateInstance);
    DefineFunction("f2dRotation", &F2dRotation::CreateInstance);
    DefineFunction("fVec", &FVec::CreateInstance);
    DefineFunction("fRange", &FRange::CreateInstance);
    DefineFunction("fExpire", &FExpire::CreateInstance);
    DefineFunction("fLess", &FLt::CreateInstance);
    DefineFunction("fLessEqual", &FLe::CreateInstance);

    // The engine functions and the wrappers above come before the library chunk, so that its
    // top-level code can already call them.
    RegisterGlobals(L);
    RunChunk(GetParticleScriptLibrary(), "particles.lua");

    // Whatever the renderer's chunk allocates starts at offset 0, ahead of the attributes of the
    // effect script. CreateParticles relies on this when it copies the renderer's default particle
    // to the front of a record.
    m_attributeWidth = 0;
    const str attributes = m_renderer->GetAttributeScript();
    RunChunk(attributes.c_str(), "TLuaParticleSystem ParticleRenderer init string");
}

void TLuaParticleSystem::RegisterGlobals(lua_State* L)
{
    RegisterScriptFunction(L, "SetRendererOption1", this, &TLuaParticleSystem::SetRendererOption1);
    RegisterScriptFunction(L, "SetRendererOption2", this, &TLuaParticleSystem::SetRendererOption2);
    RegisterScriptFunction(L, "SetRendererOption3", this, &TLuaParticleSystem::SetRendererOption3);
    RegisterScriptFunction(L, "SetRendererOption4", this, &TLuaParticleSystem::SetRendererOption4);
    RegisterScriptFunction(L, "SetNumParticles", this, &TLuaParticleSystem::SetNumParticles);
    RegisterScriptFunction(L, "_SetTexture", this, &TLuaParticleSystem::SetTexture);
    RegisterScriptFunction(L, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
    RegisterScriptFunction(L, "Allocate", this, &TLuaParticleSystem::Allocate);
    RegisterScriptFunction(L, "CompileParam", this, &TLuaParticleSystem::CompileParam);
    RegisterScriptFunction(L, "GetParticleMemberParts", this, &TLuaParticleSystem::GetParticleMemberParts);
    RegisterScriptFunction(L, "GetParticleCount", this, &TLuaParticleSystem::GetParticleCount);
    RegisterScriptFunction(L, "AccumulateInitStream", this, &TLuaParticleSystem::AccumulateInitStream);
    RegisterScriptFunction(L, "AccumulateAnimStream", this, &TLuaParticleSystem::AccumulateAnimStream);
    RegisterScriptFunction(L, "Done", this, &TLuaParticleSystem::Done);
}

void TLuaParticleSystem::RunChunk(const char* text, const char* chunkName)
{
    lua_State* L = m_script->GetState();
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, std::strlen(text), chunkName) != 0) {
        LogLine(Format("Lua error: %s", GetLuaString(L, -1)));
    } else {
        m_script->RunFunction(0, 0);
    }
    // Drops the error message or anything else left behind, so the stack is as the caller had it
    // on either path.
    lua_settop(L, top);
}

// Registers the creator and defines a Lua function that packs its arguments into a table: fAge
// becomes "function fAge(...) return CreateValue('fAge',{...}); end". Lua looks CreateValue up
// when the function is called, so it need not exist yet.
void TLuaParticleSystem::DefineFunction(const char* name, TParticleFunctionCreator creator)
{
    m_creators[str(name)] = creator;
    m_script->DoLuaString(Format("function %s(...) return CreateValue('%s',{...}); end", name, name));
}

// Makes a new node for a word, or answers null after raising the script's alert. CompileParam
// refuses the statement on null.
std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateFunction(const str& name)
{
    auto found = m_creators.find(name);
    if (found != m_creators.end()) {
        return found->second();
    }
    // The word comes from content: it reaches the alert as a value, never
    // as code.
    lua_State* L = m_script->GetState();
    lua_getglobal(L, "_ALERT");
    LuaPushStr(L, Format("Type not found: %s", name));
    // A missing or failing _ALERT ends up here as well; the protected call leaves one error value,
    // which is popped.
    if (lua_pcall(L, 1, 0, 0) != 0) {
        lua_pop(L, 1);
    }
    return nullptr;
}

bool TLuaParticleSystem::Load(const str& name)
{
    // A fraction carried over from an earlier script must not delay or add to the first particles
    // of this one. This happens even when the load then fails.
    m_budget = 0.0f;
    str path = name;
    if (path.Find(str(".lua")) >= 0) {
        if (!FileExists(path)) {
            return false;
        }
        // For "fx/smoke/puff.lua" the folder is "fx/smoke/" and the package path
        // "fx/smoke/?;fx/?", so the script's own folder is searched before the common one. A name
        // without a slash gives an empty folder. Text scripts leave the folder as it was.
        const int slash = path.FindChar('/', str::kBackwards);
        m_folder = slash >= 0 ? path.Substr(0, slash + 1) : str();
        const str packagePath = m_folder + str("?;fx/?");
        m_scriptCode = GetScriptCode(path, packagePath, nullptr);
        if (m_scriptCode == nullptr) {
            return false;
        }
        m_script->SetPackagePath(packagePath);
        m_script->DoLuaString(str(m_scriptCode->GetBytes(), m_scriptCode->GetLength()),
                              static_cast<int>(m_scriptCode->GetLength()));
    } else {
        m_script->DoLuaString(path);
    }
    // Cleared after the script has run, so a Done call among its top-level statements has no
    // lasting effect; one made later, from Update for instance, has.
    m_done = false;
    return true;
}

// Milliseconds go to the script as seconds, so 16 arrives as 0.016. Particles that the script
// creates here get their first animation step in the same call, because AnimateParticles comes
// afterwards.
void TLuaParticleSystem::Update(unsigned elapsedMs)
{
    // Called every frame for every effect on show: the script's function is
    // called as it is, not through a text compiled anew each time.
    lua_State* L = m_script->GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "Update");
    if (lua_isfunction(L, -1)) {
        lua_pushnumber(L, static_cast<double>(elapsedMs) / 1000.0);
        m_script->RunFunction(1, 1);
        lua_settop(L, top);
    } else {
        // The text's own error tells what is missing.
        lua_settop(L, top);
        m_script->DoLuaString(Format("Update(%f);", static_cast<float>(elapsedMs) / 1000.0f));
    }
    AnimateParticles(elapsedMs);
}

// Parameters are numbered from -1 downwards: the first gets base -1, the second -2, and
// GetParameter's index is -base - 1. Allocate hands out bases from 0 upwards, so the sign tells a
// parameter from a stored attribute. The pointer is kept without taking ownership.
int TLuaParticleSystem::AddParameter(const str& name, TParticleFunction* function)
{
    m_parameters.push_back(function);
    const int k = static_cast<int>(m_parameters.size());
    ParticleMember member;
    member.base = static_cast<int16_t>(-k);
    member.width = function->GetResultSize(0, nullptr);
    lua_State* L = m_script->GetState();
    PushMember(L, member);
    lua_setglobal(L, name.c_str());
    function->SetName(name);
    return -k;
}

TParticleFunction* TLuaParticleSystem::GetParameter(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_parameters.size() ? m_parameters[size_t(index)]
                                                                          : nullptr;
}

void TLuaParticleSystem::Draw(const TVec3& origin)
{
    if (m_collection->GetCount() != 0) {
        m_renderer->Draw(origin, m_opacity, *m_collection);
    }
}

void TLuaParticleSystem::SetAlpha(float opacity)
{
    m_opacity = opacity;
    if (m_opacity < 0.0f) {
        m_opacity = 0.0f;
    }
    if (m_opacity > 1.0f) {
        m_opacity = 1.0f;
    }
}

unsigned TLuaParticleSystem::GetParticleCount() const
{
    return static_cast<unsigned>(m_collection->GetCount());
}

// Takes leading attributes while their sum still fits the record. With widths 3, 4, 1 and records
// of 7 floats, the first two are visible and the third is not. The view points into
// m_attributeWidths, so it must not be kept across an Allocate.
void TLuaParticleSystem::PrepareRecordView(ParticleRecordView& view, unsigned elapsedMs)
{
    // Only the attributes that lie wholly within the records: a script that
    // allocates after setting the particle count has narrower records than
    // its layout.
    const unsigned recordWidth = static_cast<unsigned>(m_collection->GetWidth());
    unsigned count = 0;
    unsigned end = 0;
    while (count < m_attributeWidths.size() && end + m_attributeWidths[count] <= recordWidth) {
        end += m_attributeWidths[count];
        ++count;
    }
    view.values.widths = m_attributeWidths.data();
    view.values.SetSlotSizes(0, m_attributeWidths.data(), count);
    view.values.limit = count;
    view.values.capacity = recordWidth;
    view.elapsed = elapsedMs;
}

void TLuaParticleSystem::RunProgram(const TParticleProgram& program, ParticleRecordView& view,
                                    TParticleStack& scratch, float* const* records, unsigned count,
                                    bool* alive)
{
    // A program that cannot be batched runs record by record. The alive flag is set again before
    // each one, because the view is shared and the previous record may have cleared it.
    if (!program.IsBatchable()) {
        ParticleEvalContext context;
        context.system = this;
        context.values = &scratch.GetBuffer();
        for (unsigned i = 0; i < count; ++i) {
            view.values.data = records[i];
            view.alive = true;
            program.Run(view, context);
            alive[i] = view.alive;
        }
        return;
    }
    // The stack has room for one value per lane at every depth the program needs. It is a member
    // so that its memory is reused from pass to pass.
    m_batchStack.resize(size_t(program.GetStackFloats()) * kParticleLanes);
    ParticleBatch batch;
    batch.system = this;
    batch.view = &view;
    batch.scratch = &scratch;
    batch.stack = m_batchStack.data();
    batch.count = count;
    batch.elapsed = view.elapsed;
    // The batch holds its own copies of the record pointers and flags, which is why count must not
    // exceed kParticleLanes; both callers keep to that.
    std::copy(records, records + count, batch.records);
    std::fill(batch.alive, batch.alive + count, true);
    std::fill(batch.active, batch.active + count, true);
    program.RunBatch(batch);
    std::copy(batch.alive, batch.alive + count, alive);
}

void TLuaParticleSystem::AnimateParticles(unsigned elapsedMs)
{
    if (m_collection->GetCount() == 0) {
        return;
    }
    ParticleRecordView view;
    PrepareRecordView(view, elapsedMs);
    TParticleStack scratch;
    // The flags RunProgram writes go straight into keep, which tells the sweep which records of
    // the group live on.
    m_collection->Sweep<kParticleLanes>([&](float* const* records, unsigned count, bool* keep) {
        RunProgram(m_anim, view, scratch, records, count, keep);
    });
}

// Adds count to the budget and makes particles while it is above 0. With 2.5 per call, the first
// call makes three and leaves -0.5, the second starts at 2.0 and makes two. With 0.25 per call,
// one particle appears on the first call and the next on the fifth. Without reserved records the
// request is dropped and not saved up.
void TLuaParticleSystem::CreateParticles(float count)
{
    if (m_collection->GetCapacity() == 0) {
        return;
    }
    m_budget += count;
    ParticleRecordView view;
    // Set-up runs with an elapsed time of 0; time starts to count with the first animation step.
    PrepareRecordView(view, 0);
    TParticleStack scratch;
    const int width = m_collection->GetWidth();
    // The default particle may be wider than the records, or narrower; the copy below stops at the
    // smaller of the two.
    const int defaults = std::min(m_renderer->GetDefaultParticleSize(), width);
    const float* defaultParticle = m_renderer->GetDefaultParticle();
    float* records[kParticleLanes];
    bool alive[kParticleLanes];
    // One particle per whole unit, the first as soon as the budget is above
    // 0; the part of a unit made in advance is carried as a negative budget.
    while (m_budget > 0.0f) {
        unsigned taken = 0;
        while (m_budget > 0.0f && taken < kParticleLanes) {
            m_budget -= 1.0f;
            float* record = m_collection->TakeFree();
            if (record == nullptr) {
                // With no free record left, the rest of the request is given up. Keeping it would
                // release a burst of particles as soon as records came free. If the very first
                // take fails, the program below runs with a count of 0.
                m_budget = 0.0f;
                break;
            }
            // Clears the whole record first, so attributes beyond the renderer's defaults start at
            // 0 and not at values from an earlier particle.
            std::fill(record, record + width, 0.0f);
            std::copy(defaultParticle, defaultParticle + defaults, record);
            records[taken++] = record;
        }
        // A particle whose set-up ends its life still lives until its first
        // animation step.
        RunProgram(m_init, view, scratch, records, taken, alive);
        for (unsigned i = 0; i < taken; ++i) {
            m_collection->AddLive(records[i]);
        }
    }
}

void TLuaParticleSystem::SetNumParticles(int count)
{
    m_collection->Reserve(count, static_cast<int>(m_attributeWidth));
}

// Tries assets already known under the plain name, then under the script's folder, and then loads
// in the same order. With folder "fx/smoke/" and name "puff.png", the second place is
// "fx/smoke/puff.png". The search ends at the first usable asset of whatever class, and one that
// is not a texture leaves the renderer unchanged.
void TLuaParticleSystem::SetTexture(const str& name)
{
    TAssetManager* manager = GetAssetManager();
    if (manager == nullptr) {
        return;
    }
    const str local = m_folder + name;
    std::shared_ptr<TAsset> asset = manager->FindAsset(name);
    if (!IsUsableAsset(asset)) {
        asset = manager->FindAsset(local);
    }
    if (!IsUsableAsset(asset)) {
        // A miss here is expected of a name relative to the script.
        asset = manager->LoadAsset(name, false, true);
    }
    if (!IsUsableAsset(asset)) {
        asset = manager->LoadAsset(local, false, false);
    }
    if (IsUsableAsset(asset) && asset->IsKindOf(TTexture::GetClassId())) {
        m_renderer->SetTexture(std::static_pointer_cast<TTexture>(asset));
    }
}

void TLuaParticleSystem::SetRendererOption(const str& name, const TVec4& value)
{
    m_renderer->SetOption(name, value);
}

// The four variants differ in how many numbers the script passes. Components not given reach the
// renderer as 0, the same as an explicit 0.
void TLuaParticleSystem::SetRendererOption1(str name, float x)
{
    SetRendererOption(name, TVec4(x, 0.0f, 0.0f, 0.0f));
}

void TLuaParticleSystem::SetRendererOption2(str name, float x, float y)
{
    SetRendererOption(name, TVec4(x, y, 0.0f, 0.0f));
}

void TLuaParticleSystem::SetRendererOption3(str name, float x, float y, float z)
{
    SetRendererOption(name, TVec4(x, y, z, 0.0f));
}

void TLuaParticleSystem::SetRendererOption4(str name, float x, float y, float z, float w)
{
    SetRendererOption(name, TVec4(x, y, z, w));
}

// Leaves a full userdata with the members' metatable on top of the stack. Lua owns the memory and
// ToMember copies it out with memcpy, so ParticleMember has to stay a plain, trivially copyable
// struct.
void TLuaParticleSystem::PushMember(lua_State* L, ParticleMember member)
{
    new (lua_newuserdata(L, sizeof(ParticleMember))) ParticleMember(member);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_memberMetatable);
    lua_setmetatable(L, -2);
}

// Accepts a userdata only if both its size and its metatable match, so foreign userdata is not
// read as a member. The stack is left as it was: lua_getmetatable pushes nothing when it answers
// false, and both tables are popped before index is used again.
bool TLuaParticleSystem::ToMember(lua_State* L, int index, ParticleMember& member)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ParticleMember) ||
        !lua_getmetatable(L, index)) {
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_memberMetatable);
    const bool isMember = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (isMember) {
        std::memcpy(&member, lua_touserdata(L, index), sizeof(member));
    }
    return isMember;
}

// Reserves the next width floats of the record and answers the member for them: widths 3 and then
// 4 get bases 0 and 3. With 250 floats taken, 5 more are accepted and 6 are refused, in which case
// the script receives no value.
int TLuaParticleSystem::Allocate(lua_State* L)
{
    const int width = LuaToInt(L, 1);
    if (width < 1 || width > 255 - static_cast<int>(m_attributeWidth)) {
        LogLine(Format("Allocate(%d) refused: particles hold at most 255 floats and %d are taken", width,
                       static_cast<int>(m_attributeWidth)));
        return 0;
    }
    ParticleMember member;
    member.base = static_cast<int16_t>(m_attributeWidth);
    member.width = static_cast<uint16_t>(width);
    m_attributeWidth += static_cast<unsigned>(width);
    m_attributeWidths.push_back(static_cast<uint8_t>(width));
    PushMember(L, member);
    return 1;
}

int TLuaParticleSystem::GetParticleMemberParts(lua_State* L)
{
    ParticleMember member;
    if (!ToMember(L, 1, member)) {
        return 0;
    }
    lua_pushnumber(L, member.base);
    lua_pushnumber(L, member.width);
    return 2;
}

// The width and argument count are kept in 8 bits; Allocate's limit of 255 and CompileParam's
// check against kParticleStackSlots bound what reaches them from a script.
void TLuaParticleSystem::Append(std::shared_ptr<TParticleFunction> node, unsigned argCount, uint8_t width)
{
    ParticleStreamEntry entry;
    entry.node = std::move(node);
    entry.argCount = static_cast<uint8_t>(argCount);
    entry.width = width;
    m_compileList.push_back(std::move(entry));
}

// Compiles one expression value into entries of m_compileList and answers its width in floats. For
// an add of the numbers 1 and 2 the list becomes push 1, push 2, add with two arguments. Once a
// part is refused, m_compileRefused stays set until Accumulate, which then drops the entire
// statement, including the parts already listed.
int TLuaParticleSystem::CompileParam(lua_State* L)
{
    // Fixes the stack layout for the table branch: the value at 1, its "cmd" at 2, its "params" at
    // 3 and the argument widths at 4. Pushes and pops in between must balance.
    lua_settop(L, 1);
    if (lua_istable(L, 1)) {
        const unsigned n = static_cast<unsigned>(lua_objlen(L, 1));
        bool numeric = true;
        for (unsigned i = 1; i <= n && numeric; ++i) {
            lua_rawgeti(L, 1, static_cast<int>(i));
            numeric = lua_isnumber(L, -1) != 0;
            lua_pop(L, 1);
        }
        // The raw reads bypass an __index metamethod, so a value with a metatable is not mistaken
        // for one that has these fields.
        lua_pushstring(L, "cmd");
        lua_rawget(L, 1);
        const bool hasCommand = !lua_isnil(L, 2);
        // A plain table of 2 to 4 numbers becomes one constant push, which spares the separate
        // pushes and the fVec node.
        if (!hasCommand && numeric) {
            float v[4] = {};
            for (unsigned i = 1; i <= n && i <= 4; ++i) {
                lua_rawgeti(L, 1, static_cast<int>(i));
                v[i - 1] = static_cast<float>(lua_tonumber(L, -1));
                lua_pop(L, 1);
            }
            switch (n) {
            case 2:
                Append(std::make_shared<FPush<TVec2>>(TVec2(v[0], v[1])), 0, 2);
                break;
            case 3:
                Append(std::make_shared<FPush<TVec3>>(TVec3(v[0], v[1], v[2])), 0, 3);
                break;
            case 4:
                Append(std::make_shared<FPush<TVec4>>(TVec4(v[0], v[1], v[2], v[3])), 0, 4);
                break;
            default:
                return 0;
            }
            lua_pushnumber(L, n);
            return 1;
        }

        str word = lua_isstring(L, 2) ? GetLuaString(L, 2) : str();
        if (word.IsNotEmpty()) {
            lua_pushstring(L, "params");
            lua_rawget(L, 1);
        } else {
            // A table without a command that is not all numbers, such as a number next to an
            // expression, is treated as a call of fVec with the table itself as the parameter
            // list.
            word = str("fVec");
            lua_pushvalue(L, 1);
        }
        const unsigned count = lua_istable(L, 3) ? static_cast<unsigned>(lua_objlen(L, 3)) : 0;
        // Checked before anything is compiled, because the widths array below has exactly
        // kParticleStackSlots entries.
        if (count > kParticleStackSlots) {
            LogLine(Format("Particle statement refused: %s takes %d values", word, static_cast<int>(count)));
            m_compileRefused = true;
            lua_pushnumber(L, 0);
            return 1;
        }
        // The arguments first, so that the statement comes out in post order.
        lua_getglobal(L, "CompileParameters");
        lua_pushvalue(L, 3);
        lua_call(L, 1, 1);
        std::shared_ptr<TParticleFunction> node = CreateFunction(word);
        if (node == nullptr) {
            m_compileRefused = true;
            lua_pushnumber(L, 0);
            return 1;
        }
        // Lua counts from 1, so argument i has its width at i + 1. If no table came back, the
        // widths stay 0.
        uint8_t widths[kParticleStackSlots] = {};
        for (unsigned i = 0; i < count; ++i) {
            if (lua_istable(L, 4)) {
                lua_rawgeti(L, 4, static_cast<int>(i + 1));
                widths[i] = static_cast<uint8_t>(LuaToInt(L, -1) & 0xFF);
                lua_pop(L, 1);
            }
        }
        if (!node->AcceptsArguments(count, widths)) {
            LogLine(Format("Particle statement refused: %s cannot take values wider than 4 floats", word));
            m_compileRefused = true;
            lua_pushnumber(L, 0);
            return 1;
        }
        const uint8_t width = node->GetResultSize(count, widths);
        // Appended after the nested call has listed the arguments, so evaluation finds their
        // values ready when it reaches this node.
        Append(std::move(node), count, width);
        lua_pushnumber(L, width);
        return 1;
    }
    // lua_isnumber also accepts a string that converts to a number, so such a string compiles to a
    // constant too.
    if (lua_isnumber(L, 1)) {
        Append(std::make_shared<FPush<float>>(static_cast<float>(lua_tonumber(L, 1))), 0, 1);
        lua_pushnumber(L, 1);
        return 1;
    }
    ParticleMember member;
    // Both record attributes and parameters from AddParameter come this way; the sign of the base
    // tells them apart.
    if (ToMember(L, 1, member)) {
        const uint8_t width = static_cast<uint8_t>(member.width & 0xFF);
        Append(std::make_shared<FGetParticleParam>(member), 0, width);
        lua_pushnumber(L, width);
        return 1;
    }
    lua_pushnumber(L, 0);
    return 1;
}

void TLuaParticleSystem::Accumulate(TParticleProgram& program)
{
    // A refused part has been reported already.
    if (!m_compileRefused) {
        program.Append(m_compileList);
    }
    // List and flag are reset even after a refusal, so the next statement starts afresh. Accepted
    // statements gather at the end of the program in the order the script made them.
    m_compileList.clear();
    m_compileRefused = false;
}

void TLuaParticleSystem::AccumulateInitStream()
{
    Accumulate(m_init);
}

void TLuaParticleSystem::AccumulateAnimStream()
{
    Accumulate(m_anim);
}

} // namespace QL50
