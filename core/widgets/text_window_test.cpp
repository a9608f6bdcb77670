#include "core/widgets/text_window.h"

#include "core/text/text_graphic.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class TextWindowTest : public WidgetTest
{
protected:
    TText* Text(const char* name) { return AsText(Find(name)); }
};

TEST_F(TextWindowTest, LabelsAreLiteralNumericOrLookedUp)
{
    LoadStrings({{"global@nll@window_title", "The Title"}});
    StartDialog("MakeDialog {\n"
                "  Text { name = 'literal', label = '#word', w = 100, h = 20 },\n"
                "  Text { name = 'number', label = '3.5', w = 100, h = 20 },\n"
                "  Text { name = 'key', label = 'global@nll@window_title', w = 100, h = 20 },\n"
                "}");
    EXPECT_EQ(std::string(Text("literal")->GetLabel().c_str()), "word");
    EXPECT_EQ(std::string(Text("number")->GetLabel().c_str()), "3.5");
    EXPECT_EQ(std::string(Text("key")->GetLabel().c_str()), "The Title");
}

TEST_F(TextWindowTest, LabelsAreShownAsWrittenWhileTheStringTableIsNotLoaded)
{
    manager->SetScriptFlag(false);
    StartDialog("MakeDialog { Text { name = 't', label = '#word', w = 100, h = 20 } }");
    EXPECT_EQ(std::string(Text("t")->GetLabel().c_str()), "#word");
}

TEST_F(TextWindowTest, TheFontTableSetsNameSizeAndColour)
{
    StartDialog("MakeDialog {\n"
                "  Text { name = 'plain', label = '#a', w = 100, h = 20 },\n"
                "  Text { name = 'zero', label = '#a', w = 100, h = 20, font = { '__DEFAULT', 0 } },\n"
                "  Text { name = 'red', label = '#a', w = 100, h = 20, font = { '__DEFAULT', 30, { 1, 0, 0, "
                "1 } } },\n"
                "}");
    EXPECT_EQ(Text("plain")->GetGraphic()->GetFontSize(), 16);
    EXPECT_FLOAT_EQ(Text("plain")->GetGraphic()->GetColor().g, 1.0f);
    EXPECT_EQ(Text("zero")->GetGraphic()->GetFontSize(), 12);
    EXPECT_EQ(Text("red")->GetGraphic()->GetFontSize(), 30);
    EXPECT_FLOAT_EQ(Text("red")->GetGraphic()->GetColor().r, 1.0f);
    EXPECT_FLOAT_EQ(Text("red")->GetGraphic()->GetColor().g, 0.0f);
}

TEST_F(TextWindowTest, ATextWindowWithoutSizeLogsAndShowsNothing)
{
    StartDialog("MakeDialog { Text { name = 'nosize', label = '#lost' } }");
    TText* text = Text("nosize");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetGraphic(), nullptr);
    EXPECT_TRUE(text->GetLabel().IsEmpty());
    EXPECT_FALSE(text->OnMouseDown(TPoint(1, 1)));
    EXPECT_TRUE(Logged("ERROR: Attempting to create text window of size(0,0): named 'nosize', label 'lost'"));
}

TEST_F(TextWindowTest, SettingTheSameLabelDoesNotRedraw)
{
    StartDialog("MakeDialog { Text { name = 't', label = '#same', w = 100, h = 20 } }");
    manager->Draw();
    Text("t")->SetLabel(str("same"));
    EXPECT_FALSE(manager->NeedsRedraw());
    Text("t")->SetLabel(str("other"));
    EXPECT_TRUE(manager->NeedsRedraw());
}

TEST_F(TextWindowTest, ALinkPressesTheButtonOfItsName)
{
    AddTexture("b.png", 10, 10);
    StartDialog("MakeDialog {\n"
                "  Button { name = 'go', x = 500, y = 500, graphics = { 'b.png' },\n"
                "           command = function() gWent = GetButtonName() end },\n"
                "  Bitmap { name = 'notabutton', x = 600, y = 600 },\n"
                "  Text { name = 'links', x = 0, y = 0, w = 400, h = 90, font = { '__DEFAULT', 30 },\n"
                "         label = \"#<a id='go'>GoGoGoGoGoGoGo</a><br><a id='notabutton'>NoNoNoNoNoNo</a>\"\n"
                "                 .. \"<br><a id='missing'>MissingMissing</a>\" },\n"
                "}");
    // Press on one link and release on another: nothing, but the release
    // is taken.
    TText* links = Text("links");
    EXPECT_TRUE(links->OnMouseDown(TPoint(10, 15)));
    EXPECT_TRUE(links->OnMouseUp(TPoint(10, 45)));
    EXPECT_EQ(Global("gWent"), "nil");
    Click(10, 15);
    EXPECT_EQ(Global("gWent"), "go");
    EXPECT_EQ(Seen(), std::vector<std::string>{"3 go"});
    Click(10, 45);
    EXPECT_TRUE(Logged("ERROR: Command window notabutton not a derived class of TButton"));
    Click(10, 75);
    EXPECT_TRUE(Logged("ERROR: Command window missing not found"));
}

TEST_F(TextWindowTest, ScriptLabelFunctionsExplainWhatTheyCannotRead)
{
    StartDialog("MakeDialog { Text { name = 't', label = '#x', w = 50, h = 20 }, Bitmap { name = 'pic' } }\n"
                "gMissing = GetLabel('nothing')\n"
                "gWrong = GetLabel('pic')\n"
                "SetLabel('t', 'changed')\n"
                "gText = GetLabel('t')\n");
    EXPECT_EQ(Global("gMissing"), "nothing_is_not_found");
    EXPECT_EQ(Global("gWrong"), "pic_is_not_a_TText_window_or_TButton");
    EXPECT_EQ(Global("gText"), "changed");
}

} // namespace
