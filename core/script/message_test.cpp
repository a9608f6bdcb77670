/*
 * Runs Lua message objects through a Lua state: which fields scripts can read, who frees the
 * message, which values are refused, and how a posted object passes through the window manager to
 * the script. The fixture takes the Lua state of a fake window script and registers the message
 * functions there; tests that post also make a window manager. Scripts go through Run, which
 * empties the Lua stack, so what one script leaves for the next is kept in Lua globals such as
 * gKept.
 */
#include "core/script/message.h"

#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace QL50;
using namespace QL50::window_test;

namespace {

// Counts the messages alive, to see the collector free them.
class CountedMessage : public TMessage
{
public:
    CountedMessage(int type, const char* name) : TMessage(type, name, nullptr) { ++alive; }
    ~CountedMessage() override { --alive; }
    // A balance, not a total: construction adds one and destruction takes one away, so 0 means
    // that no such message is left.
    static int alive;
};

int CountedMessage::alive = 0;

class MessageTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_script = std::make_unique<FakeWindowScript>();
        L = m_script->GetState();
        CreateMessageMetatable(L);
        RegisterScriptFunction(L, "CreateNamedMessage", &CreateNamedMessage);
        RegisterScriptFunction(L, "PostMessage", &LuaPostMessage);
        RegisterScriptFunction(L, "PostMessageToParent", &LuaPostMessageToParent);
    }

    void TearDown() override
    {
        // The manager can still hold the script pointer given to SetScript, so it goes before the
        // script and its Lua state.
        m_manager.reset();
        m_script.reset();
        ScriptTestBase::TearDown();
    }

    std::string Run(const char* code)
    {
        // On failure luaL_dostring leaves the error text on the top of the stack, which the
        // expectation prints.
        EXPECT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        // This also drops whatever a test pushed before calling Run. The result is copied first,
        // because lua_tostring returns memory that belongs to Lua.
        lua_settop(L, 0);
        return result;
    }

    std::unique_ptr<FakeWindowScript> m_script;
    std::unique_ptr<TWindowManager> m_manager;
    lua_State* L = nullptr;
};

TEST_F(MessageTest, LuaReadsTypeAndNameAndNothingElse)
{
    EXPECT_EQ(Run("local m = CreateNamedMessage(1001, 'done') return m.type .. ':' .. m.name"), "1001:done");
    EXPECT_EQ(Run("local m = CreateNamedMessage(3, 'x') return tostring(m.foo)"), "nil");
    // The type is an int in C++, so 2.9 loses its fraction when the message is made and reads back
    // as 2.
    EXPECT_EQ(Run("local m = CreateNamedMessage(2.9, 'x') return tostring(m.type)"), "2");
}

TEST_F(MessageTest, TheCollectorFreesADroppedMessage)
{
    PushMessage(L, new CountedMessage(4, "key"));
    EXPECT_EQ(CountedMessage::alive, 1);
    // The stack held the last reference, so the full collection runs "__gc", which destroys the
    // message.
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(CountedMessage::alive, 0);
}

TEST_F(MessageTest, OnlyMessageObjectsAreReadAsMessages)
{
    PushMessage(L, new TMessage(3, "ok", nullptr));
    lua_pushstring(L, "a string");
    // A plain userdata without the message metatable: being a userdata is not enough.
    lua_newuserdata(L, sizeof(void*));
    lua_newtable(L);
    lua_pushnil(L);
    EXPECT_NE(GetLuaMessage(L, 1), nullptr);
    EXPECT_EQ(GetLuaMessage(L, 2), nullptr);
    EXPECT_EQ(GetLuaMessage(L, 3), nullptr);
    EXPECT_EQ(GetLuaMessage(L, 4), nullptr);
    EXPECT_EQ(GetLuaMessage(L, 5), nullptr);
}

TEST_F(MessageTest, PostingSomethingThatIsNoMessageIsIgnoredWithALogLine)
{
    m_manager = std::make_unique<TWindowManager>();
    const char* const calls[] = {
        "PostMessage('close')",        "PostMessage(io)",         "PostMessage()",
        "PostMessage(newproxy(true))", "PostMessageToParent(42)",
    };
    for (const char* call : calls) {
        Run(call);
    }
    m_manager->ProcessMessages();
    EXPECT_TRUE(m_script->messages.empty());
    EXPECT_TRUE(Logged("PostMessage ignores an argument that is not a message (a string)"));
    EXPECT_TRUE(Logged("PostMessage ignores an argument that is not a message (a userdata)"));
    EXPECT_TRUE(Logged("PostMessageToParent ignores an argument that is not a message (a number)"));
}

TEST_F(MessageTest, APostedLuaMessageReachesTheScriptAsTheSameObject)
{
    m_manager = std::make_unique<TWindowManager>();
    m_manager->SetScript(m_script.get());
    m_manager->PushModal(NewModal("screen", TRect(0, 0, 100, 100)));
    Run("gSent = CreateNamedMessage(1001, 'hello') PostMessage(gSent)");
    m_manager->ProcessMessages();
    ASSERT_EQ(m_script->messages, std::vector<std::string>{"1001 hello"});
    // rawequal compares identity, so true means that the posted object itself came back, not a
    // second object around the same message.
    EXPECT_EQ(Run("return tostring(rawequal(gDelivered, gSent))"), "true");
}

TEST_F(MessageTest, AWrapperKeepsTheLuaObjectAndResolvesToItsMessage)
{
    Run("gKept = CreateNamedMessage(7, 'edit')");
    lua_getglobal(L, "gKept");
    // The Lua object owns this message, so the pointer is good only while something keeps that
    // object alive.
    TMessage* inner = GetLuaMessage(L, -1);
    auto wrapper = std::make_unique<TLuaMessageWrapper>(L);
    // The constructor popped the stack's reference and this clears the global, which leaves the
    // wrapper to keep the object through the collection below.
    Run("gKept = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(wrapper->GetType(), 7);
    EXPECT_EQ(wrapper->GetName(), str("edit"));
    EXPECT_EQ(wrapper->Resolve(), inner);
    EXPECT_TRUE(wrapper->IsKindOf(TMessage::GetClassId()));
    EXPECT_TRUE(wrapper->IsKindOf(TLuaMessageWrapper::GetClassId()));
    wrapper->PushObject();
    EXPECT_EQ(GetLuaMessage(L, -1), inner);
    lua_pop(L, 1);
}

TEST_F(MessageTest, PostMessageToParentAddressesTheTopModalWindowsParent)
{
    m_manager = std::make_unique<TWindowManager>();
    std::vector<std::string> journal;
    auto* below = new ProbeWindow(&journal, "below", TRect(0, 0, 100, 100));
    TModalWindow* screen = NewModal("screen", TRect(0, 0, 100, 100));
    m_manager->PushModal(screen);
    screen->AddChild(below, false);
    TModalWindow* dialog = NewModal("dialog", TRect(0, 0, 50, 50));
    m_manager->PushModal(dialog);
    // Pushing the dialog made it a child of the screen. It moves below a plain window, so that the
    // parent addressed is not itself a modal window.
    screen->RemoveChild(dialog);
    below->AddChild(dialog, false); // the dialog's parent is a plain window
    below->takesMessages = true;

    Run("PostMessageToParent(CreateNamedMessage(1002, 'up'))");
    m_manager->ProcessMessages();
    EXPECT_EQ(journal, std::vector<std::string>{"below message 1002 up"});
}

} // namespace
