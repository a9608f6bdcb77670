// The journal's book loaded from the sample content's description, with its
// own book of pages, texts that measure without fonts and a scene logic that
// writes down where the journal leads.
#include "game/hud/journal_surface.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/motion_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/hud/journal_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Each text is a number because the measuring factory takes it as the text's height in pixels:
// "20" makes a title 20 high, "30" a paragraph 30 high. The order a, b, c in the one group of
// equivalents is what the arrow tests turn through, so a has nothing before it and c nothing
// after.
constexpr const char* kBook = R"(return {
    Articles = {
        {Name = "a", Character = 1, Title = "20", Data = {{Type = 1, Text = "30"}, {Type = 2, Image = "study"}}},
        {Name = "b", Character = 1, Data = {{Type = 1, Text = "40"}}},
        {Name = "c", Character = 1, Data = {{Type = 1, Text = "50"}}},
    },
    Equivalents = {{"a", "b", "c"}},
    DefaultArticles = {{Character = 1, Article = "a"}},
})";

constexpr const char* kFlow = R"(return {
    {EpisodeName = "one", Character = 1, Visit = 1, Act = 1, EnteringScene = "ho_study", Scenes = {}},
})";

// Writes each call as a verb and a scene name into a list the fixture owns, so a test can still
// read it after the logic itself has been handed over. The list must outlive the logic, which
// keeps only a pointer to it.
class RecordingLogic : public SceneLogicInterface
{
public:
    explicit RecordingLogic(std::vector<std::string>* calls) : m_calls(calls) {}
    void EnterArea(const QL50::str& scene) override
    {
        m_calls->push_back(std::string("enter ") + scene.c_str());
    }
    void PrecacheAndSwitchTo(const QL50::str& scene) override
    {
        m_calls->push_back(std::string("switch ") + scene.c_str());
    }
    void CloseZoomin() override { m_calls->push_back("close zoomin"); }

private:
    std::vector<std::string>* m_calls;
};

class JournalSurfaceTest : public test::SurfaceTest
{
protected:
    void SetUp() override
    {
        test::SurfaceTest::SetUp();
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "ui/journal/visual_item_surface.lua"})
            AddFile(file, test::ContentFile(file));
        AddFile("scripts/journal.lua", kBook);
        AddFile("scripts/flow.lua", kFlow);
        m_userDir = m_logDir + "/user";
        std::filesystem::create_directories(m_userDir);
        QL50::SetFileRoots(m_userDir.c_str(), "", "");
        SetGameWindowInterface(&dialogs);
        // Set before any surface loads, so that the drawers get texts and pictures with known
        // sizes and the expected rectangles can be worked out by hand.
        SetJournalContentFactory(&factory);
        InstallFake(&SetSceneLogicInterface, std::make_unique<RecordingLogic>(&calls));
        // The managers are made in this order and TearDown destroys them in the reverse one, the
        // journal manager first.
        CreateGameFlowManager();
        CreateGameStateStore();
        CreateAnimationManager();
        JournalManager::Create();
    }

    void TearDown() override
    {
        // The window holds a second reference to the journal, so both must be dropped before the
        // surface's destructor runs. That happens here while the animation manager and the page
        // exchange still exist.
        dialogs.main.reset();
        dialogs.hud.reset();
        journal.reset();
        DestroyJournalManager();
        DestroyAnimationManager();
        DestroyGameStateStore();
        DestroyGameFlowManager();
        SetJournalContentFactory(nullptr);
        SetGameWindowInterface(nullptr);
        QL50::SetFileRoots("", "", "");
        test::SurfaceTest::TearDown();
    }

    JournalManager& Journal() { return *GetJournalManager(); }

    // Loaded and switched in, as its container does.
    JournalSurface& Open()
    {
        // Only the first call builds and loads the surface; a later one just repeats the switch-in
        // on the same object. Making it the window's main surface is what lets GetJournalSurface
        // find it.
        if (!journal) {
            journal = std::make_shared<JournalSurface>("ui/journal/");
            journal->SetName("ui_journal");
            journal->SetRect(TRect(0, 0, 1024, 768));
            journal->Load();
            dialogs.main = journal;
        }
        journal->ResetStart();
        // Presses on an article's links go by the drawers last drawn, so the pages have to be
        // drawn once before a test can hit one.
        journal->DrawPages();
        return *journal;
    }

    // A press and release on the button's look.
    void Press(const char* look)
    {
        // Takes the first picture of the named set and aims at its middle: edges at 100 and 140
        // give 120. The set must exist and hold an item with a picture, as nothing on the way is
        // checked for null.
        const TRect r =
            journal->GetItemManager()->GetSet(look, false)->GetItem(0)->GetImage()->GetScreenRect();
        const TPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bool handled = false;
        journal->OnMouseDown(at, handled);
        // Reset so that the release starts out as unclaimed as the press did.
        handled = false;
        journal->OnMouseUp(at, handled);
    }

    // Fires the key straight at the animation's listeners, so a page turn completes without any
    // time passing. The pages are then drawn again, which brings the new article's drawers into
    // place for the next press.
    void Key(const char* name)
    {
        const std::shared_ptr<KeyedAnimation> exchange =
            GetAnimationManager()->GetAnimation("ExchangePage", false);
        FireParametric<const KeyedAnimationEventArg&>(exchange->KeyEvent,
                                                      KeyedAnimationEventArg{"ExchangePage", name});
        journal->DrawPages();
    }

    int Arrow(const char* name) { return journal->GetButtons().GetButton(name, true)->GetVisibility(); }

    std::string Shown() const { return journal->GetShownArticleName().c_str(); }
    std::string Pending() const { return journal->GetPendingArticleName().c_str(); }

    test::JournalTestDialogs dialogs;
    test::MeasuringJournalFactory factory;
    std::vector<std::string> calls;
    std::shared_ptr<JournalSurface> journal;
    std::string m_userDir;
};

TEST_F(JournalSurfaceTest, OpensAtTheHeldCharactersPageOnceAndKeepsItsMotionsState)
{
    Journal().SetPagesCharacter(Character::Edith);
    JournalSurface& surface = Open();
    EXPECT_TRUE(surface.GetMotionManager()->IsPersistent());
    EXPECT_EQ(surface.GetCharacter(), Character::Edith);
    EXPECT_EQ(Journal().GetTargetCharacter(), Character::None) << "used for one opening";
    EXPECT_EQ(Shown(), "a");
    EXPECT_EQ(surface.GetLeftPageArea(), TRect(112, 100, 492, 600));
    EXPECT_EQ(surface.GetRightPageArea(), TRect(532, 100, 912, 600));
    // The title (20 + 10), the text (30 + 5), the picture.
    const auto& left = surface.GetDrawers()->left.drawers;
    ASSERT_EQ(left.size(), 3u);
    // The top is 100 + (20 + 10) + (30 + 5) = 165. "study" gives no size, so the picture falls
    // back to 160 x 120 and the bottom is 165 + 120 = 285. The rectangle spans the page's full
    // width of 380, not the picture's 160.
    EXPECT_EQ(left[2]->GetRect(), TRect(112, 165, 492, 285));
    EXPECT_TRUE(surface.GetItemManager()->GetSet("ui_journal_pr_exchangablebgtopedith", false)->IsEnabled());
    EXPECT_FALSE(surface.GetItemManager()->GetSet("ui_journal_rg_leftpageregion", false)->IsEnabled());
}

TEST_F(JournalSurfaceTest, ArrowsShowWhereThereIsAPageToTurnTo)
{
    Open();
    EXPECT_EQ(Arrow("MoveLeft"), ItemButton::kHidden);
    EXPECT_EQ(Arrow("MoveRight"), ItemButton::kVisible);
    Press("ui_journal_pr_navigationright");
    EXPECT_EQ(Pending(), "b");
    Press("ui_journal_pr_navigationright");
    // The turn is reckoned from the shown article, still a, and not from the pending b; otherwise
    // the second press would lead to c.
    EXPECT_EQ(Pending(), "b") << "again from the page on show";
    Key("EXCHANGE");
    EXPECT_EQ(Shown(), "a") << "only the key of that very name exchanges";
    Key("exchange");
    EXPECT_EQ(Shown(), "b");
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(std::string(Journal().GetCurrentPages().at(Character::Edith).c_str()), "b");
    // Page a had no left arrow, so after an animated exchange it is caught fading in. Shown
    // without animation, as c is below, the arrows are at once fully visible or hidden.
    EXPECT_EQ(Arrow("MoveLeft"), ItemButton::kAppearing);

    Journal().SetCurrentArticle(Journal().FindArticle("c", false));
    journal->ShowArticle(Journal().FindArticle("c", false));
    EXPECT_EQ(Arrow("MoveLeft"), ItemButton::kVisible);
    EXPECT_EQ(Arrow("MoveRight"), ItemButton::kHidden);
    // The right arrow fading out on the last page turns to nothing.
    Press("ui_journal_pr_navigationright");
    EXPECT_EQ(Pending(), "");
}

TEST_F(JournalSurfaceTest, TheIndexListsThePagesAndItsLinksTurnToThem)
{
    Open();
    Press("ui_journal_pr_navigationindex");
    EXPECT_EQ(Pending(), "index1");
    Key("exchange");
    EXPECT_EQ(Shown(), "index1");
    // The left arrow was already hidden on page a and has nothing to fade, while the right one was
    // visible and is still on its way out.
    EXPECT_EQ(Arrow("MoveLeft"), ItemButton::kHidden);
    EXPECT_EQ(Arrow("MoveRight"), ItemButton::kDisappearing) << "the exchange fades the arrows";
    Press("ui_journal_pr_navigationindex");
    EXPECT_EQ(Pending(), "") << "the index is on show already";

    // The title, then a link to each page with a 10-pixel gap after it.
    const auto& left = journal->GetDrawers()->left.drawers;
    // One title and three links with a gap each make 1 + 3 * 2 = 7 drawers. Index 1 is the link to
    // a, 2 its gap, and 3 the link to b.
    ASSERT_EQ(left.size(), 7u);
    const TRect link = left[3]->GetRect();
    bool handled = false;
    // Just inside the link's top left corner. The press alone starts the turn; no release follows,
    // unlike with the buttons.
    journal->OnMouseDown(TPoint(link.left + 5, link.top + 2), handled);
    EXPECT_EQ(Pending(), "b");
    Key("exchange");
    EXPECT_EQ(Shown(), "b");
}

TEST_F(JournalSurfaceTest, CloseLeadsWhereTheBackButtonSaysAndSwitchingOutGoesBackAgain)
{
    Open();
    const struct
    {
        // A plain int, so that 7, which is none of the destinations, can stand in the same table
        // and be cast on use.
        int destination;
        std::vector<std::string> calls;
        size_t warnings;
    } cases[] = {
        {JournalManager::bbdGoBack, {}, 1},
        {JournalManager::bbdActHub, {"enter hub_act1"}, 0},
        {JournalManager::bbdScene, {"enter ho_study"}, 0},
        {7, {}, 2},
    };
    // Set once for all cases, which also shows that the scene is entered only when the destination
    // asks for it: going back leaves the calls empty although a scene is set.
    Journal().SetBackButtonScene("ho_study");
    for (const auto& c : cases) {
        calls.clear();
        // The log keeps growing over the cases, so each one compares the difference. Both messages
        // are added together: the unknown destination 7 must raise the sum by 2, plain going back
        // by 1.
        const int before =
            LogCount("The journal has no scene to go back to") + LogCount("which is no destination");
        Journal().SetBackButtonDest(static_cast<JournalManager::BackButtonDest>(c.destination));
        Press("ui_journal_pr_navigationclose");
        EXPECT_EQ(calls, c.calls) << c.destination;
        EXPECT_EQ(LogCount("The journal has no scene to go back to") + LogCount("which is no destination") -
                      before,
                  int(c.warnings))
            << c.destination;
    }
    Journal().SetBackButtonDest(JournalManager::bbdScene);
    journal->OnSwitchedOut();
    EXPECT_EQ(Journal().GetBackButtonDest(), JournalManager::bbdGoBack);
}

TEST_F(JournalSurfaceTest, ActivatingHidesTheHudAndEndsTheNewsEffect)
{
    dialogs.hud = std::make_shared<test::JournalTestHud>();
    dialogs.hud->SetVisible(true);
    GetGameStateStore()->JournalHudFxActive->Get() = true;
    std::vector<std::string> hud;
    KeyRecord keys[2];
    keys[1].time = 100;
    keys[1].name = "journal_closed";
    auto progress = std::make_shared<KeyedAnimation>(keys, 2, 1.0f, "JournalProgress", QL50::TVec2(),
                                                     std::make_shared<test::RecordingSequencer>(&hud));
    GetAnimationManager()->RegisterAnimation(progress);
    // Drops whatever registering the animation wrote down, so that the list holds only what
    // opening and activating do to it.
    hud.clear();
    Open().Activate();
    // Asks only that the HUD is no longer fully shown, so one still on its way out passes too.
    EXPECT_NE(dialogs.hud->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(hud, (std::vector<std::string>{"restart"}));
    EXPECT_EQ(dialogs.hud->buttonResets, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"close zoomin"}));
}

TEST_F(JournalSurfaceTest, TheSurfaceStopsHearingTheExchangeWhenItGoes)
{
    Open();
    Press("ui_journal_pr_navigationright");
    const std::shared_ptr<KeyedAnimation> exchange =
        GetAnimationManager()->GetAnimation("ExchangePage", false);
    // Counted while the surface is still subscribed, so exactly one listener fewer is expected
    // once both references to it are gone. The key fired afterwards would otherwise reach a
    // destroyed surface.
    const size_t listeners = exchange->KeyEvent.size();
    dialogs.main.reset();
    journal.reset();
    EXPECT_EQ(exchange->KeyEvent.size(), listeners - 1);
    FireParametric<const KeyedAnimationEventArg&>(exchange->KeyEvent,
                                                  KeyedAnimationEventArg{"ExchangePage", "exchange"});

    // Gone after the animation manager, and with it the page exchange.
    Open();
    DestroyAnimationManager();
    journal.reset();
}

TEST_F(JournalSurfaceTest, ADescriptionWithoutThePageExchangeIsFatal)
{
    AddFile("ui/plain/visual_item_surface.lua", "return { surface_items = SampleKit.Items({}) }");
    // Constructed outside the checked call, which pins the fatal error to Load.
    auto plain = std::make_shared<JournalSurface>("ui/plain/");
    EXPECT_EQ(test::FatalMessageOf([&] { plain->Load(); }),
              "Can not locate animation with name ExchangePage");
}

} // namespace
} // namespace zandor_interactive
