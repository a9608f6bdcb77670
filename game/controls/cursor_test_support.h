#pragma once

// What the tests of the game's cursor share: the controls' offscreen GL
// fixture with a platform object, a window manager whose screen holds a grey
// backdrop, the game's script, the clocks on hand-moved platform time (16 ms a
// frame) and the animation manager; the fixture's cursor table with its
// pictures in flat colours. Fatal errors throw test::FatalErrorRaised.
#include "game/controls/controls_test_support.h"
#include "game/controls/cursor.h"
#include "game/controls/cursor_fixture_table.h"

#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/surface_test_support.h"

#include "core/platform/engine_services.h"
#include "core/platform/file.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platform_data.h"
#include "core/platform/platform_event.h"
#include "core/platform/timer.h"
#include "core/renderer/renderer.h"
#include "core/script/screen.h"
#include "core/script/script.h"
#include "core/script/window_manager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace zandor_interactive::test {

class CursorTest : public ControlsTest
{
protected:
    static constexpr uint32_t kBackdrop = 0x404040;
    static constexpr uint32_t kArrow = 0xDC2828;
    static constexpr uint32_t kBox = 0x2850DC;
    static constexpr uint32_t kSquare = 0xFFFFFF;
    static constexpr uint32_t kPick = 0xF0D228;
    static constexpr uint32_t kUse = 0x28B43C;
    static constexpr uint32_t kFirst = 0x3CC8E6;
    static constexpr uint32_t kSecond = 0xC83CC8;

    // Paints the screen grey under everything else.
    class Backdrop : public QL50::TWindow
    {
    public:
        void Draw() override
        {
            const QL50::TRect screen(0, 0, 1024, 768);
            const QL50::TColor grey(64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f);
            QL50::TRenderer::GetInstance()->FillRect(&screen, &grey);
        }
    };

    void SetUp() override
    {
        ControlsTest::SetUp();
        QL50::SetLogPath(Game("log").c_str());
        FakeNow() = 10000;
        QL50::SetPlatformTimerSource(&FakeTimer);
        m_platform = std::make_unique<QL50::TPlatform>(std::make_unique<QL50::TPlatformData>());
        // The platform object sets the file roots of a run; the test's stay.
        QL50::SetFileRoots(Game("user").c_str(), Game("common").c_str(), (Game("desktop") + "/").c_str());
        m_savedUsable = QL50::EngineServices().renderer.isDeviceUsable;
        QL50::EngineServices().renderer.isDeviceUsable = [] { return true; };
        m_windows = std::make_unique<QL50::TWindowManager>();
        m_windows->SetScreen(new QL50::TScreen());
        auto* backdrop = new Backdrop();
        backdrop->SetSize(1024, 768);
        m_windows->GetRoot()->AddChild(backdrop, true);
        SetGameScriptForTests(&m_script);
        CreateClockManager();
        CreateAnimationManager();
        ResetRunFlags();
        Cursor::SetTooltipVisible(false);
    }

    void TearDown() override
    {
        Cursor::Destroy();
        Cursor::SetTooltipVisible(false);
        DestroyAnimationManager();
        DestroyClockManager();
        SetGameScriptForTests(nullptr);
        m_windows.reset();
        QL50::EngineServices().renderer.isDeviceUsable = m_savedUsable;
        m_platform.reset();
        QL50::SetPlatformTimerSource(nullptr);
        ResetRunFlags();
        QL50::SetLogPath(nullptr);
        ControlsTest::TearDown();
    }

    // The fixture's pictures and the script.
    void FixtureContent(const std::string& table = kCursorFixtureTable)
    {
        Flat("cursor/arrow.png", 32, 32, kArrow);
        Flat("cursor/box.png", 20, 10, kBox);
        Flat("cursor/square.png", 12, 12, kSquare);
        Flat("cursor/pick.png", 16, 16, kPick);
        Flat("cursor/use.png", 16, 16, kUse);
        Flat("cursor/first.png", 16, 16, kFirst);
        Flat("cursor/second.png", 16, 16, kSecond);
        CursorScript(table);
    }

    void CursorScript(const std::string& text)
    {
        std::filesystem::create_directories(Game("assets/scripts"));
        std::ofstream(Game("assets/scripts/cursor.lua"), std::ios::trunc) << text;
        QL50::BuildFileIndex();
    }

    // Loads the fixture and puts the cursor on the overlays.
    Cursor& MakeCursor()
    {
        FixtureContent();
        Cursor::Create();
        Cursor::AttachToWindowManager();
        return *Cursor::GetInstance();
    }

    // The fatal message of the cursor's load, or "".
    std::string LoadFatal()
    {
        return FatalMessageOf([] { Cursor::Create(); });
    }

    void Send(int type, int x, int y)
    {
        QL50::PlatformEvent event;
        event.type = type;
        event.point = QL50::TPoint(x, y);
        m_windows->HandleEvent(event);
    }
    void MoveMouse(int x, int y) { Send(QL50::kEventMouseMove, x, y); }

    // Platform time moves by whole frames of 16 ms, then the window manager
    // draws one.
    void DrawFrame(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            FakeNow() += 16;
            m_windows->Draw();
        }
    }

    std::string ReadLog() const
    {
        std::ifstream in(Game("log/logfile.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int LogLinesWith(const std::string& text) const
    {
        std::istringstream lines(ReadLog());
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<QL50::TPlatform> m_platform;
    std::unique_ptr<QL50::TWindowManager> m_windows;
    QL50::TScript m_script;

private:
    std::function<bool()> m_savedUsable;
};

} // namespace zandor_interactive::test
