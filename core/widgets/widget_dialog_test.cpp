// Whole dialogs described in Lua and driven by input events, as the game runs
// them.

#include "core/platform/platform.h"
#include "core/script/modal_window.h"
#include "core/widgets/button.h"
#include "core/widgets/image.h"
#include "core/widgets/slider.h"
#include "core/widgets/text_edit.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class WidgetDialogTest : public WidgetTest
{
protected:
    // Runs frames until the global is set (the dialog may wait on the clock).
    bool RunUntil(const char* global)
    {
        for (int i = 0; i < 2000 && Global(global) == "nil"; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Global(global) != "nil";
    }
};

TEST_F(WidgetDialogTest, ALoginDialogTakesTypingDragsAndClicks)
{
    AddTexture("button.png", 80, 30);
    AddTexture("thumb.png", 20, 20);
    AddFile("login.lua", R"lua(
MakeDialog {
    TextEdit { name = 'user', x = 10, y = 10, w = 200, h = 30, length = 12 },
    TextEdit { name = 'password', x = 10, y = 50, w = 200, h = 30, password = true },
    Slider { name = 'volume', x = 10, y = 100, w = 200, h = 20, sliderimage = 'thumb.png' },
    Button { name = 'ok', x = 10, y = 150, graphics = { 'button.png' }, close = true },
}
SetFocus('user')
)lua");
    Run(R"lua(
gSeen = {}
return function()
    local name = PushModal('login.lua')
    ReadFile('login.lua')
    DoFitToChildren()
    while true do
        local m = WaitForMessage()
        if m then
            table.insert(gSeen, m.type .. ' ' .. m.name)
            if m.type == kModalClosed and m.name == name then break end
        end
    end
    gUser = gLastUser
    gResult = gReturnValue
end
)lua");
    auto* user = static_cast<TTextEdit*>(Find("user"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(manager->GetFocus(), user);
    Type("ann");
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), Find("password"));
    Type("pw");
    // Drag the thumb from its middle to the far end of the rail.
    Event(kEventMouseMove, 20, 110);
    Event(kEventLeftDown, 20, 110);
    Event(kEventMouseMove, 120, 110);
    Event(kEventMouseMove, 400, 110);
    Event(kEventLeftUp, 400, 110);
    EXPECT_FLOAT_EQ(static_cast<TSlider*>(Find("volume"))->GetValue(), 1.0f);
    Run("gLastUser = GetLabel('user')");
    Click(20, 160);
    EXPECT_TRUE(RunUntil("gResult"));
    EXPECT_EQ(Global("gResult"), "ok");
    EXPECT_EQ(Global("gUser"), "ann");
    const std::vector<std::string> seen = Seen();
    const std::vector<std::string> expected = {
        "7 user",     "7 user",     "7 user", // typing
        "7 password", "7 password",           // the focus moved on
        "9 volume",   "9 volume",   "10 volume", "3 ok",
    };
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    EXPECT_EQ(seen.back().substr(0, 2), "6 ");
    EXPECT_EQ(manager->GetTopModal(), screen);
}

TEST_F(WidgetDialogTest, SetCommandGivesAButtonANewAction)
{
    AddTexture("button.png", 80, 30);
    StartDialog("MakeDialog { Button { name = 'ok', x = 10, y = 10, graphics = { 'button.png' } } }\n"
                "SetCommand('ok', function() gCommand = 'new ' .. GetButtonName() end)\n"
                "SetCommand('nothing', function() gNever = true end)\n");
    Click(20, 20);
    EXPECT_EQ(Global("gCommand"), "new ok");
    EXPECT_EQ(Global("gNever"), "nil");
}

TEST_F(WidgetDialogTest, ACommandThatReplacesItsOwnButtonsActionRunsToTheEnd)
{
    AddTexture("button.png", 80, 30);
    StartDialog("MakeDialog { Button { name = 'ok', x = 10, y = 10, graphics = { 'button.png' },\n"
                "  command = function()\n"
                "    SetCommand('ok', function() gSecond = true end)\n"
                "    gFirst = GetButtonName()\n"
                "  end } }\n");
    Click(20, 20);
    EXPECT_EQ(Global("gFirst"), "ok");
    Click(20, 20);
    EXPECT_EQ(Global("gSecond"), "true");
}

TEST_F(WidgetDialogTest, ASplashWithoutAMoviePlayerShowsItsImageUntilAKey)
{
    frame->platform->SetDisplayMode(1024, 768, false, true, 0);
    auto splash = AddTexture("splash.png", 512, 384);
    Run("return function() DisplaySplash('intro.swf', 'splash.png', 60000) gSplashDone = true end");
    TWindow* top = manager->GetTopModal();
    ASSERT_NE(top, screen);
    EXPECT_EQ(std::string(top->GetName().c_str()), "DisplaySplash");
    TImage* image = AsImage(top->FindChild(str("splashimage"), -1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTexture(), splash);
    EXPECT_FLOAT_EQ(image->GetScale(), 2.0f);
    EXPECT_EQ(image->GetWidth(), 1024);
    Event(kEventKeyDown, 0, 0, 'X');
    EXPECT_TRUE(RunUntil("gSplashDone"));
    EXPECT_EQ(manager->GetTopModal(), screen);
}

TEST_F(WidgetDialogTest, ASplashEndsAfterItsTimeOut)
{
    AddTexture("splash.png", 64, 48);
    Run("return function() DisplaySplash('intro.swf', 'splash.png', 1) gSplashDone = true end");
    EXPECT_TRUE(RunUntil("gSplashDone"));
    EXPECT_EQ(manager->GetTopModal(), screen);
}

} // namespace
