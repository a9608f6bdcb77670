/*
 * Evaluates particle nodes on small hand-built stacks and checks whether they succeed, what they
 * push, whether the particle lives on and what they write into its record. The fixture runs a node
 * either for one particle through Evaluate or over three lanes through EvaluateBatch; its overload
 * that takes a creator does both and expects equal outcomes. Tables of cases cover values,
 * refusals and argument counts, while nodes that keep state or draw random numbers are also
 * evaluated directly. The evaluations of one test share the fixture's record, so a test that
 * writes to it must expect the change or undo it.
 */
#include "core/text/particle_functions.h"

#include "core/script/script_test_support.h"
#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace QL50;

namespace {

using Value = std::vector<float>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// What one evaluation gave: whether it succeeded, what it pushed (nothing
// when pushed is false) and whether the particle lives on.
struct Outcome
{
    // The defaults describe a failed evaluation of a living particle, so value stays empty unless
    // a result was really pushed.
    bool ok = false;
    bool pushed = false;
    Value value;
    bool alive = true;
};

// Evaluates nodes on a stack holding the given arguments, over a particle
// record of 12 floats laid out like the 2D renderer's attributes plus one of
// 2 floats.
class ParticleNodeTest : public ScriptTestBase
{
protected:
    ParticleNodeTest()
    {
        // Float i starts as 100 + i, so a value read back tells where it came from: 106 is float
        // 6.
        for (int i = 0; i < 12; ++i) {
            m_record[i] = 100.0f + float(i);
        }
        m_view.values.data = m_record;
        m_view.values.widths = m_attributeWidths;
        m_view.values.SetSlotSizes(0, m_attributeWidths, 6);
        // limit counts attributes and capacity counts floats: the six widths add up to the 12
        // floats of the record.
        m_view.values.limit = 6;
        m_view.values.capacity = 12;
    }

    // Evaluates a node for one particle. The arguments go onto a fresh stack in order, and the
    // outcome is read from the same stack afterwards. The view is the fixture's own, so whatever
    // the node writes stays in m_record for the caller to see.
    Outcome Eval(TParticleFunction& node, const std::vector<Value>& args, unsigned elapsed = 0)
    {
        TParticleStack stack;
        ParticleEvalContext context;
        context.system = m_system;
        context.values = &stack.GetBuffer();
        for (const Value& arg : args) {
            EXPECT_TRUE(ParticleValueBuffer::PushValue(context, arg.data(), uint8_t(arg.size())));
        }
        // Marks the values just pushed as the node's arguments, so it has to follow the pushes.
        // The base it sets is kept, because evaluating the node moves it.
        context.SetFrame(uint8_t(args.size()));
        const uint8_t frame = context.base;
        m_view.elapsed = elapsed;
        // The view outlives the call, and an earlier node may have ended the particle's life;
        // without this reset that would show up in the next outcome.
        m_view.alive = true;
        Outcome outcome;
        outcome.ok = node.Evaluate(m_view, context);
        outcome.alive = m_view.alive;
        // A result takes one slot, so a node that pushed leaves the base exactly one beyond the
        // frame. A node such as FAssign succeeds without moving it, and pushed stays false.
        if (outcome.ok && context.base == frame + 1) {
            outcome.pushed = true;
            const ParticleValueBuffer& values = *context.values;
            outcome.value.assign(values.data + values.offsets[frame],
                                 values.data + values.offsets[frame] + values.widths[frame]);
        }
        return outcome;
    }

    // Evaluates the node over a batch whose lanes all hold the arguments;
    // answers what the first lane gave, having checked (unless the node
    // draws random numbers) that every lane gave the same.
    Outcome EvalBatch(TParticleFunction& node, const std::vector<Value>& args, unsigned elapsed = 0,
                      bool sameLanes = true, bool constantArguments = false)
    {
        const unsigned lanes = 3;
        std::vector<uint8_t> widths;
        std::vector<uint16_t> offsets;
        unsigned floats = 0;
        for (const Value& arg : args) {
            widths.push_back(uint8_t(arg.size()));
            // Arguments lie one behind the other: widths 2 and 1 give offsets 0 and 2, and floats
            // ends as 3.
            offsets.push_back(uint16_t(floats));
            floats += unsigned(arg.size());
        }
        // Constant arguments as the compile step marks them, so that both
        // ways of reading arguments are taken.
        std::vector<const float*> constants;
        for (const Value& arg : args) {
            // Only scalars can be marked, as only FPush<float> nodes are when a program is built.
            // The pointer leads into args, which outlives the evaluation.
            constants.push_back(constantArguments && arg.size() == 1 ? arg.data() : nullptr);
        }
        ParticleBatchFrame frame;
        frame.argCount = uint8_t(args.size());
        frame.widths = widths.data();
        frame.offsets = offsets.data();
        frame.constants = constants.data();
        frame.resultWidth = node.GetResultSize(frame.argCount, widths.data());
        // The result overwrites the arguments, so a lane needs the larger of the two sizes and not
        // their sum. The extra float keeps the buffer from being empty when there are neither
        // arguments nor a result. Each float takes a row of kParticleLanes, although only three
        // lanes are filled.
        std::vector<float> stack(size_t(std::max(floats, unsigned(frame.resultWidth)) + 1) * kParticleLanes);
        TParticleStack scratch;
        ParticleBatch batch;
        batch.system = m_system;
        batch.view = &m_view;
        batch.scratch = &scratch;
        batch.stack = stack.data();
        batch.count = lanes;
        batch.elapsed = elapsed;
        // Every lane gets its own copy of the record, so that what each lane wrote can be compared
        // afterwards and m_record itself keeps its contents.
        std::vector<std::vector<float>> records(lanes, std::vector<float>(m_record, m_record + 12));
        for (unsigned lane = 0; lane < lanes; ++lane) {
            batch.records[lane] = records[lane].data();
            batch.alive[lane] = true;
            batch.active[lane] = true;
            for (size_t j = 0; j < args.size(); ++j) {
                for (size_t c = 0; c < args[j].size(); ++c) {
                    // Values are stored by component first and lane second: Value gives the row of
                    // one component, and lane picks the particle in it.
                    batch.Value(offsets[j], unsigned(c))[lane] = args[j][c];
                }
            }
        }
        node.EvaluateBatch(batch, frame);
        // Lanes evaluated one at a time point the view at their records,
        // which go when this returns.
        m_view.values.data = m_record;

        std::vector<Outcome> outcomes(lanes);
        for (unsigned lane = 0; lane < lanes; ++lane) {
            Outcome& outcome = outcomes[lane];
            outcome.ok = batch.active[lane];
            outcome.alive = batch.alive[lane];
            outcome.pushed = outcome.ok && frame.resultWidth > 0;
            for (unsigned c = 0; outcome.pushed && c < frame.resultWidth; ++c) {
                // The result starts where the first argument lay, which is 0 here with or without
                // arguments.
                outcome.value.push_back(batch.Value(args.empty() ? 0 : offsets[0], c)[lane]);
            }
            // This holds for random nodes too, since sameLanes only excuses differing results, not
            // differing records.
            EXPECT_EQ(records[lane], records[0]);
        }
        // The lanes' records are local, so the first is kept for the caller to compare with the
        // record of the single run.
        m_lastBatchRecord = records[0];
        for (unsigned lane = 1; lane < lanes; ++lane) {
            EXPECT_EQ(outcomes[lane].ok, outcomes[0].ok);
            if (sameLanes) {
                EXPECT_EQ(outcomes[lane].value, outcomes[0].value);
            }
        }
        return outcomes[0];
    }

    // Evaluates a new node one particle at a time and, when its width is
    // fixed, another over a batch, expecting the same.
    Outcome Eval(TParticleFunctionCreator creator, const std::vector<Value>& args, unsigned elapsed = 0)
    {
        std::shared_ptr<TParticleFunction> node = creator();
        const std::vector<float> before(m_record, m_record + 12);
        const Outcome outcome = Eval(*node, args, elapsed);
        const std::vector<float> after(m_record, m_record + 12);
        std::vector<uint8_t> widths;
        for (const Value& arg : args) {
            widths.push_back(uint8_t(arg.size()));
        }
        // The batch is run twice, with scalars passed as plain lane values and then as marked
        // constants; both must agree with the single run.
        for (bool constantArguments : {false, true}) {
            // Without a fixed width there is no one result size for a batch frame, so such a node
            // is only checked one particle at a time.
            if (!node->HasFixedWidth(unsigned(widths.size()), widths.data())) {
                break;
            }
            // A fresh node for each run: one that has been evaluated may have moved on, as the
            // cycles do, and would answer with its next value.
            std::shared_ptr<TParticleFunction> batched = creator();
            std::copy(before.begin(), before.end(), m_record);
            const Outcome batch = EvalBatch(*batched, args, elapsed, true, constantArguments);
            std::copy(after.begin(), after.end(), m_record);
            EXPECT_EQ(m_lastBatchRecord, after) << node->GetClassName();
            EXPECT_EQ(batch.ok, outcome.ok) << node->GetClassName();
            EXPECT_EQ(batch.pushed, outcome.pushed) << node->GetClassName();
            EXPECT_EQ(batch.alive, outcome.alive) << node->GetClassName();
            if (batch.value.size() == outcome.value.size()) {
                for (size_t i = 0; i < batch.value.size(); ++i) {
                    // NaN never equals itself, so two NaN components have to be accepted
                    // explicitly.
                    EXPECT_TRUE(batch.value[i] == outcome.value[i] ||
                                (std::isnan(batch.value[i]) && std::isnan(outcome.value[i])))
                        << node->GetClassName() << " component " << i;
                }
            } else {
                ADD_FAILURE() << node->GetClassName() << " batch width " << batch.value.size();
            }
        }
        return outcome;
    }

    // Backing store of the view, which holds a pointer to it; EvalBatch sets that pointer back
    // after a batch.
    float m_record[12];
    std::vector<float> m_lastBatchRecord;
    // These widths put the attributes at floats 0, 2, 4, 5, 9 and 10. The tests use the four
    // floats from 5 as pColor and the two from 10 as the end of the record.
    uint8_t m_attributeWidths[6] = {2, 2, 1, 4, 1, 2};
    ParticleRecordView m_view;
    // Null in this fixture; RandomNodeTest supplies a system for the nodes that need one.
    TLuaParticleSystem* m_system = nullptr;
};

// The ASSERT checks leave only this helper, so a table goes on with its next case after a failure.
// Checking the sizes first keeps the loop from reading past a result that is too short.
void ExpectValue(const Outcome& outcome, const Value& expected, const char* label)
{
    ASSERT_TRUE(outcome.ok) << label;
    ASSERT_TRUE(outcome.pushed) << label;
    ASSERT_EQ(outcome.value.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(outcome.value[i], expected[i], 1e-6f) << label << " component " << i;
    }
}

// The first group of values shows the units: fTimeScale multiplies by elapsed seconds, so 250 ms
// turns {2, 4} into {0.5, 1}, whereas fAge gives the elapsed 16 as it is. An operand of add that
// is too narrow leaves the remaining components alone: {1, 2} plus {3} is {4, 2}.
TEST_F(ParticleNodeTest, ComputedNodesPushTheirValues)
{
    struct Case
    {
        const char* label;
        TParticleFunctionCreator creator;
        std::vector<Value> args;
        unsigned elapsed;
        Value expected;
    };
    // fFade takes a time, then key values with durations between them. With keys 0, 1 and 3 and
    // two durations of 10, time 5 is halfway from 0 to 1 and gives 0.5, time 15 is halfway from 1
    // to 3 and gives 2, and from 20 on the last key holds. vindex counts from 1, so 2 picks the 8
    // of {7, 8, 9}; fSelect counts from 0 and cuts 0.9 down to 0.
    const Case cases[] = {
        {"fTimeScale over 250 ms", &FTimeScale::CreateInstance, {{2, 4}}, 250, {0.5f, 1.0f}},
        {"fTimeScale while set up", &FTimeScale::CreateInstance, {{2, 4}}, 0, {0, 0}},
        {"fAge", &FAge::CreateInstance, {}, 16, {16}},
        {"fVec of scalars", &FVec::CreateInstance, {{1}, {2}, {3}}, 0, {1, 2, 3}},
        {"add", &FAdd::CreateInstance, {{1, 2}, {3, 4}}, 0, {4, 6}},
        {"add of a narrower operand", &FAdd::CreateInstance, {{1, 2}, {3}}, 0, {4, 2}},
        {"sub", &FSub::CreateInstance, {{1, 2}, {3, 5}}, 0, {-2, -3}},
        {"mul", &FMul::CreateInstance, {{1, 2}, {3}}, 0, {3, 6}},
        {"div", &FDiv::CreateInstance, {{1, 2}, {4}}, 0, {0.25f, 0.5f}},
        {"unm", &FUnm::CreateInstance, {{1, -2, 3}}, 0, {-1, 2, -3}},
        {"fLess 1 2", &FLt::CreateInstance, {{1}, {2}}, 0, {1}},
        {"fLess 2 2", &FLt::CreateInstance, {{2}, {2}}, 0, {0}},
        {"fLess NaN", &FLt::CreateInstance, {{kNaN}, {2}}, 0, {0}},
        {"fLessEqual 2 2", &FLe::CreateInstance, {{2}, {2}}, 0, {1}},
        {"fLessEqual NaN", &FLe::CreateInstance, {{2}, {kNaN}}, 0, {0}},
        {"fHsl red", &FHSL::CreateInstance, {{0, 1, 0.5f, 1}}, 0, {1, 0, 0, 1}},
        {"fDistance", &FDistance::CreateInstance, {{0, 0}, {3, 4}}, 0, {5}},
        {"fAlpha", &FAlpha::CreateInstance, {{1, 0.5f, 0.25f, 1}, {0.3f}}, 0, {1, 0.5f, 0.25f, 0.3f}},
        {"vindex", &FVIndex::CreateInstance, {{7, 8, 9}, {2}}, 0, {8}},
        {"fSelect", &FSelect::CreateInstance, {{1}, {10}, {20, 21}, {30}}, 0, {20, 21}},
        {"fSelect truncates", &FSelect::CreateInstance, {{0.9f}, {10}, {20}}, 0, {10}},
        {"fFade at 5", &FFade::CreateInstance, {{5}, {0}, {10}, {1}, {10}, {3}}, 0, {0.5f}},
        {"fFade at 15", &FFade::CreateInstance, {{15}, {0}, {10}, {1}, {10}, {3}}, 0, {2}},
        {"fFade at 25", &FFade::CreateInstance, {{25}, {0}, {10}, {1}, {10}, {3}}, 0, {3}},
        {"fFade before its start", &FFade::CreateInstance, {{-1}, {0}, {10}, {1}, {10}, {3}}, 0, {0}},
        {"fFade of one key", &FFade::CreateInstance, {{7}, {4, 5}}, 0, {4, 5}},
        {"fFade past a last duration", &FFade::CreateInstance, {{30}, {0}, {10}, {1}, {10}}, 0, {1}},
        {"fFade of colours",
         &FFade::CreateInstance,
         {{1}, {0, 0, 0, 1}, {2}, {1, 1, 1, 0}},
         0,
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"f2dRotation", &F2dRotation::CreateInstance, {{0}}, 0, {1, 0}},
    };
    for (const Case& c : cases) {
        ExpectValue(Eval(c.creator, c.args, c.elapsed), c.expected, c.label);
    }
}

// A refused evaluation must neither succeed nor push. Through the creator overload this is
// expected of the batch as well, wherever the node reports a fixed width for the arguments.
TEST_F(ParticleNodeTest, NodesFailOnArgumentsTheyCannotTake)
{
    struct Case
    {
        const char* label;
        TParticleFunctionCreator creator;
        std::vector<Value> args;
    };
    // One float wider than the largest value that the nodes in these cases accept.
    const Value wide = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"fTimeScale of two values", &FTimeScale::CreateInstance, {{1}, {2}}},
        {"fTimeScale wider than 4", &FTimeScale::CreateInstance, {wide}},
        {"fExpire of a vector", &FExpire::CreateInstance, {{1, 2}}},
        {"fAge with an argument", &FAge::CreateInstance, {{1}}},
        {"fVec of nothing", &FVec::CreateInstance, {}},
        {"fVec of five", &FVec::CreateInstance, {{1}, {2}, {3}, {4}, {5}}},
        {"add wider than 4", &FAdd::CreateInstance, {wide, wide}},
        {"add of one value", &FAdd::CreateInstance, {{1, 2}}},
        {"mul by a vector", &FMul::CreateInstance, {{1, 2}, {3, 4}}},
        {"div wider than 4", &FDiv::CreateInstance, {wide, {2}}},
        // Lua hands a unary minus its operand twice; the node takes one.
        {"unm of two values", &FUnm::CreateInstance, {{1}, {1}}},
        {"fLess of vectors", &FLt::CreateInstance, {{1, 2}, {2, 3}}},
        {"cycle of unequal widths", &FOpenCycle::CreateInstance, {{0}, {1, 2}, {4}}},
        {"fAlpha of a vector", &FAlpha::CreateInstance, {{1, 2}, {0.5f}}},
        {"fAlpha without its alpha", &FAlpha::CreateInstance, {{1, 2, 3, 4}}},
        {"vindex 0", &FVIndex::CreateInstance, {{7, 8, 9}, {0}}},
        {"vindex past the end", &FVIndex::CreateInstance, {{7, 8, 9}, {4}}},
        {"fRange of unequal widths", &FRange::CreateInstance, {{0}, {1, 2}}},
        {"fPick of nothing", &FPick::CreateInstance, {}},
        {"fSelect past its values", &FSelect::CreateInstance, {{3}, {10}, {20}, {30}}},
        {"fSelect before its values", &FSelect::CreateInstance, {{-1}, {10}, {20}}},
        {"fSelect of NaN past one value", &FSelect::CreateInstance, {{1}, {10}}},
        {"fFade without key values", &FFade::CreateInstance, {{1}}},
        {"fFade of values wider than 4", &FFade::CreateInstance, {{1}, wide}},
        {"f2dRadius around a scalar", &F2dRadius::CreateInstance, {{2}, {3}}},
        {"f2dRotation of a vector", &F2dRotation::CreateInstance, {{1, 2}}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Eval(c.creator, c.args);
        EXPECT_FALSE(outcome.ok) << c.label;
        EXPECT_FALSE(outcome.pushed) << c.label;
    }
}

TEST_F(ParticleNodeTest, EveryNodeChecksItsArgumentCountBeforeItsArguments)
{
    struct Case
    {
        const char* name;
        TParticleFunctionCreator creator;
        bool takesNothing; // evaluates without arguments
    };
    const Case cases[] = {
        {"FAssign", &FAssign::CreateInstance, false},
        {"FTimeScale", &FTimeScale::CreateInstance, false},
        {"FExpire", &FExpire::CreateInstance, false},
        {"FAge", &FAge::CreateInstance, true},
        {"FVec", &FVec::CreateInstance, false},
        {"FAdd", &FAdd::CreateInstance, false},
        {"FSub", &FSub::CreateInstance, false},
        {"FMul", &FMul::CreateInstance, false},
        {"FDiv", &FDiv::CreateInstance, false},
        {"FUnm", &FUnm::CreateInstance, false},
        {"FLt", &FLt::CreateInstance, false},
        {"FLe", &FLe::CreateInstance, false},
        {"FHSL", &FHSL::CreateInstance, false},
        {"FDistance", &FDistance::CreateInstance, false},
        {"FDebug", &FDebug::CreateInstance, true},
        {"FAlpha", &FAlpha::CreateInstance, false},
        {"FVIndex", &FVIndex::CreateInstance, false},
        {"FIndex", &FIndex::CreateInstance, false},
        {"FNewIndex", &FNewIndex::CreateInstance, false},
        {"FRange", &FRange::CreateInstance, false},
        {"FPick", &FPick::CreateInstance, false},
        {"FSelect", &FSelect::CreateInstance, false},
        {"FFade", &FFade::CreateInstance, false},
        {"F2dRadius", &F2dRadius::CreateInstance, false},
        {"F2dRotation", &F2dRotation::CreateInstance, false},
        {"FOpenCycle", &FOpenCycle::CreateInstance, false},
        {"FClosedCycle", &FClosedCycle::CreateInstance, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called with nothing, a batch frame has no widths at all; each node
        // must refuse on the count alone, one particle or a batch at a time.
        EXPECT_EQ(Eval(*c.creator(), {}).ok, c.takesNothing);
        EXPECT_EQ(EvalBatch(*c.creator(), {}, 0, false).ok, c.takesNothing);
        // Any other count merely evaluates or fails.
        std::vector<Value> args;
        // Counts one to six, all scalars of 1. The outcomes are dropped, but EvalBatch still
        // expects its lanes to agree on success and on their records. Their values may differ,
        // since cycles and random nodes can give every lane another one.
        for (int count = 1; count <= 6; ++count) {
            args.push_back({1});
            Eval(*c.creator(), args);
            EvalBatch(*c.creator(), args, 0, false);
        }
    }
}

// fExpire pushes 0 and spares the particle for zero; for anything else it pushes 1 and clears
// alive. The evaluation succeeds either way, so dying is not a failure.
TEST_F(ParticleNodeTest, ExpireEndsTheLifeOnAnyNonZeroValue)
{
    Outcome zero = Eval(&FExpire::CreateInstance, {{0}});
    ExpectValue(zero, {0}, "fExpire(0)");
    EXPECT_TRUE(zero.alive);
    // NaN belongs here because it compares unequal to zero, and a negative or fractional value
    // counts just as 1 would.
    for (float c : {0.5f, -1.0f, kNaN}) {
        Outcome outcome = Eval(&FExpire::CreateInstance, {{c}});
        ExpectValue(outcome, {1}, "fExpire of non-zero");
        EXPECT_FALSE(outcome.alive) << c;
    }
}

// Both cycles take a start, an end and a count. The open one divides the span by the count, 10 / 4
// = 2.5, and never hands out its end; the closed one divides by one less, 9 / 3 = 3, and reaches 9
// with its fourth value.
TEST_F(ParticleNodeTest, CyclesHandOutTheirValuesInTurn)
{
    auto open = FOpenCycle::CreateInstance();
    auto closed = FClosedCycle::CreateInstance();
    const float openValues[] = {0, 2.5f, 5, 7.5f, 0, 2.5f};
    const float closedValues[] = {0, 3, 6, 9, 0, 3};
    // The position in the cycle is kept in the node, so the same two nodes serve all six rounds.
    // Rounds five and six show the return to the start after four values.
    for (int i = 0; i < 6; ++i) {
        ExpectValue(Eval(*open, {{0}, {10}, {4}}), {openValues[i]}, "fOpenCycle(0, 10, 4)");
        ExpectValue(Eval(*closed, {{0}, {9}, {4}}), {closedValues[i]}, "fClosedCycle(0, 9, 4)");
    }
}

// FAssign takes a value, the float index to write from and the attribute's width. It writes as
// many floats as the value, the attribute and the rest of the record allow: four floats from index
// 10 end after 10 and 11. Only a base outside the record makes it fail.
TEST_F(ParticleNodeTest, AssignCopiesNoMoreThanTheAttributeAndTheRecordHold)
{
    struct Case
    {
        const char* label;
        Value value;
        float base;
        float width;
        bool ok;
        std::vector<int> written; // float indices that change, in order
    };
    const Case cases[] = {
        {"same width", {1, 2, 3, 4}, 5, 4, true, {5, 6, 7, 8}},
        {"narrower value", {1, 2}, 5, 4, true, {5, 6}},
        {"wider value is cut to the attribute", {1, 2, 3, 4}, 0, 2, true, {0, 1}},
        {"cut at the record's end", {1, 2, 3, 4}, 10, 4, true, {10, 11}},
        {"base past the record", {1}, 12, 1, false, {}},
        {"negative base", {1}, -1, 1, false, {}},
    };
    for (const Case& c : cases) {
        // The creator overload leaves the single run's writes in m_record, so the floats from
        // before are needed to tell changed from untouched.
        float before[12];
        std::copy(m_record, m_record + 12, before);
        const Outcome outcome = Eval(&FAssign::CreateInstance, {c.value, {c.base}, {c.width}});
        EXPECT_EQ(outcome.ok, c.ok) << c.label;
        EXPECT_FALSE(outcome.pushed) << c.label;
        for (int i = 0; i < 12; ++i) {
            // The place of a float in written is also the component it must hold: for {1, 2}
            // written to {5, 6}, float 6 is at place 1 and expects 2.
            auto at = std::find(c.written.begin(), c.written.end(), i);
            const float expected =
                at == c.written.end() ? before[i] : c.value[size_t(at - c.written.begin())];
            EXPECT_EQ(m_record[i], expected) << c.label << " float " << i;
        }
        // Restores the record so that the next case starts from untouched floats.
        std::copy(before, before + 12, m_record);
    }
}

// An index counts from 1, so the float read is base + index - 1: base 5 with index 2 gives float
// 6, which holds 106, and base 10 with index 2 gives float 11, the last one.
TEST_F(ParticleNodeTest, IndexReadsAndWritesOnlyInsideTheRecord)
{
    ExpectValue(Eval(&FIndex::CreateInstance, {{5}, {2}}), {106}, "pColor[2]");
    ExpectValue(Eval(&FIndex::CreateInstance, {{10}, {2}}), {111}, "last float");

    // Indices count from the attribute's base and may reach into the next
    // attribute, never out of the record.
    ExpectValue(Eval(&FIndex::CreateInstance, {{5}, {5}}), {109}, "pColor[5]");
    // These pairs of base and index lead to floats 12, -1 and -291, one just past the record and
    // two before it.
    const Value outside[][2] = {{{10}, {3}}, {{0}, {0}}, {{10}, {-300}}};
    for (const auto& c : outside) {
        const Outcome outcome = Eval(&FIndex::CreateInstance, {c[0], c[1]});
        EXPECT_FALSE(outcome.ok) << c[0][0] << " " << c[1][0];
        // The message quotes the index as the script gave it, not the float it leads to.
        EXPECT_TRUE(Logged("Out of range parameter index [" + std::to_string(int(c[1][0])) + "]"));
    }

    // Writes float 5 + 4 - 1 = 8 and also pushes the value written, unlike FAssign, which pushes
    // nothing.
    ExpectValue(Eval(&FNewIndex::CreateInstance, {{5}, {4}, {0.25f}}), {0.25f}, "newindex");
    EXPECT_EQ(m_record[8], 0.25f);
    for (const auto& c : outside) {
        float before[12];
        std::copy(m_record, m_record + 12, before);
        EXPECT_FALSE(Eval(&FNewIndex::CreateInstance, {c[0], c[1], {7}}).ok) << c[0][0] << " " << c[1][0];
        // A refused write must leave all 12 floats as they were, not just report failure.
        EXPECT_TRUE(std::equal(before, before + 12, m_record)) << c[0][0] << " " << c[1][0];
    }
    // A base of -1 stands for a parameter of the system when FIndex reads; FNewIndex refuses to
    // write through it here.
    EXPECT_FALSE(Eval(&FNewIndex::CreateInstance, {{-1}, {1}, {7}}).ok);
}

// The member gives a base and a width, so {5, 4} reads floats 5 to 8. The member {10, 4} would
// need floats up to 13 and fails as a whole; a read is not cut short the way FAssign cuts a write.
TEST_F(ParticleNodeTest, AttributesAreReadOnlyInsideTheRecord)
{
    FGetParticleParam colour(ParticleMember{5, 4});
    ExpectValue(Eval(colour, {}), {105, 106, 107, 108}, "pColor");
    // The width comes from the member, so no argument widths are needed to ask for it.
    EXPECT_EQ(colour.GetResultSize(0, nullptr), 4);
    FGetParticleParam beyond(ParticleMember{10, 4});
    EXPECT_FALSE(Eval(beyond, {}).ok);
}

// One constant for each width from 1 to 4. FPush answers with the class name of its base, so the
// name does not tell constants apart.
TEST_F(ParticleNodeTest, ConstantsPushThemselves)
{
    FPush<float> scalar(2.5f);
    FPush<TVec2> vec2(TVec2(1, 2));
    FPush<TVec3> vec3(TVec3(1, 2, 3));
    FPush<TVec4> vec4(TVec4(1, 2, 3, 4));
    ExpectValue(Eval(scalar, {}), {2.5f}, "float");
    ExpectValue(Eval(vec2, {}), {1, 2}, "TVec2");
    ExpectValue(Eval(vec3, {}), {1, 2, 3}, "TVec3");
    ExpectValue(Eval(vec4, {}), {1, 2, 3, 4}, "TVec4");
    EXPECT_STREQ(vec4.GetClassName(), "TParticleFunction");
    EXPECT_TRUE(vec4.IsKindOf(TParticleFunction::GetClassId()));
}

// A colour has four components, so three are refused, and the argument count has a message of its
// own. The first expected text begins at the bracket that closes the place of the report, which
// leaves file and line open.
TEST_F(ParticleNodeTest, HslReportsItsMistakes)
{
    EXPECT_FALSE(Eval(&FHSL::CreateInstance, {{0, 1, 0.5f}}).ok);
    EXPECT_TRUE(Logged("): fHsl: Parameter not a Color() value"));
    EXPECT_FALSE(Eval(&FHSL::CreateInstance, {{0, 1, 0.5f, 1}, {1}}).ok);
    EXPECT_TRUE(Logged("fHsl: Wrong number of parameters. Expecting 1, found 2"));
}

// FDebug succeeds without a result. Each argument is written in brackets with six decimals and
// followed by a space, even the last one before the line break.
TEST_F(ParticleNodeTest, DebugLogsItsArguments)
{
    const Outcome outcome = Eval(&FDebug::CreateInstance, {{1, 2}, {3}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.pushed);
    EXPECT_TRUE(Logged("Particle Values: (1.000000,2.000000) (3.000000) \n"));
}

// IsKindOf accepts the class itself and its base, while IsClass accepts the exact class only.
// FGetParticleParam answers with its base's name, as FPush does.
TEST_F(ParticleNodeTest, ClassesAnswerTheirIdentity)
{
    auto add = FAdd::CreateInstance();
    EXPECT_STREQ(add->GetClassName(), "FAdd");
    EXPECT_TRUE(add->IsKindOf(FAdd::GetClassId()));
    EXPECT_TRUE(add->IsKindOf(TParticleFunction::GetClassId()));
    EXPECT_TRUE(add->IsClass(FAdd::GetClassId()));
    EXPECT_FALSE(add->IsKindOf(FSub::GetClassId()));
    EXPECT_FALSE(add->IsClass(TParticleFunction::GetClassId()));
    EXPECT_STREQ(FHSL::CreateInstance()->GetClassName(), "FHSL");
    FGetParticleParam member(ParticleMember{0, 2});
    EXPECT_STREQ(member.GetClassName(), "TParticleFunction");
    EXPECT_FALSE(member.IsKindOf(FAdd::GetClassId()));
}

// The stack has two limits, one on floats and one on slots, and each is reached on a stack of its
// own.
TEST_F(ParticleNodeTest, TheStackRefusesValuesThatDoNotFit)
{
    TParticleStack stack;
    ParticleEvalContext context;
    context.values = &stack.GetBuffer();
    const float four[4] = {1, 2, 3, 4};
    // Values of four floats use up the floats first. After that even a single float is refused,
    // and the refused push leaves top where it was.
    for (unsigned i = 0; i < kParticleStackFloats / 4; ++i) {
        ASSERT_TRUE(ParticleValueBuffer::PushValue(context, four, 4)) << i;
    }
    EXPECT_FALSE(ParticleValueBuffer::PushValue(context, four, 1));
    EXPECT_EQ(context.top, kParticleStackFloats / 4);

    ParticleEvalContext slots;
    TParticleStack other;
    slots.values = &other.GetBuffer();
    // Values of one float use up the slots instead.
    for (unsigned i = 0; i < kParticleStackSlots; ++i) {
        ASSERT_TRUE(ParticleValueBuffer::PushValue(slots, four, 1)) << i;
    }
    EXPECT_FALSE(ParticleValueBuffer::PushValue(slots, four, 1));
    EXPECT_FALSE(ParticleValueBuffer::PushValue(context, four, 0));
}

TEST_F(ParticleNodeTest, AFailingNodeStopsTheStreamForItsParticleOnly)
{
    // (1, 2) -> float 0, then fVec() fails, then 3 -> float 2 never runs.
    ParticleStream stream;
    // Entries are given as node, argument count and result width. The width stays 0 because the
    // stream is run directly and not appended to a program, which is where widths are added up.
    auto push = [&](std::shared_ptr<TParticleFunction> node, uint8_t args) {
        stream.push_back(ParticleStreamEntry{std::move(node), args, 0});
    };
    push(std::make_shared<FPush<TVec2>>(TVec2(1, 2)), 0);
    push(std::make_shared<FPush<float>>(0.0f), 0);
    push(std::make_shared<FPush<float>>(2.0f), 0);
    // Takes all three values pushed so far, leaving nothing on the stack for the fVec() after it.
    push(FAssign::CreateInstance(), 3);
    push(FVec::CreateInstance(), 0);
    push(std::make_shared<FPush<float>>(3.0f), 0);
    push(std::make_shared<FPush<float>>(2.0f), 0);
    push(std::make_shared<FPush<float>>(1.0f), 0);
    push(FAssign::CreateInstance(), 3);

    TParticleStack stack;
    ParticleEvalContext context;
    context.values = &stack.GetBuffer();
    RunParticleStream(stream, m_view, context);
    EXPECT_EQ(m_record[0], 1.0f);
    EXPECT_EQ(m_record[1], 2.0f);
    // Still its starting value, so nothing after the failing node ran, while the assignment before
    // it stands. The particle itself stays alive.
    EXPECT_EQ(m_record[2], 102.0f);
    EXPECT_TRUE(m_view.alive);
}

// A place is put in front as file(line): and left out when only a message is given. Every call of
// GetFailure answers the same object.
TEST_F(ParticleNodeTest, FailureReportsNameTheirPlace)
{
    GetFailure().Report("Something odd", 42, "nodes.cpp");
    EXPECT_TRUE(Logged("nodes.cpp(42): Something odd"));
    GetFailure().Report("Just this");
    EXPECT_TRUE(Logged("Just this"));
    EXPECT_EQ(&GetFailure(), &GetFailure());
}

// Adds a particle system, which the base fixture leaves null, and starts every test from the same
// random state.
class RandomNodeTest : public ParticleNodeTest
{
protected:
    void SetUp() override
    {
        ParticleNodeTest::SetUp();
        m_owner = std::make_unique<TLuaParticleSystem>();
        m_system = m_owner.get();
        const uint32_t key[4] = {1, 2, 3, 4};
        // The random state is shared by all systems, so without this the draws would depend on the
        // tests that ran before.
        TLuaParticleSystem::SeedSharedRandom(key, 4);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the system goes before the base fixture is torn
        // down.
        m_owner.reset();
        ParticleNodeTest::TearDown();
    }

    std::unique_ptr<TLuaParticleSystem> m_owner;
};

// Random results cannot be compared with fixed values, so 50 rounds check properties instead:
// fRange draws each component between its own two bounds, and f2dRadius gives a point at the given
// distance from the origin or from the centre passed second.
TEST_F(RandomNodeTest, RandomNodesStayInTheirRanges)
{
    // Batches draw in another order than single particles: each is checked
    // on its own.
    for (int i = 0; i < 50; ++i) {
        for (bool batched : {false, true}) {
            // sameLanes is false because every lane draws for itself.
            const Outcome range = batched ? EvalBatch(*FRange::CreateInstance(), {{0, 10}, {1, 20}}, 0, false)
                                          : Eval(*FRange::CreateInstance(), {{0, 10}, {1, 20}});
            ASSERT_TRUE(range.pushed);
            EXPECT_GE(range.value[0], 0.0f);
            EXPECT_LE(range.value[0], 1.0f);
            EXPECT_GE(range.value[1], 10.0f);
            EXPECT_LE(range.value[1], 20.0f);
        }

        const Outcome around = Eval(*F2dRadius::CreateInstance(), {{2}});
        ASSERT_TRUE(around.pushed);
        EXPECT_NEAR(std::hypot(around.value[0], around.value[1]), 2.0f, 1e-5f);

        const Outcome centred = Eval(*F2dRadius::CreateInstance(), {{2}, {5, 5}});
        ASSERT_TRUE(centred.pushed);
        EXPECT_NEAR(std::hypot(centred.value[0] - 5, centred.value[1] - 5), 2.0f, 1e-5f);

        // With a single candidate the pick is certain. With several, a whole argument is chosen,
        // width included, so the result must equal one of the three values.
        ExpectValue(Eval(*FPick::CreateInstance(), {{5, 6}}), {5, 6}, "fPick of one");
        const Outcome pick = Eval(*FPick::CreateInstance(), {{1}, {2, 2}, {3}});
        ASSERT_TRUE(pick.pushed);
        EXPECT_TRUE(pick.value == Value{1} || pick.value == (Value{2, 2}) || pick.value == Value{3});
    }
}

// Each draw comes from a new node, so only the shared random state links the two. Seeding again
// right before the second draw must repeat all three components exactly.
TEST_F(RandomNodeTest, SeedingRepeatsTheDraws)
{
    const uint32_t key[4] = {9, 8, 7, 6};
    TLuaParticleSystem::SeedSharedRandom(key, 4);
    const Outcome first = Eval(*FRange::CreateInstance(), {{0, 0, 0}, {1, 1, 1}});
    TLuaParticleSystem::SeedSharedRandom(key, 4);
    const Outcome second = Eval(*FRange::CreateInstance(), {{0, 0, 0}, {1, 1, 1}});
    EXPECT_EQ(first.value, second.value);
}

TEST_F(RandomNodeTest, ParametersAreIndexedWithinTheirWidth)
{
    FPush<TVec2> position(TVec2(3, 4));
    // The first parameter added is known as -1, and that number then takes the place of a record
    // base in FIndex and ParticleMember.
    EXPECT_EQ(m_system->AddParameter(str("dPos"), &position), -1);
    ExpectValue(Eval(&FIndex::CreateInstance, {{-1}, {2}}), {4}, "dPos[2]");
    FGetParticleParam read(ParticleMember{-1, 2});
    ExpectValue(Eval(read, {}), {3, 4}, "dPos");

    // A parameter ends at its own width, so index 3 of a two-float value fails, whereas an index
    // into the record may run on into the next attribute. The number -2 matches nothing, as only
    // one parameter was added.
    EXPECT_FALSE(Eval(&FIndex::CreateInstance, {{-1}, {3}}).ok);
    EXPECT_TRUE(Logged("Out of range parameter index [3] when indexing dPos"));
    EXPECT_FALSE(Eval(&FIndex::CreateInstance, {{-2}, {1}}).ok);
    FGetParticleParam missing(ParticleMember{-2, 2});
    EXPECT_FALSE(Eval(missing, {}).ok);
}

} // namespace
