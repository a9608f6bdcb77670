/*
 * Checks the Lua library from inside a live particle system: each test runs a snippet in the
 * system's state, then reads globals back as text or numbers. The tables of cases compare an
 * expression with the text that Lua's tostring gives for it. Stateful helpers are called several
 * times within one snippet, so that what they carry over shows in the list of results.
 */
#include "core/text/particle_script_library.h"

#include "core/text/particle_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace QL50;

namespace {

class ParticleScriptLibraryTest : public ParticleTestBase
{
protected:
    // What the Lua expression gives, as text.
    std::string Eval(const std::string& expression)
    {
        Run(m_system, "result = " + expression);
        return Global(m_system, "result");
    }

    // A fixture object is made for each test, so globals such as pVelocity start afresh in every
    // one.
    TLuaParticleSystem m_system;
};

TEST_F(ParticleScriptLibraryTest, ConstantsAndEditorHooks)
{
    const std::pair<const char*, const char*> cases[] = {
        {"kBlendNormal", "0"},
        {"kBlendOpaque", "1"},
        {"kBlendAdditiveAlpha", "2"},
        {"kBlendSubtractive", "3"},
        {"kBlendMultiplicative", "4"},
        {"kBlendMode", "blendmode"},
        {"table.concat({GUI_ColorPick(1, 0.5, 0.25, 1)}, ',')", "1,0.5,0.25,1"},
        {"GUI_Slider(7) + GUI_Texture(1) + GUI_Select(1) + GUI_PickTexture(1)", "10"},
        {"GUI_Graph('g')", "g"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.first), c.second) << c.first;
    }
}

TEST_F(ParticleScriptLibraryTest, OperatorsBuildExpressions)
{
    // fGreater swaps its operands into fLess, so the first parameter of fGreater(1, 2) is 2. An
    // index on a sum makes a vindex node because the node has no numeric slots of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"(Vec2(1, 2) + 3).cmd", "add"},
        {"(Vec2(1, 2) + 3).params[2]", "3"},
        {"(Vec2(1, 2) + 3).params[1][2]", "2"},
        {"getmetatable(Vec2(1, 2) + 3) == ValueMT", "true"},
        {"(Value(1) - 1).cmd .. (Value(1) * 2).cmd .. (Value(1) / 2).cmd", "submuldiv"},
        // A unary minus hands the node its operand once.
        {"#(-Vec3(1, 2, 3)).params", "1"},
        {"(-pScale).cmd", "unm"},
        {"pColor[2].cmd", "index"},
        {"pColor[2].params[1] .. ',' .. pColor[2].params[2]", "5,2"},
        {"(Vec2(1, 2) + 3)[2].cmd", "vindex"},
        {"fGreater(1, 2).cmd .. fGreater(1, 2).params[1]", "fLess2"},
        {"fGreaterEqual(1, 2).cmd", "fLessEqual"},
        {"fRange(0, 1) == t", "true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.first), c.second) << c.first;
    }
}

TEST_F(ParticleScriptLibraryTest, RequireVelocityAllocatesOnce)
{
    Run(m_system,
        "RequireVelocity() first = pVelocity RequireVelocity() b = GetParticleMemberParts(Allocate(1))");
    EXPECT_EQ(Eval("first == pVelocity"), "true");
    // pVelocity takes floats 10 and 11, so the next attribute starts at 12; a second allocation
    // would have pushed it to 14.
    EXPECT_EQ(Number(m_system, "b"), 12);
}

TEST_F(ParticleScriptLibraryTest, GeneratorsCarryTheirRemainder)
{
    Run(m_system, "g = NewParticleGenerator() r = {g(10, 250), g(10, 250), g(10, 250), g(10, 250)}\n"
                  "same = ParticlesPerSecond == g");
    // 250 ms at 10 per second is 2.5: 2 particles use 200 ms and leave 50, and the next 300 ms
    // give exactly 3.
    EXPECT_EQ(Eval("table.concat(r, ',')"), "2,3,2,3");
    EXPECT_EQ(Global(m_system, "same"), "true");
}

TEST_F(ParticleScriptLibraryTest, AGeneratorWithoutARateMakesNoParticlesAndRecovers)
{
    Run(m_system,
        "g = NewParticleGenerator() r = {g(0, 250), g(0, 250), g(10, 250), g(-5, 100), g(10, 250)}");
    // The call with rate -5 returns before adding its 100 ms. The last call therefore sees 50 +
    // 250 = 300 ms and gives 3, not 4.
    EXPECT_EQ(Eval("table.concat(r, ',')"), "0,0,2,0,3");
}

TEST_F(ParticleScriptLibraryTest, ATimeoutFiresOnTheCallAfterItRunsOut)
{
    Run(m_system,
        "timeout = NewTimeout(0.5) r = {timeout(0.25), timeout(0.25), timeout(0.25), timeout(0.25)}");
    // The check precedes the subtraction and zero does not count as run out: 0.5, 0.25 and 0 give
    // false, then -0.25 gives true.
    EXPECT_EQ(Eval("tostring(r[1]) .. tostring(r[2]) .. tostring(r[3]) .. tostring(r[4])"),
              "falsefalsefalsetrue");
}

TEST_F(ParticleScriptLibraryTest, SpawnCreatesAndCallsCreate)
{
    Run(m_system, "SetNumParticles(5) created = 0 function Create() created = created + 1 end Spawn(2)");
    EXPECT_EQ(m_system.GetParticleCount(), 2u);
    // Create runs once per Spawn, not once per particle.
    EXPECT_EQ(Number(m_system, "created"), 1);
}

TEST_F(ParticleScriptLibraryTest, TheLibraryIsCarriedAsLuaText)
{
    const std::string library = GetParticleScriptLibrary();
    EXPECT_NE(library.find("function CompileParameters(t)"), std::string::npos);
    EXPECT_FALSE(Logged("Lua error"));
}

} // namespace
