// The engine's program main with every built engine part installed: a small
// test game runs on SDL's offscreen video and dummy audio and uses the asset
// manager, the loader, sound, the game state and the settings hook; the exit
// makes its metrics posts to a local port where nobody listens.
#include "core/engine/engine_services_installer.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/assets/ogg_writer_for_tests.h"
#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/game_state.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/renderer/renderer.h"
#include "core/script/script_code.h"
#include "core/text/text_graphic.h"
#include "core/text/vn_mini_vec_draw.h"

#include "host/gpu/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace QL50;

namespace {

std::function<bool()> g_init;
std::function<void(int frame)> g_update;
std::function<void()> g_draw;
int g_frames = 0;

bool GameInit(const char*)
{
    return g_init ? g_init() : true;
}

bool GameEvent(const PlatformEvent*)
{
    return true;
}

void GameDraw()
{
    if (g_draw)
        g_draw();
}

void GameUpdate(float)
{
    ++g_frames;
    if (g_update)
        g_update(g_frames);
}

void GameShutdown()
{
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port on this machine where nobody listens: bound once, then let go.
int ClosedLocalPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    close(fd);
    return ntohs(address.sin_port);
}

// An asset that notes where it loaded and what the device told it.
class TProbeAsset : public TAsset
{
public:
    bool Load() override
    {
        const TLoader* loader = GetLoader();
        loadedOnLoaderThread = loader && loader->IsLoaderThread();
        return true;
    }
    void ReleaseDeviceData() override { ++releases; }
    void RestoreDeviceData() override { ++restores; }

    std::atomic<bool> loadedOnLoaderThread{false};
    std::atomic<int> releases{0};
    std::atomic<int> restores{0};
};

class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_init = nullptr;
        g_update = nullptr;
        g_draw = nullptr;
        g_frames = 0;
        EngineServices() = TEngineServices();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/ql_engine_XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_root = pattern;
        for (const char* folder : {"/program/assets", "/data", "/home", "/run"})
            std::filesystem::create_directories(m_root + folder);
        std::ofstream(m_root + "/program/vmr4") << "";
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        m_cwd = std::filesystem::current_path();
        // Where the game's own start-up puts the process: its program folder.
        std::filesystem::current_path(m_root + "/program");

        SetSetting("programdir", (m_root + "/program/").c_str());
        SetSetting("exepath", (m_root + "/program/vmr4").c_str());
        SetSetting("gamename", "TestGame");
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        EngineServices() = TEngineServices();
        ClearSettings();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void WriteAsset(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = m_root + "/program/assets/" + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string UserData() const { return m_root + "/data/Vantrel/TestGame"; }

    std::string m_root;
    std::filesystem::path m_cwd;
};

TEST_F(Engine, TheTestGameRunsOnTheInstalledEnginePartsAndExitsWithItsPosts)
{
    WriteAsset("scripts/hello.lua", "return 42\n");
    WriteAsset("sounds/beep.ogg", test::EncodeOgg(44100, 2, 4410, [](long frame, int) {
                   return 0.5f * std::sin(float(frame) * 0.06f);
               }));
    const int port = ClosedLocalPort();
    ASSERT_NE(port, 0);
    SetSetting("postmetrics", "1");
    SetSetting("site", ("127.0.0.1:" + std::to_string(port)).c_str());
    InstallEngineServices();

    auto probe = std::make_shared<TProbeAsset>();
    bool managers = false;
    int scriptState = -1;
    int soundState = -1;
    bool playing = false;
    float muted = -1.0f;
    float restored = -1.0f;
    int restoresWithTheDevice = -1;
    g_init = [&] {
        TAssetManager* assets = GetAssetManager();
        managers = assets && GetLoader() && GetSoundManager();
        if (!managers)
            return false;
        assets->Load(probe, true);
        assets->RegisterAsset("probe", probe, false);
        // Making the window resets the new device: live assets restore.
        TPlatform::Instance()->SetDisplayMode(320, 240, false, false, 0);
        restoresWithTheDevice = probe->restores;

        std::shared_ptr<TAsset> script = assets->LoadAsset("scripts/hello", true, false);
        if (script && script->IsKindOf(TScriptCode::GetClassId()))
            scriptState = script->GetLoadState();
        std::shared_ptr<TAsset> sound = assets->LoadAsset("sounds/beep", true, false);
        if (sound && sound->IsKindOf(TSound::GetClassId())) {
            soundState = sound->GetLoadState();
            playing = static_cast<TSound&>(*sound).Play(false, 0.0f) != nullptr;
        }

        // Without a portal bridge the game state mutes the sound manager.
        GetSoundManager()->SetMasterVolume(0.8f);
        TGameState::GetInstance()->SetState("mute", "1");
        muted = GetSoundManager()->GetVolume(-1);
        TGameState::GetInstance()->SetState("mute", "0");
        restored = GetSoundManager()->GetVolume(-1);

        // The platform hook takes the memory figure; the log stays where it is.
        SetSetting("memorymax", "1234");
        LogLine("after the memory figure");
        return true;
    };
    g_update = [](int frame) {
        if (frame == 2)
            TPlatform::Instance()->Quit(0);
    };

    EXPECT_EQ(RunApplication("", &GameInit, &GameEvent, &GameDraw, &GameUpdate, &GameShutdown, true), 0);

    ASSERT_TRUE(managers);
    EXPECT_EQ(scriptState, TAsset::kLoaded);
    EXPECT_EQ(soundState, TAsset::kLoaded);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(probe->loadedOnLoaderThread);
    EXPECT_FLOAT_EQ(muted, 0.0f);
    EXPECT_FLOAT_EQ(restored, 0.8f);
    EXPECT_EQ(restoresWithTheDevice, 1);
    // The device is lost and destroyed at the exit while the manager lives;
    // the manager releases its assets once more as it goes.
    EXPECT_EQ(probe->releases, 3);

    EXPECT_EQ(GetAssetManager(), nullptr);
    EXPECT_EQ(GetLoader(), nullptr);
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_EQ(TPlatform::Instance(), nullptr);

    const std::string log = ReadFile(UserData() + "/logfile.txt");
    EXPECT_NE(log.find("TestGame, version"), std::string::npos) << log;
    EXPECT_NE(log.find("after the memory figure"), std::string::npos) << log;
    // The recorder ran, described the machine as it was deleted, and its
    // records were offered to the server at the exit.
    const std::string metrics = ReadFile(UserData() + "/metrics.txt");
    EXPECT_NE(metrics.find("ComputerSpecFields"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("GLRenderer"), std::string::npos) << metrics;
    EXPECT_NE(log.find("PostMetrics{"), std::string::npos) << log;
}

TEST_F(Engine, TextFromGlyphPagesMatchesItsSpansAndComesBackAfterADeviceReset)
{
    InstallEngineServices();
    constexpr int kWidth = 320;
    constexpr int kHeight = 120;
    std::unique_ptr<TTextGraphic> text;
    g_init = [&] {
        TPlatform::Instance()->SetDisplayMode(kWidth, kHeight, false, false, 0);
        const TColor colour(250, 230, 120, 200);
        text = TTextGraphic::Create("Glyph pages: the quick brown fox jumps over the lazy dog, twice over.",
                                    300, 100, 0, TTextGraphic::kDefaultFontName, 20, &colour);
        return text != nullptr;
    };
    // Frame by frame: spans, pages, a device reset, pages again.
    const TGlyphPages::TPageFactory pages = GetGlyphPageFactory();
    std::vector<std::vector<uint8_t>> frames;
    int pageCount = -1;
    // The first page's texture in each frame drawn from pages.
    std::vector<const TTexture*> pageTextures;
    g_draw = [&] {
        const int frame = g_frames;
        if (frame < 2 || frame > 5)
            return;
        SetGlyphPageFactory(frame == 2 ? nullptr : pages);
        TRenderer* renderer = TRenderer::GetInstance();
        if (!renderer->BeginDraw())
            return;
        const TColor ground(0.1f, 0.2f, 0.3f, 1.0f);
        const TRect screen(0, 0, kWidth, kHeight);
        renderer->FillRect(&screen, &ground);
        renderer->Begin2d();
        text->Draw(TVec2(8.0f, 10.0f), -1, 1.0f, 1.0f, nullptr);
        renderer->End2d();
        renderer->EndDraw(true);
        if (host::gpu::Context* device = TPlatform::Instance()->GetData()->framework.GetDevice())
            frames.push_back(device->ReadPixels(0, 0, kWidth, kHeight));
        TGlyphPages& glyphPages = TVnMiniVecDraw::GetInstance()->GetGlyphPages();
        pageCount = glyphPages.GetPageCount();
        if (frame > 2)
            pageTextures.push_back(glyphPages.GetTexture(0, nullptr, false).get());
    };
    g_update = [&](int frame) {
        // A new mode resets the device: textures are released and restored,
        // and the rasteriser calibrated again.
        if (frame == 5)
            TPlatform::Instance()->SetDisplayMode(kWidth + 16, kHeight + 8, false, false, 0);
        if (frame == 6)
            TPlatform::Instance()->Quit(0);
    };

    EXPECT_EQ(RunApplication("", &GameInit, &GameEvent, &GameDraw, &GameUpdate, &GameShutdown, true), 0);
    text.reset();
    SetGlyphPageFactory(pages);

    ASSERT_NE(pages, nullptr) << "the engine draws text from glyph pages";
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(pageCount, 1);
    // Kept from frame to frame, baked anew after the reset.
    ASSERT_EQ(pageTextures.size(), 3u);
    EXPECT_NE(pageTextures[0], nullptr);
    EXPECT_EQ(pageTextures[1], pageTextures[0]);
    EXPECT_NE(pageTextures[2], pageTextures[1]);
    for (size_t f = 1; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(frames[f].size(), frames[0].size());
        int largest = 0;
        size_t inked = 0;
        for (size_t i = 0; i < frames[0].size(); ++i) {
            if (i % 4 == 3)
                continue;
            largest = std::max(largest, std::abs(int(frames[f][i]) - int(frames[0][i])));
            inked += frames[0][i] > 200;
        }
        EXPECT_LE(largest, 1);
        EXPECT_GT(inked, 300u);
    }
}

} // namespace
