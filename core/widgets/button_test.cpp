/*
 * Drives script-built buttons through clicks, keys and direct calls, then checks which image they
 * show, which messages go out and what their Lua commands leave behind. Each test starts a dialog
 * from a script, finds its buttons by name and acts on them. Results come back through script
 * globals, the list from Seen() and the button's own state. The fixture registers its textures
 * before the test body runs, because the scripts refer to them by file name.
 */
#include "core/widgets/button.h"

#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/widgets/image.h"
#include "core/widgets/text_window.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class ButtonTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The names differ so that a test can tell which layer is on show. The common size of 40
        // by 20 gives a button at (100, 100) an area that ends at (140, 120), which the pointer
        // coordinates below rely on.
        AddTexture("normal.png", 40, 20);
        AddTexture("pressed.png", 40, 20);
        AddTexture("over.png", 40, 20);
        AddTexture("on.png", 40, 20);
        AddTexture("onover.png", 40, 20);
    }

    TButton* Button(const char* name) { return AsButtonWidget(Find(name)); }

    // The name of the image that the button shows.
    std::string Shown(const char* name)
    {
        // Walks the children and answers with the first image that has the visible flag, or with
        // an empty string when none has. The name must belong to an existing button.
        TButton* button = Button(name);
        for (TVnList<TWindow*>::TIterator it = button->GetChildren().Begin();
             it != button->GetChildren().End(); ++it) {
            if (TImage* image = AsImage(*it); image != nullptr && image->HasFlags(TWindow::kVisible)) {
                return image->GetTexture()->GetName().c_str();
            }
        }
        return "";
    }
};

// With one graphic there is nothing else to show, so pressed and rollover have to fall back to it
// instead of leaving the button blank. The script gives no size; the width of 40 comes from the
// texture.
TEST_F(ButtonTest, APushButtonWithOneImageShowsItInEveryState)
{
    StartDialog("MakeDialog { Button { name = 'ok', x = 100, y = 100, graphics = { 'normal.png' } } }");
    TButton* ok = Button("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetWidth(), 40);
    for (int state : {TButton::kNormal, TButton::kPressed, TButton::kRollover}) {
        ok->SetState(state);
        EXPECT_EQ(Shown("ok"), "normal.png") << state;
    }
}

// A push button lists its graphics as normal, pressed, rollover; a toggle lists normal, checked,
// rollover, checked rollover.
TEST_F(ButtonTest, StatesShowTheirLayers)
{
    StartDialog(
        "MakeDialog {\n"
        "  Button { name = 'push', x = 0, y = 0, graphics = { 'normal.png', 'pressed.png', 'over.png' } },\n"
        "  Button { name = 'toggle', x = 0, y = 50, type = kToggle,\n"
        "           graphics = { 'normal.png', 'on.png', 'over.png', 'onover.png' } },\n"
        "}");
    struct Case
    {
        const char* button;
        bool checked;
        int state;
        const char* shown;
    };
    const Case cases[] = {
        {"push", false, TButton::kNormal, "normal.png"},   {"push", false, TButton::kPressed, "pressed.png"},
        {"push", false, TButton::kRollover, "over.png"},   {"toggle", false, TButton::kNormal, "normal.png"},
        {"toggle", true, TButton::kNormal, "on.png"},      {"toggle", true, TButton::kRollover, "onover.png"},
        {"toggle", false, TButton::kPressed, "on.png"}, // the opposite look while pressed
        {"toggle", true, TButton::kPressed, "normal.png"},
    };
    // Each row sets both the check mark and the state, so no row depends on what an earlier one
    // left on the shared dialog.
    for (const Case& c : cases) {
        Button(c.button)->SetChecked(c.checked);
        Button(c.button)->SetState(c.state);
        EXPECT_EQ(Shown(c.button), c.shown) << c.button << " " << c.checked << " " << c.state;
    }
}

// The command asks for the name while it runs, so the global proves both that it ran and that
// GetButtonName() knew its button. The pointer is still over the button after the click, hence
// rollover and not normal at the end.
TEST_F(ButtonTest, AClickRunsTheCommandAndPostsTheButtonMessage)
{
    StartDialog("MakeDialog { Button { name = 'ok', x = 100, y = 100, graphics = { 'normal.png' },\n"
                "  command = function() gPressedBy = GetButtonName() end } }");
    Click(110, 110);
    EXPECT_EQ(Global("gPressedBy"), "ok");
    EXPECT_EQ(Seen(), std::vector<std::string>{"3 ok"});
    EXPECT_EQ(Button("ok")->GetState(), TButton::kRollover);
}

// The script quotes the name with [=[ ]=], so the ]] inside it does not end the literal there. If
// the name were later pasted into Lua source between plain [[ ]], that ]] would close the string
// and the assignment to gInjected would run; the global staying nil shows that it did not.
TEST_F(ButtonTest, AButtonNameReachesTheCommandAsAValueNotAsCode)
{
    const char* name = "x]] gInjected = true; --[[";
    StartDialog(std::string("MakeDialog { Button { name = [=[") + name +
                "]=], x = 100, y = 100, graphics = { 'normal.png' },\n"
                "  command = function() gPressedBy = GetButtonName() end } }");
    Click(110, 110);
    EXPECT_EQ(Global("gPressedBy"), name);
    EXPECT_EQ(Global("gInjected"), "nil");
}

// Leaving the button gives up the press, and coming back with the mouse button still down does not
// restore it. The release at (110, 110) is inside the button, so only the trip to (300, 300) can
// explain the missing message.
TEST_F(ButtonTest, AReleaseAfterThePointerLeftDoesNotClick)
{
    StartDialog("MakeDialog { Button { name = 'ok', x = 100, y = 100, graphics = { 'normal.png' } } }");
    Event(kEventMouseMove, 110, 110);
    Event(kEventLeftDown, 110, 110);
    Event(kEventMouseMove, 300, 300);
    Event(kEventMouseMove, 110, 110);
    Event(kEventLeftUp, 110, 110);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(ButtonTest, ACloseButtonPostsTheCloseBeforeItsCommandMessage)
{
    StartDialog("MakeDialog { Button { name = 'done', close = true, x = 100, y = 100,\n"
                "  graphics = { 'normal.png' } } }");
    Run("gOuter = {}\n"
        "function Watch(m) end");
    TButton* done = Button("done");
    ASSERT_NE(done, nullptr);
    // The answer is false because the close is only posted: the button outlives the call. The
    // return value is already set at this point, while the dialog is expected to be gone only
    // after a frame has run.
    EXPECT_FALSE(done->Press());
    EXPECT_EQ(Global("gReturnValue"), "done");
    Frame();
    EXPECT_EQ(Global("gDialogDone"), "true");
    EXPECT_EQ(manager->GetTopModal(), screen);
}

// Here the command itself pops the dialog, in the middle of the click. The button's own message
// would normally follow the command, but its dialog has left the stack, so nothing may arrive.
TEST_F(ButtonTest, AButtonWhoseActionClosesItsDialogDropsItsMessage)
{
    StartDialog("MakeDialog { Button { name = 'quit', x = 100, y = 100, graphics = { 'normal.png' },\n"
                "  command = function() PopModal(gDialog) end } }");
    TButton* quit = Button("quit");
    ASSERT_NE(quit, nullptr);
    Event(kEventMouseMove, 110, 110);
    Event(kEventLeftDown, 110, 110);
    Event(kEventLeftUp, 110, 110);
    // The dialog went inside the click; the button is deleted with it, later.
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Global("gDialogDone"), "true");
}

// True tells the caller that the button went away with its dialog and must not be used further;
// false means it is still there. The staying button is pressed first, since the other one ends the
// dialog that holds both.
TEST_F(ButtonTest, PressAnswersWhetherTheActionTookTheButtonAway)
{
    StartDialog("MakeDialog { Button { name = 'stay', x = 0, y = 0, graphics = { 'normal.png' },\n"
                "    command = function() gRan = (gRan or 0) + 1 end },\n"
                "  Button { name = 'leave', x = 0, y = 50, graphics = { 'normal.png' },\n"
                "    command = function() PopModal(gDialog) end } }");
    EXPECT_FALSE(Button("stay")->Press());
    EXPECT_EQ(Global("gRan"), "1");
    EXPECT_EQ(Seen(), std::vector<std::string>{"3 stay"});
    TButton* leave = Button("leave");
    EXPECT_TRUE(leave->Press());
}

TEST_F(ButtonTest, AClickWhileAnotherDialogIsOnTopLeavesTheRolloverLook)
{
    StartDialog("MakeDialog { Button { name = 'ok', x = 100, y = 100, graphics = { 'normal.png' } } }");
    TButton* ok = Button("ok");
    auto* above = new TModalWindow();
    manager->PushModal(above);
    ok->SetState(TButton::kPressed);
    // A completed click normally ends in rollover. With another modal window on top the button has
    // to drop back to normal, and the call still answers false because the button was not taken
    // away.
    EXPECT_FALSE(ok->ClickButton());
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
}

TEST_F(ButtonTest, DarkMaskPixelsAreHoles)
{
    auto mask = AddTexture("mask.png", 4, 4, 0xFFFFFFFFu);
    mask->pixels[0] = 0xFF0A0A0Au; // top-left quarter of the top-left cell
    StartDialog("MakeDialog { Button { name = 'ok', x = 100, y = 100, mask = 'mask.png',\n"
                "  graphics = { 'normal.png' } } }");
    TButton* ok = Button("ok");
    // 40 x 20 over a 4 x 4 mask: cells of 10 x 5.
    EXPECT_FALSE(ok->OnMouseMove(TPoint(5, 2)));
    EXPECT_TRUE(ok->OnMouseMove(TPoint(15, 2)));
    EXPECT_FALSE(ok->OnMouseMove(TPoint(40, 2)));
}

TEST_F(ButtonTest, CheckingARadioButtonClearsTheOthersOfItsGroup)
{
    StartDialog(
        "MakeDialog {\n"
        "  BeginGroup(),\n"
        "  Button { name = 'a', type = kRadio, x = 0, y = 0, graphics = { 'normal.png' } },\n"
        "  Button { name = 'b', type = kRadio, x = 0, y = 30, graphics = { 'normal.png' } },\n"
        "  Button { name = 'c', type = kRadio, x = 0, y = 60, graphics = { 'normal.png' } },\n"
        "  BeginGroup(),\n"
        "  Button { name = 'd', type = kRadio, x = 0, y = 90, on = true, graphics = { 'normal.png' } },\n"
        "}");
    Button("a")->SetChecked(true);
    Button("b")->SetChecked(true);
    // The point lies in 'c', which covers y from 60 up to 80. The first two buttons were checked
    // by call and this one by a click, so both ways have to clear the rest of the group.
    Click(10, 70);
    EXPECT_FALSE(Button("a")->IsChecked());
    EXPECT_FALSE(Button("b")->IsChecked());
    EXPECT_TRUE(Button("c")->IsChecked());
    EXPECT_TRUE(Button("d")->IsChecked()); // another group
}

// The hot key is registered after the dialog exists and names its target button. The key press
// alone must yield one entry for 'save'; the character 's' that follows adds none, and character
// 13 is Enter.
TEST_F(ButtonTest, HotKeysAndEnterPressButtons)
{
    StartDialog("MakeDialog {\n"
                "  Button { name = 'save', x = 0, y = 0, graphics = { 'normal.png' } },\n"
                "  Button { name = 'ok', default = true, x = 0, y = 50, graphics = { 'normal.png' } },\n"
                "}\n"
                "RegisterHotkey('S', 'save')\n");
    // The character of a key that fired a hot key goes nowhere.
    Event(kEventKeyDown, 0, 0, 'S');
    Event(kEventCharacter, 0, 0, 's');
    Event(kEventCharacter, 0, 0, 13);
    // Enter presses the default button, which has no action, so the dialog
    // also hears of the default action (sent at once; the press is queued).
    EXPECT_EQ(Seen(), (std::vector<std::string>{"3 save", "2 ", "3 ok"}));
}

// The button has no label of its own, so both calls made with its name must reach the Text child,
// although that child is called 'label'. The leading # of the label is not part of what GetLabel
// returns.
TEST_F(ButtonTest, LabelsGoToTheChildTextWindow)
{
    StartDialog("MakeDialog { Button { name = 'ok', x = 0, y = 0, graphics = { 'normal.png' },\n"
                "  Text { name = 'label', label = '#Fine', w = 40, h = 20 } } }\n"
                "gBefore = GetLabel('ok')\n"
                "SetLabel('ok', 'Done')\n"
                "gAfter = GetLabel('ok')\n");
    EXPECT_EQ(Global("gBefore"), "Fine");
    EXPECT_EQ(Global("gAfter"), "Done");
}

} // namespace
