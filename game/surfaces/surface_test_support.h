#pragma once

// What the surface tests share: surfaces that fill their rectangle and write
// what happens to them into one log, a transition that is ended by hand, and
// a fixture with the game's script, a clock manager on a hand-moved timer
// and a renderer over the recording device.
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/transition_base.h"

#include "game/core/clock_manager.h"
#include "game/core/game_test_support.h"

#include "core/platform/format.h"
#include "core/platform/timer.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive::test {

inline unsigned& FakeNow()
{
    static unsigned now = 0;
    return now;
}

inline unsigned FakeTimer()
{
    return FakeNow();
}

#ifdef VMR4_CONTENT_DIR
// The bytes of a file of the sample content.
inline std::string ContentFile(const std::string& file)
{
    std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << file;
    return bytes.str();
}
#endif

inline std::string RectText(const QL50::TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// What a surface's scripts need of the content's functions.
constexpr const char* kSurfaceFunctions = R"(
function LoadOptionalScriptTable(path)
    local ok, result = pcall(dofile, path)
    if ok and type(result) == "table" then return result end
    return {}
end)";

// Puts a renderer over a recording device in place of the frame's, so that
// render targets open and fills are kept, on a 1024 x 768 screen.
inline QL50::TRenderer* UseRecordingRenderer(QL50::FakeDevice** device = nullptr)
{
    QL50::TRenderer::DestroyInstance();
    auto recording = std::make_unique<QL50::FakeDevice>();
    if (device != nullptr)
        *device = recording.get();
    QL50::TRenderer* renderer = QL50::TRenderer::CreateInstance(std::move(recording));
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", "1024");
    renderer->SetOption("height", "768");
    renderer->PushViewport(QL50::TRect(0, 0, 1024, 768));
    renderer->PushClipRect(QL50::TRect(0, 0, 1024, 768));
    return renderer;
}

// One frame with the surface drawn to the screen.
inline void DrawToScreen(QL50::TRenderer& renderer, BasicSurface& surface)
{
    ASSERT_TRUE(renderer.BeginDraw());
    ASSERT_TRUE(renderer.Begin2d());
    surface.Render(RenderType::kAll);
    renderer.End2d();
    renderer.EndDraw(true);
}

// The lines written so far, leaving the log empty.
inline std::vector<std::string> TakeLines(std::vector<std::string>& log)
{
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
}

class TestSurface : public BasicSurface
{
public:
    TestSurface(const std::string& name, std::vector<std::string>* log,
                const QL50::TRect& rect = {0, 0, 100, 100}, const char* root = "root/")
        : BasicSurface(root), m_log(log)
    {
        SetName(name.c_str());
        SetRect(rect);
    }

    bool IsReady() override { return ready; }
    void DrawContent() override
    {
        QL50::TRenderer* renderer = QL50::TRenderer::GetInstance();
        std::string clock;
        if (ClockManager* clocks = GetClockManager())
            clock = clocks->GetCurrentClock() == clocks->FindClock(GetClockId()) ? " clock" : " other clock";
        Write("draw clip=" + RectText(renderer->GetClipRect()) + clock);
        const QL50::TRect rect = GetRect();
        renderer->FillRect(&rect, &colour);
    }
    void Update() override
    {
        BasicSurface::Update();
        Write("update");
    }
    void OnStart() override { Write("start"); }
    void OnMouseMove(const QL50::TPoint&, bool& handled) override { Take("move", handled); }
    void OnMouseDown(const QL50::TPoint&, bool& handled) override { Take("down", handled); }
    void OnMouseUp(const QL50::TPoint&, bool& handled) override { Take("up", handled); }
    void OnMouseLeave() override { Write("leave"); }
    void OnKeyDown(int key, int, bool& handled) override { Take("key " + std::to_string(key), handled); }
    void OnLinkedRectChanged(const QL50::TRect& rect) override { Write("linked " + RectText(rect)); }
    void SetEverywhere(bool everywhere) { SetInputEverywhere(everywhere); }

    bool ready = true;
    // Sets the handled flag when it sees an event.
    bool takes = false;
    QL50::TColor colour = QL50::TColor(1.0f, 0.0f, 0.0f, 1.0f);

private:
    void Write(const std::string& what) { m_log->push_back(std::string(GetName().c_str()) + " " + what); }
    void Take(const std::string& what, bool& handled)
    {
        Write(what + (handled ? " (handled)" : ""));
        if (takes)
            handled = true;
    }

    std::vector<std::string>* m_log;
};

// Logs its calls; ends when the test says so.
class FakeTransition : public TransitionBase
{
public:
    explicit FakeTransition(std::vector<std::string>* log, const std::string& name) : m_log(log), m_name(name)
    {
    }
    void Start() override { m_log->push_back(m_name + " start"); }
    void Update() override { m_log->push_back(m_name + " update"); }
    void Render() override
    {
        m_log->push_back(m_name + " render");
        RenderOwner(RenderType::kAll);
    }
    int GetType() const override { return 99; }
    void End() { FireFinished(); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SurfaceTest : public GameCoreTest
{
protected:
    void SetUp() override
    {
        GameCoreTest::SetUp();
        FakeNow() = 10000;
        QL50::SetPlatformTimerSource(&FakeTimer);
        CreateClockManager();
        m_renderer = UseRecordingRenderer(&m_device);
        AddFile("scripts/functions.lua", kSurfaceFunctions);
        AddFile("scripts/surfaces/basic_surface.lua", "surface = {config = {}}");
    }

    void TearDown() override
    {
        QL50::SetPlatformTimerSource(nullptr);
        GameCoreTest::TearDown();
    }

    std::shared_ptr<TestSurface> Make(const std::string& name, const QL50::TRect& rect = {0, 0, 100, 100})
    {
        return std::make_shared<TestSurface>(name, &log, rect);
    }

    // The log since the last call.
    std::vector<std::string> Take() { return TakeLines(log); }

    // One frame drawn to the screen.
    void Draw(BasicSurface& surface) { DrawToScreen(*m_renderer, surface); }

#ifdef VMR4_CONTENT_DIR
    // Every picture of a root of the sample content ("gui/border/"), under
    // the same names: a root's table names its drawn pieces beside its
    // palette, and a surface that loads the table finds them all.
    void AddContentImages(const std::string& root)
    {
        const std::filesystem::path folder = std::filesystem::path(VMR4_CONTENT_DIR) / root / "images";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file()) {
                const std::string file = root + "images/" + entry.path().filename().string();
                AddFile(file, ContentFile(file));
            }
        EXPECT_FALSE(error) << folder;
    }
#endif

    std::vector<std::string> log;
    QL50::FakeDevice* m_device = nullptr;
    QL50::TRenderer* m_renderer = nullptr;
};

} // namespace zandor_interactive::test
