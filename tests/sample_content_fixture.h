// The harness of the end-to-end tests of the game program on the sample
// content: the in-process run with its frame read-back and test hooks, the
// child-process run, and the observations the play-through steps share.
#pragma once

#include "apps/vmr4_game.h"
#include "core/assets/loader.h"
#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/particles_effect.h"
#include "game/controls/check_box.h"
#include "game/controls/cursor.h"
#include "game/controls/slider.h"
#include "game/core/ambient_sound.h"
#include "game/core/ambient_sound_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_preferences_store.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/core/storage_manager.h"
#include "game/core/window_classes.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/credits_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/main_menu_surface.h"
#include "game/dialogs/options_content.h"
#include "game/dialogs/pause_surface.h"
#include "game/dialogs/pause_window.h"
#include "game/dialogs/question_contents.h"
#include "game/dialogs/rules_content.h"
#include "game/dialogs/score_content.h"
#include "game/dialogs/score_table.h"
#include "game/dialogs/upgrades_content.h"
#include "game/dialogs/visual_item_content.h"
#include "game/effects/star_hint.h"
#include "game/hud/balloon_surface.h"
#include "game/hud/guide_manager.h"
#include "game/hud/ho_container.h"
#include "game/hud/hud_status_line.h"
#include "game/hud/hud_surface.h"
#include "game/hud/journal_manager.h"
#include "game/hud/journal_surface.h"
#include "game/inventory/character_inventories.h"
#include "game/inventory/icon_table.h"
#include "game/inventory/inventory_entry.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_swaps.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"
#include "game/minigames_board/atomix_surface.h"
#include "game/minigames_board/code_surface.h"
#include "game/minigames_board/pipe_surface.h"
#include "game/minigames_board/rotational_set_surface.h"
#include "game/minigames_board/token_surface.h"
#include "game/minigames_board/unblock_me_surface.h"
#include "game/minigames_difference/differences_surface.h"
#include "game/minigames_difference/mechanical_puzzle_surface.h"
#include "game/minigames_placement/puzzle_surface.h"
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_scene_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scene_hud_calls.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/snapshot_transition.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/assets/sound_manager.h"
#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/display_mode.h"
#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/script.h"
#include "core/script/sprite.h"
#include "core/script/window_manager.h"
#include "core/text/text_graphic.h"
#include "core/widgets/image.h"
#include "core/widgets/text_window.h"

#include "host/gpu/context.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

using namespace QL50;
namespace game = zandor_interactive;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Where the sample window puts things (content/scripts/mainwindow.lua).
constexpr int kEmblemCentreX = 180 + 80;
constexpr int kEmblemCentreY = 230 + 80;
constexpr int kChangeButtonX = 440;
constexpr int kChangeButtonY = 460;
constexpr int kButtonWidth = 240;
constexpr int kButtonHeight = 64;

struct Pixel
{
    int r, g, b;
};

class Frame
{
public:
    Frame() = default;
    explicit Frame(std::vector<uint8_t> rgba) : m_rgba(std::move(rgba)) {}

    bool Empty() const { return m_rgba.empty(); }
    Pixel At(int x, int y) const
    {
        const size_t at = (size_t(y) * kScreenWidth + size_t(x)) * 4;
        return {m_rgba[at], m_rgba[at + 1], m_rgba[at + 2]};
    }
    // Pixels of the box whose every channel is at least the floor.
    int CountBright(int left, int top, int right, int bottom, int floor) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const Pixel p = At(x, y);
                count += p.r >= floor && p.g >= floor && p.b >= floor ? 1 : 0;
            }
        return count;
    }
    bool SameBox(const Frame& other, int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const Pixel a = At(x, y);
                const Pixel b = other.At(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b)
                    return false;
            }
        return true;
    }
    // A binary PPM, for looking at a frame when a check fails.
    void SavePpm(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << kScreenWidth << " " << kScreenHeight << "\n255\n";
        for (size_t i = 0; i < m_rgba.size(); i += 4)
            out.write(reinterpret_cast<const char*>(&m_rgba[i]), 3);
    }

private:
    std::vector<uint8_t> m_rgba;
};

// Within two steps of the colour in every channel.
inline bool IsNear(const Pixel& p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

inline ::testing::AssertionResult IsBackground(const Pixel& p)
{
    // Night blue: blue leads, nothing bright.
    if (p.b > p.r && p.b > p.g && p.b <= 100 && p.r <= 50)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << p.r << ", " << p.g << ", " << p.b << ") is not the background";
}

inline ::testing::AssertionResult IsOrange(const Pixel& p)
{
    if (p.r >= 200 && p.g >= 110 && p.g <= 190 && p.b <= 90)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not orange";
}

inline ::testing::AssertionResult IsTeal(const Pixel& p)
{
    if (p.r <= 90 && p.g >= 150 && p.b >= 160)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not teal";
}

inline ::testing::AssertionResult IsGreen(const Pixel& p)
{
    if (p.g >= p.r + 50 && p.g >= p.b + 40)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not green";
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's lines that report a fault.
inline std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : {"error", "fail", "missing", "#####", "not found"}) {
            if (lower.find(word) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// What the in-process run does besides the game: frames to read back and
// work to do after a frame's update.
struct TestRun
{
    int frames = 0;
    std::set<int> capture;
    std::map<int, Frame> captured;
    std::function<void(int frame)> afterUpdate;
    // Drawing of the test's own on top of the game's frame, before it is
    // read back.
    std::function<void()> afterDraw;
    // Looks at the frame just drawn (a few pixels through PixelNow).
    std::function<void(int frame)> afterFrame;
    // The player "tester", made (first run) or found by the main script
    // before it opens its window, as the runs before the title screen
    // played; off, the game starts without one.
    bool tester = true;
    // The screens' ID swatches are drawn, as in every run started for tests
    // (the option "testmarks=1"); off, the run draws what a player sees.
    bool testMarks = true;
    // The run is the installation's one copy, as a player's is: another
    // copy holding the lock stops it.
    bool oneCopy = false;
};

inline TestRun g_run;

// The frame being played, for the steps that note when they ended.
inline int g_frame = 0;

inline bool Init(const char* commandLine)
{
    return game::GameInit(commandLine);
}

inline bool Event(const PlatformEvent* event)
{
    return game::GameSystemEvent(event);
}

inline void Update(float seconds)
{
    game::GameUpdate(seconds);
    ++g_run.frames;
    if (g_run.afterUpdate)
        g_run.afterUpdate(g_run.frames);
}

inline void Draw()
{
    game::GameDraw();
    if (g_run.afterDraw) {
        TRenderer* renderer = TRenderer::GetInstance();
        if (renderer != nullptr && renderer->BeginDraw()) {
            if (renderer->Begin2d()) {
                g_run.afterDraw();
                renderer->End2d();
            }
            renderer->EndDraw(true);
        }
    }
    if (g_run.capture.count(g_run.frames) != 0) {
        host::gpu::Context* device = TPlatform::Instance()->GetData()->framework.GetDevice();
        g_run.captured[g_run.frames] = Frame(device->ReadPixels(0, 0, kScreenWidth, kScreenHeight));
    }
    if (g_run.afterFrame)
        g_run.afterFrame(g_run.frames);
}

// The pixels of a box of the frame just drawn, row by row from its top.
inline std::vector<uint8_t> PixelsNow(int x, int y, int width, int height)
{
    return TPlatform::Instance()->GetData()->framework.GetDevice()->ReadPixels(x, y, width, height);
}

// The screen as it stands, for looking at it, when the run is asked to keep
// its frames (VMR4_TEST_FRAMES names the folder).
inline void KeepScreen(const char* name)
{
    const char* folder = std::getenv("VMR4_TEST_FRAMES");
    if (folder == nullptr)
        return;
    Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight)).SavePpm(std::string(folder) + "/" + name + ".ppm");
}

inline Pixel PixelNow(int x, int y)
{
    const std::vector<uint8_t> p = PixelsNow(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

// The platform's time while a test moves it by hand.
inline unsigned g_handTime = 0;
inline unsigned HandTimer()
{
    return g_handTime;
}

inline void Shutdown()
{
    game::GameShutdown();
}

// Hands the event to the game as the platform delivers mouse and key events.
inline void Send(int type, int data, int x, int y, int modifiers = 0)
{
    PlatformEvent event;
    event.type = type;
    event.data = data;
    event.point = TPoint(x, y);
    event.modifiers = modifiers;
    game::GameSystemEvent(&event);
}

inline void PressEscape()
{
    Send(kEventKeyDown, game::GameWindow::kEscapeKey, 0, 0);
    Send(kEventKeyUp, game::GameWindow::kEscapeKey, 0, 0);
}

// Escape as the platform gives it: the key, the character it types, the
// key's release.
inline void PressEscapeAndItsCharacter()
{
    Send(kEventKeyDown, game::GameWindow::kEscapeKey, 0, 0);
    Send(kEventCharacter, game::GameWindow::kEscapeKey, 0, 0);
    Send(kEventKeyUp, game::GameWindow::kEscapeKey, 0, 0);
}

inline void Click(int x, int y)
{
    Send(kEventMouseMove, 0, x, y);
    Send(kEventLeftDown, 0, x, y);
    Send(kEventLeftUp, 0, x, y);
}

// Two clicks in a row where the pointer has come to.
inline void DoubleClick(int x, int y)
{
    Send(kEventMouseMove, 0, x, y);
    Send(kEventLeftDown, 0, x, y);
    Send(kEventLeftUp, 0, x, y);
    Send(kEventLeftDown, 0, x, y);
    Send(kEventLeftUp, 0, x, y);
}

// Sets environment variables for the rest of the case and puts them back.
class EnvironmentScope
{
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class PlayThrough;

class SampleContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_run = TestRun();
        EngineServices() = TEngineServices();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/vmr4_content_XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_root = pattern;
        for (const char* folder : {"/program", "/data", "/home", "/run"})
            std::filesystem::create_directories(m_root + folder);
        std::filesystem::copy(VMR4_CONTENT_DIR, m_root + "/program/assets",
                              std::filesystem::copy_options::recursive);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        m_cwd = std::filesystem::current_path();
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string Assets() const { return m_root + "/program/assets/"; }

    // The next case of a table as a run of its own: the engine, the settings
    // and the program folder as a case starts with them.
    void StartAnotherRun()
    {
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
        FreshProgramFolder();
    }

    // A program folder with a new copy of the content, and no user data yet.
    void FreshProgramFolder()
    {
        std::filesystem::remove_all(m_root + "/program");
        std::filesystem::remove_all(m_root + "/data");
        std::filesystem::create_directories(m_root + "/program");
        std::filesystem::copy(VMR4_CONTENT_DIR, Assets(), std::filesystem::copy_options::recursive);
    }
    // The game's user data folder, where its log, preferences and saves go.
    std::string UserData() const { return m_root + "/data/Nuvik/Velmorin4_Orrivane/"; }
    std::string Log() const { return ReadFile(UserData() + "logfile.txt"); }
    // The warnings of the log whose line holds the text.
    int WarningsWith(const std::string& text) const
    {
        int warnings = 0;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);)
            warnings +=
                line.find("WARNING") != std::string::npos && line.find(text) != std::string::npos ? 1 : 0;
        return warnings;
    }

    // The game's callbacks under the engine for the frames, started as the
    // program starts them but from its program folder here; the exit code.
    int RunInProcess(int frames, const char* commandLine = "")
    {
        std::ofstream(m_root + "/program/vmr4") << "";
        // The last run's log may be in a folder gone with its case: this run
        // starts its log as a process's first run does.
        RestartLog();
        // The main script makes the player first (its answer, 0 made or 2
        // found, in gTesterAnswer).
        const std::string mainScript = ReadFile(std::string(VMR4_CONTENT_DIR) + "/scripts/mainloop.lua");
        std::ofstream(Assets() + "scripts/mainloop.lua", std::ios::binary)
            << (g_run.tester ? "gTesterAnswer = CreateAndSwitchToNewUser(\"tester\")\n" : "") << mainScript;
        std::filesystem::current_path(m_root + "/program");
        SetSetting("programdir", (m_root + "/program/").c_str());
        SetSetting("exepath", (m_root + "/program/vmr4").c_str());
        ReadSettingsXml("::assets/settings.xml");
        game::ConfigureEngine();
        InstallEngineServices();
        game::InstallGame();
        SetSetting("quitafterframes", StrPrintf("%d", frames));
        SetSetting("testmarks", g_run.testMarks ? "1" : "0");
        // The engine's demo unless the test asks for a window of the sample
        // ("title": the game window at the title screen).
        if (GetSetting("sample").IsEmpty())
            SetSetting("sample", "engine");
        const int exitCode =
            RunApplication(commandLine, &Init, &Event, &Draw, &Update, &Shutdown, !g_run.oneCopy);
        std::filesystem::current_path(m_cwd);
        return exitCode;
    }

    // As RunInProcess, with the platform's time moved by hand: 16 ms after
    // every frame's update.
    int RunInProcessOnHandTime(int frames, const char* commandLine = "")
    {
        g_handTime = 1000;
        SetPlatformTimerSource(&HandTimer);
        const std::function<void(int)> afterUpdate = g_run.afterUpdate;
        g_run.afterUpdate = [afterUpdate](int frame) {
            // On hand time a frame lasts as long as the loads it started, as
            // on a quick machine: a screen waiting for its pictures shows up
            // after the same frames however loaded this machine is.
            QL50::TLoader* loader = QL50::GetLoader();
            if (loader != nullptr && !loader->WaitUntilIdle(10000) && !loader->IsPaused())
                fprintf(stderr, "frame %d: the loads went on after the wait\n", frame);
            g_handTime += 16;
            if (afterUpdate)
                afterUpdate(frame);
        };
        const int exitCode = RunInProcess(frames, commandLine);
        SetPlatformTimerSource(nullptr);
        return exitCode;
    }

    // The play's steps after each frame (g_frame notes the frame), on hand
    // time for at most the frames; the exit code.
    int PlayOnHandTime(PlayThrough& play, int frames, const char* commandLine = "");
    // The play as PlayOnHandTime, expecting exit code 0; it fails unless
    // every step ended, naming the step it was stuck at (and where the
    // whereabouts say the play was) with the log.
    ::testing::AssertionResult Played(PlayThrough& play, int frames, const char* commandLine = "",
                                      const std::function<std::string()>& whereabouts = nullptr);
    // As Played, the run ending once the last step has ended.
    ::testing::AssertionResult PlayedToTheEnd(PlayThrough& play, int frames, const char* commandLine = "",
                                              const std::function<std::string()>& whereabouts = nullptr);
    // The step the play was stuck at and the log, for the message of a check
    // that the play got as far as it should.
    std::string StuckAt(const PlayThrough& play, const std::string& whereabouts = "") const;

    // The built program, copied with the content into the program folder and
    // started there with the arguments; its exit code.
    int RunProgram(const std::string& arguments)
    {
        const std::string program = m_root + "/program/VMR4";
        std::filesystem::copy_file(VMR4_PROGRAM, program);
        const std::string command = "cd '" + m_root +
                                    "/program' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy" +
                                    // The case judges its exit code and log; leaks are checked by
                                    // the in-process runs.
                                    " ASAN_OPTIONS=detect_leaks=0" + " XDG_DATA_HOME='" + m_root +
                                    "/data' HOME='" + m_root + "/home'" + " XDG_RUNTIME_DIR='" + m_root +
                                    "/run' ./VMR4 " + arguments + " > '" + m_root + "/output.txt' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the built program for the frames with the further options (each
    // "&key=value") and expects it to quit after them with no fault logged.
    void ExpectCleanRun(int frames, const std::string& options)
    {
        const std::string quoted = "'options=quitafterframes=" + std::to_string(frames) + options + "'";
        ASSERT_EQ(RunProgram(quoted), 0) << ReadFile(m_root + "/output.txt");
        const std::string log = Log();
        EXPECT_NE(log.find("Quitting after " + std::to_string(frames) + " frames"), std::string::npos) << log;
        EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
        EXPECT_EQ(WarningsWith("CURSOR"), 0) << log;
        EXPECT_EQ(WarningsWith("PrimaryCursorShrink"), 0) << log;
    }

    // Keeps a frame that a check did not like, when asked to.
    void Keep(const Frame& frame, const char* name)
    {
        if (const char* folder = std::getenv("VMR4_TEST_FRAMES"))
            frame.SavePpm(std::string(folder) + "/" + name + ".ppm");
    }

    std::string m_root;
    std::filesystem::path m_cwd;
};

// What the run shows of the player profiles, read in-process at one frame.
struct ProfileView
{
    int users = -1;
    int current = -2;
    std::string name;
    std::string identificator;
    std::string curuser;
    double created = -1;
    int width = 0;
    int height = 0;
    bool fullScreenPreferred = true;
};

inline ProfileView ViewProfiles()
{
    ProfileView view;
    game::ProfileManager* profiles = game::GetProfileManager();
    if (profiles == nullptr)
        return view;
    TPrefsDB& prefs = profiles->GetPrefsDB();
    view.users = prefs.GetUserCount();
    view.current = prefs.GetCurrentUser();
    view.name = profiles->GetProfileName(0).c_str();
    view.identificator = prefs.GetValue("useridentificator", "absent", 0).c_str();
    view.curuser = prefs.GetValue("curuser", "absent", TPrefsDB::kGlobals).c_str();
    view.created = game::GetGameScript()->GetGlobalNumber("gTesterAnswer");
    view.fullScreenPreferred = profiles->IsFullScreenPreferred();
    // The offscreen driver's desktop is no bigger than the window, so the
    // platform shows every mode full screen; the mode asked for is the
    // profile manager's.
    TPlatform::Instance()->GetDisplaySettings(&view.width, &view.height, nullptr, nullptr, nullptr);
    return view;
}

// The palette colour of the pixel among the ones the row shows, else
// "other".
inline std::string PaletteName(const Pixel& p)
{
    static const struct
    {
        const char* name;
        int r, g, b;
    } kColours[] = {{"red", 220, 40, 40},     {"green", 40, 180, 60}, {"blue", 40, 80, 220},
                    {"yellow", 240, 210, 40}, {"teal", 0, 128, 128},  {"purple", 120, 40, 160},
                    {"pink", 240, 120, 180},  {"cyan", 60, 200, 230}};
    for (const auto& colour : kColours)
        if (std::abs(p.r - colour.r) <= 3 && std::abs(p.g - colour.g) <= 3 && std::abs(p.b - colour.b) <= 3)
            return colour.name;
    return "other";
}

// The HUD's stand-in for the scene runs: it takes the HUD slot and draws
// nothing.
class TestHud : public game::BasicSurface, public game::HudInterface, public game::SceneHud
{
public:
    // One recorded line of the list control.
    struct Entry : game::SceneHud::HoListEntry
    {
        void SetStatus(int value) override { status = value; }
        int GetStatus() const override { return status; }
        void SetColor(const QL50::TColor&) override {}
        unsigned GetCount() const override { return count; }
        void SetCount(unsigned value) override { count = value; }
        void UpdateText() override {}
        int status = 0;
        unsigned count = 0;
    };
    // Keeps its lines in the order they were added.
    struct List : game::SceneHud::HoList
    {
        HoListEntry* AddEntry(const QL50::str& name) override
        {
            entries.emplace_back(name.c_str(), std::make_unique<Entry>());
            return entries.back().second.get();
        }
        HoListEntry* FindEntry(const QL50::str& name) override
        {
            for (auto& [entryName, entry] : entries)
                if (entryName == name.c_str())
                    return entry.get();
            return nullptr;
        }
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (const auto& entry : entries)
                names.push_back(entry.first);
            return names;
        }
        std::vector<std::pair<std::string, std::unique_ptr<Entry>>> entries;
    };

    explicit TestHud(const QL50::str& root) : game::BasicSurface(root) {}
    bool IsOfKind(int kind) const override
    {
        return kind == kHudSurfaceKind || game::BasicSurface::IsOfKind(kind);
    }
    void OnItemHook0(std::shared_ptr<game::BasicSurface>, game::VisualItemSet*) override {}
    std::shared_ptr<HoList> GetHoList() override { return list; }
    void SetInventoryHideDelay(uint32_t milliseconds) override { hideDelays.push_back(milliseconds); }
    game::Event* GetInventoryEntryClicked() override { return &entryClicked; }
    void StartItemPick(game::VisualItemSet* set) override { itemPicks.emplace_back(set->GetName().c_str()); }
    void SetItemFlyingToInventory(game::LogicalItem* item) override
    {
        inventoryFlights.push_back(std::string("piece ") + item->GetName().c_str());
    }
    void FlyItemToInventory(game::LogicalItem* item) override
    {
        inventoryFlights.push_back(std::string("fly ") + item->GetName().c_str());
    }

    // The bar's click on the entry, as the HUD's inventory bar reports it.
    void ClickEntry(const std::shared_ptr<game::InventoryEntry>& entry)
    {
        game::FireParametric<const std::shared_ptr<game::InventoryEntry>&>(entryClicked, entry);
    }

    std::shared_ptr<List> list = std::make_shared<List>();
    game::Event entryClicked;
    // The sets whose found objects flew to the list, and the found pieces and
    // the items that flew into the bar, in order.
    std::vector<std::string> itemPicks;
    std::vector<std::string> inventoryFlights;
    std::vector<uint32_t> hideDelays;
};

// The stand-in takes the HUD's type name, also after a run that installed
// the real HUD.
inline void RegisterTestHud()
{
    game::UnregisterSurfaceType("hud_surface");
    game::RegisterSurfaceType("hud_surface",
                              [](const QL50::str& root) { return std::make_shared<TestHud>(root); });
}

// The real HUD takes its type name back from a stand-in.
inline void RegisterRealHud()
{
    game::UnregisterSurfaceType("hud_surface");
    game::InstallHudSurface();
}

// The volume of the study lamp's hum, or -1 while it has none.
// The area the sequence shows, or "" while its scene loads.
inline std::string ShownArea(game::PuzzleLogicalSequence& sequence)
{
    return sequence.IsSceneReady() ? sequence.GetShownAreaName().c_str() : "";
}

inline float LampHum(game::PuzzleLogicalSequence& sequence)
{
    game::PuzzleLogicalBlock* block = sequence.GetCurrentBlock();
    auto* lamp =
        block != nullptr ? dynamic_cast<game::LogicalSceneItem*>(block->FindItem("study_lamp")) : nullptr;
    return lamp != nullptr && lamp->GetLoopedSound() ? lamp->GetLoopedSound()->volume : -1.0f;
}

// The state of the current block's item, or 0 when there is none.
inline uint32_t StateOf(game::PuzzleLogicalSequence& sequence, const char* name)
{
    game::PuzzleLogicalBlock* block = sequence.GetCurrentBlock();
    game::LogicalItem* item = block != nullptr ? block->FindItem(name) : nullptr;
    return item != nullptr ? item->GetState() : 0;
}

// Clicks there, then takes the mouse to the bottom band, away from every
// probe and picture of the study.
inline void ClickAndMoveAway(int x, int y)
{
    Click(x, y);
    Send(kEventMouseMove, 0, 900, 700);
}

// Ends the in-process run after the frame being drawn, as the frame count
// does, once a case has seen the last thing it waits for: the frames it was
// started for are then only its bound, and the exit saves as ever.
inline void EndTheRun()
{
    TPlatform::Instance()->GetData()->framework.PostQuit(0);
}

// A play-through: each step acts once, then waits, frame by frame, until its
// condition holds before the next step acts.
class PlayThrough
{
public:
    struct Step
    {
        std::string name;
        std::function<void(game::PuzzleLogicalSequence&)> act;
        std::function<bool(game::PuzzleLogicalSequence&)> done;
        // Frames the step may wait after acting; 0 waits for ever.
        int limit = 0;
        int waited = 0;
    };

    void Add(std::string name, std::function<void(game::PuzzleLogicalSequence&)> act,
             std::function<bool(game::PuzzleLogicalSequence&)> done)
    {
        m_steps.push_back({std::move(name), std::move(act), std::move(done), m_defaultLimit, 0});
    }
    // The last step added may wait only the frames; one that waits longer
    // ends the run (exit code 3) and stays the stuck step.
    void Limit(int frames) { m_steps.back().limit = frames; }
    // Every step added from now on waits at most the frames, unless it says
    // otherwise.
    void LimitEach(int frames) { m_defaultLimit = frames; }
    // The run ends with the frame in which the last step ends, rather than
    // after the frames it was started for, which then only bound it.
    void EndWhenDone() { m_endWhenDone = true; }

    // Acts, then waits until the item is in the state; then the record reads
    // what the step left.
    void Until(std::string name, std::function<void(game::PuzzleLogicalSequence&)> act, const char* item,
               uint32_t state, std::function<void(game::PuzzleLogicalSequence&)> record = nullptr)
    {
        Add(std::move(name), std::move(act), [item, state, record](game::PuzzleLogicalSequence& sequence) {
            if (StateOf(sequence, item) != state)
                return false;
            if (record)
                record(sequence);
            return true;
        });
    }
    // A click at the point (the mouse then goes away), as Until.
    void Click(std::string name, int x, int y, const char* item, uint32_t state,
               std::function<void(game::PuzzleLogicalSequence&)> record = nullptr)
    {
        Until(
            std::move(name), [x, y](game::PuzzleLogicalSequence&) { ClickAndMoveAway(x, y); }, item, state,
            std::move(record));
    }

    // One frame: the sequence of the game window, if there is one yet.
    void Frame(int frame)
    {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || Finished() || m_overrun)
            return;
        Step& step = m_steps[m_next];
        if (!m_acted) {
            if (step.act)
                step.act(*sequence);
            m_acted = true;
            return;
        }
        if (step.done(*sequence)) {
            m_doneAt.push_back(frame);
            ++m_next;
            m_acted = false;
            if (m_endWhenDone && Finished())
                EndTheRun();
        } else if (step.limit > 0 && ++step.waited > step.limit) {
            m_overrun = true;
            TPlatform::Instance()->GetData()->framework.PostQuit(3);
        }
    }

    bool Finished() const { return m_next == m_steps.size(); }
    // The first step that never ended, for the failure's message.
    std::string Stuck() const
    {
        if (Finished())
            return "none";
        const Step& step = m_steps[m_next];
        return step.name + (m_overrun ? " (waited over " + std::to_string(step.limit) + " frames)" : "");
    }
    // The frames the play had reached when each step ended.
    const std::vector<int>& DoneAt() const { return m_doneAt; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_acted = false;
    bool m_overrun = false;
    int m_defaultLimit = 0;
    bool m_endWhenDone = false;
    std::vector<int> m_doneAt;
};

inline TestHud* CurrentTestHud()
{
    return dynamic_cast<TestHud*>(game::FindCurrentSceneHud());
}

// The player's inventory entry of the name, or null.
inline std::shared_ptr<game::InventoryEntry> EdithsEntry(const char* name)
{
    game::InventoryContainer* container = game::FindInventoryContainer(1);
    return container != nullptr ? container->FindEntry(name) : nullptr;
}

// The study on screen, faded in and ready for input, its cup drawn.
inline bool StudyShown(game::PuzzleLogicalSequence& sequence)
{
    const auto exactly = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
    return std::string(sequence.GetShownAreaName().c_str()) == "ho_study" && sequence.IsSceneReady() &&
           CurrentTestHud() != nullptr && exactly(PixelNow(8, 8), 240, 140, 20);
}

// The jewel board of the study's second visit, as the scene leads to it.
struct BoardRun
{
    int sceneFrame = -1, gateFrame = -1, shopFrame = -1, closeFrame = -1, boardFrame = -1, dropFrame = -1,
        jewelFrame = -1, upgradesFrame = -1;
    Pixel swatch{}, hole{};
    std::vector<Pixel> tiles;
    std::string jewel;
    int upgradesState = -1;
    bool bound = false, shopShown = false;
};

inline bool IsGrey(const Pixel& p)
{
    return IsNear(p, 128, 128, 128);
}

// How often the text stands in the log.
inline size_t CountOf(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The study's board: five by five cells 52 pixels apart, the middle one
// centred at (512,330); its four corners are holes.
constexpr int kStudyBoardSize = 5;
inline std::pair<int, int> StudyBoardCentre(int row, int column)
{
    return {408 + 52 * column, 226 + 52 * row};
}
inline bool IsStudyBoardHole(int row, int column)
{
    return (row == 0 || row == kStudyBoardSize - 1) && (column == 0 || column == kStudyBoardSize - 1);
}
// The playable cells as (row, column), row by row.
inline const std::vector<std::pair<int, int>> kStudyBoardPlayable = [] {
    std::vector<std::pair<int, int>> cells;
    for (int row = 0; row < kStudyBoardSize; ++row)
        for (int column = 0; column < kStudyBoardSize; ++column)
            if (!IsStudyBoardHole(row, column))
                cells.emplace_back(row, column);
    return cells;
}();
// Their centres, in the same order.
inline const std::vector<std::pair<int, int>> kStudyBoardCells = [] {
    std::vector<std::pair<int, int>> centres;
    for (const auto& [row, column] : kStudyBoardPlayable)
        centres.push_back(StudyBoardCentre(row, column));
    return centres;
}();

// One frame of the way from the study to its board: the study shown, the
// second visit set directly, the gate clicked, the board faded in. True on
// the frames after the board's first.
inline bool WalkToTheStudysBoard(BoardRun& seen, int frame)
{
    constexpr int kGateX = 660, kGateY = 165;
    game::GameWindow* window = game::GameWindow::GetInstance();
    game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
    if (sequence == nullptr)
        return false;
    const std::string shown = sequence->GetShownAreaName().c_str();
    if (seen.sceneFrame < 0) {
        if (shown == "ho_study" && sequence->IsSceneReady() && IsNear(PixelNow(8, 8), 240, 140, 20)) {
            seen.sceneFrame = frame;
            // The second visit, as the end of the first leads to it once
            // the journal stands between them.
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString("SetLOState('ho_study_v2', 5000)");
        }
        return false;
    }
    if (seen.gateFrame < 0 && frame >= seen.sceneFrame + 5) {
        Click(kGateX, kGateY);
        Send(kEventMouseMove, 0, 900, 700);
        seen.gateFrame = frame;
        return false;
    }
    // The board opens its upgrades window at its first frame; the player
    // closes it with the frame's Close.
    const auto dialogue = game::GetDialogueSurface(window->GetSurfaceContainer());
    // The dialogue over the board is the shown area meanwhile.
    const auto* main = dynamic_cast<game::JBSurface*>(game::GetMainSurface().get());
    const bool onBoard = main != nullptr && std::string(main->GetName().c_str()) == "jb_study";
    if (seen.gateFrame > 0 && seen.closeFrame < 0 && onBoard && PaletteName(PixelNow(8, 8)) == "green" &&
        dialogue && dialogue->GetCurrentContent() &&
        dialogue->GetVisibleStatus() == game::ElementVisibility::kShown) {
        if (seen.shopFrame < 0)
            seen.shopFrame = frame;
        if (frame >= seen.shopFrame + 2) {
            Click(512, 587);
            Send(kEventMouseMove, 0, 900, 700);
            seen.closeFrame = frame;
        }
        return false;
    }
    if (seen.closeFrame > 0 && seen.boardFrame < 0 && shown == "jb_study" &&
        PaletteName(PixelNow(8, 8)) == "green" && dialogue &&
        dialogue->GetVisibleStatus() == game::ElementVisibility::kHidden) {
        // Faded in, the shop closed.
        seen.boardFrame = frame;
        seen.swatch = PixelNow(8, 8);
        seen.hole = PixelNow(StudyBoardCentre(0, 0).first, StudyBoardCentre(0, 0).second);
        for (const auto& [x, y] : kStudyBoardCells)
            seen.tiles.push_back(PixelNow(x, y));
        return false;
    }
    return seen.boardFrame > 0;
}

// The game window's dialogue surface, or null.
inline std::shared_ptr<game::DialogueSurface> GameDialogue()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    return window != nullptr ? game::GetDialogueSurface(window->GetSurfaceContainer()) : nullptr;
}

inline bool GameDialogueShown()
{
    const auto dialogue = GameDialogue();
    return dialogue && dialogue->GetCurrentContent() &&
           dialogue->GetVisibleStatus() == game::ElementVisibility::kShown;
}

inline bool GameDialogueHidden()
{
    const auto dialogue = GameDialogue();
    return dialogue && dialogue->GetVisibleStatus() == game::ElementVisibility::kHidden;
}

// Steps run one after another from the game's frames: each one is called
// every frame until it reports that it is done.
class Script
{
public:
    using Step = std::function<bool(int frame)>;
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    // A step that waits until the condition holds for a frame, then for two
    // frames more, so that input reaches what just appeared.
    void ThenWhen(std::function<bool()> ready, std::function<void()> act)
    {
        auto since = std::make_shared<int>(-1);
        Then([=](int frame) {
            if (*since < 0) {
                if (ready())
                    *since = frame;
                return false;
            }
            if (frame < *since + 2)
                return false;
            act();
            return true;
        });
    }
    void Run(int frame)
    {
        if (m_next < m_steps.size() && m_steps[m_next](frame))
            ++m_next;
    }
    size_t Done() const { return m_next; }
    size_t Count() const { return m_steps.size(); }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

inline bool IsSceneReady()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
    return sequence != nullptr && std::string(sequence->GetShownAreaName().c_str()) == "ho_study" &&
           sequence->IsSceneReady();
}

inline std::string StoredFullScreen()
{
    return game::GetProfileManager()
        ->GetPrefsDB()
        .GetValue("fullscreen", "absent", TPrefsDB::kGlobals)
        .c_str();
}

// The study on screen, ready, whichever HUD lies over it.
inline bool StudyShownWithAnyHud(game::PuzzleLogicalSequence& sequence)
{
    const Pixel p = PixelNow(8, 8);
    return std::string(sequence.GetShownAreaName().c_str()) == "ho_study" && sequence.IsSceneReady() &&
           p.r == 240 && p.g == 140 && p.b == 20;
}

// The real HUD of the game window, or null.
inline game::HudSurface* CurrentHud()
{
    return dynamic_cast<game::HudSurface*>(game::FindCurrentSceneHud());
}

// The real HUD as the scene logic sees it, or null.
inline game::SceneHud* CurrentSceneHud()
{
    return CurrentHud();
}

// The status line's text of the real HUD, shown or waiting to show.
inline std::string HudStatusText()
{
    game::HudSurface* hud = CurrentHud();
    if (hud == nullptr)
        return "";
    if (!hud->GetStatusLine().GetPendingStatusMessage().IsEmpty())
        return hud->GetStatusLine().GetPendingStatusMessage().c_str();
    game::VisualItem* line = game::GetFirstItemOfSet(*hud->GetItemManager(), "hud_txt_status_message");
    return line != nullptr ? line->GetText().c_str() : "";
}

// The line's status on the real HUD's list, or -1.
inline int ListStatus(const char* name)
{
    game::SceneHud* hud = CurrentHud();
    std::shared_ptr<game::SceneHud::HoList> list = hud != nullptr ? hud->GetHoList() : nullptr;
    game::SceneHud::HoListEntry* entry = list ? list->FindEntry(name) : nullptr;
    return entry != nullptr ? entry->GetStatus() : -1;
}

// What the game window's dialogue shows: its top content's kind, its
// title, whether its Close button shows, and a pixel.
struct DialogueView
{
    bool exitQuestion = false, credits = false;
    std::string title;
    bool closeShown = true;
    Pixel probe{};
};

inline DialogueView ViewGameDialogue(int probeX, int probeY)
{
    DialogueView view;
    const auto dialogue = GameDialogue();
    if (!dialogue)
        return view;
    view.exitQuestion =
        bool(std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent()));
    view.credits = bool(std::dynamic_pointer_cast<game::CreditsContent>(dialogue->GetCurrentContent()));
    if (auto* border = dynamic_cast<game::BorderSurface*>(dialogue->GetOverSurface().get())) {
        if (game::VisualItem* title = game::GetFirstItemOfSet(*border->GetItemManager(), "txtTitle"))
            view.title = title->GetText().c_str();
        view.closeShown =
            border->GetButtons().GetButton("Close", true)->GetVisibility() != game::ItemButton::kHidden;
    }
    view.probe = PixelNow(probeX, probeY);
    return view;
}

inline bool ExitQuestionShown(game::PuzzleLogicalSequence&)
{
    const auto dialogue = GameDialogue();
    return GameDialogueShown() &&
           std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent());
}

inline bool DialogueHiddenInTheStudy(game::PuzzleLogicalSequence& sequence)
{
    return GameDialogueHidden() && StudyShownWithAnyHud(sequence);
}

inline int PlayingSounds()
{
    return int(game::GetExtendedSoundManager()->GetPlayingCount());
}

inline game::DifferencesSurface* ShownDifferences(game::PuzzleLogicalSequence& sequence)
{
    if (std::string(sequence.GetShownAreaName().c_str()) != "mg_spotdiff" || !sequence.IsSceneReady())
        return nullptr;
    return dynamic_cast<game::DifferencesSurface*>(game::GetMainSurface().get());
}

inline std::string DifferencesStatus(const game::DifferencesSurface& puzzle)
{
    game::VisualItemSet* status = puzzle.GetItemManager()->GetSet("txtStatus", true);
    game::VisualItem* item = status != nullptr ? status->GetItem(0) : nullptr;
    return item != nullptr ? item->GetText().c_str() : "";
}

inline bool Exactly(const Pixel& p, int r, int g, int b)
{
    return p.r == r && p.g == g && p.b == b;
}

inline bool GameClockStands()
{
    return game::GetClockManager()->FindClock(game::kGameClock)->IsPausedByManager();
}

// The pause menu of the pause window, when one is open.
inline std::shared_ptr<game::PauseSurface> PauseMenu()
{
    if (game::PauseWindow::Instance == nullptr)
        return nullptr;
    return std::dynamic_pointer_cast<game::PauseSurface>(
        game::PauseWindow::Instance->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain,
                                                                            true));
}

// The pause window's dialogue, shown or hidden.
inline bool PauseDialogueIs(game::ElementVisibility::Visibility status)
{
    if (game::PauseWindow::Instance == nullptr)
        return false;
    const auto dialogue = game::GetDialogueSurface(game::PauseWindow::Instance->GetSurfaceContainer());
    return dialogue && dialogue->GetVisibleStatus() == status;
}
inline bool PauseDialogueShown()
{
    return PauseDialogueIs(game::ElementVisibility::kShown);
}
inline bool PauseDialogueHidden()
{
    return PauseDialogueIs(game::ElementVisibility::kHidden);
}

// Counts the firings of an event.
struct ResumeCount
{
    void Add() { ++count; }
    int count = 0;
};

// The game window's guide manager, or null.
inline game::GuideManager* Guides()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    return window != nullptr ? dynamic_cast<game::GuideManager*>(window->GetGuideManager()) : nullptr;
}

// The entry of the surface's guide list with the text key, or null.
inline game::BaseGuideEntry* GuideEntry(const char* surface, const char* key)
{
    const game::GuideEntryList* list = Guides() != nullptr ? Guides()->FindEntries(surface) : nullptr;
    if (list != nullptr)
        for (const auto& entry : *list)
            if (entry->GetTextKey() == key)
                return entry.get();
    return nullptr;
}

// The balloons alive on the game window's balloon layer.
inline std::vector<std::shared_ptr<game::Balloon>> LiveBalloons()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    auto layer =
        window != nullptr
            ? std::dynamic_pointer_cast<game::BalloonSurface>(
                  window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kBalloon, true))
            : nullptr;
    return layer ? layer->GetBalloons() : std::vector<std::shared_ptr<game::Balloon>>();
}

inline uint32_t NumberAt(const std::string& store, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= store.size())
        std::memcpy(&value, store.data() + offset, 4);
    return value;
}

// The last state store 1's log gives each item: the scene and the zoom-in
// come first, then the log's length and its entries, each a name (its
// length with the closing zero, then the text and the zero) and a 32-bit
// little-endian state.
inline std::map<std::string, uint32_t> LoggedStates(const std::string& store)
{
    size_t at = 0;
    const auto name = [&] {
        const uint32_t length = NumberAt(store, at);
        at += 4;
        std::string text = length > 0 && at + length <= store.size() ? store.substr(at, length - 1) : "";
        at += length;
        return text;
    };
    name();
    name();
    const uint32_t count = NumberAt(store, at);
    at += 4;
    std::map<std::string, uint32_t> states;
    for (uint32_t i = 0; i < count && at < store.size(); ++i) {
        const std::string item = name();
        states[item] = NumberAt(store, at);
        at += 4;
    }
    return states;
}

constexpr const char* kReallyExit = "scripts/window/really_exit_window.lua";
constexpr const char* kReallySkip = "scripts/really_skip_minigame.lua";

// The modal windows of the dialog on the window manager's stack (a dialog's
// modal is named after its file).
inline int ModalsNamed(const char* file)
{
    int count = 0;
    if (TWindowManager* manager = GetWindowManager())
        for (TWindow* modal : manager->GetModalStack())
            count += std::string(modal->GetName().c_str()) == file ? 1 : 0;
    return count;
}

// Where laid-out text stands against a picture it is drawn on: "inside"
// when every line fits its text's box (none is cut) and the lines' rectangle
// on the screen (`left`, `top`: the text's corner) lies within the picture's
// rectangle, inset by its rim; otherwise both rectangles.
inline std::string TextPlace(QL50::TTextGraphic& text, int left, int top, const TRect& picture, int rim)
{
    TRect lines;
    text.GetTextBounds(lines, 1.0f);
    lines.left += left, lines.right += left, lines.top += top, lines.bottom += top;
    const bool cut = text.GetExtent()[3] > text.GetHeight();
    if (!cut && lines.left >= picture.left + rim && lines.top >= picture.top + rim &&
        lines.right <= picture.right - rim && lines.bottom <= picture.bottom - rim)
        return "inside";
    auto rect = [](const TRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    return std::string(cut ? "cut by its box; " : "") + "lines at " + rect(lines) + ", picture at " +
           rect(picture) + " with a rim of " + std::to_string(rim);
}

// TextPlace for the text of a visual item.
inline std::string ItemTextPlace(const game::VisualItem& item, const TRect& picture, int rim)
{
    if (item.GetTextGraphic() == nullptr)
        return "<no text>";
    return TextPlace(*item.GetTextGraphic(), item.GetTextRect().left, item.GetTextRect().top, picture, rim);
}

// TextPlace for a text window of the dialog opened from the file, against
// the picture of its bitmap window as drawn (its texture's size), inset by
// the rim of a message panel.
inline std::string TextPlaceOnPanel(const char* file, const char* textName, const char* bitmapName = "bg")
{
    constexpr int kPanelRim = 8;
    TWindowManager* manager = GetWindowManager();
    for (TWindow* modal : manager != nullptr ? manager->GetModalStack() : std::vector<TWindow*>()) {
        if (std::string(modal->GetName().c_str()) != file)
            continue;
        QL50::TText* text = QL50::AsText(modal->FindChild(textName, -1));
        QL50::TImage* bitmap = QL50::AsImage(modal->FindChild(bitmapName, -1));
        if (text == nullptr || text->GetGraphic() == nullptr || bitmap == nullptr || !bitmap->GetTexture())
            return "<missing>";
        const TRect at = bitmap->GetAbsoluteRect();
        const TRect picture(at.left, at.top, at.left + int(bitmap->GetTexture()->GetWidth()),
                            at.top + int(bitmap->GetTexture()->GetHeight()));
        const TRect corner = text->GetAbsoluteRect();
        return TextPlace(*text->GetGraphic(), corner.left, corner.top, picture, kPanelRim);
    }
    return "<no dialog>";
}

// Waits the frames, then holds.
inline std::function<bool(game::PuzzleLogicalSequence&)> AfterFrames(int frames)
{
    auto left = std::make_shared<int>(frames);
    return [left](game::PuzzleLogicalSequence&) { return --*left <= 0; };
}

// The really-exit question opened by the act, then its Yes once it is in
// place (300 ms); the run ends there, so the last step never ends. The
// frame of the click goes to yesFrame.
inline void AddQuitThroughTheQuestion(PlayThrough& play, const char* name,
                                      std::function<void(game::PuzzleLogicalSequence&)> open, int& yesFrame)
{
    play.Add(name, std::move(open),
             [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallyExit) > 0; });
    play.Add("Yes after 300 ms", nullptr, AfterFrames(30));
    play.Add(
        "Yes",
        [&yesFrame](auto&) {
            yesFrame = g_frame;
            ClickAndMoveAway(442, 429);
        },
        [](game::PuzzleLogicalSequence&) { return false; });
}

// The title screen, when the game window's main slot shows it.
inline std::shared_ptr<game::MainMenuSurface> TitleScreen()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    if (window == nullptr)
        return nullptr;
    return std::dynamic_pointer_cast<game::MainMenuSurface>(
        window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true));
}

// Shown, ready, faded in: its cyan screen ID.
inline bool TitleScreenShown(game::PuzzleLogicalSequence& sequence)
{
    const auto menu = TitleScreen();
    return menu && menu->GetVisibleStatus() == game::ElementVisibility::kShown && menu->IsActive() &&
           std::string(sequence.GetShownAreaName().c_str()) == "ui_menu" &&
           IsNear(PixelNow(8, 8), 60, 200, 230);
}

inline std::string ProfileText()
{
    const auto menu = TitleScreen();
    game::VisualItem* text = menu ? game::GetFirstItemOfSet(*menu->GetItemManager(), "txtProfiles") : nullptr;
    return text != nullptr ? text->GetText().c_str() : "";
}

inline bool ProfilesButtonShown()
{
    const auto menu = TitleScreen();
    return menu &&
           menu->GetButtons().GetButton("profiles", true)->GetVisibility() != game::ItemButton::kHidden;
}

inline std::string MusicPackage()
{
    return game::GetExtendedSoundManager()->GetCurrentMusicPackage().c_str();
}

inline void TypeText(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        Send(kEventCharacter, *c, 0, 0);
}

// The pause window's dialogue, when one is open.
inline std::shared_ptr<game::DialogueSurface> PauseDialogue()
{
    if (game::PauseWindow::Instance == nullptr)
        return nullptr;
    return game::GetDialogueSurface(game::PauseWindow::Instance->GetSurfaceContainer());
}

// The pause menu in place: shown, taking clicks, its dark panel drawn.
inline bool PauseMenuInPlace(game::PuzzleLogicalSequence&)
{
    const std::shared_ptr<game::PauseSurface> menu = PauseMenu();
    return menu && menu->GetVisibleStatus() == game::ElementVisibility::kShown && menu->IsActive() &&
           Exactly(PixelNow(320, 192), 64, 64, 64);
}

// The question whether to leave, shown on the pause window's dialogue.
inline bool PauseExitQuestionShown(game::PuzzleLogicalSequence&)
{
    const auto dialogue = PauseDialogue();
    return PauseDialogueShown() &&
           std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent());
}

// What the pause window's dialogue shows, as ViewGameDialogue.
inline DialogueView ViewPauseDialogue()
{
    DialogueView view;
    const auto dialogue = PauseDialogue();
    if (!dialogue)
        return view;
    view.exitQuestion =
        bool(std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent()));
    if (auto* border = dynamic_cast<game::BorderSurface*>(dialogue->GetOverSurface().get())) {
        if (game::VisualItem* title = game::GetFirstItemOfSet(*border->GetItemManager(), "txtTitle"))
            view.title = title->GetText().c_str();
        view.closeShown =
            border->GetButtons().GetButton("Close", true)->GetVisibility() != game::ItemButton::kHidden;
    }
    return view;
}

// The way a player leaves a game screen for the main menu: Escape opens the
// pause menu, whose Main menu asks whether to leave (its Yes at (432,429)).
// The HUD's own menu button stays hidden outside the act hubs.
inline void
AddMainMenuThroughPause(PlayThrough& play, const std::string& name,
                        std::function<bool(game::PuzzleLogicalSequence&)> asked = PauseExitQuestionShown)
{
    play.Add(
        name + ": Escape",
        [](auto&) {
            Send(kEventKeyDown, game::GameWindow::kEscapeKey, 0, 0);
            Send(kEventKeyUp, game::GameWindow::kEscapeKey, 0, 0);
        },
        PauseMenuInPlace);
    play.Add(
        name + ": Main menu", [](auto&) { ClickAndMoveAway(512, 490); }, std::move(asked));
}

inline bool HudHidden()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    const auto hud = window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kHud, true);
    return hud && hud->GetVisibleStatus() == game::ElementVisibility::kHidden;
}

inline bool ResetQuestionShown(game::PuzzleLogicalSequence&)
{
    const auto dialogue = GameDialogue();
    return GameDialogueShown() &&
           std::dynamic_pointer_cast<game::ResetGameContent>(dialogue->GetCurrentContent());
}

// A step's condition that holds after the frames have passed.
inline std::function<bool(game::PuzzleLogicalSequence&)> FramesPass(int frames)
{
    auto count = std::make_shared<int>(0);
    return [count, frames](game::PuzzleLogicalSequence&) { return ++*count > frames; };
}

// The study's board's level as the plus of five cells round the middle one
// that it once was, written over the test's copy of the content.
inline void WriteThePlusBoard(const std::string& assets)
{
    std::ofstream level(assets + "minigames/jewelboard/jewelboard_surface.lua", std::ios::trunc);
    level << R"lua(return { configuration_table = { transparent_tiles = false, visit2 = {
  board_definition = { { 0, 0, 0, 0, 0 }, { 0, 0, 2, 0, 0 }, { 0, 2, 2, 2, 0 }, { 0, 0, 2, 0, 0 }, { 0, 0, 0, 0, 0 } },
  weights_table = { { jewel_name = "red", jewel_weight = 1 }, { jewel_name = "gren", jewel_weight = 1 },
                    { jewel_name = "blue", jewel_weight = 1 }, { jewel_name = "amber", jewel_weight = 1 } },
  board_time = 180000,
  lua_on_end = "SetLOState('gate_board', 3001); DelayedLeaveBackFrom('jb_study')" } },
  jewel_table_animations = {} })lua";
}

// A last step that ends the run, so that it lasts no longer than its play.
inline void QuitWhenDone(PlayThrough& play)
{
    play.Add("the end", nullptr, [](auto&) {
        TPlatform::Instance()->GetData()->framework.PostQuit(0);
        return true;
    });
}

inline int SampleContent::PlayOnHandTime(PlayThrough& play, int frames, const char* commandLine)
{
    g_frame = 0;
    g_run.afterFrame = [&play](int frame) {
        g_frame = frame;
        play.Frame(frame);
    };
    return RunInProcessOnHandTime(frames, commandLine);
}

inline ::testing::AssertionResult SampleContent::Played(PlayThrough& play, int frames,
                                                        const char* commandLine,
                                                        const std::function<std::string()>& whereabouts)
{
    EXPECT_EQ(PlayOnHandTime(play, frames, commandLine), 0) << "the run's exit code";
    if (play.Finished())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << StuckAt(play, whereabouts ? whereabouts() : "");
}

inline ::testing::AssertionResult
SampleContent::PlayedToTheEnd(PlayThrough& play, int frames, const char* commandLine,
                              const std::function<std::string()>& whereabouts)
{
    QuitWhenDone(play);
    return Played(play, frames, commandLine, whereabouts);
}

inline std::string SampleContent::StuckAt(const PlayThrough& play, const std::string& whereabouts) const
{
    return "stuck at " + play.Stuck() + (whereabouts.empty() ? "" : " (" + whereabouts + ")") + "\n" + Log();
}

// The particle effects of the script that play on the surface.
inline std::vector<const game::ParticlesEffect*> ParticlesOf(const game::VisualItemSurface& surface,
                                                             const char* script)
{
    std::vector<const game::ParticlesEffect*> found;
    if (const game::EffectList* effects = surface.GetEffectList())
        for (const auto& effect : effects->GetEffects())
            if (const auto* particles = dynamic_cast<const game::ParticlesEffect*>(effect.get()))
                if (std::string(particles->GetScriptName().c_str()) == script)
                    found.push_back(particles);
    return found;
}

// The study's board while it is the main surface, or null.
inline game::JBSurface* StudyBoard()
{
    return dynamic_cast<game::JBSurface*>(game::GetMainSurface().get());
}

// The board's shop faded in on the game window's dialogue.
inline bool ShopShown()
{
    const auto dialogue = GameDialogue();
    return dialogue && GameDialogueShown() &&
           std::dynamic_pointer_cast<game::UpgradesContent>(dialogue->GetCurrentContent()) != nullptr;
}

// A swap of two neighbouring cells, as (row, column) pairs.
struct BoardSwap
{
    game::CellPos from, to;
    // The cells not gold yet that its lines take.
    int newGold = 0;
};

// The swap the board's own rules allow that takes the most cells not gold
// yet into its lines, the first such in row order; none (newGold -1) when no
// swap makes a line.
inline BoardSwap BestSwap(game::JBSurface& board)
{
    game::BoardRules& rules = board.GetModel().GetRules();
    BoardSwap best{{-1, -1}, {-1, -1}, -1};
    for (int32_t row = 0; row < int32_t(board.GetModel().GetRows()); ++row)
        for (int32_t column = 0; column < int32_t(board.GetModel().GetColumns()); ++column)
            for (const game::CellPos to : {game::CellPos{row, column + 1}, game::CellPos{row + 1, column}}) {
                const game::CellPos from{row, column};
                if (!rules.IsOnBoard(to.x, to.y) ||
                    rules.TestSwap(false, from, to, 0) != game::SwapVerdict::kAllowed)
                    continue;
                rules.SwapJewelData(from, to);
                rules.explosionList.clear();
                rules.CheckMatchAt(true, from.x, from.y);
                rules.CheckMatchAt(true, to.x, to.y);
                std::set<std::pair<int32_t, int32_t>> taken;
                for (const game::CellPos& cell : rules.explosionList)
                    if (!board.GetModel().GetCell(cell.x, cell.y)->goldTile)
                        taken.emplace(cell.x, cell.y);
                rules.explosionList.clear();
                rules.SwapJewelData(to, from);
                if (int(taken.size()) > best.newGold)
                    best = {from, to, int(taken.size())};
            }
    return best;
}

// What a player's swaps on the study's board came to.
struct SwapPlay
{
    int swaps = 0, bonusUses = 0, noMoveQuestions = 0;
    // The board's question is open and counted: its dialog may take a few
    // turns' frames to take the answer.
    bool questionCounted = false;
    // A turn taken while the board offered no swap.
    int turnsWithoutASwap = 0;
    // The board's score on the last frame before the win and at the win,
    // the seconds left then, and the win's frame.
    int scoreBeforeWin = 0, scoreAtWin = -1, wonFrame = -1;
    unsigned secondsLeft = 0;
    // Notes the board's score until the frame it is won.
    void Watch()
    {
        game::JBSurface* board = StudyBoard();
        if (board == nullptr || wonFrame >= 0)
            return;
        if (board->GetBoardState() != game::BoardState::kFailed)
            questionCounted = false;
        if (board->GetBoardState() != game::BoardState::kSolved) {
            scoreBeforeWin = board->GetModel().GetBoardScore();
            return;
        }
        wonFrame = g_frame;
        scoreAtWin = board->GetModel().GetBoardScore();
        secondsLeft = game::GetGameStateStore()->JbTimerValue->Peek() / 1000;
    }
};

// The board at rest for the player: its turn, every jewel still.
inline bool BoardRestsForThePlayer(game::JBSurface& board)
{
    if (board.GetBoardState() != game::BoardState::kAwaitingInput || board.IsInputLocked())
        return false;
    for (uint32_t row = 0; row < board.GetModel().GetRows(); ++row)
        for (uint32_t column = 0; column < board.GetModel().GetColumns(); ++column) {
            const game::GameSet* jewel = board.GetModel().GetJewelAt(int32_t(row), int32_t(column));
            if (jewel != nullptr && jewel->motion != game::GameSet::kIdle)
                return false;
        }
    return true;
}

// Up to `turns` turns of a player on the study's board until it is won: each
// turn presses the two cells of the best swap, one frame apart, and waits
// for the board to rest or be won. Where no swap makes a line, the turn
// waits for the board's answer: an owned first bonus used on a cell that is
// not gold, or the lost board's question answered Yes, which deals again.
// A step's check that also notes the board's score, so that a win that
// comes while a press's frames pass is measured from the frame before it.
inline std::function<bool(game::PuzzleLogicalSequence&)>
Watching(SwapPlay& tally, std::function<bool(game::PuzzleLogicalSequence&)> check)
{
    return [&tally, check](game::PuzzleLogicalSequence& sequence) {
        tally.Watch();
        return check(sequence);
    };
}

inline void SwapUntilTheStudysBoardIsWon(PlayThrough& play, SwapPlay& tally, int turns)
{
    const auto solved = [] {
        game::JBSurface* board = StudyBoard();
        return board == nullptr || board->GetBoardState() == game::BoardState::kSolved;
    };
    for (int turn = 0; turn < turns; ++turn) {
        auto pending = std::make_shared<BoardSwap>();
        play.Add("turn " + std::to_string(turn + 1) + ": the board at rest", nullptr,
                 [&tally, solved](auto&) {
                     tally.Watch();
                     game::JBSurface* board = StudyBoard();
                     if (solved() || board->GetBoardState() == game::BoardState::kFailed || ShopShown())
                         return true;
                     if (!BoardRestsForThePlayer(*board))
                         return false;
                     // Without a swap or a bonus the player waits for the board's
                     // question.
                     const std::vector<int>& counts = game::GetGameStateStore()->JbBonusCounts->Peek();
                     return BestSwap(*board).newGold >= 0 || (!counts.empty() && counts[0] > 0);
                 });
        play.Add(
            "turn " + std::to_string(turn + 1) + ": the first press",
            [&tally, pending, solved](auto&) {
                *pending = BoardSwap{{-1, -1}, {-1, -1}, -1};
                if (solved())
                    return;
                game::JBSurface* board = StudyBoard();
                if (ShopShown()) {
                    // A new deal opens the shop first.
                    ClickAndMoveAway(512, 587);
                    return;
                }
                if (board->GetBoardState() == game::BoardState::kFailed) {
                    if (!tally.questionCounted)
                        ++tally.noMoveQuestions;
                    tally.questionCounted = true;
                    ClickAndMoveAway(432, 429);
                    return;
                }
                *pending = BestSwap(*board);
                if (pending->newGold >= 0) {
                    const auto [x, y] = StudyBoardCentre(pending->from.x, pending->from.y);
                    ClickAndMoveAway(x, y);
                    return;
                }
                ++tally.turnsWithoutASwap;
                const std::vector<int>& counts = game::GetGameStateStore()->JbBonusCounts->Peek();
                if (!counts.empty() && counts[0] > 0)
                    ClickAndMoveAway(812, 36);
            },
            Watching(tally, FramesPass(1)));
        play.Add(
            "turn " + std::to_string(turn + 1) + ": the second press",
            [&tally, pending, solved](auto&) {
                if (solved())
                    return;
                game::JBSurface* board = StudyBoard();
                if (pending->newGold >= 0) {
                    const auto [x, y] = StudyBoardCentre(pending->to.x, pending->to.y);
                    ClickAndMoveAway(x, y);
                    ++tally.swaps;
                    return;
                }
                if (game::GetGameStateStore()->SelectedJbBonus->Peek() != 1)
                    return;
                for (const auto& [row, column] : kStudyBoardPlayable)
                    if (!board->GetModel().GetCell(row, column)->goldTile) {
                        const auto [x, y] = StudyBoardCentre(row, column);
                        ClickAndMoveAway(x, y);
                        ++tally.bonusUses;
                        return;
                    }
            },
            Watching(tally, FramesPass(2)));
    }
    play.Add("the board won", nullptr, [&tally, solved](auto&) {
        tally.Watch();
        return solved();
    });
}

inline int LOState(const char* name)
{
    game::GetGameScript()->DoLuaString(("seen_state = GetLOState('" + std::string(name) + "')").c_str());
    return int(game::GetGameScript()->GetGlobalNumber("seen_state"));
}

// The jigsaw on top of the game window, faded in and ready, or null.
inline game::PuzzleSurface* ShownJigsaw(game::PuzzleLogicalSequence& sequence)
{
    if (std::string(sequence.GetShownAreaName().c_str()) != "mg_jigsaw" || !sequence.IsSceneReady() ||
        !Exactly(PixelNow(8, 8), 0, 128, 128))
        return nullptr;
    return dynamic_cast<game::PuzzleSurface*>(game::GetMainSurface().get());
}

inline bool HudButtonShown(const char* name)
{
    game::HudSurface* hud = CurrentHud();
    return hud != nullptr &&
           hud->GetButtons().GetButton(name, true)->GetVisibility() != game::ItemButton::kHidden;
}

inline bool StudyShownWithTheRealHud(game::PuzzleLogicalSequence& sequence)
{
    return StudyShownWithAnyHud(sequence) && CurrentHud() != nullptr;
}

inline bool JournalShown(game::PuzzleLogicalSequence& sequence)
{
    return std::string(sequence.GetShownAreaName().c_str()) == "ui_journal" && sequence.IsSceneReady() &&
           Exactly(PixelNow(8, 8), 220, 40, 40);
}

// The surface in the game window's zoom-in slot, or null.
inline std::shared_ptr<game::BasicSurface> GameZoomin()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    return window != nullptr
               ? window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kZoomin, true)
               : nullptr;
}

// Where the free jigsaw part lies in the frame: the box of its tinted red,
// the cottage's roof across the middle of the picture.
struct PartFound
{
    int left = 1024, top = 768, right = -1, bottom = -1;
    long redCount = 0;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

// The free parts' tint (0.6, 0.6, 1.0) scales each channel of the roof's
// red (220,40,40).
inline PartFound FindThePart(const Frame& frame)
{
    PartFound found;
    for (int y = 0; y < 668; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            if (!IsNear(frame.At(x, y), 132, 24, 40))
                continue;
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
            found.right = std::max(found.right, x);
            found.bottom = std::max(found.bottom, y);
            ++found.redCount;
        }
    return found;
}

// The study's first visit up to its jigsaw, with the real HUD: the listed
// objects, the key's halves on the lock, the gem in the box, and back.
inline void PlayTheFirstVisitUpToTheJigsaw(PlayThrough& play)
{
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Click("cup", 232, 332, "list_cup", 1000);
    play.Click("quill", 632, 452, "list_quill", 1000);
    play.Click("key_a", 144, 584, "key_a", 3);
    play.Click("key_b", 904, 584, "inv_key", 1004);
    play.Add(
        "the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) {
            return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
        });
    play.Click("the key in slot 1", 568, 720, "inv_key", 1003);
    play.Click("lock", 510, 260, "study_lock", 2);
    play.Add(
        "box", [](auto&) { ClickAndMoveAway(510, 360); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_study_box_zoomin" &&
                   Exactly(PixelNow(270, 142), 240, 120, 180) && Exactly(PixelNow(512, 334), 60, 200, 230);
        });
    play.Click("gem", 512, 334, "gem", 3);
    play.Add(
        "the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin().IsEmpty() && StudyShownWithTheRealHud(s);
        });
}

// The second visit's study as the end of the first leads to it: the episode
// finished, its journal page first, and the journal's Close.
inline void OpenTheSecondVisitThroughTheJournal(PlayThrough& play)
{
    play.Add("the study shown with the real HUD", nullptr, StudyShownWithTheRealHud);
    play.Add(
        "the first visit finished",
        [](auto&) { game::GetGameScript()->DoLuaString("FinishCurrentEpisodeWithoutDelay()"); },
        JournalShown);
    play.Add(
        "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    // The gates opened while the study was away show their open pictures
    // fading in; they take clicks once they stand.
    play.Add("the second visit's gates shown", nullptr, [](game::PuzzleLogicalSequence&) {
        return Exactly(PixelNow(855, 125), 240, 210, 40) && Exactly(PixelNow(325, 125), 120, 40, 160);
    });
}

// The names on the list the real HUD shows; none while it shows no list.
inline std::vector<std::string> HudListNames()
{
    std::vector<std::string> names;
    auto* list = dynamic_cast<game::HoContainer*>(CurrentHud()->GetActiveControl().get());
    for (unsigned i = 0; list != nullptr && i < list->GetEntryCount(); ++i)
        names.emplace_back(list->GetEntry(i)->GetName().c_str());
    return names;
}

// Runs Lua in the running game, for what a case sets up by script.
inline void RunLua(const char* code)
{
    luaL_dostring(game::GetGameLuaState(), code);
}

// Store 4 as the exit saves it after the journal was seen at its first page:
// the available pages, edith's page, the back button going back, no scene.
// Names are written with their length and closing zero, numbers as 32-bit
// little-endian values.
inline std::string JournalStoreAtTheFirstPage()
{
    const auto saved = [](const char* name) {
        const uint32_t length = uint32_t(std::strlen(name) + 1);
        return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(name, length);
    };
    const auto number = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    return number(1) + saved("study_intro") + number(1) + number(1) + saved("study_intro") + number(1) +
           saved("");
}
