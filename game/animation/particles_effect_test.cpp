/*
 * Plays effects through an effect list in 16 ms steps and compares what they do with frame counts
 * worked out from their durations. The fixture installs a factory that gives each effect a
 * recording particle system, so a test can read the script's globals, the live particles, the
 * times passed to Update and the draws. A test builds its effect first, usually from Lua table
 * text, then adds it to the list and steps frames. The system pointer is set while the effect is
 * built and holds only as long as that effect lives.
 */
#include "game/animation/particles_effect.h"

#include "game/animation/animation_test_support.h"
#include "game/animation/effect_list.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/lua_particle_system.h"
#include "core/text/particle_collection.h"
#include "core/text/particle_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using namespace QL50;

// A particle system that notes how far it is advanced; its renderer notes
// what is drawn. Particles carry the source point in "pA" and the scale in
// "pB".
class RecordingParticleSystem : public TLuaParticleSystem
{
public:
    RecordingParticleSystem(TParticleRenderer* renderer, std::vector<unsigned>* updates)
        : TLuaParticleSystem(renderer), m_updates(updates)
    {
    }
    // Notes the time exactly as the effect passes it, after any cap, and then lets the base class
    // do the real work.
    void Update(unsigned elapsedMs) override
    {
        m_updates->push_back(elapsedMs);
        TLuaParticleSystem::Update(elapsedMs);
    }

private:
    std::vector<unsigned>* m_updates;
};

// One particle a frame while generation is on, at the source point.
constexpr const char* kTestScript = R"(
SetNumParticles(1000)
pA:Init(dPos)
pB:Init(dScale)
function Update(seconds)
    if gActive ~= false then
        CreateParticles(1)
    end
end
)";

class ParticlesEffectTest : public test::AnimationTest
{
protected:
    void SetUp() override
    {
        test::AnimationTest::SetUp();
        AddFile("particles/test.lua", kTestScript);
        SetParticleSystemFactory([this]() -> std::unique_ptr<TLuaParticleSystem> {
            // Read at each call and not when the factory is installed, so a test can still switch
            // systems off after SetUp.
            if (!m_makeSystems)
                return nullptr;
            auto system = std::make_unique<RecordingParticleSystem>(&m_renderer, &m_updates);
            // Ownership leaves with the return value; this raw pointer shows the latest system
            // made and dangles once its effect is gone. Tests that read it late hold the effect in
            // a local.
            m_system = system.get();
            return system;
        });
    }

    void TearDown() override
    {
        // The factory captured this fixture, so it must not stay installed after the fixture is
        // destroyed.
        SetParticleSystemFactory(nullptr);
        test::AnimationTest::TearDown();
    }

    // The fields are Lua source placed inside the table constructor after the script path, so they
    // need their own commas but no braces.
    std::shared_ptr<ParticlesEffect> FromTable(const std::string& fields)
    {
        EXPECT_TRUE(Lua("t = { script = 'particles/test.lua', " + fields + " }"));
        lua_getglobal(L(), "t");
        TLuaTable table(L());
        return CreateParticlesEffectFromTable(table);
    }

    // Gives the value as text so that one kind of comparison serves all: true reads "true" and the
    // number 25 reads "25". Only for nil, booleans, numbers and strings, as lua_tostring returns
    // null for other types.
    std::string Global(const char* name)
    {
        lua_State* state = m_system->GetScript().GetState();
        lua_getglobal(state, name);
        const std::string text = lua_isnil(state, -1)       ? "nil"
                                 : lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false")
                                                            : lua_tostring(state, -1);
        // Popped only after the text has been copied, because Lua keeps the string valid just
        // while its value is on the stack.
        lua_pop(state, 1);
        return text;
    }

    // Frames of 16 ms, each updating and drawing the list.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Step();
            m_effects.Update();
            m_effects.Draw();
        }
    }

    // Frames until the condition holds; the number of frames, or -1.
    template <class Condition> int FramesUntil(Condition condition, int limit = 400)
    {
        // The condition is tested after each frame, so the result is at least 1 even if it held
        // before the call. Callers add the frames they have already run.
        for (int frame = 1; frame <= limit; ++frame) {
            Frames(1);
            if (condition())
                return frame;
        }
        return -1;
    }

    TVec2 NewestParticle() const
    {
        // The last live entry is taken as the newest. Columns 0 and 1 hold pA, the source point at
        // creation, and column 2 holds pB; (-1, -1) means that nothing is alive.
        const auto& live = m_system->GetCollection().GetLive();
        return live.empty() ? TVec2(-1, -1) : TVec2(live.back()[0], live.back()[1]);
    }

    RecordingParticleRenderer m_renderer;
    std::vector<unsigned> m_updates;
    RecordingParticleSystem* m_system = nullptr;
    bool m_makeSystems = true;
    // Declared after the renderer and the update list, so it is destroyed before them; the systems
    // of the effects it holds point at both.
    EffectList m_effects;
};

TEST_F(ParticlesEffectTest, GeneratesWhileTheSourceTravelsThenStaysThenEnds)
{
    auto effect = FromTable("duration = 2000, stayDuration = 1000, start_pos = { x = 0, y = 0 },"
                            "end_pos = { x = 100, y = 50 }");
    EXPECT_TRUE(effect->GetKeepFlag());
    EXPECT_EQ(m_updates, std::vector<unsigned>{10}) << "advanced once as it is built";
    m_effects.AddEffect(effect);
    EXPECT_EQ(Global("gActive"), "true");
    EXPECT_EQ(Global("particles"), "25");

    // The source's two keys lie 10 apart: it moves in tenths of the way.
    Frames(63);
    // 63 frames are 1008 of 2000 ms, or 5.04 tenths of the way. Only the 5 whole tenths count,
    // hence exactly (50, 25) and not 50.4.
    EXPECT_EQ(effect->GetSourcePosition(), TVec2(50, 25));
    EXPECT_EQ(NewestParticle().x, effect->GetSourcePosition().x) << "particles start at the source";
    EXPECT_FALSE(effect->IsStaying());

    const int generating = 63 + FramesUntil([&] { return effect->IsStaying(); });
    EXPECT_EQ(generating, 125) << "2000 ms of 16 ms frames";
    EXPECT_EQ(Global("gActive"), "false");
    EXPECT_EQ(effect->GetSourcePosition(), TVec2(100, 50));
    // The test script never ends a particle, so the live count can change only by creating more.
    const int count = m_system->GetParticleCount();
    Frames(10);
    EXPECT_EQ(m_system->GetParticleCount(), unsigned(count)) << "no more particles while staying";

    // 1000 / 16 is 62.5, so the stay ends in its 63rd frame, the ten above included.
    const int staying = 10 + FramesUntil([&] { return m_effects.IsEmpty(); });
    EXPECT_EQ(staying, 63) << "1000 ms more";
    EXPECT_EQ(m_updates.back(), 16u);
}

TEST_F(ParticlesEffectTest, WithoutAnEndTheSourceStaysAtTheStart)
{
    auto effect = FromTable("duration = 320, stayDuration = 0, start_pos = { x = 30, y = 40 }");
    m_effects.AddEffect(effect);
    // 320 ms are 20 frames; the loop runs on to 25 to show that the point also holds after the
    // list has dropped the effect.
    for (int frame = 0; frame < 25; ++frame) {
        Frames(1);
        EXPECT_EQ(effect->GetSourcePosition(), TVec2(30, 40));
    }
    EXPECT_TRUE(m_effects.IsEmpty());
}

TEST_F(ParticlesEffectTest, WithoutADurationItGeneratesUntilFinished)
{
    auto effect = FromTable("stayDuration = 160, start_pos = { x = 1, y = 2 }, end_pos = { x = 3, y = 4 }");
    // The largest 32-bit unsigned value: a missing duration still gets a sequencer, but one that
    // outlasts the 300 frames below by far.
    EXPECT_EQ(effect->GetSequencer()->GetDuration(), 4294967295u);
    m_effects.AddEffect(effect);
    Frames(300);
    EXPECT_FALSE(effect->IsStaying());
    EXPECT_EQ(Global("gActive"), "true");
    const size_t draws = m_renderer.draws.size();
    effect->Finish();
    Frames(1);
    EXPECT_TRUE(effect->IsStaying());
    EXPECT_EQ(m_renderer.draws.size(), draws) << "a finished effect hides its particles";
    EXPECT_EQ(FramesUntil([&] { return m_effects.IsEmpty(); }), 10);
}

TEST_F(ParticlesEffectTest, WithNoFirstDurationTheSourceHoldsItsStartUntilFinished)
{
    // A duration of 0, unlike a missing one in a table, gives no sequencer at all. The far end
    // point is passed to show that it has no effect then.
    auto effect = CreateParticlesEffect(str("particles/test.lua"), TVec3(5, 6, 0), TVec3(500, 600, 0), 0, 160,
                                        false, str(), 2.0f, 7, TColor(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(effect->GetSequencer(), nullptr);
    m_effects.AddEffect(effect);
    EXPECT_EQ(Global("particles"), "7");
    Frames(100);
    EXPECT_EQ(effect->GetSourcePosition(), TVec2(5, 6));
    EXPECT_EQ(NewestParticle(), TVec2(5, 6));
    EXPECT_EQ(m_system->GetCollection().GetLive().back()[2], 2.0f) << "dScale";
    EXPECT_FALSE(effect->IsStaying()) << "no timeline ends it";
    effect->Finish();
    Frames(1);
    EXPECT_TRUE(effect->IsStaying());
    EXPECT_EQ(Global("gActive"), "false");
    EXPECT_EQ(FramesUntil([&] { return m_effects.IsEmpty(); }), 10);
}

TEST_F(ParticlesEffectTest, StartedAgainWhileStayingItGeneratesFromWhereTheSourceStopped)
{
    auto effect = FromTable("duration = 160, stayDuration = 320, start_pos = { x = 0, y = 0 },"
                            "end_pos = { x = 10, y = 0 }");
    m_effects.AddEffect(effect);
    FramesUntil([&] { return effect->IsStaying(); });
    Frames(5);
    // Adding an effect that is already listed restarts it in place instead of listing it twice.
    m_effects.AddEffect(effect);
    EXPECT_EQ(m_effects.GetCount(), 1u);
    EXPECT_EQ(Global("gActive"), "true");
    EXPECT_TRUE(effect->IsStaying());
    Frames(1);
    EXPECT_EQ(NewestParticle(), TVec2(10, 0));
    // The full stay of 320 ms, 20 frames, counts again from the restart, and one of them has just
    // been run.
    EXPECT_EQ(FramesUntil([&] { return m_effects.IsEmpty(); }), 19) << "the second duration from the restart";
}

TEST_F(ParticlesEffectTest, AScriptThatIsDoneDrawsNothingAndIsNotWokenAgain)
{
    auto effect = FromTable("duration = 1000, stayDuration = 0, start_pos = { x = 0, y = 0 }");
    m_effects.AddEffect(effect);
    Frames(2);
    EXPECT_EQ(m_renderer.draws.size(), 2u);
    // The odd value is a marker: waking the script would overwrite it with true, so finding it
    // unchanged below proves that it was left alone.
    m_system->GetScript().DoLuaString(str("Done() gActive = 'asleep'"));
    Frames(2);
    EXPECT_EQ(m_renderer.draws.size(), 2u);
    m_effects.AddEffect(effect);
    EXPECT_EQ(Global("gActive"), "asleep");
    EXPECT_EQ(effect->GetSequencer()->GetCurrentTime(), 0u) << "its timeline restarts all the same";
}

TEST_F(ParticlesEffectTest, ALongFrameAdvancesTheParticlesByAtMost30Ms)
{
    auto effect = FromTable("duration = 1000, start_pos = { x = 0, y = 0 }");
    m_effects.AddEffect(effect);
    // Time is moved by hand here because Frames only makes steps of 16 ms. The list then shows 10
    // from building, 500 cut to 30, and 7 passed on as it is.
    Advance(500);
    m_effects.Update();
    Advance(7);
    m_effects.Update();
    EXPECT_EQ(m_updates, (std::vector<unsigned>{10, 30, 7}));
}

TEST_F(ParticlesEffectTest, WithoutAParticleSystemItRunsItsTimelineAndDrawsNothingLoggingOnce)
{
    // Must come before FromTable, since the factory is asked while the effect is built. m_system
    // stays null here, so Global and NewestParticle cannot be used.
    m_makeSystems = false;
    auto effect = FromTable("duration = 160, stayDuration = 160, start_pos = { x = 0, y = 0 }");
    m_effects.AddEffect(effect);
    EXPECT_EQ(FramesUntil([&] { return m_effects.IsEmpty(); }), 20);
    EXPECT_EQ(LogCount("has no particle system to draw"), 1);
}

TEST_F(ParticlesEffectTest, AScriptThatCannotBeLoadedIsLoggedAndTheTimelineStillRuns)
{
    // Spelled out because FromTable always names the script that does exist.
    EXPECT_TRUE(Lua("t = { script = 'particles/missing.lua', duration = 160, stayDuration = 0,"
                    "start_pos = { x = 0, y = 0 } }"));
    lua_getglobal(L(), "t");
    TLuaTable table(L());
    auto effect = CreateParticlesEffectFromTable(table);
    EXPECT_EQ(LogCount("Can not load particle script 'particles/missing.lua'"), 1);
    m_effects.AddEffect(effect);
    // Generating takes 160 / 16 = 10 frames, and even a stay of 0 ms takes one frame to end.
    EXPECT_EQ(FramesUntil([&] { return m_effects.IsEmpty(); }), 11) << "ten to generate, one to stay";
    EXPECT_EQ(m_system->GetParticleCount(), 0u);
}

TEST_F(ParticlesEffectTest, TheParametersAreParticleFunctionsOfTheirOwnClasses)
{
    ParticlesPosition position;
    ParticlesColor colour;
    ParticlesScale scale;
    EXPECT_STREQ(position.GetClassName(), "ParticlesPosition");
    EXPECT_STREQ(colour.GetClassName(), "ParticlesColor");
    EXPECT_STREQ(scale.GetClassName(), "ParticlesScale");
    EXPECT_TRUE(position.IsKindOf(TParticleFunction::GetClassId()));
    EXPECT_TRUE(position.IsClass(ParticlesPosition::GetClassId()));
    EXPECT_FALSE(position.IsClass(ParticlesColor::GetClassId()));
    EXPECT_EQ(position.GetResultSize(0, nullptr), 2);
    EXPECT_EQ(colour.GetResultSize(0, nullptr), 4);
    EXPECT_EQ(scale.GetResultSize(0, nullptr), 1);
}

} // namespace
} // namespace zandor_interactive
