// The profiles window over a preferences database in the test's own folder:
// the four Lua functions (full list, deleting with and without the
// remembered answer, one profile, no current profile), the rows' names and
// ticks, the layout for three profiles and for one, centring a window larger
// than the screen, the slide-in on the music clock and a row click.
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/profiles_window.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/session.h"

#include "core/platform/file.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"
#include "core/script/message.h"
#include "core/widgets/button.h"
#include "core/widgets/text_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TWindow;

// A text window without a font: it keeps the label it is given.
class LabelText : public QL50::TText
{
public:
    // Clicks and layout don't touch the text, so this label only has to record what SetLabel
    // receives; the layout test reads it back to check a row's name.
    LabelText() : TText(false) {}
    void SetLabel(const QL50::str& text) override { label = text.c_str(); }
    std::string label;
};

// Each test gets its own session and profile manager. The helpers build the dialogue by hand and
// boil its state down to short strings, so that one comparison covers a whole column of rows.
class ProfilesWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        test::WindowTest::SetUp();
        std::filesystem::create_directories(m_logDir + "/user");
        // The user root and the key are set before CreateProfileManager runs, so that the
        // preferences database is opened under the test's folder and with this key.
        QL50::SetFileRoots((m_logDir + "/user").c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Tests0123456");
        SetGameScriptForTests(m_script.get());
        CreateSession();
        CreateProfileManager();
    }

    void TearDown() override
    {
        // Everything above the bottom modal window is popped and then destroyed while the profile
        // manager still exists, so no profiles window outlives the manager it works on.
        while (m_manager->GetModalStack().size() > 1)
            m_manager->PopModal();
        m_manager->DestroyPendingWindows();
        // Undoes the ThrowOnFatalErrors of the row click test, so the throwing mode doesn't reach
        // the next test.
        test::EndOnFatalErrors();
        DestroyProfileManager();
        SetGameScriptForTests(nullptr);
        QL50::SetFileRoots("", "", "");
        test::WindowTest::TearDown();
    }

    static ProfileManager& Profiles() { return *GetProfileManager(); }
    // Each creation also switches to the new profile, so the last one added is the current one. A
    // failed ASSERT here leaves only this helper, and the test itself runs on.
    static void AddProfiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The name comes from the number of profiles so far: on an empty database three calls
            // give player0, player1 and player2.
            const int number = Profiles().GetUserCount();
            ASSERT_EQ(Profiles().CreateAndSwitchToNewUser(("player" + std::to_string(number)).c_str()), 0);
        }
    }

    template <class W>
    static W* Child(TWindow* parent, W* child, const char* name, int x, int y, int w, int h)
    {
        child->SetName(name);
        child->SetPosition(x, y);
        child->SetSize(w, h);
        // The flag is added to those the widget already has. Rows and Strips later read it to see
        // what the window has hidden, so each child has to start out visible.
        child->SetFlags(child->GetFlags() | TWindow::kVisible);
        parent->AddChild(child, true);
        return child;
    }

    // The dialogue as its script builds it: ten rows 30 pixels apart from
    // y = 40, three middle strips of 80 pixels, the bottom strip at 340 and
    // the three buttons 10 pixels below its top.
    ProfilesWindow* Open()
    {
        // The modal window carries the name the real script would use, because the exit test looks
        // for that name on the modal stack.
        TWindow* holder = Make(PushModal(ProfilesWindow::kModalName), new TWindow(), "{name = 'holder'}");
        auto* window = static_cast<ProfilesWindow*>(ProfilesWindow::Create());
        window->SetName("profiles");
        window->SetSize(400, 600);
        holder->AddChild(window, true);
        for (int row = 0; row < ProfilesWindow::kRows; ++row) {
            const std::string n = std::to_string(row);
            Child(window, static_cast<TWindow*>(QL50::TButton::Create()), ("check_" + n).c_str(), 20,
                  40 + 30 * row, 20, 20);
            Child(window, new LabelText(), ("label_" + n).c_str(), 50, 40 + 30 * row, 200, 20);
        }
        for (int i = 1; i <= 3; ++i)
            Child(window, new TWindow(), ("background_middle_" + std::to_string(i)).c_str(), 0, 80 * (i - 1),
                  400, 80);
        Child(window, new TWindow(), "background_bottom", 0, 340, 400, 40);
        Child(window, new TWindow(), "button_new", 20, 350, 100, 30);
        Child(window, new TWindow(), "button_delete", 150, 350, 100, 30);
        Child(window, new TWindow(), "button_ok", 280, 350, 100, 30);
        EXPECT_TRUE(Lua("gStyle = {}"));
        lua_getglobal(L(), "gStyle");
        QL50::TLuaObjectWrapper definition(L());
        // This comes last because it fills and lays out the rows through the named children, which
        // must all be there by then. The style is an empty Lua table.
        window->PostChildrenInit(QL50::TWindowStyle(&definition));
        return window;
    }

    static std::string Place(TWindow* w)
    {
        return std::to_string(w->GetRect().left) + "," + std::to_string(w->GetRect().top);
    }
    // Per row: "-" hidden check, "o" shown unticked, "x" shown ticked; "!"
    // after a hidden row still ticked, "?" after one whose name shows.
    static std::string Rows(ProfilesWindow* window)
    {
        std::string rows;
        for (int row = 0; row < ProfilesWindow::kRows; ++row) {
            auto* check = QL50::AsButton(window->FindChild(("check_" + std::to_string(row)).c_str()));
            TWindow* label = window->FindChild(("label_" + std::to_string(row)).c_str());
            const bool shown = check->HasFlags(TWindow::kVisible);
            rows += !shown ? '-' : check->IsChecked() ? 'x' : 'o';
            // Only a disagreement adds a character, so a result of exactly ten characters also
            // proves that no hidden check is ticked and that each label is shown or hidden
            // together with its check.
            if (check->IsChecked() && !shown)
                rows += '!';
            if (label->HasFlags(TWindow::kVisible) != shown)
                rows += '?';
        }
        return rows;
    }
    static std::string Strips(ProfilesWindow* window)
    {
        // One character per strip from the top down: "vv-" means that only the third is hidden.
        std::string strips;
        for (int i = 1; i <= 3; ++i)
            strips += window->FindChild(("background_middle_" + std::to_string(i)).c_str())
                              ->HasFlags(TWindow::kVisible)
                          ? 'v'
                          : '-';
        return strips;
    }
    int Call(const char* function) { return LuaInt(std::string(function) + "()"); }
    int LuaInt(const std::string& expression)
    {
        EXPECT_TRUE(Lua("gResult = " + expression));
        // The value travels through a Lua global and its text. stoi throws when the text doesn't
        // start with a number, so a function that returns nothing can't pass for one that answers
        // 0.
        return std::stoi(LuaString("gResult"));
    }
};

TEST_F(ProfilesWindowTest, TheListIsFullAtTenProfiles)
{
    AddProfiles(9);
    Open();
    EXPECT_EQ(Call("ProfilesDialogNew"), 0);
    // Added while the dialogue is open: the function has to count the profiles when it is called,
    // not when the window was filled.
    AddProfiles(1);
    EXPECT_EQ(Call("ProfilesDialogNew"), 1);
    EXPECT_EQ(Profiles().GetUserCount(), 10) << "the function creates nothing";
}

TEST_F(ProfilesWindowTest, DeletingNeedsTheAnswerAnotherProfileAndACurrentOne)
{
    AddProfiles(1);
    ProfilesWindow* window = Open();
    // The confirmation is given first, so the refusal below can only come from there being a
    // single profile.
    ASSERT_TRUE(Lua("ProfilesDialogDeleteRememberYesNo(1)"));
    EXPECT_EQ(Call("ProfilesDialogDelete"), 1) << "the last profile stays";
    EXPECT_EQ(Profiles().GetUserCount(), 1);

    AddProfiles(2);
    ASSERT_TRUE(Lua("ProfilesDialogDeleteRememberYesNo(0.7)"));
    // An unconfirmed delete and a successful one both answer 0, so the profile count is what tells
    // them apart.
    EXPECT_EQ(Call("ProfilesDialogDelete"), 0);
    EXPECT_EQ(Profiles().GetUserCount(), 3) << "0.7 truncates to no";

    ASSERT_TRUE(Lua("ProfilesDialogDeleteRememberYesNo(1)"));
    EXPECT_EQ(Call("ProfilesDialogDelete"), 0);
    // The first call takes the list from three profiles to two and this one from two to one,
    // without a new confirmation in between.
    EXPECT_EQ(Call("ProfilesDialogDelete"), 0) << "the answer stays as set";
    EXPECT_EQ(Profiles().GetUserCount(), 1);
    EXPECT_EQ(Rows(window), "x---------");

    // A stored current profile that does not exist leaves none current.
    AddProfiles(2);
    // No profile has the index -1. The confirmation is still set and three profiles exist, so the
    // answer 1 comes from the missing current profile alone.
    Profiles().GetPrefsDB().SetCurrentUser(-1);
    EXPECT_EQ(Call("ProfilesDialogDelete"), 1);
    EXPECT_EQ(Profiles().GetUserCount(), 3);
}

TEST_F(ProfilesWindowTest, RowsFollowTheProfilesAndTheLayoutTheLastRow)
{
    struct Case
    {
        int profiles;
        const char* rows;
        const char* strips;
        int bottomTop;
        int height;
    };
    // The bottom strip lands 40 below the last visible check's top, and the height is 120 more
    // than that. With one profile check_0's top is 40, which gives 80 and 200.
    const Case cases[] = {
        // check_2's top 100: bottom at 140, buttons at 150, height 260.
        {3, "oox-------", "vvv", 140, 260},
        {1, "x---------", "vv-", 80, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profiles);
        // Emptying the database first makes AddProfiles number from 0 again, which the expected
        // "player0" in label_0 relies on.
        while (Profiles().GetUserCount() > 0)
            Profiles().DeleteUser(0);
        AddProfiles(c.profiles);
        ProfilesWindow* window = Open();
        EXPECT_EQ(Rows(window), c.rows);
        EXPECT_EQ(Strips(window), c.strips);
        EXPECT_EQ(window->FindChild("background_bottom")->GetRect().top, c.bottomTop);
        for (const char* button : {"button_new", "button_delete", "button_ok"})
            EXPECT_EQ(window->FindChild(button)->GetRect().top, c.bottomTop + 10) << button;
        EXPECT_EQ(window->GetHeight(), c.height);
        EXPECT_EQ(static_cast<LabelText*>(window->FindChild("label_0"))->label, "player0");
        // The next case opens a dialogue of its own, so this one is popped and destroyed before
        // the profiles are changed.
        m_manager->PopModal();
        m_manager->DestroyPendingWindows();
    }
}

TEST_F(ProfilesWindowTest, AWindowLargerThanTheScreenIsCentredAboveAndLeftOfIt)
{
    AddProfiles(3);
    ProfilesWindow* window = Open();
    window->SetSize(1200, 900);
    // With no visible rows the size set above stays, and only the centring is at work.
    window->LayOut(0);
    // (1024 - 1200) / 2 is -88 and (768 - 900) / 2 is -66: the offsets go negative rather than
    // stop at 0.
    EXPECT_EQ(Place(window), "-88,-66");
}

TEST_F(ProfilesWindowTest, TheDialogueSlidesDownOnTheMusicClockInHalfASecond)
{
    AddProfiles(3);
    // With the game clock paused the slide must still move, which shows that it doesn't run on
    // that clock.
    GetClockManager()->FindClock(kGameClock)->Pause();
    ProfilesWindow* window = Open();
    // Centred: ((1024 - 400) / 2, (768 - 260) / 2).
    EXPECT_EQ(Place(window), "1336,1278") << "parked out of sight";
    const unsigned start = test::FakeNow();
    // The slide starts 768 above the home top of 254, at -514. After 250 of the 500 milliseconds
    // it has covered half of that, 384, and stands at -130. From 500 on it stays at 254 however
    // late the step comes, and OnTimer still returns true.
    for (const auto& [at, place] : {std::pair<unsigned, const char*>{0, "312,-514"},
                                    {250, "312,-130"},
                                    {500, "312,254"},
                                    {900, "312,254"}}) {
        SCOPED_TRACE(at);
        test::FakeNow() = start + at;
        EXPECT_TRUE(window->OnTimer());
        EXPECT_EQ(Place(window), place);
    }
    EXPECT_EQ(window->GetStartTime(), 0u);
}

TEST_F(ProfilesWindowTest, ARowClickSwitchesToItsProfileAndAMissingOneIsFatal)
{
    AddProfiles(3);
    ProfilesWindow* window = Open();
    QL50::TMessage other(QL50::TMessage::kButtonPress, "button_ok", nullptr);
    // A press on a button that is no row's check is left unhandled, so it can go on to others.
    EXPECT_FALSE(window->OnMessage(&other));
    QL50::TMessage click(QL50::TMessage::kButtonPress, "check_0", nullptr);
    // AddProfiles left profile 2 current, so the tick has to move from the third row to the first.
    EXPECT_TRUE(window->OnMessage(&click));
    EXPECT_EQ(Profiles().GetCurrentUser(), 0);
    EXPECT_EQ(Rows(window), "xoo-------");
    QL50::TMessage missing(QL50::TMessage::kButtonPress, "check_5", nullptr);
    // Turns a fatal error into an exception that FatalMessageOf can catch. With three profiles the
    // valid rows are 0 to 2, so check_5 has nothing to switch to.
    test::ThrowOnFatalErrors();
    EXPECT_EQ(test::FatalMessageOf([&] { window->OnMessage(&missing); }),
              "Can not switch to the profile 5 because current num of users is 3");
}

TEST_F(ProfilesWindowTest, TheFunctionsGoWithTheWindowAndCloseItOnExit)
{
    AddProfiles(1);
    Open();
    // Keeps the function value itself, which stays callable from Lua after its registered name is
    // gone.
    ASSERT_TRUE(Lua("gKept = ProfilesDialogNew"));
    FireSimple(GetSession()->ExitEvent);
    EXPECT_TRUE(ModalNames().size() == 1u || ModalNames().back() != ProfilesWindow::kModalName);
    // Leaving the modal stack doesn't destroy the window yet. The functions belong to the window's
    // lifetime, so they are checked only after this.
    m_manager->DestroyPendingWindows();
    for (const char* name : {"ProfilesDialogNew", "ProfilesDialogDelete", "ProfilesDialogUpdateView",
                             "ProfilesDialogDeleteRememberYesNo"})
        EXPECT_FALSE(IsRegisteredLuaFunction(name)) << name;
    // The kept function now has no window behind it and must answer 0 instead of reaching for one.
    EXPECT_EQ(LuaInt("gKept()"), 0);
}

} // namespace
} // namespace zandor_interactive
