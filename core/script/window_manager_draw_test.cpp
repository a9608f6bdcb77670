/*
 * Draws single frames and compares two records: the shared journal, in which windows, tasks and
 * the texture stub write their names as they run, and the log of the frame scope, which holds the
 * renderer's calls. The fixture puts a manager with a screen at the bottom of its stack, and the
 * tests push modal windows above it. The order of the strings is therefore the order of drawing.
 */
#include "core/script/window_manager.h"

#include "core/script/texture_drawing.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

// A modal window that notes its own drawing.
class DrawnModal : public TModalWindow
{
public:
    DrawnModal(Journal* journal, const char* name, TRect rect) : m_journal(journal)
    {
        // SetSize takes extents, not edges: TRect(20, 20, 60, 60) becomes a 40 by 40 window at
        // 20,20.
        SetName(name);
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    void Draw() override
    {
        // The name is noted before the hook runs, so a window that changes the stack from its hook
        // still appears in the journal.
        m_journal->push_back(std::string(GetName().c_str()) + " draw");
        if (drawHook) {
            drawHook();
        }
    }
    std::function<void()> drawHook;

private:
    // Borrowed from the fixture, whose TearDown destroys the manager while the journal still
    // exists.
    Journal* m_journal;
};

// Counts its passes.
class PassTask : public TTask
{
public:
    explicit PassTask(Journal* journal) : m_journal(journal) {}
    bool Run() override
    {
        m_journal->push_back("task");
        return true;
    }

private:
    Journal* m_journal;
};

class FrameDrawingTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        // The frame scope comes before the manager because SetScreen sizes the screen to the
        // renderer's viewport. TearDown takes them down in reverse.
        m_frame = std::make_unique<FrameScope>();
        m_manager = std::make_unique<TWindowManager>();
        m_manager->SetScreen(new TScreen());
    }

    void TearDown() override
    {
        m_manager.reset();
        m_frame.reset();
        ScriptTestBase::TearDown();
    }

    DrawnModal* Push(const char* name, TRect rect)
    {
        auto* modal = new DrawnModal(&journal, name, rect);
        m_manager->PushModal(modal);
        return modal;
    }

    Journal journal;
    std::unique_ptr<FrameScope> m_frame;
    std::unique_ptr<TWindowManager> m_manager;
};

TEST_F(FrameDrawingTest, AFrameWithOnlyTheScreenClearsTheGameArea)
{
    // Drops what set-up may have logged, so the comparison sees one frame.
    m_frame->log.clear();
    m_manager->Draw();
    EXPECT_EQ(m_frame->log, (Journal{"begin", "fill 0,0,1024,768", "end"}));
    EXPECT_FALSE(m_manager->NeedsRedraw());
}

TEST_F(FrameDrawingTest, EveryModalWindowIsDrawnFromTheScreenUpUnlessAFullScreenOneIsOpaque)
{
    Push("small", TRect(0, 0, 100, 100)); // the rectangles of modal windows lie in their parents
    DrawnModal* full = Push("full", TRect(0, 0, 1024, 768));
    Push("top", TRect(20, 20, 60, 60));
    m_frame->log.clear();
    m_manager->Draw();
    EXPECT_EQ(journal, (Journal{"small draw", "full draw", "top draw"}));
    EXPECT_EQ(m_frame->log.size(), 3u); // the screen cleared the frame

    // An opaque window that covers the full-screen dialog hides what lies below.
    auto* backdrop = new ProbeWindow(&journal, "backdrop", TRect(0, 0, 1024, 768));
    full->AddChild(backdrop, false);
    // The flag goes on the child, but DrawModalStack asks the dialog, which must then answer as
    // opaque itself.
    backdrop->SetFlags(backdrop->GetFlags() | TWindow::kOpaque);
    EXPECT_TRUE(full->HasFlags(TWindow::kOpaque));
    journal.clear();
    m_frame->log.clear();
    m_manager->Draw();
    // The stack is screen, small, full, top. Searching from the top, the 40 by 40 window does not
    // cover the screen but "full" does, so drawing starts at index 2 and the screen's fill is
    // missing too.
    EXPECT_EQ(journal,
              (Journal{"full draw", "backdrop draw clip 0,0,1024,768 viewport 0,0,1024,768", "top draw"}));
    EXPECT_EQ(m_frame->log, (Journal{"begin", "end"}));
}

TEST_F(FrameDrawingTest, APopDuringTheDrawStopsTheHigherModalWindowsButNotTheOverlays)
{
    DrawnModal* first = Push("first", TRect(0, 0, 100, 100));
    Push("second", TRect(0, 0, 100, 100));
    first->drawHook = [this] {
        // Three entries are the screen, first and second. The check lets the hook pop only once;
        // in the next frame the size is 2, and another pop would take "first" itself.
        if (m_manager->GetModalStack().size() == 3) {
            m_manager->PopModal();
        }
    };
    m_manager->AddOverlay(new DrawnModal(&journal, "overlay", TRect(0, 0, 10, 10)));
    m_manager->Draw();
    EXPECT_EQ(journal, (Journal{"first draw", "overlay draw"}));
    journal.clear();
    m_manager->Draw();
    EXPECT_EQ(journal, (Journal{"first draw", "overlay draw"}));
}

TEST_F(FrameDrawingTest, TheDrawPassOfTheTasksRunsOnlyWhileTheDeviceCanDraw)
{
    m_frame->platform->AdoptTask(new PassTask(&journal));
    DrawnModal* dialog = Push("dialog", TRect(0, 0, 10, 10));
    dialog->AddTask(new PassTask(&journal));
    m_manager->Draw();
    // One entry is from the platform's task list and one from the top dialog's own tasks; both run
    // before any window draws.
    EXPECT_EQ(journal, (Journal{"task", "task", "dialog draw"}));
    journal.clear();
    m_frame->deviceUsable = false;
    m_manager->Draw();
    EXPECT_TRUE(journal.empty());
}

TEST_F(FrameDrawingTest, AScreenTextureIsDrawnBehindEveryWindow)
{
    struct Drawing : TTextureDrawing
    {
        explicit Drawing(Journal* j) : journal(j) {}
        bool Draw(TTexture&, const TDrawParams& params) override
        {
            journal->push_back(Format("texture at %d,%d flags %d", int(params.GetTranslation().x),
                                      int(params.GetTranslation().y), int(params.flags))
                                   .c_str());
            return true;
        }
        std::shared_ptr<TTexture> CreateRenderTarget(int, int) override { return nullptr; }
        bool ReadAlpha(TTexture&, int, int, uint8_t*) override { return false; }
        Journal* journal;
    };
    struct Plain : TTexture
    {
        int GetWidth() const override { return 4; }
        int GetHeight() const override { return 4; }
        str GetName() const override { return "plain"; }
        bool IsSlow() const override { return false; }
        bool IsRenderTarget() const override { return false; }
        bool GetUVTransform(float*, bool*) const override { return false; }
    };
    Drawing drawing(&journal);
    // The drawing is a local object registered globally, so it must be unregistered before the
    // test body ends.
    SetTextureDrawing(&drawing);
    m_manager->SetScreenTexture(std::make_shared<Plain>());
    Push("dialog", TRect(0, 0, 10, 10));
    m_manager->Draw();
    // The screen is the lowest layer, so its texture precedes the dialog.
    EXPECT_EQ(journal, (Journal{"texture at 0,0 flags 8", "dialog draw"}));
    // An event of kind 11 drops the texture.
    m_manager->HandleEvent(MakeEvent(11));
    journal.clear();
    m_manager->Draw();
    EXPECT_EQ(journal, (Journal{"dialog draw"}));
    SetTextureDrawing(nullptr);
}

} // namespace
