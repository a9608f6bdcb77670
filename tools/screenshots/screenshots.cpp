// Pictures of the sample for the README, not a test: the game runs in-process
// on the sample content with SDL's offscreen video, as the content tests run
// it, and the frames of the title screen, of the study and of the options
// over the study are written as PNG files into the folder named by
// VMR4_SCREENSHOTS (tools/screenshots.sh gives docs/).
#include "tests/sample_content_fixture.h"
#include "tools/make_sample_content/sample_art.h"

namespace {

// Writes the frame just drawn as <folder>/<name>.png.
bool SaveFrame(const char* name)
{
    const char* folder = std::getenv("VMR4_SCREENSHOTS");
    std::string png;
    if (folder == nullptr || !sample_art::EncodePng(kScreenWidth, kScreenHeight,
                                                    PixelsNow(0, 0, kScreenWidth, kScreenHeight), png))
        return false;
    std::ofstream out(std::string(folder) + "/" + name + ".png", std::ios::binary);
    out.write(png.data(), std::streamsize(png.size()));
    return bool(out);
}

// The pointer rests off the pictures: the cursor is drawn on top.
void PointerAside()
{
    Send(kEventMouseMove, 0, 1020, 764);
}

TEST_F(SampleContent, TheTitleScreen)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    bool saved = false;
    int shownFrame = -1;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (saved || sequence == nullptr)
            return;
        PointerAside();
        if (shownFrame < 0 && TitleScreenShown(*sequence))
            shownFrame = frame;
        // A second later the clouds have drifted in.
        if (shownFrame > 0 && frame == shownFrame + 60)
            saved = SaveFrame("title");
    };
    EXPECT_EQ(RunInProcessOnHandTime(400), 0);
    EXPECT_TRUE(saved) << Log();
}

TEST_F(SampleContent, TheStudy)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    g_run.tester = true;
    bool saved = false;
    int shownFrame = -1;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (saved || sequence == nullptr)
            return;
        PointerAside();
        if (shownFrame < 0 && StudyShownWithAnyHud(*sequence) && CurrentHud() != nullptr)
            shownFrame = frame;
        if (shownFrame > 0 && frame == shownFrame + 60)
            saved = SaveFrame("study");
    };
    EXPECT_EQ(RunInProcessOnHandTime(500, "--start-surface=ho_study"), 0);
    EXPECT_TRUE(saved) << Log();
}

// The options over the study: a drawn dialog in its frame, with its check
// boxes, sliders and buttons, and the pointer over it.
TEST_F(SampleContent, TheOptionsOverTheStudy)
{
    RegisterRealHud();
    SetSetting("sample", "scene");
    g_run.tester = true;
    bool saved = false;
    int openedFrame = -1, shownFrame = -1;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (saved || sequence == nullptr)
            return;
        Send(kEventMouseMove, 0, 640, 330);
        if (openedFrame < 0 && StudyShownWithAnyHud(*sequence) && CurrentHud() != nullptr && IsSceneReady()) {
            game::OpenOptionsDialogue();
            openedFrame = frame;
        } else if (openedFrame > 0 && shownFrame < 0 && GameDialogueShown()) {
            shownFrame = frame;
        } else if (shownFrame > 0 && frame == shownFrame + 30) {
            saved = SaveFrame("options");
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(600, "--start-surface=ho_study"), 0);
    EXPECT_TRUE(saved) << Log();
}

} // namespace
