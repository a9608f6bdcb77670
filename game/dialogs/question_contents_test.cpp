// The questions: each member's title, click sound and the order in which an
// answer closes the dialog, acts on the jewel board and runs its action.
#include "game/dialogs/credits_content.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/jewel_board_questions.h"
#include "game/dialogs/question_contents.h"

#include "game/core/fatal_test_support.h"
#include "game/core/game_window_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Where the sample's questions put their answers on the screen.
const TPoint kYes(432, 429);
const TPoint kNo(592, 429);
// Not a place: the answer that Escape gives.
const TPoint kEscape(-1, -1);

// Derives from SimpleSubscriber because QuestionContent::Invoke casts to that type and ignores
// subscribers of other kinds.
class CallbackSubscriber : public SimpleSubscriber
{
public:
    explicit CallbackSubscriber(std::function<void()> call) : m_call(std::move(call)) {}
    void Invoke() override { m_call(); }

private:
    std::function<void()> m_call;
};

// A jewel board that writes what the questions do to it.
class FakeBoard : public test::TestSurface, public JewelBoardAnswers
{
public:
    FakeBoard(std::vector<std::string>* events, int kind)
        : TestSurface("jb_study", events), m_events(events), m_kind(kind)
    {
    }

    // The kind is chosen by the constructor, so a test can make an object that has all the board's
    // methods and yet isn't recognised as a jewel board.
    bool IsOfKind(int kind) const override { return kind == m_kind || TestSurface::IsOfKind(kind); }
    int GetState() const override { return state; }
    void AbandonGame() override { m_events->push_back("abandon"); }
    void ResetGoldTiles() override { m_events->push_back("reset tiles"); }
    bool OnSolved(bool skipped) override
    {
        // The two outcomes get different entries, so a skipped board can't be mistaken for one
        // that was really solved.
        m_events->push_back(skipped ? "solved skipped" : "solved");
        return true;
    }
    void StartAfterUpgrades() override { m_events->push_back("start"); }
    void SetTimeUpCount(int count) override { m_events->push_back("count " + std::to_string(count)); }
    void OnTimeUp() override { m_events->push_back("time up"); }

    // Any state but kCompleted makes the exit question abandon the game; the completed case
    // overwrites this value.
    int state = 4;

private:
    std::vector<std::string>* m_events;
    int m_kind;
};

// Hands out whatever main currently holds, so a test can swap in a wrong surface or none between
// two answers.
class FakeDialogs : public GameWindowInterface
{
public:
    std::shared_ptr<BasicSurface> GetMainSurface() override { return main; }
    std::shared_ptr<BasicSurface> main;
};

struct ClosedRecorder
{
    void OnClosed(std::shared_ptr<BasicSurface>) { events->push_back("close"); }
    std::vector<std::string>* events;
};

// The dialogue's close, the board's calls and the questions' actions all write to the one events
// vector, so comparing it checks their order across the three sources and not just that each
// happened.
class QuestionContentsTest : public test::DialogueContentTest
{
public:
    // The cases' makers give the questions their actions and set the board.
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        dialogue = MakeDialogue();
        // Subscribed before any content is shown, so the close that an answer causes is recorded
        // ahead of the action that follows it.
        Subscribe(new ParametricHandler<ClosedRecorder, std::shared_ptr<BasicSurface>>(
                      &recorder, &ClosedRecorder::OnClosed),
                  dialogue->ClosedEvent);
        board = std::make_shared<FakeBoard>(&events, JewelBoardAnswers::kBoardKind);
        dialogs.main = board;
        // Registers the address of a fixture member, which the board questions reach through the
        // global interface.
        SetGameWindowInterface(&dialogs);
    }
    void TearDown() override
    {
        // The global pointer is cleared first, so nothing can reach the board through it while the
        // surfaces are taken down.
        SetGameWindowInterface(nullptr);
        dialogue.reset();
        board.reset();
        test::DialogueContentTest::TearDown();
    }

    std::shared_ptr<GeneralSubscriber> Action(const std::string& name)
    {
        // The name is captured by value because the subscriber runs long after this call's
        // argument has gone.
        return std::make_shared<CallbackSubscriber>([this, name] { events.push_back(name); });
    }
    // Shows the question as its owners do and answers it.
    void Answer(const std::shared_ptr<QuestionContent>& question, const TPoint& at)
    {
        dialogue->SetContent(question);
        dialogue->SetCloseButtonVisible(false);
        dialogue->Activate();
        Appear(*dialogue);
        // Drops whatever showing the dialogue has recorded, so the vector holds the effects of the
        // answer only.
        events.clear();
        // Escape is tried by calling Cancel directly, without a key event; it still goes through
        // OnNo and its click sound.
        if (at == kEscape) {
            question->Cancel();
            return;
        }
        bool handled = false;
        dialogue->DispatchMouseDown(at, handled);
        // Both dispatches take the flag by reference, so it is cleared again for the release to
        // start out unhandled like the press.
        handled = false;
        dialogue->DispatchMouseUp(at, handled);
    }
    std::string Title() const
    {
        // Reads the text the border actually shows rather than the content's GetTitle, so the way
        // from the content to the border is tested too.
        const auto border = std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface());
        return border->GetItemManager()->GetSet("txtTitle", false)->GetItem(0)->GetText().c_str();
    }

    std::vector<std::string> events;
    ClosedRecorder recorder{&events};
    std::shared_ptr<DialogueSurface> dialogue;
    std::shared_ptr<FakeBoard> board;
    FakeDialogs dialogs;
};

// Each question's answers, Escape's among them, which is No.
TEST_F(QuestionContentsTest, EachQuestionHasItsTitleClickSoundAndAnswers)
{
    struct Case
    {
        const char* name;
        // Makers rather than finished contents: each runs only when its case comes up, after the
        // board's state has been put back, and gets the fixture to reach the board and the events.
        std::function<std::shared_ptr<QuestionContent>(QuestionContentsTest&)> make;
        // The localized titles are expected as their bare text keys, so these cases check which
        // key a question asks for and not a translation.
        const char* title;
        const char* click;
        TPoint at;
        std::vector<std::string> events;
    };
    const auto commonExit = [](QuestionContentsTest& t) {
        auto c = MakeDialogueContent<CommonExitContent>();
        c->SetYesAction(t.Action("yes action"));
        return c;
    };
    const auto reset = [](QuestionContentsTest& t) {
        auto c = MakeDialogueContent<ResetGameContent>();
        c->SetYesAction(t.Action("yes action"));
        return c;
    };
    // The only maker that sets an action for No, so its No and Escape cases expect an entry after
    // "close" where the exit question expects nothing more.
    const auto yesNo = [](QuestionContentsTest& t) {
        auto c = MakeDialogueContent<YesNoContent>();
        c->SetTitle("pipes@dtl@reset");
        c->SetContent("pipes@dlc@reset");
        c->SetYesAction(t.Action("yes action"));
        c->SetNoAction(t.Action("no action"));
        return c;
    };
    const auto jewelExit = [](QuestionContentsTest& t) {
        auto c = MakeDialogueContent<JewelExitContent>();
        c->SetYesAction(t.Action("yes action"));
        return c;
    };
    // Changes the board before the question is made and answered. On a completed board Yes neither
    // abandons the game nor resets the tiles; it closes and runs the action.
    const auto completedExit = [jewelExit](QuestionContentsTest& t) {
        t.board->state = JewelBoardAnswers::kCompleted;
        return jewelExit(t);
    };
    // Has no action of its own, since its answers work on the board. Yes closes first and then
    // solves the board as skipped, while No starts the board, sets the count to 1 and reports the
    // time up, all before the close.
    const auto jewelSkip = [](QuestionContentsTest&) { return MakeDialogueContent<JewelSkipContent>(); };
    const Case cases[] = {
        {"exit yes", commonExit, "jb@dlg@title", "sounds/click2.ogg", kYes, {"close", "yes action"}},
        {"exit no", commonExit, "jb@dlg@title", "sounds/click2.ogg", kNo, {"close"}},
        {"exit escape", commonExit, "jb@dlg@title", "sounds/click2.ogg", kEscape, {"close"}},
        {"reset yes", reset, "game_reset@dlc@title", "sounds/click3.ogg", kYes, {"close", "yes action"}},
        {"reset no", reset, "game_reset@dlc@title", "sounds/click3.ogg", kNo, {"close"}},
        {"yes/no yes", yesNo, "pipes@dtl@reset", "sounds/click3.ogg", kYes, {"close", "yes action"}},
        {"yes/no no", yesNo, "pipes@dtl@reset", "sounds/click3.ogg", kNo, {"close", "no action"}},
        {"yes/no escape", yesNo, "pipes@dtl@reset", "sounds/click3.ogg", kEscape, {"close", "no action"}},
        {"board exit yes",
         jewelExit,
         "jb@dlg@title",
         "sounds/click3.ogg",
         kYes,
         {"close", "abandon", "reset tiles", "yes action"}},
        {"completed board exit yes",
         completedExit,
         "jb@dlg@title",
         "sounds/click3.ogg",
         kYes,
         {"close", "yes action"}},
        {"board exit no", jewelExit, "jb@dlg@title", "sounds/click3.ogg", kNo, {"close"}},
        {"skip yes", jewelSkip, "jb@dlg@skip_title", "sounds/click3.ogg", kYes, {"close", "solved skipped"}},
        {"skip no",
         jewelSkip,
         "jb@dlg@skip_title",
         "sounds/click3.ogg",
         kNo,
         {"start", "count 1", "time up", "close"}},
        {"skip escape",
         jewelSkip,
         "jb@dlg@skip_title",
         "sounds/click3.ogg",
         kEscape,
         {"start", "count 1", "time up", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the board completed, so the state is restored before the
        // maker runs.
        board->state = 4;
        const int clicks = Played(c.click);
        // The plays of the other click sound. With 3 plays of click2 and 5 of click3 so far, a
        // click3 case gets 3 + 5 - 5 = 3; after the answer it is 3 + 6 - 6, still 3, unless the
        // wrong sound was played.
        const int otherClicks = Played("sounds/click2.ogg") + Played("sounds/click3.ogg") - clicks;
        Answer(c.make(*this), c.at);
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(events, c.events);
        // Compared with the count taken before the answer, since the plays add up over all the
        // cases.
        EXPECT_EQ(Played(c.click), clicks + 1);
        EXPECT_EQ(Played("sounds/click2.ogg") + Played("sounds/click3.ogg") - Played(c.click), otherClicks);
    }
}

TEST_F(QuestionContentsTest, OnlyTheGeneralQuestionHidesTheCloseButtonAndShowsItsText)
{
    const auto question = MakeDialogueContent<YesNoContent>();
    EXPECT_FALSE(question->ShowsCloseButton());
    EXPECT_TRUE(MakeDialogueContent<CommonExitContent>()->ShowsCloseButton());
    // MakeDialogueContent has already built the question, so the text goes straight into the item
    // that is read back below.
    question->SetContent("tokens@dlc@reset");
    EXPECT_EQ(
        std::string(question->GetItemManager().GetSet("txtContent", false)->GetItem(0)->GetText().c_str()),
        "tokens@dlc@reset");
}

TEST_F(QuestionContentsTest, AYesActionThatReplacesTheQuestionRunsClean)
{
    auto question = MakeDialogueContent<CommonExitContent>();
    std::shared_ptr<GeneralSubscriber> replace = std::make_shared<CallbackSubscriber>([this] {
        dialogue->SetContent(MakeDialogueContent<ResetGameContent>());
        events.push_back("replaced");
    });
    question->SetYesAction(replace);
    // Leaves the question as the only owner of the action, so the action would go together with
    // the content it replaces.
    replace.reset();
    const std::weak_ptr<CommonExitContent> watch = question;
    // The move empties the local pointer into a temporary of the base pointer type, which lives
    // until the end of this statement. From then on only a leaked reference could keep the
    // question, and that is what the expired check looks for.
    Answer(std::move(question), kYes);
    EXPECT_EQ(events, (std::vector<std::string>{"close", "replaced"}));
    EXPECT_TRUE(watch.expired());
    // The close came before the replacement, so the new content must have survived as the
    // dialogue's current one.
    EXPECT_EQ(dialogue->GetCurrentContent()->GetTitle(), "game_reset@dlc@title");
}

TEST_F(QuestionContentsTest, TheBoardQuestionsNeedAJewelBoardAsTheMainSurface)
{
    const auto question = MakeDialogueContent<JewelSkipContent>();
    dialogs.main = std::make_shared<FakeBoard>(&events, 3);
    EXPECT_EQ(test::FatalMessageOf([&] { Answer(question, kYes); }),
              "The main surface jb_study is not a jewel board");
    // The same question is answered a second time: the board is looked up at each answer, so the
    // missing surface is noticed now and gets a message of its own.
    dialogs.main.reset();
    EXPECT_EQ(test::FatalMessageOf([&] { Answer(question, kYes); }),
              "There is no jewel board: the game window has no main surface");
}

TEST_F(QuestionContentsTest, ADialogWithoutTheSetsItNeedsIsFatalNamingTheSet)
{
    struct Case
    {
        const char* root;
        const char* data;
        std::function<void()> make;
        const char* fatal;
    };
    // Each configuration holds just enough to reach the lookup under test: the first lacks the
    // text region, the second has it and then fails on txtYes. Messages are compared in full,
    // spelling included, so a reworded one has to change here as well.
    const Case cases[] = {
        {"common_exit", "return {content_texts = {Items = {SampleKit.Text('txtContent', '', 0, 0, 10, 10)}}}",
         [] { MakeDialogueContent<CommonExitContent>(); },
         "Can not locae region asset with name 'common_exit_rg_text' in adjust text position"},
        {"common_exit",
         "return {content_items = SampleKit.Items({SampleKit.Region('common_exit_rg_text', 0, 0, 10, 10)}),"
         " content_texts = {Items = {SampleKit.Text('txtContent', '', 0, 0, 10, 10)}}}",
         [] { MakeDialogueContent<CommonExitContent>(); },
         "Can not locate textual asset with name 'txtYes' in adjust text position"},
        {"textual", "return {}", [] { MakeDialogueContent<TextualContent>(); },
         "Set with name 'textual_rg_bg' not found"},
        {"info",
         "return {content_items = SampleKit.Items({SampleKit.Region('info_rg_caption', 0, 0, 10, 10)}),"
         " content_texts = {Items = {SampleKit.Text('txtCaption', '', 0, 0, 10, 10)}}}",
         [] { MakeDialogueContent<InfoContent>(); }, "Set with name 'txtContent' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatal);
        // Adding the dialogue again under the same root replaces its data, which the two
        // common_exit cases depend on. It must come before the maker, which reads the
        // configuration.
        AddDialog(c.root, c.data);
        EXPECT_EQ(test::FatalMessageOf(c.make), c.fatal);
    }
    // Placed after the table because the script stays unreadable from here on. The fatal message
    // must name the script's path, not a set.
    AddFile("scripts/dialogue_contents/visual_item_content.lua", "this is not Lua");
    EXPECT_EQ(
        test::FatalMessageOf([] { MakeDialogueContent<CreditsContent>(); }),
        "Can not read dialogue content configuration scripts/dialogue_contents/visual_item_content.lua");
}

} // namespace
} // namespace zandor_interactive
