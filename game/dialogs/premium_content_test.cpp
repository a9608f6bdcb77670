// The bonus menu: the lines of the two entry tabs and their paging, the
// wallpaper previews, the resolution choice and install, launching an entry,
// the blocked press before the game is complete, the stored tab and page,
// and a configuration that lacks a set the menu needs.
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/premium_content.h"

#include "game/controls/check_box.h"
#include "game/core/desktop_interface.h"
#include "game/core/fatal_test_support.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/settings.h"
#include "host/os/folder_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;

// The fixture's 710 x 574 menu, centred on the screen.
const TPoint kCorner(157, 97);
// Turns a point in the menu's own coordinates into a screen point by adding the corner, so At(120,
// 80) is (277, 177) on the screen.
TPoint At(int x, int y)
{
    return TPoint(kCorner.x + x, kCorner.y + y);
}
// Lines are counted from 0 and lie 40 pixels apart: Line(3) is At(300, 258), the screen point
// (457, 355).
TPoint Line(int line)
{
    return At(300, 138 + 40 * line);
}
const TPoint kPuzzlesTab = At(120, 80);
const TPoint kJewelBoardsTab = At(340, 80);
const TPoint kWallpapersTab = At(560, 80);
const TPoint kUp = At(645, 145);
const TPoint kDown = At(645, 415);
const TPoint kInstall = At(560, 480);
const TPoint kLowBox = At(62, 462);
const TPoint kHighBox = At(242, 462);

// Answers the done items it was given and records the switches.
class FakeLogic : public SceneLogicInterface
{
public:
    // A listed name answers kDoneState, an unlisted one -1. The menu has to ask silently, because
    // an entry that was not finished simply has no done item.
    int GetItemState(const QL50::str& name, bool silent) const override
    {
        EXPECT_TRUE(silent) << "a missing done item is no warning";
        for (const std::string& done : doneItems)
            if (done == name.c_str())
                return PremiumContent::kDoneState;
        return -1;
    }
    // Nothing is loaded or switched; a test reads the scene name from the list afterwards.
    void PrecacheAndSwitchTo(const QL50::str& scene) override { switches.push_back(scene.c_str()); }

    std::vector<std::string> doneItems;
    std::vector<std::string> switches;
};

// The calls leave their paths in the two lists, and the public fields are the answers the menu
// gets. A test may change those fields after the menu is open, since they are read at the call.
class FakeDesktop : public DesktopInterface
{
public:
    bool CanSetWallpaper() const override { return canSet; }
    // The path is recorded before the answer is given, so a refused wallpaper is in the list too.
    bool SetDesktopWallpaper(const QL50::str& path) override
    {
        installed.push_back(path.c_str());
        return takesWallpaper;
    }
    QL50::str GetWallpaperCopy() const override { return copy.c_str(); }
    // Setting and starting share one list and differ by the first word, so a test can check the
    // order of the two calls as well as their paths.
    bool SetDesktopScreensaver(const QL50::str& path) override
    {
        screensavers.push_back("set " + std::string(path.c_str()));
        return runs;
    }
    bool StartScreensaver(const QL50::str& path) override
    {
        screensavers.push_back("start " + std::string(path.c_str()));
        return runs;
    }
    QL50::str GetScreensaverLine() const override { return line.c_str(); }
    // One answer for both screensaver calls, setting and starting.
    bool runs = true;
    std::string line;

    bool canSet = true;
    bool takesWallpaper = true;
    std::string copy;
    std::vector<std::string> installed;
    std::vector<std::string> screensavers;
};

class PremiumContentTest : public test::DialogueContentTest
{
protected:
    // The files, the dialog, the script stub, the two fakes and the stores have to be in place
    // before a test calls Open, because the menu is built from them. The menu itself is not made
    // here, so a test can still change any of them first.
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        for (const char* face : {"checkbox_pr_normal.png", "checkbox_pr_normalmo.png",
                                 "checkbox_pr_checked.png", "checkbox_pr_checkedmo.png"}) {
            const std::string file = std::string("gui/controls/checkbox/images/") + face;
            AddFile(file, test::ContentFile(file));
        }
        AddDialog("premium_content", test::FixtureFile("dialogs/premium_content/visual_item_content.lua"));
        // Pictures exist for three wallpapers, the first, the second and the last of the built-in
        // list, which are the ones the tests look at. The same small image serves for all three.
        for (const char* wallpaper : {"antiquities_shop", "baghdad_museum", "ur_dig_site"})
            AddFile(std::string("dialog/kinds/premium_content/wallpapers/") + wallpaper + ".png",
                    test::ContentFile("gui/border/images/palette.png"));
        // Replaces the script function that opens a dialog. Each call adds the name and the first
        // unnamed value as one string, for example "premium_blocked:scripts/premium_blocked.lua",
        // and Blocked() reads them back.
        ASSERT_TRUE(Lua("gBlocked = {} function DisplayDialog(t) "
                        "table.insert(gBlocked, t.name .. ':' .. t[1]) end"));
        auto fakeLogic = std::make_unique<FakeLogic>();
        // The plain pointer is taken before the move, since fakeLogic is null after it. The same
        // holds for the desktop below.
        logic = fakeLogic.get();
        InstallFake(&SetSceneLogicInterface, std::move(fakeLogic));
        auto fakeDesktop = std::make_unique<FakeDesktop>();
        desktop = fakeDesktop.get();
        InstallFake(&SetDesktopInterface, std::move(fakeDesktop));
        stores = std::make_unique<test::StoresScope>();
        dialogue = MakeDialogue();
    }
    // Undoes SetUp roughly backwards. The dialogue and the fixture both hold the menu, so both
    // references are dropped before the stores, the desktop and the shared check box images go.
    void TearDown() override
    {
        dialogue.reset();
        menu.reset();
        stores.reset();
        SetDesktopInterface(nullptr);
        CheckBox::ReleaseSharedImages();
        test::DialogueContentTest::TearDown();
    }

    // Opened on the dialogue surface as the menus open it, with the game
    // complete or not and the stored tab and first entry.
    void Open(bool complete, uint32_t tab = 1, uint32_t first = 0)
    {
        // The three values are written before the menu is created, because an opening menu takes
        // its tab and first entry from the stores.
        GetGameStateStore()->SetGameCompleted(complete);
        GetGamePreferencesStore()->PremiumContentTab().Get() = tab;
        GetGamePreferencesStore()->PremiumContentScroll().Get() = first;
        // Each call builds a new menu and puts it in place of the last one, so a test can call
        // Open in a loop. The button pointers and notes of the earlier menu say nothing about the
        // new one.
        menu = CreatePremiumContent();
        dialogue->SetContent(menu);
    }
    // Gives the menu a whole press at a screen point, in the order a mouse would. It goes to the
    // menu directly and not through the dialogue surface.
    void Click(const TPoint& at)
    {
        menu->OnMouseMove(at);
        menu->OnMouseDown(at);
        menu->OnMouseUp(at);
    }
    std::shared_ptr<ItemButton> Button(const std::string& name)
    {
        return menu->GetButtons().GetButton(name.c_str(), true);
    }
    // Reads the enabled flag of the item set, which is how the menu shows or hides its marks,
    // texts and backgrounds.
    bool SetShown(const std::string& name)
    {
        return menu->GetItemManager().GetSet(name.c_str(), false)->IsEnabled();
    }
    // "1" for each line whose button shows, by line.
    std::string ShownLines()
    {
        std::string shown;
        for (int line = 0; line < 8; ++line)
            shown += Button(std::to_string(line))->GetVisibility() == ItemButton::kVisible ? "1" : "0";
        return shown;
    }
    // "1" for each line whose done mark shows, in the same order as ShownLines, so the two strings
    // can be compared place by place.
    std::string DoneMarks()
    {
        std::string marks;
        for (int line = 0; line < 8; ++line)
            marks += SetShown("premium_content_pr_check" + std::to_string(line)) ? "1" : "0";
        return marks;
    }
    std::string InstallNote()
    {
        return GetFirstItemOfSet(menu->GetItemManager(), "premium_content_txt_installnote")
            ->GetText()
            .c_str();
    }
    // The text as it stands on the line now, to be compared with Label, which looks up what an
    // entry should be called.
    std::string LineText(int line)
    {
        return GetFirstItemOfSet(menu->GetItemManager(), QL50::Format("premium_content_txt_line%d", line))
            ->GetText()
            .c_str();
    }
    // Builds the text key from the entry's name: "jb_1_premium" becomes
    // "premium_content@dlc@jb_1_premium".
    static std::string Label(const char* entry)
    {
        return GetLocalizedText(QL50::Format("premium_content@dlc@%s", entry)).c_str();
    }
    // One digit for each tab from 1 to 3, so "010" means that the second tab's background shows
    // alone.
    std::string Backgrounds()
    {
        std::string shown;
        for (int tab = 1; tab <= 3; ++tab)
            shown += SetShown("premium_content_pr_tab" + std::to_string(tab) + "background") ? "1" : "0";
        return shown;
    }
    // The recorded dialogs joined by commas. A press that was blocked twice would therefore show
    // twice.
    std::string Blocked() { return LuaString("table.concat(gBlocked, ',')"); }

    // These two do not own the fakes, which SetUp handed over; they are for use within a test
    // body.
    FakeLogic* logic = nullptr;
    FakeDesktop* desktop = nullptr;
    std::unique_ptr<test::StoresScope> stores;
    std::shared_ptr<DialogueSurface> dialogue;
    std::shared_ptr<PremiumContent> menu;
};

TEST_F(PremiumContentTest, BeforeTheGameIsCompleteTheLinesAreDisabledAndOnlyTheClickRegionIsBlocked)
{
    Open(false);
    EXPECT_EQ(ShownLines(), "11111111");
    for (int line = 0; line < 8; ++line)
        EXPECT_FALSE(Button(std::to_string(line))->IsEnabled()) << line;
    // This line lies in the click region, so the press ends in the blocked dialog and does not
    // reach the line's button.
    Click(Line(2));
    EXPECT_EQ(Blocked(), "premium_blocked:scripts/premium_blocked.lua");
    EXPECT_TRUE(logic->switches.empty());
    // Calls the handler directly, past the region and the disabled button, to show that the
    // handler itself also refuses.
    menu->OnEntryLine(Button("2"));
    EXPECT_TRUE(logic->switches.empty()) << "a line launches nothing before the game is complete";

    Click(kJewelBoardsTab);
    EXPECT_EQ(menu->GetCurrentTab(), 2u) << "a press outside the region works the menu";
    // Still the single entry from the first press: the tab press added no second one.
    EXPECT_EQ(Blocked(), "premium_blocked:scripts/premium_blocked.lua");
}

TEST_F(PremiumContentTest, APageShowsItsEntriesDoneMarksAndPaging)
{
    // One done item for each case below: the second differences entry, the eighteenth puzzle and
    // the sixth jewel board.
    logic->doneItems = {"mg_differences_2_premium_done", "mg_tangram_14_premium_done", "jb_6_premium_done"};
    struct Case
    {
        uint32_t tab;
        uint32_t first;
        const char* lines;
        const char* marks;
        const char* firstLabel;
        bool up;
        bool down;
    };
    // The puzzles have 19 entries, so the page from 16 fills 19 - 16 = 3 lines. Its second line is
    // entry 17, mg_tangram_14_premium, which is done, hence the mark in second place. The six
    // jewel boards fit on one page, so neither arrow works there.
    const Case cases[] = {
        {1, 0, "11111111", "01000000", "mg_differences_1_premium", false, true},
        {1, 16, "11100000", "01000000", "mg_tangram_13_premium", true, false},
        {2, 0, "11111100", "00000100", "jb_1_premium", false, false},
    };
    for (const Case& c : cases) {
        Open(true, c.tab, c.first);
        EXPECT_EQ(menu->GetFirstEntry(c.tab), c.first);
        EXPECT_EQ(ShownLines(), c.lines) << c.tab << "/" << c.first;
        EXPECT_EQ(DoneMarks(), c.marks) << c.tab << "/" << c.first;
        EXPECT_EQ(LineText(0), Label(c.firstLabel));
        EXPECT_EQ(Button("up")->IsEnabled(), c.up) << c.tab << "/" << c.first;
        EXPECT_EQ(Button("down")->IsEnabled(), c.down) << c.tab << "/" << c.first;
        EXPECT_TRUE(Button("0")->IsEnabled());
        // Install belongs to the wallpaper page and stays hidden on both entry tabs.
        EXPECT_FALSE(Button("install")->GetVisibility() == ItemButton::kVisible);
    }
    EXPECT_EQ(menu->GetEntries(1).size(), 19u);
    // Four entries come before the first tangram, so tangram number n stands at index n + 3. The
    // expected labels and launches in these tests follow from that.
    EXPECT_EQ(menu->GetEntries(1)[4], QL50::str("mg_tangram_01_premium"));
}

TEST_F(PremiumContentTest, TheWallpapersStepOnePreviewAtATimeBetweenTheEnds)
{
    // A stored first entry of 5 would be valid for the wallpapers, yet it is not taken up.
    Open(true, 3, 5);
    EXPECT_EQ(menu->GetFirstEntry(3), 0u) << "the wallpapers reopen at the first";
    EXPECT_EQ(ShownLines(), "00000000");
    EXPECT_FALSE(Button("up")->IsEnabled());
    EXPECT_TRUE(Button("down")->IsEnabled());
    ASSERT_NE(menu->GetPreview(), nullptr);
    EXPECT_NE(menu->GetPreview()->GetTexture(), nullptr);
    Click(kDown);
    EXPECT_EQ(menu->GetFirstEntry(3), 1u);
    // The step is written to the store at once, not when the menu closes.
    EXPECT_EQ(GetGamePreferencesStore()->PremiumContentScroll().Peek(), 1u);
    // One press was made above, so ten more reach index 11, the last wallpaper, where down is
    // switched off.
    for (int step = 0; step < 10; ++step)
        Click(kDown);
    EXPECT_EQ(menu->GetFirstEntry(3), 11u);
    EXPECT_TRUE(Button("up")->IsEnabled());
    EXPECT_FALSE(Button("down")->IsEnabled());
    ASSERT_NE(menu->GetPreview(), nullptr);
    EXPECT_NE(menu->GetPreview()->GetTexture(), nullptr) << "ur_dig_site";
    Click(kUp);
    EXPECT_EQ(menu->GetFirstEntry(3), 10u);
}

TEST_F(PremiumContentTest, TheOpenedMenuShowsOnlyTheStoredTabsBackground)
{
    struct Case
    {
        uint32_t stored;
        uint32_t tab;
        const char* backgrounds;
    };
    // The configuration shows all three; the menu shows its tab's alone from
    // the first frame, the first tab's too, which is current from the start.
    // A stored tab that is no tab reads as the first.
    const Case cases[] = {{1, 1, "100"}, {2, 2, "010"}, {3, 3, "001"}, {0, 1, "100"}, {7, 1, "100"}};
    for (const Case& c : cases) {
        Open(true, c.stored);
        EXPECT_EQ(menu->GetCurrentTab(), c.tab) << c.stored;
        EXPECT_EQ(Backgrounds(), c.backgrounds) << c.stored;
        // The wallpaper page must not show eight lines, and an entry page must not show none. This
        // catches a menu that switches the background but does not fill the page.
        EXPECT_NE(ShownLines(), c.tab == 3 ? "11111111" : "00000000") << "a page is filled";
    }
    // The last case left the menu on the first tab, so this press is a real change, and it is
    // stored.
    Click(kWallpapersTab);
    EXPECT_EQ(Backgrounds(), "001");
    EXPECT_EQ(GetGamePreferencesStore()->PremiumContentTab().Peek(), 3u);
}

TEST_F(PremiumContentTest, OneStoredFirstEntryIsClampedIntoTheTabsListAtTheStartOfAPage)
{
    struct Case
    {
        uint32_t tab;
        uint32_t stored;
        uint32_t first;
    };
    // A stored entry is moved back to the start of its page of eight: 11 becomes 8, and 18 becomes
    // 16. A value past the end goes to the last page, so 100 becomes 16 with 19 entries, while 8
    // becomes 0 with the six jewel boards.
    const Case cases[] = {{1, 3, 0}, {1, 11, 8}, {1, 18, 16}, {1, 100, 16}, {2, 8, 0}, {2, 11, 0}};
    for (const Case& c : cases) {
        Open(true, c.tab, c.stored);
        EXPECT_EQ(menu->GetFirstEntry(c.tab), c.first) << c.tab << "/" << c.stored;
    }
    Open(true, 1, 3);
    menu->OnUp(Button("up"));
    EXPECT_EQ(menu->GetFirstEntry(1), 0u) << "up stops at the first entry";
    Open(true, 3);
    // The handler is called directly because the button is disabled at the first wallpaper; the
    // index must not wrap below zero, as it is unsigned.
    menu->OnUp(Button("up"));
    EXPECT_EQ(menu->GetFirstEntry(3), 0u);
    // Activating the menu again must not move the page either.
    menu->OnActivate();
    EXPECT_EQ(menu->GetFirstEntry(3), 0u);
}

TEST_F(PremiumContentTest, ALineLaunchesItsEntryClosesTheMenuAndMarksTheWayBack)
{
    Open(true, 1, 8);
    Click(Line(3));
    EXPECT_EQ(logic->switches, (std::vector<std::string>{"mg_tangram_08_premium"}));
    // This mark lets the game bring the player back to the bonus menu after the entry.
    EXPECT_TRUE(GetGamePreferencesStore()->ReturnToPremiumMenu().Peek());
    EXPECT_NE(dialogue->GetVisibleStatus(), ElementVisibility::kShown) << "closed";
    EXPECT_EQ(Blocked(), "");
}

TEST_F(PremiumContentTest, TheResolutionBoxesChooseTheFolderAndInstallTakesOnlyAnExistingBitmap)
{
    // Two letters are enough for a picture here: the menu checks that the file exists, and the
    // fake desktop does not open it.
    AddFile("public/wallpapers/1280x1024/antiquities_shop.png", "BM");
    AddFile("public/wallpapers/1024x768/antiquities_shop.png", "BM");
    Open(true, 1);
    Click(kHighBox);
    EXPECT_FALSE(menu->IsHighResolution()) << "the boxes take no mouse off the wallpaper page";
    EXPECT_TRUE(menu->GetLowResolutionBox()->checked);
    Click(kWallpapersTab);
    EXPECT_TRUE(SetShown("premium_content_txt_checkbox1"));
    EXPECT_EQ(Button("install")->GetVisibility(), ItemButton::kVisible);

    struct Step
    {
        TPoint box;
        bool low;
        bool high;
        const char* folder;
    };
    // The second press on the same box unchecks it and leaves both boxes empty, but the folder
    // stays 1280x1024. The last choice holds until the other box is pressed.
    const Step steps[] = {{kHighBox, false, true, "1280x1024"},
                          {kHighBox, false, false, "1280x1024"},
                          {kLowBox, true, false, "1024x768"}};
    for (const Step& step : steps) {
        Click(step.box);
        EXPECT_EQ(menu->GetLowResolutionBox()->checked, step.low);
        EXPECT_EQ(menu->GetHighResolutionBox()->checked, step.high);
        // Emptied for each step, so that the comparison sees the path of this install alone.
        desktop->installed.clear();
        Click(kInstall);
        EXPECT_EQ(desktop->installed, (std::vector<std::string>{std::string("public/wallpapers/") +
                                                                step.folder + "/antiquities_shop.png"}));
    }
    // The last step left the low resolution chosen, so the next wallpaper is looked for under
    // 1024x768, where no file was added.
    Click(kDown);
    desktop->installed.clear();
    Click(kInstall);
    EXPECT_TRUE(desktop->installed.empty()) << "no bitmap for baghdad_museum";
    EXPECT_TRUE(Logged("The wallpaper public/wallpapers/1024x768/baghdad_museum.png does not exist"));
}

// The configuration with the two screensaver buttons (at 315,540 and
// 475,540) and entries of its own.
std::string WithScreensaverButtons()
{
    std::string data = test::FixtureFile("dialogs/premium_content/visual_item_content.lua");
    // The new lines go before the last return, so that the buttons and texts are in the lists by
    // the time the file hands back its table.
    const size_t at = data.rfind("return {");
    EXPECT_NE(at, std::string::npos);
    data.insert(at, "Button(\"screensaverbutton\", 240, 520, 150, 40)\n"
                    "texts[#texts + 1] = K.Text(P .. \"txt_screensaver\", \"s\", 240, 520, 150, 40)\n"
                    "Button(\"setscreensaverbutton\", 400, 520, 150, 40)\n"
                    "texts[#texts + 1] = K.Text(P .. \"txt_setscreensaver\", \"t\", 400, 520, 150, 40)\n");
    // The last brace closes the returned table. It is replaced by the entry lists and a new
    // closing brace, which puts premium_entries inside that table. The jewel boards are left out
    // on purpose, so that a test can see their list unchanged.
    data.replace(
        data.rfind("}"), 1,
        ", premium_entries = { puzzles = { \"mg_a\", \"mg_b\" }, wallpapers = { \"baghdad_museum\" } } }");
    return data;
}

// The configuration names the entries the game ships and has the
// screensaver's buttons; a wallpaper the desktop does not take is told on
// the menu, with where its copy is.
TEST_F(PremiumContentTest, TheConfigurationsEntriesScreensaverButtonsAndTheCopysNotice)
{
    // Takes the place of the configuration that SetUp added under the same name, and must come
    // before Open.
    AddDialog("premium_content", WithScreensaverButtons());
    AddFile("public/wallpapers/1024x768/baghdad_museum.png", "PNG");
    Open(true, 1);
    EXPECT_EQ(menu->GetEntries(1), (std::vector<QL50::str>{"mg_a", "mg_b"}));
    EXPECT_EQ(menu->GetEntries(2).size(), 6u) << "a list the configuration does not name stays";
    EXPECT_EQ(ShownLines(), "11000000");
    EXPECT_NE(Button("screensaver")->GetVisibility(), ItemButton::kVisible) << "only on the wallpaper page";
    Click(kWallpapersTab);
    EXPECT_EQ(menu->GetEntries(3), (std::vector<QL50::str>{"baghdad_museum"}));
    // With a single wallpaper the first is also the last, so there is nothing to step to.
    EXPECT_FALSE(Button("down")->IsEnabled());
    EXPECT_EQ(Button("screensaver")->GetVisibility(), ItemButton::kVisible);
    Click(At(315, 540));
    Click(At(475, 540));
    EXPECT_EQ(desktop->screensavers,
              (std::vector<std::string>{"start public/screensavers/Velmor6Screensaver.scr",
                                        "set public/screensavers/Velmor6Screensaver.scr"}));

    Open(true, 3);
    // Refuses the wallpaper but still names a copy, which is the case that gets the
    // wallpaper_copied text.
    desktop->takesWallpaper = false;
    // The copy's path must start with this folder for the note to shorten it to ~, so the variable
    // has to hold while Install is pressed.
    host::os::testing::ScopedEnvironment home("HOME", "/home/p");
    desktop->copy = "/home/p/Pictures/baghdad_museum_1024x768.png";
    Click(kInstall);
    EXPECT_EQ(desktop->installed,
              (std::vector<std::string>{"public/wallpapers/1024x768/baghdad_museum.png"}));
    EXPECT_EQ(dialogue->GetCurrentContent(), menu) << "the menu stays, no message over it";
    EXPECT_EQ(InstallNote(), std::string(GetLocalizedText("premium_content@dlc@wallpaper_copied",
                                                          "~/Pictures/baghdad_museum_1024x768.png")
                                             .c_str()))
        << "the copy's place is told on the menu, the home folder as ~";
    EXPECT_TRUE(
        Logged("The desktop did not take the wallpaper public/wallpapers/1024x768/baghdad_museum.png"));
}

// Use as screensaver says in a message box above the menu what it did and,
// where the screensaver gave one, the line that XScreenSaver's settings need.
TEST_F(PremiumContentTest, UseAsScreensaverSaysWhatItDidAndTheLineToAdd)
{
    AddDialog("premium_content", WithScreensaverButtons());
    struct Case
    {
        std::string line;
        QL50::str text;
    };
    const std::string line = "\"The Saver\"  '/games/my saver/Velmor6Screensaver.scr' --root";
    // One case with a line from the screensaver and one without: the first text has the line put
    // into it, the second is a plain sentence.
    for (const Case& c :
         {Case{line, GetLocalizedText("premium_content@dlc@screensaver_set_line", line.c_str())},
          Case{"", GetLocalizedText("premium_content@dlc@screensaver_set")}}) {
        SCOPED_TRACE(c.line);
        desktop->line = c.line;
        // Opened anew for each case, so the box of the case before is no longer the current
        // content.
        Open(true, 3);
        Click(At(475, 540));
        // The cast gives null if the menu is still the current content, so the check after it also
        // proves that a box was opened.
        const auto box = std::dynamic_pointer_cast<InfoContent>(dialogue->GetCurrentContent());
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(GetFirstItemOfSet(box->GetItemManager(), "txtCaption")->GetText().c_str(),
                     GetLocalizedText("premium_content@dlc@screensaver").c_str());
        EXPECT_STREQ(GetFirstItemOfSet(box->GetItemManager(), "txtContent")->GetText().c_str(),
                     c.text.c_str());
    }
}

// Either screensaver button that finds no screensaver program beside the
// game tells the player in a message box above the menu; a program that is
// there but fails leaves the menu as it is (the log says why).
TEST_F(PremiumContentTest, AMissingScreensaverIsToldInAMessageBox)
{
    AddDialog("premium_content", WithScreensaverButtons());
    const std::string folder = ::testing::TempDir() + "premium_content_saver/";
    // Clears what an earlier, broken-off run may have left, since a stale program file would turn
    // the missing case into the other one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QL50::SetSetting("programdir", folder.c_str());
    // The desktop fails in both rounds, so the file in the program folder is the one thing that
    // differs between them.
    desktop->runs = false;
    for (const bool present : {false, true}) {
        if (present)
            std::ofstream(folder + "Velmor6Screensaver.scr") << "#!/bin/sh\nexit 3\n";
        for (const TPoint at : {At(315, 540), At(475, 540)}) {
            SCOPED_TRACE(std::string(present ? "there, failing" : "missing") + " at " + std::to_string(at.x));
            Open(true, 3);
            Click(at);
            const auto box = std::dynamic_pointer_cast<InfoContent>(dialogue->GetCurrentContent());
            EXPECT_EQ(box != nullptr, !present);
        }
    }
    // The setting has no scope object of its own here, so the test puts it back by hand before it
    // removes the folder.
    QL50::SetSetting("programdir", "");
    std::filesystem::remove_all(folder);
}

// The menu has one Close, its own. Install says on the menu that the
// wallpaper is set, and where its picture lies; the next page clears it.
TEST_F(PremiumContentTest, InstallSaysOnTheMenuThatTheWallpaperIsSetAndTheFrameShowsNoClose)
{
    AddFile("public/wallpapers/1024x768/antiquities_shop.png", "BM");
    // The second wallpaper has a file too, though the test does not install it; it is the page
    // that the last step turns to.
    AddFile("public/wallpapers/1024x768/baghdad_museum.png", "BM");
    Open(true, 3);
    EXPECT_FALSE(menu->ShowsCloseButton());
    EXPECT_EQ(InstallNote(), "");
    host::os::testing::ScopedEnvironment home("HOME", "/home/p");
    struct Case
    {
        const char* copy;
        const char* key;
        const char* shown;
    } const cases[] = {{"/home/p/Pictures/antiquities_shop_1024x768.png",
                        "premium_content@dlc@wallpaper_set_copy", "~/Pictures/antiquities_shop_1024x768.png"},
                       {"", "premium_content@dlc@wallpaper_set", ""}};
    // The same menu takes both installs, so the second note has to replace the first and not
    // follow it.
    for (const Case& c : cases) {
        desktop->copy = c.copy;
        Click(kInstall);
        EXPECT_EQ(InstallNote(), std::string(GetLocalizedText(c.key, c.shown).c_str())) << c.key;
        EXPECT_EQ(dialogue->GetCurrentContent(), menu);
    }
    // A refusal gets its own text, so the note cannot be left over from the successful installs
    // above.
    desktop->takesWallpaper = false;
    desktop->copy = "";
    Click(kInstall);
    EXPECT_EQ(InstallNote(), std::string(GetLocalizedText("premium_content@dlc@wallpaper_not_set").c_str()));
    Click(kDown);
    EXPECT_EQ(InstallNote(), "") << "a new page, a new note";
}

TEST_F(PremiumContentTest, WhereTheDesktopTakesNoWallpaperThePageIsAPreviewOnly)
{
    // The file is there, so a missing picture cannot be the reason why nothing is installed.
    AddFile("public/wallpapers/1024x768/antiquities_shop.png", "BM");
    desktop->canSet = false;
    Open(true, 3);
    EXPECT_NE(Button("install")->GetVisibility(), ItemButton::kVisible);
    EXPECT_FALSE(SetShown("premium_content_txt_checkbox1"));
    EXPECT_FALSE(SetShown("premium_content_txt_checkbox2"));
    EXPECT_FALSE(menu->GetHighResolutionBox()->visible);
    // A hidden box must take no press, even at the place where it would stand.
    Click(kHighBox);
    EXPECT_FALSE(menu->GetHighResolutionBox()->checked);
    // Past the hidden button, the handler itself must also leave the desktop alone.
    menu->OnInstall(Button("install"));
    EXPECT_TRUE(desktop->installed.empty());
    EXPECT_NE(menu->GetPreview(), nullptr);
}

TEST_F(PremiumContentTest, ThePreviewStaysOnItsRegionWhenTheMenuMoves)
{
    Open(true, 3);
    // The region's centre (350, 250) seen from the centred menu's corner.
    EXPECT_EQ(menu->GetPreviewPosition().x, 507.0f);
    // The corner's 97 plus the region's 250 gives 347, as 157 plus 350 gives the 507 above.
    EXPECT_EQ(menu->GetPreviewPosition().y, 347.0f);
    menu->SetPosition(TPoint(0, 0));
    EXPECT_EQ(menu->GetPreviewPosition().x, 507.0f);
    EXPECT_EQ(menu->GetHighResolutionBox()->offset.x, 0);
    // With the menu at (0, 0) its own coordinates are the screen's, so this is kHighBox without
    // the corner added.
    Click(TPoint(242, 462));
    EXPECT_TRUE(menu->GetHighResolutionBox()->checked) << "the boxes move with the menu";
}

TEST_F(PremiumContentTest, AConfigurationWithoutASetTheMenuNeedsIsFatalNamingIt)
{
    const std::string data = test::FixtureFile("dialogs/premium_content/visual_item_content.lua");
    struct Case
    {
        const char* from;
        const char* to;
        const char* missing;
    };
    // Each case renames one set in the fixture, so the lookup under the old name fails. The last
    // one renames a part shared by the tab backgrounds, and the first tab's is the one reported.
    const Case cases[] = {
        {"\"rg_clickregion\"", "\"rg_elsewhere\"", "premium_content_rg_clickregion"},
        {"\"rg_previewregion\"", "\"rg_elsewhere\"", "premium_content_rg_previewregion"},
        {"\"rg_checkbox2\",", "\"rg_elsewhere\",", "premium_content_rg_checkbox2"},
        {"\"background\"", "\"back\"", "premium_content_pr_tab1background"},
    };
    for (const Case& c : cases) {
        std::string changed = data;
        const size_t at = changed.find(c.from);
        // Without this a reworded fixture would leave the text unchanged, and the case would test
        // nothing.
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, std::string(c.from).size(), c.to);
        AddDialog("premium_content", changed);
        // Creating the menu is enough to fail: the sets are looked up then, before it is put on a
        // surface.
        EXPECT_EQ(test::FatalMessageOf([] { CreatePremiumContent(); }),
                  std::string("Set with name '") + c.missing + "' not found");
    }
}

} // namespace
} // namespace zandor_interactive
