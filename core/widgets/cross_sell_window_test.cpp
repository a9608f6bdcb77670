/*
 * Runs the cross-sell panel from real window scripts and made-up XML, and checks its labels,
 * hidden slots, positions and opened links. Most tests go through Open(), which supplies the XML
 * and then starts a dialog whose script builds the slots and calls SetupZIzar() itself. The last
 * two make panels by hand to follow the Lua functions as panels come and go. Opened links end up
 * in one global list, which the fixture empties before each test.
 */
#include "core/widgets/cross_sell_window.h"

#include "core/widgets/text_window.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

// A global, because the opener is a plain function pointer and cannot carry a reference to the
// fixture.
std::vector<std::string> g_opened;

bool RecordUrl(const str& url)
{
    g_opened.push_back(url.c_str());
    return true;
}

// The extra text goes in just before the closing slash, so it has to begin with a space to stand
// as a further attribute.
std::string GameInfo(int n, const std::string& extra = "")
{
    return "<gameinfo description=\"Game " + std::to_string(n) + "\" link=\"http://games.example/" +
           std::to_string(n) + "\"" + extra + "/>\n";
}

// A panel with the slots of eight games, a site link, logos and two lines of
// centred text, read from "xsell.xml".
const char* const kPanel = R"lua(
local slots = {}
for i = 1, 8 do
    table.insert(slots, Text { name = 'descrip' .. i, x = 0, y = i * 40, w = 400, h = 40,
                               font = { '__DEFAULT', 30 }, label = '#' })
    table.insert(slots, Button { name = 'xsellbutton' .. i, x = 500, y = i * 40, w = 40, h = 20,
                                 command = function() LaunchGameLink(i) end })
end
table.insert(slots, Button { name = 'gamesite', x = 100, y = 500, w = 40, h = 20 })
table.insert(slots, Bitmap { name = 'sitelogo', x = 200, y = 500 })
table.insert(slots, Text { name = 'centertext1', x = 0, y = 600, w = 300, h = 20, label = '#' })
table.insert(slots, Text { name = 'centertext2', x = 0, y = 620, w = 300, h = 20, label = '#' })
slots.name = 'panel'
slots.x = 0
slots.y = 0
slots.w = 1000
slots.h = 700
slots.config = 'xsell.xml'
MakeDialog { ZIzarWindow(slots) }
SetupZIzar()
)lua";

class CrossSellWindowTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_opened.clear();
        // Keeps the tests from handing links to the platform. The opener is static and would
        // outlast the test, which is why TearDown passes null to bring the platform's one back.
        TXSellWindow::SetUrlOpener(&RecordUrl);
    }
    void TearDown() override
    {
        TXSellWindow::SetUrlOpener(nullptr);
        WidgetTest::TearDown();
    }

    void Open(const std::string& xml)
    {
        // The file has to exist before the dialog starts, because the last line of the panel
        // script already reads it.
        AddFile("xsell.xml", xml);
        StartDialog(kPanel);
    }

    // Both helpers need a name that the panel script really lays out, and this one needs a text
    // window.
    std::string Label(const char* name) { return AsText(Find(name))->GetLabel().c_str(); }
    bool Visible(const char* name) { return Find(name)->HasFlags(TWindow::kVisible); }
};

// Nine entries meet eight laid-out slots and room for seven links. The reader stops at the eighth
// entry, so slot 8 keeps its empty label and is hidden. The site link and centred text come after
// the games in the file and must still be read.
TEST_F(CrossSellWindowTest, APanelHoldsSevenGamesWhateverItsFileLists)
{
    std::string xml = "<zizar>\n";
    for (int n = 1; n <= 9; ++n) {
        xml += GameInfo(n);
    }
    xml += "<sitelink link=\"http://site.example/\"/><centertext text1=\"One\" text2=\"Two\"/></zizar>\n";
    Open(xml);
    auto* panel = static_cast<TXSellWindow*>(Find("panel"));
    ASSERT_NE(panel, nullptr);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(std::string(panel->GetGameLink(n).c_str()), "http://games.example/" + std::to_string(n));
    }
    EXPECT_EQ(Label("descrip7"), "Game 7");
    EXPECT_TRUE(Visible("descrip7"));
    EXPECT_FALSE(Visible("descrip8"));
    EXPECT_FALSE(Visible("xsellbutton8"));
    EXPECT_EQ(Label("descrip8"), "");
    EXPECT_EQ(Label("centertext1"), "One");
    EXPECT_EQ(Label("centertext2"), "Two");
    EXPECT_TRUE(Logged("lists more than 7 games"));
}

// The fraction in 2.9 is cut off, so game 2 opens, and 0 opens the site. The other three numbers
// lie outside 0 to 7 and open nothing, which leaves exactly two entries in call order.
TEST_F(CrossSellWindowTest, LaunchGameLinkOpensOnlyTheLinksItHas)
{
    Open("<zizar>" + GameInfo(1) + GameInfo(2) + "<sitelink link=\"http://site.example/\"/></zizar>");
    Run("LaunchGameLink(2.9)\n"
        "LaunchGameLink(0)\n"
        "LaunchGameLink(8)\n"
        "LaunchGameLink(-1)\n"
        "LaunchGameLink(100000)\n");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"http://games.example/2", "http://site.example/"}));
    EXPECT_TRUE(Logged("LaunchGameLink(8)"));
    EXPECT_TRUE(Logged("LaunchGameLink(-1)"));
}

// Four entries cover a good colour, a colour one digit short, a colour that tries to close its tag
// and add another link, and no link text at all. The click at (60, 55) falls in the first label,
// which covers y from 40 to 80; the long link text after a single space makes sure that the link
// is under it.
TEST_F(CrossSellWindowTest, LinkTextsBecomeLinksToTheGamesButtons)
{
    Open("<zizar>\n"
         "<gameinfo description=\"\" linktext=\"PlayPlayPlay\" color=\"ff0000\" "
         "link=\"http://games.example/1\"/>\n"
         "<gameinfo description=\"&lt;b&gt;Bold&lt;/b&gt;\" linktext=\"Go\" color=\"12345\"/>\n"
         "<gameinfo description=\"Three\" linktext=\"Go\" color=\"&quot;&gt;&lt;a id='gamesite'\"/>\n"
         "<gameinfo description=\"Four\"/>\n"
         "</zizar>\n");
    EXPECT_EQ(Label("descrip1"),
              " <u><font color=\"ff0000\"><a id='xsellbutton1'>PlayPlayPlay</a></font></u>");
    // A description may carry markup; the colour must be six hex digits.
    EXPECT_EQ(Label("descrip2"),
              "<b>Bold</b> <u><font color=\"003cff\"><a id='xsellbutton2'>Go</a></font></u>");
    EXPECT_EQ(Label("descrip3"), "Three <u><font color=\"003cff\"><a id='xsellbutton3'>Go</a></font></u>");
    EXPECT_EQ(Label("descrip4"), "Four");
    EXPECT_FALSE(Visible("gamesite")); // no site link
    // A click on the link presses the game's button, whose command opens it.
    Click(60, 55);
    EXPECT_EQ(g_opened, std::vector<std::string>{"http://games.example/1"});
}

// No file is added, so there is no root element and the count stays at 0, which hides slots 1 to
// 8. The site button stays visible, as it is hidden only when a file was read that has no site
// link.
TEST_F(CrossSellWindowTest, AMissingFileHidesEveryGameSlot)
{
    StartDialog(kPanel);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_FALSE(Visible(("descrip" + std::to_string(n)).c_str())) << n;
        EXPECT_FALSE(Visible(("xsellbutton" + std::to_string(n)).c_str())) << n;
    }
    EXPECT_TRUE(Visible("gamesite"));
    EXPECT_TRUE(Logged("the cross-sell description 'xsell.xml' is missing or unreadable"));
}

TEST_F(CrossSellWindowTest, PlacedWindowsAreCentredOnTheirPoint)
{
    Open("<zizar>" + GameInfo(1) + "<sitelink link=\"http://site.example/\"/></zizar>");
    // 40 x 20 at (500, 40): centred there.
    EXPECT_EQ(Find("xsellbutton1")->GetRect(), TRect(480, 30, 520, 50));
    // The same rule at (100, 500): half of 40 and half of 20 come off, which gives (80, 490).
    EXPECT_EQ(Find("gamesite")->GetRect(), TRect(80, 490, 120, 510));
}

TEST_F(CrossSellWindowTest, TheScriptFunctionsFollowThePanelMadeLastAndOutliveNone)
{
    auto* older = new TXSellWindow();
    screen->AddChild(older, true);
    auto* newer = new TXSellWindow();
    screen->AddChild(newer, true);
    // These panels are made without Init, so they still have the default path until it is set
    // here.
    newer->SetDescriptionPath(str("xsell.xml"));
    AddFile("xsell.xml", "<zizar>" + GameInfo(1) + "</zizar>");
    // The older panel goes: the functions stay with the newer one.
    screen->RemoveChild(older);
    // The destructor compares the serial held by each global with its own. Both now carry the
    // newer panel's number, so they are left alone and the next script still reaches that panel.
    delete older;
    Run("SetupZIzar() LaunchGameLink(1)");
    EXPECT_EQ(g_opened, std::vector<std::string>{"http://games.example/1"});
    // The newer goes too: the functions it bound are gone with it.
    screen->RemoveChild(newer);
    delete newer;
    EXPECT_EQ(Global("LaunchGameLink"), "nil");
    EXPECT_EQ(Global("SetupZIzar"), "nil");
}

TEST_F(CrossSellWindowTest, AFunctionKeptFromAPanelThatIsGoneDoesNothing)
{
    auto* panel = new TXSellWindow();
    screen->AddChild(panel, true);
    // The second global holds the same closure. The destructor clears only the name
    // LaunchGameLink, so the kept function can still be called, but its serial no longer leads to
    // a panel.
    Run("gKept = LaunchGameLink");
    screen->RemoveChild(panel);
    delete panel;
    Run("gKept(1)");
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(Logged("LaunchGameLink: its cross-sell window is gone"));
}

} // namespace
