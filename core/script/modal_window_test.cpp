/*
 * Checks modal windows stacked in a window manager: hot keys, Enter and Escape, close and link
 * messages, focus, the dialog's clock and the message sent when it is destroyed. The fixture
 * pushes a dialog over a screen, and fake buttons and probe windows write what reaches them into
 * one journal, which the tests compare in order. Links go to a recorder instead of the platform's
 * opener. Some tests send events through the manager to cover the routing; others call a handler
 * directly to see whether it takes the input.
 */
#include "core/script/modal_window.h"

#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

// Global because the opener is a plain function pointer, which cannot carry a fixture with it.
// SetUp empties it for each test.
std::vector<std::string> g_opened;

bool RecordUrl(const str& url)
{
    g_opened.push_back(url.c_str());
    return true;
}

class ModalWindowTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        g_opened.clear();
        TModalWindow::SetUrlOpener(&RecordUrl);
        m_manager = std::make_unique<TWindowManager>();
        m_screen = NewModal("screen", TRect(0, 0, 300, 200));
        m_manager->PushModal(m_screen);
        m_dialog = NewModal("dialog", TRect(0, 0, 300, 200));
        m_manager->PushModal(m_dialog);
    }
    void TearDown() override
    {
        m_manager.reset();
        // Null brings back the platform's opener, so the recorder does not stay installed after
        // the test.
        TModalWindow::SetUrlOpener(nullptr);
        ScriptTestBase::TearDown();
    }

    FakeButton* AddButton(const char* name, uint32_t flags = 0)
    {
        auto* button = new FakeButton(&journal, name, flags);
        m_dialog->AddChild(button, false);
        return button;
    }

    void Key(int key, int modifiers)
    {
        m_manager->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, key, modifiers));
    }

    // The fakes keep its address, so it is declared before the manager and outlives the windows.
    Journal journal;
    std::unique_ptr<TWindowManager> m_manager;
    TModalWindow* m_screen = nullptr;
    TModalWindow* m_dialog = nullptr;
};

TEST(NormalizeHotKeyTest, NamesTakeOneCanonicalForm)
{
    struct Case
    {
        const char* name;
        const char* normal;
    };
    // "control-" and "ctrl-" fold into one spelling, and the modifiers are put in order. "q" is a
    // single letter and goes to upper case, while "F5" and "PageUp" are longer and go to lower
    // case.
    const Case cases[] = {
        {"control-shift-s", "shift-ctrl-S"},
        {"Shift-Ctrl-S", "shift-ctrl-S"},
        {"alt-x", "alt-X"},
        {"@s", "@S"},
        {"@Escape", "@escape"},
        {"F5", "f5"},
        {"q", "Q"},
        {"@", "@"},
        {"ctrl-PageUp", "ctrl-pageup"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(TModalWindow::NormalizeHotKey(c.name).c_str()), c.normal) << c.name;
    }
}

TEST_F(ModalWindowTest, HotKeysPressTheirButtonWithTheRightModifiersAndSwallowTheCharacter)
{
    AddButton("save");
    AddButton("any");
    AddButton("quit");
    m_dialog->RegisterHotKey("ctrl-s", "save");
    m_dialog->RegisterHotKey("@x", "any");
    m_dialog->RegisterHotKey("@Escape", "quit");

    struct Case
    {
        int key;
        int modifiers;
        const char* clicked; // empty: nothing
    };
    // "ctrl-s" fires with Control alone: S without modifiers and S with Shift added do nothing.
    // The "@" bindings for X and Escape fire whatever modifiers are held.
    const Case cases[] = {
        {'S', kModifierControl, "save"},
        {'S', 0, ""},
        {'S', kModifierShift | kModifierControl, ""},
        {'X', 0, "any"},
        {'X', kModifierAlt | kModifierShift, "any"},
        {27, kModifierControl, "quit"},
    };
    for (const Case& c : cases) {
        journal.clear();
        Key(c.key, c.modifiers);
        const Journal expected = *c.clicked ? Journal{std::string(c.clicked) + " click"} : Journal{};
        EXPECT_EQ(journal, expected) << c.key << " " << c.modifiers;
        // The character that follows a fired hot key never arrives.
        const bool swallowed = m_dialog->HandleEvent(MakeEvent(kEventCharacter, 0, 0, 'z'), false);
        // When no hot key fired, nothing takes the "z" and the event returns false. Sending it
        // also uses up the pending swallow, so the next case starts without one.
        EXPECT_EQ(swallowed, *c.clicked != '\0');
    }
}

TEST_F(ModalWindowTest, AnExactBindingWinsOverAnAnyModifierOne)
{
    AddButton("exact");
    AddButton("any");
    m_dialog->RegisterHotKey("@s", "any");
    m_dialog->RegisterHotKey("ctrl-s", "exact");
    // Control with S fits both bindings, and the exact one fires alone. Alt with S has no exact
    // binding and falls back to "@S".
    Key('S', kModifierControl);
    Key('S', kModifierAlt);
    EXPECT_EQ(journal, (Journal{"exact click", "any click"}));
}

TEST_F(ModalWindowTest, AnEmptyButtonNameRemovesTheBinding)
{
    AddButton("save");
    m_dialog->RegisterHotKey("ctrl-s", "save");
    // Spelled differently from the line above: both names normalize to "ctrl-S", so this finds and
    // erases the binding.
    m_dialog->RegisterHotKey("Ctrl-S", "");
    Key('S', kModifierControl);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ModalWindowTest, AHotKeyWithoutItsButtonIsLoggedAndStillTaken)
{
    m_dialog->RegisterHotKey("ctrl-s", "missing");
    EXPECT_TRUE(m_dialog->OnKeyDown('S', kModifierControl));
    EXPECT_TRUE(Logged("ERROR: Hot key button not found. Button:'missing'"));
}

TEST_F(ModalWindowTest, EnterAndEscapePressTheDefaultAndCancelButtons)
{
    AddButton("ok", TWindow::kDefaultButton);
    AddButton("cancel", TWindow::kCancelButton);
    EXPECT_TRUE(m_dialog->OnChar(str(13u)));
    EXPECT_TRUE(m_dialog->OnChar(str(27u)));
    EXPECT_FALSE(m_dialog->OnChar(str("a")));
    // Enter and Escape call Press on the button, where hot keys call Click, so the journal says
    // "press" here. The "a" was refused and left no entry.
    EXPECT_EQ(journal, (Journal{"ok press", "cancel press"}));
}

TEST_F(ModalWindowTest, EnterWithoutADefaultButtonSendsADefaultActionFromTheFocusWindow)
{
    FakeWindowScript script;
    m_manager->SetScript(&script);
    auto* field = new ProbeWindow(&journal, "field", TRect(0, 0, 10, 10));
    m_dialog->AddChild(field, false);
    m_dialog->SetFocusWindow(field);
    // Drops anything the set-up steps wrote, so that only the effects of Enter are compared.
    journal.clear();
    EXPECT_TRUE(m_dialog->OnChar(str(13u)));
    // The focus window is offered it on the way up and again as the modal
    // window's focus window.
    EXPECT_EQ(journal, (Journal{"field message 2 ", "field message 2 "}));
    // Type 2 is kDefaultAction and its name is empty, hence the trailing space.
    EXPECT_EQ(script.messages, (std::vector<std::string>{"2 "}));
    // The script is a local that dies before TearDown destroys the manager, so it has to be
    // detached first.
    m_manager->SetScript(nullptr);
}

TEST_F(ModalWindowTest, ACloseMessageNamedAfterALowerModalPopsDownToIt)
{
    TModalWindow* third = NewModal("third", TRect(0, 0, 10, 10));
    m_manager->PushModal(third);
    // Type 1 is kCloseWindow. The message goes to the third window but names the dialog, so both
    // are popped and the screen is on top. OnMessage does not take ownership, so the unique_ptr
    // frees the message.
    EXPECT_TRUE(third->OnMessage(std::make_unique<TMessage>(1, m_dialog->GetIdText(), nullptr).get()));
    EXPECT_EQ(m_manager->GetTopModal(), m_screen);
    EXPECT_FALSE(m_screen->OnMessage(std::make_unique<TMessage>(1, "", nullptr).get()));
}

TEST_F(ModalWindowTest, LinkMessagesOpenOnlyWebLinks)
{
    // All five are taken, but only the two web links are opened: the empty link is dropped
    // silently, and the file and javascript links are refused with a log line.
    const char* const names[] = {"http=https://example.org/a", "http=", "http=file:///etc/passwd",
                                 "http=javascript:alert(1)", "http=http://example.org/b"};
    for (const char* name : names) {
        EXPECT_TRUE(m_dialog->OnMessage(std::make_unique<TMessage>(3, name, nullptr).get())) << name;
    }
    EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/b"}));
    EXPECT_TRUE(Logged("refused to open a link that is not http or https: file:///etc/passwd"));
    EXPECT_FALSE(m_dialog->OnMessage(std::make_unique<TMessage>(3, "https://example.org", nullptr).get()));
}

TEST_F(ModalWindowTest, AClickOnTheEmptyAreaGivesTheFocusBackToTheFocusWindow)
{
    auto* field = new ProbeWindow(&journal, "field", TRect(0, 0, 10, 10));
    m_dialog->AddChild(field, false);
    m_dialog->SetFocusWindow(field);
    // Takes the focus away, so that the click has something to restore. The point (100, 100) lies
    // outside the 10 x 10 field, which leaves the press to the dialog.
    m_manager->SetFocus(nullptr);
    journal.clear();
    m_manager->HandleEvent(MakeEvent(kEventLeftDown, 100, 100));
    EXPECT_EQ(m_manager->GetFocus(), field);
    EXPECT_EQ(journal, (Journal{"field focus"}));
}

TEST_F(ModalWindowTest, ItsClockRunsFromTheFirstAttachmentAndPausesWhileCovered)
{
    // Pause tells whether the clock was paused before the call, and pauses it as well, so Resume
    // has to undo the check.
    EXPECT_FALSE(m_dialog->GetClock()->Pause()); // running
    m_dialog->GetClock()->Resume();
    TModalWindow* top = NewModal("top", TRect(0, 0, 10, 10));
    m_manager->PushModal(top);
    EXPECT_TRUE(m_dialog->GetClock()->Pause()); // paused by the push
    m_manager->PopModalUntil("top");
    // The clock was paused twice, by the push and by the check above, yet the one resume from the
    // pop sets it running: pauses do not add up.
    EXPECT_FALSE(m_dialog->GetClock()->Pause()); // resumed
}

TEST_F(ModalWindowTest, ItsDestructionPostsAModalClosedMessage)
{
    FakeWindowScript script;
    m_manager->SetScript(&script);
    // Copied now, because the dialog is gone by the time the text is compared.
    const std::string id = m_dialog->GetIdText().c_str();
    m_manager->PopModal();
    // Popping does not yet destroy the dialog. Its destructor runs here and queues the message, so
    // the messages must be processed after this step.
    m_manager->DestroyPendingWindows();
    m_manager->ProcessMessages();
    EXPECT_EQ(script.messages, (std::vector<std::string>{"6 " + id}));
    m_manager->SetScript(nullptr);
}

} // namespace
