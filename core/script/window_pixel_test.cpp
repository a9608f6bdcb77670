// Frames of windows drawn through the renderer on a real OpenGL context
// (offscreen), checked pixel by pixel.

#include "core/renderer/renderer_impl.h"
#include "core/script/window_test_support.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace QL50;
using namespace QL50::window_test;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

class GpuHost final : public TDeviceHost
{
public:
    explicit GpuHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device* m_device;
};

// A window that fills itself with one colour.
class FilledWindow : public TWindow
{
public:
    FilledWindow(TRect rect, TColor colour) : m_colour(colour)
    {
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    void Draw() override
    {
        const TRect local = GetLocalRect();
        TRenderer::GetInstance()->FillRect(&local, &m_colour);
    }

private:
    TColor m_colour;
};

class WindowPixelTest : public ScriptTestBase
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        if (!host::window::InitVideo(&error)) {
            return;
        }
        host::window::Window::Options options;
        options.title = "window pixels";
        options.width = kWidth;
        options.height = kHeight;
        s_window = host::window::Window::Create(options, &error).release();
        if (s_window != nullptr) {
            s_context = host::gpu::Context::Create(*s_window, {kWidth, kHeight}, 0, &error).release();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_context;
        s_context = nullptr;
        delete s_window;
        s_window = nullptr;
        host::window::QuitVideo();
    }

    void SetUp() override
    {
        ScriptTestBase::SetUp();
        ASSERT_NE(s_context, nullptr) << "no offscreen drawing context";
        host::gpu::Device* gpu = &s_context->GetDrawingDevice();
        gpu->SetRenderTarget(nullptr);
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<GpuHost>(gpu));
        impl->SetTargetSize(kWidth, kHeight);
        m_frame = std::make_unique<FrameScope>(std::move(impl), kWidth, kHeight);
        m_manager = std::make_unique<TWindowManager>();
        m_screen = new TScreen();
        m_screen->SetClearColour(TColor(0, 0, 255, 255));
        m_manager->SetScreen(m_screen);
    }

    void TearDown() override
    {
        m_manager.reset();
        m_frame.reset();
        if (s_context != nullptr) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
        ScriptTestBase::TearDown();
    }

    // The back buffer's colour as 0xRRGGBB (what the screen shows; its
    // alpha is not shown).
    static uint32_t Pixel(int x, int y)
    {
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    std::unique_ptr<FrameScope> m_frame;
    std::unique_ptr<TWindowManager> m_manager;
    TScreen* m_screen = nullptr;
};

host::window::Window* WindowPixelTest::s_window = nullptr;
host::gpu::Context* WindowPixelTest::s_context = nullptr;

constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kGrey = 0x808080u;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;

TEST_F(WindowPixelTest, NestedWindowsDrawInsideTheirParentsClipRectangles)
{
    auto* dialog = new TModalWindow();
    dialog->SetPosition(20, 10);
    dialog->SetSize(80, 60); // 20..100, 10..70
    m_manager->PushModal(dialog);
    auto* back = new FilledWindow(TRect(0, 0, 80, 60), TColor(128, 128, 128, 255));
    dialog->AddChild(back, true);
    auto* panel = new FilledWindow(TRect(10, 10, 60, 40), TColor(255, 0, 0, 255)); // 30..80, 20..50
    dialog->AddChild(panel, true);
    // Reaches beyond the panel's right and bottom edges: only 70..80, 40..50
    // shows.
    panel->AddChild(new FilledWindow(TRect(40, 20, 80, 50), TColor(0, 255, 0, 255)), true);
    // Beyond the dialog altogether: not drawn at all.
    dialog->AddChild(new FilledWindow(TRect(90, 0, 110, 10), TColor(255, 255, 255, 255)), true);

    m_manager->Draw();

    struct Case
    {
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {5, 5, kBlue},    // the screen's clear colour
        {20, 10, kGrey},  // the dialog's top-left corner
        {99, 69, kGrey},  // its bottom-right corner
        {100, 40, kBlue}, // just outside it
        {30, 20, kRed},   {79, 49, kGreen}, {70, 40, kGreen}, {69, 40, kRed},
        {80, 45, kGrey},  // right of the panel: the green child is clipped
        {75, 50, kGrey},  // below the panel
        {115, 15, kBlue}, // the window beyond the dialog left the screen alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

} // namespace
