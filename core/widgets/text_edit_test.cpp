#include "core/widgets/text_edit.h"

#include "core/platform/clock.h"
#include "core/script/modal_window.h"
#include "core/text/text_graphic.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

std::string g_clipboard;

str ReadTestClipboard()
{
    return str(g_clipboard.c_str());
}

class TextEditTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        TTextEdit::SetClipboardReader(&ReadTestClipboard);
    }
    void TearDown() override
    {
        TTextEdit::SetClipboardReader(nullptr);
        WidgetTest::TearDown();
    }

    TTextEdit* Edit(const char* name) { return static_cast<TTextEdit*>(Find(name)); }
    std::string Text(const char* name) { return Edit(name)->GetLabel().c_str(); }
    std::string Shown(const char* name) { return Edit(name)->TText::GetLabel().c_str(); }

    // One edit, focused, with the cursor in its visible phase.
    void OneEdit(const std::string& options)
    {
        StartDialog("MakeDialog { TextEdit { name = 'e', x = 0, y = 0, w = 300, h = 30" + options + " } }");
        manager->SetFocus(Edit("e"));
        Edit("e")->GetClock()->Set(500);
        Edit("e")->UpdateDisplay();
    }

    void Paste(const std::string& clipboard)
    {
        g_clipboard = clipboard;
        Event(kEventKeyDown, 0, 0, kKeyPaste);
    }
};

TEST_F(TextEditTest, TypingEditsTheTextAndPostsChanges)
{
    OneEdit("");
    Type("abc");
    Event(kEventKeyDown, 0, 0, kKeyLeft);
    Type("\b");
    Event(kEventKeyDown, 0, 0, kKeyDelete);
    Type("X");
    EXPECT_EQ(Text("e"), "aX");
    EXPECT_EQ(Edit("e")->GetCursor(), 2u);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"7 e", "7 e", "7 e", "7 e", "7 e"}));
}

TEST_F(TextEditTest, RefusedAndSwallowedKeys)
{
    OneEdit(", length = 3, ignore = '#'");
    TTextEdit* e = Edit("e");
    Type("abc");
    EXPECT_FALSE(e->OnChar(str("d"))); // full
    EXPECT_TRUE(e->OnChar(str("#")));  // ignored: swallowed with a change message
    EXPECT_FALSE(e->OnChar(str(13u))); // Enter and Escape go on to the dialog
    EXPECT_FALSE(e->OnChar(str(27u)));
    EXPECT_EQ(Text("e"), "abc");
    struct Case
    {
        int key;
        int modifiers;
        bool taken;
    };
    const Case cases[] = {
        {91, 0, false}, {'A', 0, true}, {'A', kModifierControl, false}, {'A', kModifierAlt, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(e->OnKeyDown(c.key, c.modifiers), c.taken) << c.key << " " << c.modifiers;
    }
    EXPECT_TRUE(e->OnKeyDown(kKeyDelete, 0)); // at the end
    e->SetLabel(str(""));
    EXPECT_FALSE(e->OnChar(str("\b")));
    EXPECT_TRUE(e->OnKeyDown(kKeyLeft, 0));
    EXPECT_EQ(e->GetCursor(), 0u);
}

TEST_F(TextEditTest, PasswordsShowAsterisks)
{
    OneEdit(", password = true");
    manager->SetFocus(nullptr);
    Edit("e")->SetLabel(str("abc"));
    EXPECT_EQ(Shown("e"), "***");
    EXPECT_EQ(Text("e"), "abc");
}

TEST_F(TextEditTest, TheCursorBlinksOnlyInTheFocusedEdit)
{
    OneEdit(", length = 20");
    TTextEdit* e = Edit("e");
    e->SetLabel(str("ab"));
    e->GetClock()->Set(100);
    e->UpdateDisplay();
    EXPECT_FALSE(e->IsCursorShown());
    EXPECT_EQ(Shown("e"), "ab");
    e->GetClock()->Set(1300); // 500 into the second period
    e->UpdateDisplay();
    EXPECT_TRUE(e->IsCursorShown());
    EXPECT_EQ(Shown("e"), "ab<cursor>");
    manager->SetFocus(nullptr);
    e->UpdateDisplay();
    EXPECT_EQ(Shown("e"), "ab");
}

TEST_F(TextEditTest, TypedMarkupIsShownAsTextAndPressesNothing)
{
    AddTexture("b.png", 10, 10);
    StartDialog(
        "MakeDialog {\n"
        "  Button { name = 'go', x = 500, y = 500, graphics = { 'b.png' },\n"
        "           command = function() gWent = true end },\n"
        "  TextEdit { name = 'e', x = 0, y = 0, w = 400, h = 40, length = 40, font = { '__DEFAULT', 30 } },\n"
        "}");
    TTextEdit* e = Edit("e");
    manager->SetFocus(e);
    Type("<a id='go'>GoGoGoGo</a>\\");
    EXPECT_EQ(Text("e"), "<a id='go'>GoGoGoGo</a>\\");
    manager->SetFocus(nullptr);
    e->UpdateDisplay();
    EXPECT_EQ(Shown("e"), "\\<a id='go'\\>GoGoGoGo\\</a\\>\\\\");
    EXPECT_TRUE(e->GetGraphic()->GetHotspotAt(TPoint(40, 15)).IsEmpty());
    Click(40, 15);
    Click(150, 15);
    EXPECT_EQ(Global("gWent"), "nil");
}

TEST_F(TextEditTest, TheCursorLandsAfterTheSameCharacterOfTheEscapedText)
{
    OneEdit(", length = 20");
    TTextEdit* e = Edit("e");
    e->SetLabel(str("a<b"));
    e->OnKeyDown(kKeyLeft, 0);
    e->GetClock()->Set(500);
    e->UpdateDisplay();
    EXPECT_EQ(Shown("e"), "a\\<<cursor>b");
}

TEST_F(TextEditTest, PasteReplacesTheTextThroughTheSameChecksAsTyping)
{
    OneEdit(", length = 4, ignore = 'b'");
    struct Case
    {
        const char* clipboard;
        const char* text;
    };
    const Case cases[] = {
        {"abcdef", "acd"}, // cut to four, then the ignored b goes
        {"a\t\tb", "a"},
        {"", "a"}, // an empty clipboard changes nothing
    };
    for (const Case& c : cases) {
        Paste(c.clipboard);
        EXPECT_EQ(Text("e"), c.text) << c.clipboard;
        EXPECT_EQ(Edit("e")->GetCursor(), std::string(c.text).size());
    }
}

TEST_F(TextEditTest, InvalidUtf8IsDroppedFromTypedAndPastedText)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"overlong NUL",
         "ab\xC0\x80"
         "cd",
         U"abcd"},
        {"surrogate",
         "a\xED\xA0\x80"
         "b",
         U"ab"},
        {"above U+10FFFF", "a\xF4\x90\x80\x80", U"a"},
        {"overlong three bytes", "\xE0\x81\x81!", U"!"},
        {"stray continuation", "\x80z", U"z"},
        {"valid", "\xC3\xA9\xF4\x8F\xBF\xBF", U"\u00E9\U0010FFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCodePoints(str(c.bytes.c_str())), c.decoded) << c.label;

    OneEdit("");
    Paste("ab\xC0\x80"
          "cd");
    EXPECT_EQ(Text("e"), "abcd");
    EXPECT_FALSE(Edit("e")->OnChar(str("\xED\xA0\x80")));
    EXPECT_EQ(Text("e"), "abcd");
}

// Takes digits only.
class DigitEdit : public TTextEdit
{
public:
    bool AcceptKey(int kind, int code) override
    {
        if (kind == kInsert && !std::isdigit(code)) {
            return false;
        }
        return TTextEdit::AcceptKey(kind, code);
    }
};

TEST_F(TextEditTest, PastedCharactersPassTheAcceptCheck)
{
    auto* modal = new TModalWindow();
    manager->PushModal(modal);
    auto* edit = new DigitEdit();
    modal->AddChild(edit, true);
    const TColor white(1, 1, 1, 1);
    ASSERT_TRUE(edit->CreateGraphic(str(""), 200, 30, 0, str("__DEFAULT"), 20, &white));
    manager->SetFocus(edit);
    g_clipboard = "12ab34";
    EXPECT_TRUE(edit->OnKeyDown('V', kModifierControl));
    EXPECT_EQ(std::string(edit->GetLabel().c_str()), "1234");
}

TEST_F(TextEditTest, TabMovesToTheNextActiveEditOfTheDialog)
{
    StartDialog("MakeDialog {\n"
                "  TextEdit { name = 'a', x = 0, y = 0, w = 100, h = 20 },\n"
                "  TextEdit { name = 'b', x = 0, y = 30, w = 100, h = 20 },\n"
                "  TextEdit { name = 'c', x = 0, y = 60, w = 100, h = 20 },\n"
                "}");
    ASSERT_EQ(Edit("a")->GetGroup(), Edit("c")->GetGroup());
    ASSERT_EQ(Edit("a")->GetGroup()->size(), 3u);
    Edit("b")->SetFlags(Edit("b")->GetFlags() & ~TWindow::kEnabled);
    manager->SetFocus(Edit("a"));
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), Edit("c"));
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), Edit("a"));
}

TEST_F(TextEditTest, AnEditOutsideADialogJoinsNoGroup)
{
    TTextEdit edit;
    edit.JoinGroup();
    EXPECT_EQ(edit.GetGroup(), nullptr);
}

} // namespace
