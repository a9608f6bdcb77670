/*
 * Drives TLuaParticleSystem with short Lua scripts and checks the compiled init and anim streams,
 * the float records of live particles, the calls that reach the renderer, and the log. A test
 * typically builds a system, hands it script text through Run, and reads the outcome through
 * Number, Global, the streams or GetCollection; later Run calls build on the state left by earlier
 * ones. Order inside a script matters: attributes are allocated first, SetNumParticles then
 * reserves records of the width reached so far, and CreateParticles runs the init stream. Records
 * are read by raw offset, so the expected numbers depend on the renderer's attribute layout.
 * Further fixtures add a texture manager and a seeded effect run.
 */
#include "core/text/lua_particle_system.h"

#include "core/assets/asset_manager.h"
#include "core/platform/mersenne_twister.h"
#include "core/script/script_code.h"
#include "core/text/2d_particle_renderer.h"
#include "core/text/particle_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace QL50;

namespace {

// A stream entry as text: constants by value ("5", "vec4"), attributes and
// parameters by base ("@10"), other nodes by class and argument count.
std::string Describe(const ParticleStreamEntry& entry)
{
    // The entry keeps ownership; the raw pointer is used only to find the concrete type by trying
    // each cast in turn.
    TParticleFunction* node = entry.node.get();
    if (auto* scalar = dynamic_cast<FPush<float>*>(node)) {
        // Stream formatting drops trailing zeros, so 5.0f reads "5" and 2.5f reads "2.5".
        // std::to_string would give "5.000000" and break the expected lists.
        std::ostringstream text;
        text << scalar->GetValue();
        return text.str();
    }
    if (dynamic_cast<FPush<TVec2>*>(node)) {
        return "vec2";
    }
    if (dynamic_cast<FPush<TVec3>*>(node)) {
        return "vec3";
    }
    if (dynamic_cast<FPush<TVec4>*>(node)) {
        return "vec4";
    }
    // Only the base is printed, so the width has to be checked elsewhere, for instance through
    // CompileParam or GetParticleMemberParts.
    if (auto* member = dynamic_cast<FGetParticleParam*>(node)) {
        return "@" + std::to_string(member->GetMember().base);
    }
    return std::string(node->GetClassName()) + "/" + std::to_string(entry.argCount);
}

// Keeps the stream's order, which is the order of evaluation: operands come before the node that
// consumes them.
std::vector<std::string> Describe(const ParticleStream& stream)
{
    std::vector<std::string> described;
    for (const ParticleStreamEntry& entry : stream) {
        described.push_back(Describe(entry));
    }
    return described;
}

using Strings = std::vector<std::string>;

class LuaParticleSystemTest : public ParticleTestBase
{
};

TEST_F(LuaParticleSystemTest, TheRendererAttributesComeFirst)
{
    TLuaParticleSystem system;
    // A system built without a renderer argument supplies a 2D one itself, and that renderer
    // decides the layout checked below.
    EXPECT_NE(dynamic_cast<T2dParticleRenderer*>(&system.GetRenderer()), nullptr);
    Run(system, "a, b = GetParticleMemberParts(pPosition)\n"
                "c, d = GetParticleMemberParts(pUp)\n"
                "e, f = GetParticleMemberParts(pScale)\n"
                "g, h = GetParticleMemberParts(pColor)\n"
                "i, j = GetParticleMemberParts(pFrame)\n"
                "k, l = GetParticleMemberParts(Allocate(3))\n");
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    // Pairs of base and width. Each base is the sum of the widths before it: 0+2=2, 2+2=4, 4+1=5,
    // 5+4=9, 9+1=10, so the first allocated attribute starts at 10. Tests that read record[4] or
    // record[9] rely on these offsets.
    const double expected[] = {0, 2, 2, 2, 4, 1, 5, 4, 9, 1, 10, 3};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Number(system, names[i]), expected[i]) << names[i];
    }
}

TEST_F(LuaParticleSystemTest, StatementsCompileInPostOrder)
{
    struct Case
    {
        const char* statement;
        Strings init;
        Strings anim;
    };
    // An assignment compiles to the value, then the target's base and width as plain numbers, then
    // FAssign/3; for pColor that is the value, 5, 4. A vector of constants folds into one entry,
    // while one with a computed part keeps its FVec node. Greater-than has no node of its own
    // here: fGreater(pScale, 2) becomes 2 < pScale, with the operands swapped. Indexing pColor
    // pushes its base as the number 5, not as "@5". A numeric string counts as a number, and a
    // table of five numbers compiles to nothing.
    const Case cases[] = {
        {"pColor:Init(Color(1, 0.5, 0.5, 1))", {"vec4", "5", "4", "FAssign/3"}, {}},
        {"RequireVelocity() pPosition:Anim(pPosition + fTimeScale(pVelocity))",
         {},
         {"@0", "@10", "FTimeScale/1", "FAdd/2", "0", "2", "FAssign/3"}},
        {"CompileParameters({pColor[4]}) AccumulateAnimStream()", {}, {"5", "4", "FIndex/2"}},
        {"pPosition:Init(Vec2(fRange(0, 1), 3))",
         {"0", "1", "FRange/2", "3", "FVec/2", "0", "2", "FAssign/3"},
         {}},
        {"pPosition:Init(Vec2(1, 3))", {"vec2", "0", "2", "FAssign/3"}, {}},
        {"pScale:Anim(-pScale)", {}, {"@4", "FUnm/1", "4", "1", "FAssign/3"}},
        {"Init(fGreater(pScale, 2))", {"2", "@4", "FLt/2"}, {}},
        {"Anim(fGreaterEqual(pScale, 2))", {}, {"2", "@4", "FLe/2"}},
        {"pScale:Anim(fFade(fAge(), 1, 100, 0))",
         {},
         {"FAge/0", "1", "100", "0", "FFade/4", "4", "1", "FAssign/3"}},
        {"Init(CreateValue('index', {'5', 2}))", {"5", "2", "FIndex/2"}, {}},
        {"Init({1, 2, 3})", {"vec3"}, {}},
        {"Init({1, 2, 3, 4, 5})", {}, {}},
        {"SetUpGravity(10)", {}, {"@10", "vec2", "FTimeScale/1", "FAdd/2", "10", "2", "FAssign/3"}},
    };
    for (const Case& c : cases) {
        // A new system for each case restarts allocation at 10, so velocity reads "@10" in each
        // case that uses it, and no stream carries over.
        TLuaParticleSystem system;
        Run(system, c.statement);
        EXPECT_EQ(Describe(system.GetInitStream()), c.init) << c.statement;
        EXPECT_EQ(Describe(system.GetAnimStream()), c.anim) << c.statement;
    }
}

TEST_F(LuaParticleSystemTest, CompileParamAnswersTheWidth)
{
    TLuaParticleSystem system;
    // The answer is the width of the compiled value: 4 for a colour, 1 for a numeric string, 2 for
    // a Vec2 with a computed part. A string that is no number and a boolean answer 0, and a table
    // of five numbers answers nil. The compiled entries wait until AccumulateInitStream moves them
    // into the init stream.
    Run(system, "w1 = CompileParam(Color(1, 2, 3, 4))\n"
                "w2 = CompileParam(pColor)\n"
                "w3 = CompileParam('abc')\n"
                "w4 = CompileParam('2.5')\n"
                "w5 = CompileParam({1, 2, 3, 4, 5})\n"
                "w6 = CompileParam(Vec2(fRange(0, 1), 3))\n"
                "w7 = CompileParam(true)\n"
                "AccumulateInitStream()\n");
    EXPECT_EQ(Number(system, "w1"), 4);
    EXPECT_EQ(Number(system, "w2"), 4);
    EXPECT_EQ(Number(system, "w3"), 0);
    EXPECT_EQ(Number(system, "w4"), 1);
    EXPECT_EQ(Global(system, "w5"), "nil");
    EXPECT_EQ(Number(system, "w6"), 2);
    EXPECT_EQ(Number(system, "w7"), 0);
    // The values that answered 0 or nil left no entry behind, so the stream holds just the four
    // that compiled: the colour, the attribute, 2.5 and the six-entry vector expression reduced to
    // FVec/2.
    EXPECT_EQ(Describe(system.GetInitStream()),
              (Strings{"vec4", "@5", "2.5", "0", "1", "FRange/2", "3", "FVec/2"}));
}

TEST_F(LuaParticleSystemTest, AnUnknownWordIsReportedAndItsStatementDropped)
{
    TLuaParticleSystem system;
    // The two statements share one script, so the second also shows that the unknown word does not
    // abort the script. What remains is the value 2, then base 4 and width 1 of pScale.
    Run(system, "pScale:Init(CreateValue('fNothing', {1}))\npScale:Init(2)");
    EXPECT_TRUE(Logged("Lua error: Type not found: fNothing"));
    EXPECT_EQ(Describe(system.GetInitStream()), (Strings{"2", "4", "1", "FAssign/3"}));
}

TEST_F(LuaParticleSystemTest, OnlyMembersCompileAsAttributes)
{
    TLuaParticleSystem system;
    lua_State* L = system.GetScript().GetState();
    // Four bytes that look like a member of width 2, under a metatable of
    // their own.
    new (lua_newuserdata(L, sizeof(ParticleMember))) ParticleMember{0, 2};
    // The new table sits on top of the userdata, hence index -2 for the userdata. lua_setmetatable
    // pops the table and lua_setglobal pops the userdata, which leaves the stack as it was found.
    lua_newtable(L);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "impostor");
    // A block of the right size is not enough to pass as a member, and neither is a userdata with
    // some metatable, which is what newproxy(true) makes. In the last statement the impostor
    // contributes no value, so FAssign finds only the base and width of pPosition and the
    // statement is refused whole.
    Run(system, "w = CompileParam(impostor)\n"
                "p = CompileParam(newproxy(true))\n"
                "b, s = GetParticleMemberParts(impostor)\n"
                "AccumulateInitStream()\n"
                "pPosition:Anim(impostor)\n");
    EXPECT_EQ(Number(system, "w"), 0);
    EXPECT_EQ(Number(system, "p"), 0);
    EXPECT_EQ(Global(system, "b"), "nil");
    EXPECT_TRUE(system.GetInitStream().empty());
    EXPECT_TRUE(system.GetAnimStream().empty());
    EXPECT_TRUE(Logged("Particle statement refused: FAssign is missing some of its 3 values"));
}

TEST_F(LuaParticleSystemTest, StatementsThatOverflowTheStackAreRefused)
{
    struct Case
    {
        const char* script;
        size_t entries; // of the animation stream
    };
    // Bare Anim values are not consumed by any node, so they pile up from one statement to the
    // next and the limits apply to the whole stream. With 200 floats a value, five take 1000 and a
    // sixth would need 1200, above 1020. In the last case pBig alone would fit, but it is an
    // operand of the addition.
    const Case cases[] = {
        // Each statement leaves one value: 255 fit, the rest are refused.
        {"for i = 1, 300 do Anim(fAge()) end", 255},
        // 200 floats a value: five fit in 1,020 floats.
        {"pBig = Allocate(200) for i = 1, 8 do Anim(pBig) end", 5},
        // A value nested as an argument of a computed node must be 1 to 4
        // floats wide.
        {"pBig = Allocate(200) pPosition:Anim(pBig + 1)", 0},
    };
    for (const Case& c : cases) {
        TLuaParticleSystem system;
        Run(system, c.script);
        EXPECT_EQ(system.GetAnimStream().size(), c.entries) << c.script;
    }
    // The messages are looked up after the loop, when the systems that caused them are gone, so
    // the log has to outlast them.
    EXPECT_TRUE(Logged("Particle statement refused: it needs more than 255 values or 1020 floats at once"));
    EXPECT_TRUE(Logged("Particle statement refused: add cannot take values wider than 4 floats"));
}

TEST_F(LuaParticleSystemTest, AllocationsStopAt255Floats)
{
    TLuaParticleSystem system;
    // The renderer's 10 floats plus 245 reach the limit of 255 exactly, so even one more float is
    // refused. Sizes of zero and below give nil as well.
    Run(system, "a = Allocate(245)\nb = Allocate(1)\nc = Allocate(0)\nd = Allocate(-1)\n"
                "base, size = GetParticleMemberParts(a)\n");
    EXPECT_EQ(Number(system, "base"), 10);
    EXPECT_EQ(Number(system, "size"), 245);
    EXPECT_EQ(Global(system, "b"), "nil");
    EXPECT_EQ(Global(system, "c"), "nil");
    EXPECT_EQ(Global(system, "d"), "nil");
    EXPECT_TRUE(Logged("Allocate(1) refused: particles hold at most 255 floats and 255 are taken"));
    // A full-width record still has to be usable: two particles of 255 floats are reserved and
    // created.
    Run(system, "SetNumParticles(2) CreateParticles(2)");
    EXPECT_EQ(system.GetCollection().GetWidth(), 255);
    EXPECT_EQ(system.GetParticleCount(), 2u);
}

TEST_F(LuaParticleSystemTest, SetNumParticlesReservesRecordsOfTheCurrentWidth)
{
    TLuaParticleSystem system;
    // RequireVelocity must come before SetNumParticles, because the records take the width known
    // at that moment: 10 renderer floats plus 2 for velocity.
    Run(system, "RequireVelocity() SetNumParticles(100) CreateParticles(5)");
    EXPECT_EQ(system.GetCollection().GetCapacity(), 100);
    EXPECT_EQ(system.GetCollection().GetWidth(), 12);
    EXPECT_EQ(system.GetParticleCount(), 5u);
    // Reserving again drops the live particles even when the count stays the same.
    Run(system, "SetNumParticles(100)");
    EXPECT_EQ(system.GetParticleCount(), 0u);

    // A negative count is logged and leaves no records at all, not the 100 from before, so the
    // creation that follows makes nothing.
    Run(system, "SetNumParticles(-5) CreateParticles(3)");
    EXPECT_EQ(system.GetCollection().GetCapacity(), 0);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(Logged("Particle records refused: -5 records of 12 floats"));
}

TEST_F(LuaParticleSystemTest, TheBudgetCreatesOneParticlePerWholeUnit)
{
    {
        TLuaParticleSystem system;
        system.SetNumParticles(10);
        // The counts match a balance that makes a particle while it is above zero and may end
        // below it. 2.5 makes three and leaves -0.5; adding 2.5 gives 2.0, which makes two more
        // and ends at 0.
        system.CreateParticles(2.5f);
        EXPECT_EQ(system.GetParticleCount(), 3u);
        system.CreateParticles(2.5f);
        EXPECT_EQ(system.GetParticleCount(), 5u);
    }
    {
        TLuaParticleSystem system;
        system.SetNumParticles(10);
        // With 0.25 a call, the first call makes a particle and leaves -0.75. Calls 2 to 4 bring
        // the balance to 0, which is not enough, and call 5 lifts it to 0.25, so creation repeats
        // every fourth call. Quarters are exact in binary, so the zero is hit without rounding.
        std::vector<int> creatingCalls;
        for (int call = 1; call <= 13; ++call) {
            const unsigned before = system.GetParticleCount();
            system.CreateParticles(0.25f);
            if (system.GetParticleCount() != before) {
                creatingCalls.push_back(call);
            }
        }
        EXPECT_EQ(creatingCalls, (std::vector<int>{1, 5, 9, 13}));
    }
    {
        // Records running out drop the rest of the budget.
        TLuaParticleSystem system;
        system.SetNumParticles(3);
        system.CreateParticles(5);
        EXPECT_EQ(system.GetParticleCount(), 3u);
        // Had the two units that found no record been kept, 0.5 would make 2.5 and three particles
        // would appear here instead of one.
        system.SetNumParticles(3);
        system.CreateParticles(0.5f);
        EXPECT_EQ(system.GetParticleCount(), 1u);
    }
    {
        // Nothing reserved: nothing is created, and nothing is kept for later.
        TLuaParticleSystem system;
        system.CreateParticles(5);
        system.SetNumParticles(10);
        // A budget of 0 adds nothing, so any particle made here could only come from the earlier
        // 5.
        system.CreateParticles(0);
        EXPECT_EQ(system.GetParticleCount(), 0u);
    }
}

TEST_F(LuaParticleSystemTest, NewParticlesStartFromTheDefaultsAndTheirInitStream)
{
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    // Allocate comes before SetNumParticles so that the records have room for pC, and both Init
    // statements come before CreateParticles, which is when the init stream runs.
    Run(system, "pC = Allocate(2) SetNumParticles(4) pB:Init(5) pC:Init(Vec2(1, 2)) CreateParticles(1)");
    const std::vector<float*>& live = system.GetCollection().GetLive();
    ASSERT_EQ(live.size(), 1u);
    const float* record = live[0];
    // 7 and 8 are the renderer's defaults, left alone. 5 replaces the third default through
    // pB:Init, and 1 and 2 fill the two floats that Allocate(2) added behind the renderer's three.
    EXPECT_EQ(std::vector<float>(record, record + 5), (std::vector<float>{7, 8, 5, 1, 2}));
}

TEST_F(LuaParticleSystemTest, ARandomRangeWithoutBoundsFailsItsParticlesOnly)
{
    // The first two scripts fail in a value that goes nowhere; the third fails before FAssign is
    // reached, so pScale must keep its default rather than receive a stray value.
    for (const char* script : {"Init(fRange()) SetNumParticles(4) CreateParticles(4)",
                               "Init(fRange(nil)) SetNumParticles(4) CreateParticles(4)",
                               "pScale:Init(fRange()) SetNumParticles(4) CreateParticles(4)"}) {
        SCOPED_TRACE(script);
        TLuaParticleSystem system;
        Run(system, script);
        // Every particle is made, each left at the renderer's defaults where
        // its set-up failed, and the system lives on.
        ASSERT_EQ(system.GetParticleCount(), 4u);
        const float* defaults = system.GetRenderer().GetDefaultParticle();
        const int size = system.GetRenderer().GetDefaultParticleSize();
        for (const float* record : system.GetCollection().GetLive())
            EXPECT_EQ(std::vector<float>(record, record + size),
                      std::vector<float>(defaults, defaults + size));
        // An update after the failures shows that they neither remove the particles nor stop later
        // processing.
        system.Update(16);
        EXPECT_EQ(system.GetParticleCount(), 4u);
    }
}

TEST_F(LuaParticleSystemTest, ExpiredParticlesAreReleasedInTheSameUpdate)
{
    TLuaParticleSystem system;
    // fOpenCycle(1, 5, 4) walks from 1 towards 5 in four steps and leaves out the end, so
    // successive particles get 1, 2, 3, 4. The subtraction stands before the expiry test, so a
    // life of 1 reaches 0 and is released within the same update.
    Run(system, "pLife = Allocate(1)\n"
                "SetNumParticles(4)\n"
                "pLife:Init(fOpenCycle(1, 5, 4))\n"
                "pLife:Anim(pLife - 1)\n"
                "Anim(fExpire(fLessEqual(pLife, 0)))\n"
                "CreateParticles(3)\n");
    // Lives 1, 2 and 3: the first expires in the first update.
    EXPECT_EQ(system.GetParticleCount(), 3u);
    // The pointer is taken before the update so that the record can be recognised when it is
    // handed out again.
    const float* first = system.GetCollection().GetLive()[0];
    system.Update(16);
    EXPECT_EQ(system.GetParticleCount(), 2u);
    system.CreateParticles(1);
    // The released record is reused for the new particle, which joins the end of the live list.
    EXPECT_EQ(system.GetCollection().GetLive().back(), first);
    // The lives now are 1, 2 and 4, the last from the cycle's fourth step. The next update leaves
    // 1 and 3, and the one after it leaves only the newest particle, with 2.
    system.Update(16);
    system.Update(16);
    EXPECT_EQ(system.GetParticleCount(), 1u);
}

TEST_F(LuaParticleSystemTest, AFailingStatementStopsOnlyItsOwnParticle)
{
    TLuaParticleSystem system;
    // Scales 0, 1, 2 and 3: component 0 does not exist, so the first
    // particle's stream stops there.
    Run(system, "SetNumParticles(4) pScale:Init(fOpenCycle(0, 4, 4)) CreateParticles(4)\n"
                "pFrame:Anim(CreateValue('vindex', {Color(10, 20, 30, 40), pScale}))\n"
                "pPosition:Anim(Vec2(5, 5))\n");
    system.Update(16);
    const std::vector<float*>& live = system.GetCollection().GetLive();
    ASSERT_EQ(live.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const float* record = live[size_t(i)];
        EXPECT_EQ(record[4], float(i));
        // Components count from 1, so scales 1, 2 and 3 pick 10, 20 and 30. For the first particle
        // the frame stays at 0, and so does its position, although that statement is sound,
        // because it comes later in the same stream.
        EXPECT_EQ(record[9], i == 0 ? 0.0f : 10.0f * float(i)) << i;
        EXPECT_EQ(record[0], i == 0 ? 0.0f : 5.0f) << i;
    }
}

TEST_F(LuaParticleSystemTest, ChoicesAmongValuesOfDifferentWidthsRunParticleByParticle)
{
    TLuaParticleSystem system;
    // The cycle gives scales 0 and 1, which select the Vec2 for the first particle and the Vec3
    // for the second.
    Run(system, "SetNumParticles(2) pScale:Init(fOpenCycle(0, 2, 2)) CreateParticles(2)\n"
                "pPosition:Anim(fSelect(pScale, Vec2(1, 2), Vec3(3, 4, 5)))\n");
    system.Update(16);
    const std::vector<float*>& live = system.GetCollection().GetLive();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(std::vector<float>(live[0], live[0] + 3), (std::vector<float>{1, 2, 0}));
    // pPosition is 2 floats wide, so the 5 is dropped. Index 2 belongs to pUp, and its 0 shows
    // that the wider value did not spill into the next attribute.
    EXPECT_EQ(std::vector<float>(live[1], live[1] + 3), (std::vector<float>{3, 4, 0}));
}

TEST_F(LuaParticleSystemTest, AnimationVisitsTheNewestParticleFirst)
{
    TLuaParticleSystem system;
    // The cycle hands out 0, 1, 2 in the order of evaluation, so the scales record which particle
    // was visited first. The live list is in creation order, and its last entry receives the 0.
    Run(system, "SetNumParticles(3) CreateParticles(3) pScale:Anim(fOpenCycle(0, 3, 3))");
    system.Update(16);
    const std::vector<float*>& live = system.GetCollection().GetLive();
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[2][4], 0.0f);
    EXPECT_EQ(live[1][4], 1.0f);
    EXPECT_EQ(live[0][4], 2.0f);
}

TEST_F(LuaParticleSystemTest, UpdateHandsTheScriptItsSeconds)
{
    TLuaParticleSystem system;
    Run(system, "function Update(s) got = s end");
    system.Update(16);
    // Update takes milliseconds, while the script's own function receives seconds: 16 becomes
    // 0.016.
    EXPECT_DOUBLE_EQ(Number(system, "got"), 0.016);
    // Defining Update again replaces the earlier function, as both scripts run in the same Lua
    // state.
    Run(system, "function Update(s) error('broken update') end SetNumParticles(2) CreateParticles(1) "
                "pScale:Anim(7)");
    system.Update(16);
    EXPECT_TRUE(Logged("broken update"));
    // The error in the script's Update is logged, yet the anim stream still runs in that update
    // and sets the scale.
    EXPECT_EQ(system.GetCollection().GetLive()[0][4], 7.0f);
}

TEST_F(LuaParticleSystemTest, OpacityIsClamped)
{
    TLuaParticleSystem system;
    const float cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        system.SetAlpha(c[0]);
        EXPECT_EQ(system.GetAlpha(), c[1]);
    }
}

TEST_F(LuaParticleSystemTest, DrawingReachesTheRendererOnlyWithLiveParticles)
{
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    // With no live particle the renderer is not called at all, rather than called with a count of
    // 0.
    system.Draw(TVec3(1, 2, 3));
    EXPECT_TRUE(renderer.draws.empty());
    Run(system, "SetNumParticles(5) CreateParticles(2)");
    system.SetAlpha(0.5f);
    system.Draw(TVec3(1, 2, 3));
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0], TVec3(1, 2, 3));
    EXPECT_EQ(renderer.opacities[0], 0.5f);
    // The count passed on is that of the live particles, 2, not the 5 reserved records.
    EXPECT_EQ(renderer.drawnCounts[0], 2);
}

TEST_F(LuaParticleSystemTest, RendererOptionsCarryTheirComponents)
{
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    Run(system, "SetBlendMode(kBlendAdditiveAlpha)\n"
                "SetRendererOption2('two', 1, 2)\n"
                "SetRendererOption3('three', 1, 2, 3)\n"
                "SetRendererOption4('four', 1, 2, 3, 4)\n");
    // Each option reaches the renderer as a TVec4, with the components the script did not give set
    // to 0. The blend mode travels the same way, as option "blendmode" with its number in the
    // first component.
    ASSERT_EQ(renderer.options.size(), 4u);
    EXPECT_EQ(renderer.options[0].name, "blendmode");
    EXPECT_EQ(renderer.options[0].value, TVec4(2, 0, 0, 0));
    EXPECT_EQ(renderer.options[1].value, TVec4(1, 2, 0, 0));
    EXPECT_EQ(renderer.options[2].value, TVec4(1, 2, 3, 0));
    EXPECT_EQ(renderer.options[3].name, "four");
    EXPECT_EQ(renderer.options[3].value, TVec4(1, 2, 3, 4));
}

TEST_F(LuaParticleSystemTest, ParametersBecomeMembersWithNegativeBases)
{
    TLuaParticleSystem system;
    FPush<TVec2> position(TVec2(3, 4));
    FPush<TVec4> colour(TVec4(1, 1, 1, 1));
    // Parameters are numbered -1, -2 and so on, one step each whatever their width, unlike
    // attributes, whose bases advance by width. The sign keeps the two kinds apart. Adding a
    // parameter also names its node and makes it a global of the script, so it has to happen
    // before Run.
    EXPECT_EQ(system.AddParameter(str("dPos"), &position), -1);
    EXPECT_EQ(system.AddParameter(str("dColor"), &colour), -2);
    EXPECT_EQ(position.GetName(), str("dPos"));
    Run(system, "b, w = GetParticleMemberParts(dPos) c, x = GetParticleMemberParts(dColor)\n"
                "SetNumParticles(1) pPosition:Init(dPos + Vec2(1, 1)) CreateParticles(1)");
    EXPECT_EQ(Number(system, "b"), -1);
    EXPECT_EQ(Number(system, "w"), 2);
    EXPECT_EQ(Number(system, "c"), -2);
    EXPECT_EQ(Number(system, "x"), 4);
    // The parameter's value (3, 4) plus (1, 1) gives (4, 5).
    const float* record = system.GetCollection().GetLive()[0];
    EXPECT_EQ(record[0], 4.0f);
    EXPECT_EQ(record[1], 5.0f);
}

TEST_F(LuaParticleSystemTest, DoneIsKeptUntilTheNextLoad)
{
    TLuaParticleSystem system;
    EXPECT_FALSE(system.IsDone());
    Run(system, "Done()");
    EXPECT_TRUE(system.IsDone());
    // An update does not clear the flag; only the Load below does.
    system.Update(16);
    EXPECT_TRUE(system.IsDone());
    EXPECT_TRUE(system.Load(str("x = 1")));
    EXPECT_FALSE(system.IsDone());
}

TEST_F(LuaParticleSystemTest, LoadRunsFilesOrText)
{
    // The script copies package.path while it runs, so the check on "where" proves that the folder
    // was put in the path before the script started.
    AddFile("particles/fire.lua", "fired = 1 where = package.path");
    AddFile("particles/broken.lua", "this is not lua");
    TLuaParticleSystem system;
    EXPECT_TRUE(system.Load(str("particles/fire.lua")));
    EXPECT_EQ(Number(system, "fired"), 1);
    EXPECT_EQ(system.GetFolder(), str("particles/"));
    EXPECT_EQ(Global(system, "where"), "particles/?;fx/?");

    // The result tells whether there was something to run, not whether it ran well: a missing file
    // and one that does not parse give false, while text that raises an error when run gives true
    // and leaves the message in the log.
    EXPECT_FALSE(system.Load(str("particles/missing.lua")));
    EXPECT_FALSE(system.Load(str("particles/broken.lua")));
    EXPECT_TRUE(system.Load(str("said = 'hello'")));
    EXPECT_EQ(Global(system, "said"), "hello");
    EXPECT_TRUE(system.Load(str("error('raised')")));
    EXPECT_TRUE(Logged("raised"));
}

TEST_F(LuaParticleSystemTest, EverySystemHasAStateOfItsOwn)
{
    SetSetting(str("lpsonescript"), str("1"));
    {
        TLuaParticleSystem first;
        TLuaParticleSystem second;
        Run(first, "RequireVelocity() SetNumParticles(2)");
        // pVelocity is read before this system requires it. In a shared state the first system's
        // velocity would show up here instead of nil.
        Run(second,
            "seen = pVelocity RequireVelocity() b = GetParticleMemberParts(pVelocity) SetNumParticles(2)");
        EXPECT_EQ(Global(second, "seen"), "nil");
        EXPECT_EQ(Number(second, "b"), 10);
        EXPECT_EQ(first.GetCollection().GetWidth(), 12);
        EXPECT_EQ(second.GetCollection().GetWidth(), 12);
    }
    // The setting is put back after the inner block has destroyed both systems, so tests that run
    // later are not affected.
    SetSetting(str("lpsonescript"), str("0"));
}

TEST_F(LuaParticleSystemTest, TheSharedGeneratorLivesWithTheSystems)
{
    // The null also shows that no system from an earlier test is still alive.
    EXPECT_EQ(TLuaParticleSystem::GetSharedRandom(), nullptr);
    auto first = std::make_unique<TLuaParticleSystem>();
    MersenneTwister* random = TLuaParticleSystem::GetSharedRandom();
    ASSERT_NE(random, nullptr);
    auto second = std::make_unique<TLuaParticleSystem>();
    EXPECT_EQ(TLuaParticleSystem::GetSharedRandom(), random);
    // The system that brought the generator into being goes first, so this shows that the
    // generator belongs to the systems together and lasts until the last one is destroyed.
    first.reset();
    EXPECT_EQ(TLuaParticleSystem::GetSharedRandom(), random);
    second.reset();
    EXPECT_EQ(TLuaParticleSystem::GetSharedRandom(), nullptr);
}

TEST_F(LuaParticleSystemTest, RandomFunctionsDrawFromTheSharedGenerator)
{
    TLuaParticleSystem system;
    const uint32_t key[4] = {5, 6, 7, 8};
    // Seeding follows the construction of a system, because the shared generator exists only while
    // one lives.
    TLuaParticleSystem::SeedSharedRandom(key, 4);
    Run(system, "r = RandomRange(3, 5) f = RandomFloat()");
    MersenneTwister expected;
    expected.SeedByArray(key, 4);
    // The draws must be made in the script's order, range first and float second, since each one
    // advances the generator.
    EXPECT_EQ(Number(system, "r"), expected.RandRange(3, 5));
    // The inner cast rounds to float as the script function's result does; comparing the unrounded
    // double could fail in the last digits.
    EXPECT_EQ(Number(system, "f"), double(float(RandomUnitFloat(expected))));
}

// The texture look-up: by name, relative to the script's folder, loaded or
// not.
class ParticleTextureTest : public ParticleTestBase
{
protected:
    void SetUp() override
    {
        ParticleTestBase::SetUp();
        m_assets = std::make_unique<TAssetManager>();
        // Notes each requested name and makes a texture whose loading fails when the name contains
        // "bad".
        m_assets->SetFactory(TAssetKind::kTexture, [this](const str& name) -> std::shared_ptr<TAsset> {
            made.push_back(name.c_str());
            const bool loads = std::string(name.c_str()).find("bad") == std::string::npos;
            return std::make_shared<TestTexture>(name.c_str(), 8, 4, loads);
        });
        InstallScriptCodeFactory(*m_assets);
        // The script is empty because loading it serves only to make "particles/" the system's
        // folder. It also stands as an existing file that is not a texture.
        AddFile("particles/fx.lua", "");
        AddFile("particles/spark.png", "png");
        AddFile("particles/bad.png", "png");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp. The factory inside captures this fixture, so
        // the manager must not outlive it.
        m_assets.reset();
        ParticleTestBase::TearDown();
    }

    // Puts a ready texture into the manager without going through the factory, so "made" stays
    // empty unless a look-up asks for a new one.
    std::shared_ptr<TestTexture> Register(const char* name, bool loaded)
    {
        auto texture = std::make_shared<TestTexture>(name, 16, 16);
        if (loaded) {
            texture->LoadNow();
        }
        m_assets->RegisterAsset(str(name), texture, false);
        return texture;
    }

    std::unique_ptr<TAssetManager> m_assets;
    // Names the texture factory was asked for, in order; tells a texture that was found from one
    // that was made.
    std::vector<std::string> made;
};

TEST_F(ParticleTextureTest, ALoadedTextureInTheFolderIsFoundBySecondTry)
{
    auto texture = Register("particles/spark.png", true);
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    ASSERT_TRUE(system.Load(str("particles/fx.lua")));
    // Nothing is registered under the bare "spark.png", so the match can come only from the name
    // with the script's folder in front.
    Run(system, "SetTexture('spark.png')");
    EXPECT_EQ(renderer.texture, texture);
    EXPECT_TRUE(made.empty());
}

TEST_F(ParticleTextureTest, AnUnloadedTextureIsLoadedByTheLastTry)
{
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    ASSERT_TRUE(system.Load(str("particles/fx.lua")));
    Run(system, "SetTexture('spark.png')");
    ASSERT_NE(renderer.texture, nullptr);
    EXPECT_EQ(renderer.texture->GetName(), str("particles/spark.png"));
    EXPECT_EQ(renderer.texture->GetLoadState(), TAsset::kLoaded);
    // The factory is asked once, with the folder's name in front; the bare name is not tried
    // there.
    EXPECT_EQ(made, (std::vector<std::string>{"particles/spark.png"}));
}

TEST_F(ParticleTextureTest, WhatIsNoUsableTextureChangesNothing)
{
    auto first = Register("first.png", true);
    RecordingParticleRenderer renderer;
    TLuaParticleSystem system(&renderer);
    ASSERT_TRUE(system.Load(str("particles/fx.lua")));
    // This texture is registered without a folder, so the bare name finds it directly.
    Run(system, "SetTexture('first.png')");
    ASSERT_EQ(renderer.texture, first);
    // Three ways to fail: a texture that does not load, a name without a file, and a file that is
    // a script. The renderer must keep the earlier texture after each of them.
    for (const char* name : {"bad.png", "missing.png", "fx.lua"}) {
        Run(system, std::string("SetTexture('") + name + "')");
        EXPECT_EQ(renderer.texture, first) << name;
    }
}

// The sample effect runs 120 frames of 16 ms on a fake clock: with the
// generator seeded alike, every run gives the same particles.
class ParticleFixtureTest : public ParticleTestBase
{
protected:
    // Condenses a run into the number of particles and the box around their positions. The floats
    // are compared exactly on purpose: equal seeds must give identical results, not merely close
    // ones.
    struct Summary
    {
        unsigned count = 0;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool operator==(const Summary& o) const
        {
            return count == o.count && minX == o.minX && maxX == o.maxX && minY == o.minY && maxY == o.maxY;
        }
    };

    Summary RunEffect()
    {
        TLuaParticleSystem system;
        const uint32_t key[4] = {2024, 12, 13, 1};
        // The system must exist before its shared generator can be seeded, and seeding comes
        // before Load so that draws made while the script loads repeat as well.
        TLuaParticleSystem::SeedSharedRandom(key, 4);
        EXPECT_TRUE(system.Load(str("particles/sparks.lua")));
        for (int frame = 0; frame < 120; ++frame) {
            // The clock moves by the same 16 ms that Update is given. 120 frames make 1920 ms,
            // longer than the longest life of 1.2 s, so the count has settled by the end.
            Advance(16);
            system.Update(16);
        }
        Summary summary;
        summary.count = system.GetParticleCount();
        // The starting extremes are far outside any expected position, so the first record
        // replaces them. With no particles they stay as they are, and the count tells.
        summary.minX = summary.minY = 1e9f;
        summary.maxX = summary.maxY = -1e9f;
        for (const float* record : system.GetCollection().GetLive()) {
            summary.minX = std::min(summary.minX, record[0]);
            summary.maxX = std::max(summary.maxX, record[0]);
            summary.minY = std::min(summary.minY, record[1]);
            summary.maxY = std::max(summary.maxY, record[1]);
        }
        return summary;
    }
};

TEST_F(ParticleFixtureTest, ASeededEffectRepeatsItself)
{
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    // The run needs QL_TEST_FIXTURES to name the fixture folder; without it the test fails here,
    // before the pointer is used to build a path.
    ASSERT_NE(fixtures, nullptr);
    std::ifstream file(std::string(fixtures) + "/particles/sparks.lua", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream text;
    text << file.rdbuf();
    // The effect is read from disk but offered under the name that RunEffect loads.
    AddFile("particles/sparks.lua", text.str());

    const Summary first = RunEffect();
    // The first run's system is destroyed on return, so the second starts with a new Lua state and
    // a newly seeded generator.
    const Summary second = RunEffect();
    EXPECT_EQ(first, second);
    // 60 particles a second living 0.8 to 1.2 s: about 60 at a time.
    EXPECT_GE(first.count, 45u);
    // At 60 a second, lives of 0.8 s would give 48 particles and lives of 1.2 s would give 72; the
    // limits leave a little room on both sides.
    EXPECT_LE(first.count, 75u);
    // Emitted within 5 pixels of the origin, then thrown up and pulled down.
    EXPECT_GT(first.minX, -60.0f);
    EXPECT_LT(first.maxX, 60.0f);
    // Up is negative y, hence the wide limit below zero and the narrow one above.
    EXPECT_GT(first.minY, -130.0f);
    EXPECT_LT(first.maxY, 30.0f);
    // A refused statement or a Lua error does not stop the effect, so the figures above could pass
    // without it; the log has to be checked separately.
    EXPECT_FALSE(Logged("Lua error"));
    EXPECT_FALSE(Logged("refused"));
}

} // namespace
