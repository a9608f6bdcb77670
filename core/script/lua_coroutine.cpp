#include "core/script/lua_coroutine.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/script_watchdog.h"
#include "host/fiber/fiber.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

namespace QL50 {

// What the engine knows of one coroutine made by LuaNewCoroutine. It lives in
// a full userdata that the records table maps the thread to; the table's keys
// are weak, so once Lua collects the thread the record becomes garbage too and
// its finaliser unmaps the fiber stack, whatever was parked on it.
struct TLuaCoroutineRecord
{
    enum State
    {
        kFresh,   // made, body not started
        kRunning, // running, or resuming another coroutine
        kWaiting,
        kDead,
    };

    explicit TLuaCoroutineRecord(lua_State* co) : thread(co) {}

    lua_State* thread;
    std::unique_ptr<host::fiber::Fiber> fiber; // null for a plain coroutine
    State state = kFresh;
    int transfer = 0;      // values handed over at the last switch
    int result = 0;        // the body's status once dead
    int callDepth = 0;     // engine calls open on the thread
    int foreignCalls = 0;  // calls on other states open on this fiber
    std::string traceback; // where the body's last error was raised
};

namespace {

char gRecordsKey;
const char* const kRecordMetatable = "QL50.coroutine";
const char* const kYieldAcross = "attempt to yield across metamethod/C-call boundary";

// The C-stack coroutine whose fiber the caller runs on.
thread_local TLuaCoroutineRecord* tRunning = nullptr;

// Coroutines resumed from within one another on this thread, of both kinds.
// Each C-stack coroutine counts Lua's C calls afresh on its own stack, so
// without this bound a script could nest coroutines until no stack can be
// mapped. Stock Lua stops at its C-call limit; so does the engine.
constexpr int kMaxNesting = 200;
thread_local int tNesting = 0;

lua_State* NewCoroutine(lua_State* L, int cstackSize, bool* mapped);

// Set by the probe hook below when it runs.
thread_local bool tHookRan = false;
// How often a wait looks again whether it may park when a signal's hook
// overtook its probe: a signal comes seldom, twice in a row hardly ever.
constexpr int kProbeAttempts = 8;
std::atomic<void (*)(lua_State*)> gProbeInterrupt{nullptr};

void NoteHook(lua_State*, lua_Debug*)
{
    tHookRan = true;
}

int DoNothing(lua_State*)
{
    return 0;
}

// Whether a wait on L may park its fiber here. Lua turns hooks off while it
// runs a finaliser (and while it runs a hook), and a coroutine parked there
// would hold the collector's finaliser call open for as long as it waits,
// and for good when it is never resumed. That state is not readable through
// the API, so a call hook is set and a call made: the hook runs unless hooks
// are off. A wait straight from the coroutine's body, the common case, has
// no frame for a finaliser to sit in and skips the probe.
bool MayParkHere(lua_State* L)
{
    lua_Debug ar;
    if (lua_getstack(L, 2, &ar) == 0) {
        return true;
    }
    const lua_Hook hook = lua_gethook(L);
    const int mask = lua_gethookmask(L);
    const int count = lua_gethookcount(L);
    luaL_checkstack(L, 1, "no room to wait");
    bool ran = false;
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        tHookRan = false;
        lua_sethook(L, NoteHook, LUA_MASKCALL, 0);
        if (void (*interrupt)(lua_State*) = gProbeInterrupt.load()) {
            interrupt(L);
        }
        lua_pushcfunction(L, DoNothing);
        lua_call(L, 0, 0);
        ran = tHookRan;
        // A signal's handler (the quit signal's, the time limit's timer) that
        // set its hook over the probe's before the call leaves the probe
        // knowing nothing: it looks again.
        const bool overtaken = !ran && lua_gethook(L) != NoteHook;
        lua_sethook(L, hook, mask, count);
        if (!overtaken) {
            break;
        }
    }
    // A quit signal that came in between set its hook on the probe's.
    ArmScriptWatchdogIfQuitting(L);
    return ran;
}

// Counts one resume for as long as it runs.
class TNestingScope
{
public:
    TNestingScope() { ++tNesting; }
    ~TNestingScope() { --tNesting; }
    TNestingScope(const TNestingScope&) = delete;
    TNestingScope& operator=(const TNestingScope&) = delete;
};

int CollectRecord(lua_State* L)
{
    static_cast<TLuaCoroutineRecord*>(lua_touserdata(L, 1))->~TLuaCoroutineRecord();
    return 0;
}

// Pushes the table that maps coroutine threads to their records.
void PushRecords(lua_State* L)
{
    lua_pushlightuserdata(L, &gRecordsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &gRecordsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

TLuaCoroutineRecord* FindRecord(lua_State* L)
{
    if (tRunning != nullptr && tRunning->thread == L) {
        return tRunning;
    }
    lua_checkstack(L, 3);
    lua_pushlightuserdata(L, &gRecordsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushthread(L);
    lua_rawget(L, -2);
    auto* record = static_cast<TLuaCoroutineRecord*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return record;
}

int NoteTraceback(lua_State* L)
{
    if (tRunning != nullptr && tRunning->thread == L) {
        const str traceback = ScriptTraceback(L, 1);
        tRunning->traceback.assign(traceback.c_str(), size_t(traceback.ByteLength()));
    }
    lua_settop(L, 1);
    return 1;
}

// The body of a C-stack coroutine, on its fiber. The protected call catches
// every Lua error (and, in the C++ build of Lua, every exception) on this
// stack, so nothing unwinds towards the switch.
void RunBody(void* arg)
{
    auto* record = static_cast<TLuaCoroutineRecord*>(arg);
    lua_State* L = record->thread;
    // The handler notes where an error was raised, while the stack still
    // shows it, and hands the error value on as it is.
    const int handler = lua_gettop(L) - record->transfer;
    lua_pushcfunction(L, NoteTraceback);
    lua_insert(L, handler);
    record->result = lua_pcall(L, record->transfer, LUA_MULTRET, handler);
    lua_remove(L, handler);
    record->state = TLuaCoroutineRecord::kDead;
}

int ResumePlain(lua_State* co, int nargs)
{
    // A plain coroutine runs on the caller's stack: while it does, it is a
    // call of another state open on the running fiber.
    TLuaCoroutineRecord* outer = tRunning;
    if (outer != nullptr) {
        ++outer->foreignCalls;
    }
    TNestingScope nesting;
    const int status = lua_resume(co, nargs);
    if (outer != nullptr) {
        --outer->foreignCalls;
    }
    return status;
}

enum TStatus
{
    kStatusRunning,
    kStatusSuspended,
    kStatusNormal,
    kStatusDead,
};

const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

TStatus GetStatus(lua_State* L, lua_State* co)
{
    if (TLuaCoroutineRecord* record = FindRecord(co); record != nullptr && record->fiber) {
        switch (record->state) {
        case TLuaCoroutineRecord::kFresh:
        case TLuaCoroutineRecord::kWaiting:
            return kStatusSuspended;
        case TLuaCoroutineRecord::kRunning:
            return L == co ? kStatusRunning : kStatusNormal;
        case TLuaCoroutineRecord::kDead:
            return kStatusDead;
        }
    }
    if (L == co) {
        return kStatusRunning;
    }
    switch (lua_status(co)) {
    case LUA_YIELD:
        return kStatusSuspended;
    case 0: {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) > 0) {
            return kStatusNormal;
        }
        return lua_gettop(co) == 0 ? kStatusDead : kStatusSuspended;
    }
    default:
        return kStatusDead;
    }
}

lua_State* CheckCoroutine(lua_State* L, int index)
{
    lua_State* co = lua_tothread(L, index);
    luaL_argcheck(L, co != nullptr, index, "coroutine expected");
    return co;
}

// Resumes co with narg values from L's top; pushes the results on L and
// returns their count, or pushes the error value and returns -1.
int AuxResume(lua_State* L, lua_State* co, int narg)
{
    const TStatus status = GetStatus(L, co);
    if (!lua_checkstack(co, narg)) {
        luaL_error(L, "too many arguments to resume");
    }
    if (status != kStatusSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    lua_xmove(L, co, narg);
    if (!LuaHasCStack(co)) {
        lua_setlevel(L, co);
    }
    const int result = LuaResume(co, narg);
    if (result != 0 && result != LUA_YIELD) {
        lua_xmove(co, L, 1);
        return -1;
    }
    const int nres = result == LUA_YIELD ? LuaYieldCount(co) : lua_gettop(co);
    if (!lua_checkstack(L, nres + 1)) {
        luaL_error(L, "too many results to resume");
    }
    lua_xmove(co, L, nres);
    return nres;
}

void CreateFromArguments(lua_State* L)
{
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    const int size = luaL_optint(L, 2, 0);
    bool mapped = true;
    lua_State* co = NewCoroutine(L, size, &mapped);
    // A script asked for a C stack and gets one or an error: a plain
    // coroutine in its place would fail later, and less clearly.
    if (!mapped) {
        luaL_error(L, "no C stack of %d bytes could be mapped for the coroutine", size);
    }
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
}

int CoCreate(lua_State* L)
{
    CreateFromArguments(L);
    return 1;
}

int CoResume(lua_State* L)
{
    lua_State* co = CheckCoroutine(L, 1);
    const int r = AuxResume(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int AuxWrap(lua_State* L)
{
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int r = AuxResume(L, co, lua_gettop(L));
    if (r < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int CoWrap(lua_State* L)
{
    CreateFromArguments(L);
    lua_pushcclosure(L, AuxWrap, 1);
    return 1;
}

int CoYield(lua_State* L)
{
    return LuaYield(L, lua_gettop(L));
}

int CoStatus(lua_State* L)
{
    lua_State* co = CheckCoroutine(L, 1);
    lua_pushstring(L, kStatusNames[GetStatus(L, co)]);
    return 1;
}

int CoRunning(lua_State* L)
{
    if (lua_pushthread(L)) {
        lua_pushnil(L); // the main thread is no coroutine
    }
    return 1;
}

const luaL_Reg kCoroutineFunctions[] = {
    {"create", CoCreate}, {"resume", CoResume}, {"running", CoRunning}, {"status", CoStatus},
    {"wrap", CoWrap},     {"yield", CoYield},   {nullptr, nullptr},
};

lua_State* NewCoroutine(lua_State* L, int cstackSize, bool* mapped)
{
    lua_State* co = lua_newthread(L);
    PushRecords(L);
    lua_pushvalue(L, -2);
    auto* record = new (lua_newuserdata(L, sizeof(TLuaCoroutineRecord))) TLuaCoroutineRecord(co);
    if (luaL_newmetatable(L, kRecordMetatable)) {
        lua_pushcfunction(L, CollectRecord);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    if (cstackSize >= 0) {
        record->fiber = host::fiber::Fiber::Create(static_cast<std::size_t>(cstackSize), RunBody, record);
        *mapped = record->fiber != nullptr;
    }
    return co;
}

} // namespace

lua_State* LuaNewCoroutine(lua_State* L, int cstackSize)
{
    bool mapped = true;
    lua_State* co = NewCoroutine(L, cstackSize, &mapped);
    if (!mapped) {
        LogLine(Format("No C stack of %d bytes could be mapped: the coroutine runs without one", cstackSize));
    }
    return co;
}

int LuaResume(lua_State* co, int nargs)
{
    if (tNesting >= kMaxNesting) {
        lua_pop(co, nargs);
        lua_pushliteral(co, "C stack overflow");
        return LUA_ERRRUN;
    }
    // A resume from the main stack is an engine call into Lua like any
    // other; one from a coroutine lies within such a call.
    struct TEntry
    {
        bool counted = tRunning == nullptr;
        TEntry()
        {
            if (counted) {
                WatchdogEnter();
            }
        }
        ~TEntry()
        {
            WatchdogStopped(running);
            if (counted) {
                WatchdogLeave();
            }
        }
        int running = -1;
    } entry;
    // Made on the resumer's stack, which cannot park while co runs.
    entry.running = WatchdogRunning(co);
    TLuaCoroutineRecord* record = FindRecord(co);
    if (record == nullptr || !record->fiber) {
        return ResumePlain(co, nargs);
    }
    if (record->state == TLuaCoroutineRecord::kRunning || record->state == TLuaCoroutineRecord::kDead) {
        lua_pop(co, nargs);
        lua_pushstring(co, record->state == TLuaCoroutineRecord::kDead
                               ? "cannot resume dead coroutine"
                               : "cannot resume non-suspended coroutine");
        return LUA_ERRRUN;
    }

    record->transfer = nargs;
    record->state = TLuaCoroutineRecord::kRunning;
    TLuaCoroutineRecord* resumer = tRunning;
    tRunning = record;
    {
        TNestingScope nesting;
        record->fiber->Resume();
    }
    tRunning = resumer;

    if (record->fiber->Faulted()) {
        record->state = TLuaCoroutineRecord::kDead;
        record->result = LUA_ERRRUN;
        lua_pushliteral(co, "the coroutine's C stack ended by an exception");
    }
    return record->state == TLuaCoroutineRecord::kWaiting ? LUA_YIELD : record->result;
}

int LuaYieldCount(lua_State* co)
{
    TLuaCoroutineRecord* record = FindRecord(co);
    if (record != nullptr && record->fiber) {
        return record->state == TLuaCoroutineRecord::kWaiting ? record->transfer : 0;
    }
    return lua_gettop(co);
}

int LuaYield(lua_State* L, int nresults)
{
    TLuaCoroutineRecord* record = tRunning;
    if (record != nullptr && record->thread == L && record->foreignCalls == 0) {
        if (!MayParkHere(L)) {
            return luaL_error(L, kYieldAcross);
        }
        record->transfer = nresults;
        record->state = TLuaCoroutineRecord::kWaiting;
        host::fiber::Fiber::Suspend();
        return record->transfer;
    }
    if (LuaHasCStack(L)) {
        return luaL_error(L, kYieldAcross);
    }
    return lua_yield(L, nresults);
}

void SetWaitProbeInterruptForTests(void (*interrupt)(lua_State* L))
{
    gProbeInterrupt.store(interrupt);
}

bool LuaIsYielded(lua_State* L)
{
    TLuaCoroutineRecord* record = FindRecord(L);
    if (record != nullptr && record->fiber) {
        return record->state == TLuaCoroutineRecord::kWaiting;
    }
    return lua_status(L) == LUA_YIELD;
}

bool LuaHasCStack(lua_State* L)
{
    TLuaCoroutineRecord* record = FindRecord(L);
    return record != nullptr && record->fiber;
}

str LuaErrorTraceback(lua_State* co)
{
    TLuaCoroutineRecord* record = FindRecord(co);
    if (record != nullptr && record->fiber) {
        return str(record->traceback.c_str(), unsigned(record->traceback.size()));
    }
    // A plain coroutine that failed keeps its frames.
    return ScriptTraceback(co, 0);
}

int LuaCallDepth(lua_State* L)
{
    TLuaCoroutineRecord* record = FindRecord(L);
    return record != nullptr ? record->callDepth : 0;
}

TLuaCallScope::TLuaCallScope(lua_State* L)
    : m_target(FindRecord(L)), m_outer(tRunning != nullptr && tRunning->thread != L ? tRunning : nullptr),
      m_fromMainStack(tRunning == nullptr), m_running(-1)
{
    if (m_fromMainStack) {
        WatchdogEnter();
    }
    // A call into the coroutine's own thread from its C stack may park
    // there; its resume has the thread on the record already.
    if (m_fromMainStack || m_outer != nullptr) {
        m_running = WatchdogRunning(L);
    }
    if (m_target != nullptr) {
        ++m_target->callDepth;
    }
    if (m_outer != nullptr) {
        ++m_outer->foreignCalls;
    }
}

TLuaCallScope::~TLuaCallScope()
{
    WatchdogStopped(m_running);
    if (m_fromMainStack) {
        WatchdogLeave();
    }
    if (m_target != nullptr) {
        --m_target->callDepth;
    }
    if (m_outer != nullptr) {
        --m_outer->foreignCalls;
    }
}

void OpenCoroutineLibrary(lua_State* L)
{
    luaL_register(L, "coroutine", kCoroutineFunctions);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "coco");
    lua_pop(L, 1);
}

} // namespace QL50
