/*
 * Checks the path from a Lua call through an exported closure to C++ and back. The fixture
 * registers the members of one Receiver, and the free function Twice, as globals of a TScript;
 * each test runs Lua text that calls them, then compares what the Receiver recorded or what the
 * script stored in its globals. The closures hold the Receiver by address, so it must stay in
 * place while the script can call it.
 */
#include "core/script/script_export.h"

#include "core/script/script.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace QL50;

namespace {

// Records what the exported functions receive.
class Receiver
{
public:
    void TakeInt(int value) { ints.push_back(value); }
    void TakeFloat(float value) { floats.push_back(value); }
    void TakeDouble(double value) { doubles.push_back(value); }
    void TakeBool(bool value) { bools.push_back(value); }
    // The const reference decays to str when the reader is chosen, so this and TakeTwo's by-value
    // str use the same conversion.
    void TakeStr(const str& value) { texts.push_back(value.c_str()); }
    void TakeTwo(int a, str b) { texts.push_back(std::to_string(a) + ":" + b.c_str()); }
    void TakeTable(TLuaTable* table)
    {
        tables.push_back(table);
        // The default of -1 marks an argument without a number n, as when the script passes 5
        // instead of a table.
        tableNumbers.push_back(table->GetNumber("n", -1));
    }
    // Runs the script while the table argument is in use: the argument must
    // survive the script's own release of temporaries.
    void TakeTableAndRunScript(TLuaTable* table)
    {
        // This nested run deletes the script's temporaries. The table is handed over only when the
        // call ends, so the read below still finds it.
        script->DoLuaString("local x = 1");
        tableNumbers.push_back(table->GetNumber("n", -1));
    }

    void FailWithTable(TLuaTable*) { luaL_error(script->GetState(), "failed inside"); }

    bool GiveBool() { return true; }
    int GiveInt() { return -7; }
    // A const member, so it goes through the const form of TMember. The largest 32-bit value would
    // come out as -1 if it were pushed as a signed int.
    unsigned GiveUnsigned() const { return 4294967295u; }
    float GiveFloat() { return 0.25f; }
    str GiveStr() { return str("text"); }

    int Raw(lua_State* L)
    {
        // The count is taken before anything is pushed, so it is the number of Lua arguments: 3
        // for Raw(1, 2, 3).
        lua_pushnumber(L, lua_gettop(L));
        lua_pushstring(L, "raw");
        return 2;
    }

    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<bool> bools;
    std::vector<std::string> texts;
    std::vector<double> tableNumbers;
    std::vector<TLuaTable*> tables;
    TScript* script = nullptr;
};

// A member of a second, virtual base: its member-function pointer carries an
// adjustment of the object address and is twice the size of a plain pointer.
struct FirstBase
{
    int padding = 1;
};

struct SecondBase
{
    virtual ~SecondBase() = default;
    virtual int Value(int add) { return add; }
    int base = 100;
};

struct Derived : FirstBase, SecondBase
{
    // Uses fields of both bases, so a call on a wrongly adjusted object would give a wrong sum.
    int Value(int add) override { return base + add + padding; }
};

int Twice(int value)
{
    return value * 2;
}

class ScriptExportTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        // The base is set up first; the script itself already exists, since it is a member of the
        // fixture.
        ScriptTestBase::SetUp();
        L = m_script.GetState();
        m_receiver.script = &m_script;
        RegisterScriptFunction(L, "TakeInt", &m_receiver, &Receiver::TakeInt);
        RegisterScriptFunction(L, "TakeFloat", &m_receiver, &Receiver::TakeFloat);
        RegisterScriptFunction(L, "TakeDouble", &m_receiver, &Receiver::TakeDouble);
        RegisterScriptFunction(L, "TakeBool", &m_receiver, &Receiver::TakeBool);
        RegisterScriptFunction(L, "TakeStr", &m_receiver, &Receiver::TakeStr);
        RegisterScriptFunction(L, "TakeTwo", &m_receiver, &Receiver::TakeTwo);
        RegisterScriptFunction(L, "TakeTable", &m_receiver, &Receiver::TakeTable);
        RegisterScriptFunction(L, "TakeTableAndRunScript", &m_receiver, &Receiver::TakeTableAndRunScript);
        RegisterScriptFunction(L, "GiveBool", &m_receiver, &Receiver::GiveBool);
        RegisterScriptFunction(L, "GiveInt", &m_receiver, &Receiver::GiveInt);
        RegisterScriptFunction(L, "GiveUnsigned", &m_receiver, &Receiver::GiveUnsigned);
        RegisterScriptFunction(L, "GiveFloat", &m_receiver, &Receiver::GiveFloat);
        RegisterScriptFunction(L, "GiveStr", &m_receiver, &Receiver::GiveStr);
        RegisterScriptFunction(L, "Raw", &m_receiver, &Receiver::Raw);
        RegisterScriptFunction(L, "FailWithTable", &m_receiver, &Receiver::FailWithTable);
        RegisterScriptFunction(L, "Twice", &Twice);
    }

    // A failed assertion here leaves only this helper: the test goes on with its next line.
    void Run(const std::string& code) { ASSERT_EQ(m_script.DoLuaString(code.c_str()), 0) << code; }

    std::string Global(const char* name)
    {
        // Going through Lua's tostring gives text for nil and booleans too, for which lua_tostring
        // returns a null pointer.
        lua_getglobal(L, "tostring");
        lua_getglobal(L, name);
        lua_call(L, 1, 1);
        // Copied before the pop, after which Lua may collect the string.
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    TScript m_script;
    Receiver m_receiver;
    lua_State* L = nullptr;
};

TEST_F(ScriptExportTest, ArgumentsConvertByParameterType)
{
    struct Case
    {
        const char* argument;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asStr;
    };
    // Each row is one Lua expression and what it becomes as int, float, bool and str. Numeric
    // strings convert, zero is true in Lua, and numbers out of range stop at the limits of int but
    // become infinite as floats. The lowest int is written as a difference because 2147483648 does
    // not fit an int literal.
    const Case cases[] = {
        {"2.9", 2, 2.9f, true, "2.9"},
        {"-2.9", -2, -2.9f, true, "-2.9"},
        {"nil", 0, 0.0f, false, ""},
        {"false", 0, 0.0f, false, ""},
        {"0", 0, 0.0f, true, "0"},
        {"'12'", 12, 12.0f, true, "12"},
        {"'word'", 0, 0.0f, true, "word"},
        {"{}", 0, 0.0f, true, ""},
        {"1e300", 2147483647, INFINITY, true, "1e+300"},
        {"-1e300", -2147483647 - 1, -INFINITY, true, "-1e+300"},
        {"0/0", 0, NAN, true, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Assigned in place, so the address held by the registered closures stays good. It also
        // clears the script pointer, which the functions called here do not use.
        m_receiver = Receiver{};
        const std::string a = c.argument;
        Run("TakeInt(" + a + ") TakeFloat(" + a + ") TakeBool(" + a + ") TakeStr(" + a + ") TakeDouble(" + a +
            ")");
        ASSERT_EQ(m_receiver.ints.size(), 1u);
        EXPECT_EQ(m_receiver.ints[0], c.asInt);
        // A NaN equals nothing, itself included, so it needs a test of its own.
        if (std::isnan(c.asFloat)) {
            EXPECT_TRUE(std::isnan(m_receiver.floats[0]));
        } else {
            EXPECT_EQ(m_receiver.floats[0], c.asFloat);
        }
        EXPECT_EQ(m_receiver.bools[0], c.asBool);
        // The text of a NaN is not compared, as it may print with or without a sign.
        if (std::string(c.argument) != "0/0") {
            EXPECT_EQ(m_receiver.texts[0], c.asStr);
        }
    }
}

TEST_F(ScriptExportTest, MembersOfASecondVirtualBaseAreCalledOnTheRightObject)
{
    static_assert(sizeof(&SecondBase::Value) > sizeof(void*), "a wide member-function pointer");
    Derived derived;
    // The object is a Derived while the member belongs to SecondBase, so the record keeps the two
    // types apart and the call converts the address.
    RegisterScriptFunction(L, "Value", &derived, &SecondBase::Value);
    Run("value = Value(10)");
    // 100 from SecondBase, 10 from the argument and 1 from FirstBase; the virtual call must reach
    // the override.
    EXPECT_EQ(Global("value"), "111");
}

TEST_F(ScriptExportTest, ExtraArgumentsAreIgnoredAndMissingOnesReadAsNil)
{
    Run("TakeTwo(1, 'a', 'extra') TakeTwo(2) TakeTwo()");
    // A missing number reads as 0 and a missing string as empty, hence "2:" and "0:".
    EXPECT_EQ(m_receiver.texts, (std::vector<std::string>{"1:a", "2:", "0:"}));
}

TEST_F(ScriptExportTest, ResultsArePushedByType)
{
    // table.concat takes only strings and numbers, so the boolean goes through tostring. The last
    // entry counts the results of a void function: 0, not one nil.
    Run("r = table.concat({tostring(GiveBool()), GiveInt(), string.format('%.0f', GiveUnsigned()), "
        "GiveFloat(), "
        "GiveStr(), select('#', TakeInt(1))}, ',')");
    EXPECT_EQ(Global("r"), "true,-7,4294967295,0.25,text,0");
}

TEST_F(ScriptExportTest, FreeAndRawFunctionsAreExportedTheSameWay)
{
    Run("a = Twice(21) b, c = Raw(1, 2, 3)");
    EXPECT_EQ(Global("a"), "42");
    EXPECT_EQ(Global("b"), "3");
    EXPECT_EQ(Global("c"), "raw");
}

TEST_F(ScriptExportTest, RegisteringANameAgainReplacesTheFunctionAndNilUnregistersIt)
{
    Receiver other;
    RegisterScriptFunction(L, "TakeInt", &other, &Receiver::TakeInt);
    Run("TakeInt(5)");
    EXPECT_TRUE(m_receiver.ints.empty());
    EXPECT_EQ(other.ints, (std::vector<int>{5}));
    // pcall turns the call of a nil value into false instead of ending the run. Clearing the
    // global also removes the closure's way to "other" before that object dies.
    Run("TakeInt = nil ok = pcall(TakeInt, 1)");
    EXPECT_EQ(Global("ok"), "false");
}

TEST_F(ScriptExportTest, ATableArgumentLivesUntilTheScriptNextRuns)
{
    Run("TakeTable({n = 3}) TakeTable(5)");
    // Both calls belong to one run; the second passes a number, so reading n falls back to -1.
    EXPECT_EQ(m_receiver.tableNumbers, (std::vector<double>{3, -1}));
    // Still valid now: the script has not run since.
    EXPECT_EQ(m_receiver.tables.front()->GetNumber("n", -2), 3);

    Run("TakeTableAndRunScript({n = 9})");
    EXPECT_EQ(m_receiver.tableNumbers.back(), 9) << "the argument outlives the script run inside the call";
}

TEST_F(ScriptExportTest, LuaErrorsInsideAFunctionReachTheCallersProtectedCall)
{
    Run("ok, message = pcall(FailWithTable, {})");
    EXPECT_EQ(Global("ok"), "false");
    // Searched for as a part, because Lua may put a position before the message.
    EXPECT_NE(Global("message").find("failed inside"), std::string::npos);
}

} // namespace
