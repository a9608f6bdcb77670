/*
 * Checks the spiders by running them over small window trees built under one modal screen. Each
 * test adds children, runs a spider through RunSpider, or through UncheckOthers for radio buttons,
 * and then compares the spider's fields or the windows' state. The order of the Add calls matters,
 * since a plain walk meets the newest child first and a reverse walk the oldest.
 */
#include "core/script/window_spider.h"

#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

class Recorder : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override
    {
        // Appended before the stop test, so the window that ends the walk is recorded too.
        names += window->GetName().c_str();
        return window->GetName() != stopAt;
    }
    std::string names;
    str stopAt = "none";
};

class WindowSpiderTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_manager = std::make_unique<TWindowManager>();
        m_screen = NewModal("screen", TRect(0, 0, 300, 200));
        m_manager->PushModal(m_screen);
    }
    void TearDown() override
    {
        // The manager goes first, while what the base fixture set up is still in place.
        m_manager.reset();
        ScriptTestBase::TearDown();
    }

    // W must take a Journal pointer as its first constructor argument; the remaining arguments are
    // forwarded after it.
    template <class W, class... A> W* Add(TWindow* parent, A&&... args)
    {
        W* window = new W(&journal, std::forward<A>(args)...);
        parent->AddChild(window, false);
        return window;
    }

    Journal journal;
    std::unique_ptr<TWindowManager> m_manager;
    TModalWindow* m_screen = nullptr;
};

TEST_F(WindowSpiderTest, WalksGoFrontToBackOrInCreationOrderAndStopOnFalse)
{
    Recorder empty;
    m_screen->RunSpider(empty, false);
    EXPECT_EQ(empty.names, "");
    Add<ProbeWindow>(m_screen, "a");
    Add<ProbeWindow>(m_screen, "b");
    Add<ProbeWindow>(m_screen, "c");
    Recorder forward;
    m_screen->RunSpider(forward, false);
    EXPECT_EQ(forward.names, "cba");
    Recorder reverse;
    // The reverse walk visits a, then b, where Visit returns false, so c is not reached.
    reverse.stopAt = "b";
    m_screen->RunSpider(reverse, true);
    EXPECT_EQ(reverse.names, "ab");
}

TEST_F(WindowSpiderTest, ChildrenDeleteEmptiesTheListWhileEachVisitRemovesItsChild)
{
    Add<ProbeWindow>(m_screen, "a");
    Add<ProbeWindow>(m_screen, "b");
    ChildrenDelete spider(m_screen, m_manager.get());
    m_screen->RunSpider(spider, false);
    EXPECT_TRUE(m_screen->GetChildren().IsEmpty());
    // Both windows are already detached but still wait for deletion, which this call carries out.
    m_manager->DestroyPendingWindows();
}

TEST_F(WindowSpiderTest, GetLargestFindsTheFarthestEdges)
{
    Add<ProbeWindow>(m_screen, "a", TRect(0, 0, 80, 70));
    Add<ProbeWindow>(m_screen, "b", TRect(0, 0, 120, 30));
    // The seeds act as minimums: right is the largest of 100, 80 and 120, bottom the largest of
    // 50, 70 and 30, so the two results come from different children.
    GetLargest spider(100, 50);
    m_screen->RunSpider(spider, false);
    EXPECT_EQ(spider.GetRight(), 120);
    EXPECT_EQ(spider.GetBottom(), 70);
}

TEST_F(WindowSpiderTest, CheckingARadioButtonUnchecksTheRestOfItsGroupOnly)
{
    FakeButton* a = Add<FakeButton>(m_screen, "A", TWindow::kGroupStart);
    FakeButton* b = Add<FakeButton>(m_screen, "B");
    FakeButton* c = Add<FakeButton>(m_screen, "C");
    FakeButton* d = Add<FakeButton>(m_screen, "D", TWindow::kGroupStart);
    for (FakeButton* button : {a, b, d}) {
        button->SetChecked(true);
    }
    c->SetChecked(true);
    // The first pass goes A, B, C and keeps A as the group start. The second unchecks A and B,
    // skips C as the target and stops at D, which starts the next group.
    TRadioButtonSpider::UncheckOthers(c);
    EXPECT_FALSE(a->IsChecked());
    EXPECT_FALSE(b->IsChecked());
    EXPECT_TRUE(c->IsChecked());
    EXPECT_TRUE(d->IsChecked());
}

TEST_F(WindowSpiderTest, RadioButtonsWithoutAGroupStartAreLeftAlone)
{
    FakeButton* a = Add<FakeButton>(m_screen, "A");
    FakeButton* b = Add<FakeButton>(m_screen, "B");
    a->SetChecked(true);
    b->SetChecked(true);
    // Neither button has kGroupStart, so the first pass yields null, m_found stays false in the
    // second, and a keeps its check.
    TRadioButtonSpider::UncheckOthers(b);
    EXPECT_TRUE(a->IsChecked());
}

TEST_F(WindowSpiderTest, FindDefaultVisitsTheWholeTreeForItsButtons)
{
    ProbeWindow* panel = Add<ProbeWindow>(m_screen, "panel");
    FakeButton* ok = Add<FakeButton>(panel, "ok", TWindow::kDefaultButton);
    FakeButton* hidden = Add<FakeButton>(m_screen, "hidden", TWindow::kCancelButton);
    // Without kVisible the button is not active, so its cancel flag alone does not get it picked.
    hidden->SetFlags(hidden->GetFlags() & ~TWindow::kVisible);
    FindDefault spider;
    m_screen->RunSpider(spider, false);
    EXPECT_EQ(spider.GetDefault(), ok);
    EXPECT_EQ(spider.GetCancel(), nullptr); // inactive buttons do not count
}

TEST_F(WindowSpiderTest, TheModalPoppedSpiderReachesEveryDescendantDeepestFirst)
{
    struct Popped : ProbeWindow
    {
        using ProbeWindow::ProbeWindow;
        void OnModalPopped() override { log->push_back(GetName().c_str()); }
        Journal* log = nullptr;
    };
    Popped* outer = Add<Popped>(m_screen, "outer");
    Popped* inner = Add<Popped>(outer, "inner");
    // Must be set before the walk, because OnModalPopped writes through log, which starts out
    // null.
    outer->log = inner->log = &journal;
    TModalPoppedSpider spider;
    m_screen->RunSpider(spider, false);
    EXPECT_EQ(journal, (Journal{"inner", "outer"}));
}

} // namespace
