/*
 * Starts and ends the engine around one TPlatform, and keeps the engine clock. The constructor
 * gathers callbacks into the platform data and the engine services and hands them to
 * InitEngineSettings, which runs the start-up; the destructor takes the parts down in a fixed
 * order. The clock lives in two atomics outside the object, so Timer works without an instance and
 * from other threads. SetPlatformStartTime has to set it first, as CreatePlatform does before a
 * TPlatform exists.
 */
#include "core/platform/platform.h"

#include "core/platform/builtin_images.h"
#include "core/platform/engine_services.h"
#include "core/platform/engine_settings_init.h"
#include "core/platform/file_index.h"
#include "core/platform/hardware_profile.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"

#include "host/os/time.h"
#include "host/window/video.h"

#include <sys/random.h>

#include <atomic>
#include <cstring>

namespace QL50 {

namespace {

// Set by the publishInstance callback during start-up and cleared midway through the destructor,
// so Instance() is null before the one and after the other.
TPlatform* g_instance = nullptr;
// Engine time is the platform timer less this offset: the start time plus
// every host pause that has ended.
std::atomic<unsigned> g_timeOffset{0};
// While a portal host holds the game, the engine time at which it took hold:
// engine time stands still until the host lets go.
constexpr uint64_t kNotHeld = ~uint64_t(0);
// Wider than the 32-bit engine time, so that the "not held" mark can never equal a real time.
std::atomic<uint64_t> g_heldAt{kNotHeld};

bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

void SetPlatformStartTime(unsigned start)
{
    g_heldAt.store(kNotHeld, std::memory_order_release);
    g_timeOffset.store(start, std::memory_order_release);
}

bool IsWebLink(const str& url)
{
    const char* text = url.c_str();
    size_t prefix = 0;
    if (StartsWithIgnoringCase(text, "http://"))
        prefix = 7;
    else if (StartsWithIgnoringCase(text, "https://"))
        prefix = 8;
    else
        return false;
    if (text[prefix] == '\0')
        return false;
    // Read as unsigned, since bytes from 0x80 up, as in UTF-8 text, would be negative in a signed
    // char and be refused as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p <= ' ' || *p == 0x7F)
            return false;
    }
    return true;
}

// A file already known by this name is kept, so a game can bring its own cursor. For that to work
// this must run after the file index is built.
void RegisterSystemCursorImage()
{
    const char* name = "__systemcursor__.png";
    if (!FileExists(name))
        RegisterMemoryFile(name, kSystemCursorPng, unsigned(kSystemCursorPngSize));
}

// The data must not be null, though CreatePlatform returns null when another copy is running. The
// callbacks are only stored here; when each one runs is up to InitEngineSettings, not to the order
// of these lines.
TPlatform::TPlatform(std::unique_ptr<TPlatformData> data) : m_data(std::move(data))
{
    TEngineServices& services = EngineServices();
    TPlatformData& platform = *m_data;

    TEngineStartup startup;
    startup.commandLine = platform.commandLine;
    startup.gameName = platform.gameFolder;
    startup.version = platform.version;
    startup.buildTag = platform.internalName;
    // Only lent: the platform data keeps ownership of the table.
    startup.strings = platform.strings.get();
    startup.makeTaskList = [&platform] { platform.tasks.DeleteAll(); };
    startup.publishInstance = [this] {
        g_instance = this;
        SetSettingsHook(&OnPlatformSettingChanged);
    };
    startup.seedRandom = [&platform](const uint32_t* words, int count) {
        platform.random.SeedByArray(words, count);
    };
    startup.newGuid = &TPlatform::CreateGuid;
    startup.createWindowScript = services.windowManager.createWindowScript;
    startup.computeComputerId = services.metrics.computeComputerId;
    startup.publishDirectories = [&platform] {
        SetFileRoots(platform.userData, platform.commonData, platform.desktop);
    };
    startup.setFieldTestFlag = services.gameState.setFieldTestFlag;
    startup.postSettings = services.metrics.postSettings;
    startup.addFieldTestHandler = services.gameState.addFieldTestHandler;
    startup.buildFileIndex = [] {
        BuildFileIndex();
        RegisterSystemCursorImage();
    };
    startup.setWindowScriptFlag = services.windowManager.setScriptFlag;
    startup.registerOggSound = services.assets.registerOggSound;
    startup.releaseFinishedLoads = services.assets.releaseFinishedLoads;
    startup.setNoFlipCenter = services.renderer.setNoFlipCenter;
    InitEngineSettings(startup);
}

// Window manager, tasks, loader and renderer go while the platform data still exists, because
// releasing the data destroys the window and shuts down video. Whatever runs after the instance is
// cleared must not rely on Instance().
TPlatform::~TPlatform()
{
    TEngineServices& services = EngineServices();
    CallService(services.renderer.freeScratchBuffers);
    CallService(services.windowManager.destroy);
    m_data->windowManagerAlive = false;
    m_data->tasks.DeleteAll();
    CallService(services.text.releaseVectorDrawer);
    CallService(services.assets.stopLoader);
    CallService(services.renderer.destroy);
    m_data->framework.Shutdown();
    CallService(services.sound.destroyManager);
    g_instance = nullptr;
    m_data->strings.reset();
    CallService(services.assets.destroyManager);
    m_data.reset();
    if (AskService(services.metrics.postSettings, false, true))
        CallService(services.metrics.postExitStatistics);
    // The hook stays until here: the metrics recorder asks for the hardware
    // description while the game state is deleted, before the platform.
    SetSettingsHook(nullptr);
    // With the hook gone, clearing the settings can no longer call back into a platform whose data
    // has been freed.
    ClearSettings();
    ClearFileIndex();
}

TPlatform* TPlatform::Instance()
{
    return g_instance;
}

unsigned TPlatform::Timer()
{
    const uint64_t heldAt = g_heldAt.load(std::memory_order_acquire);
    if (heldAt != kNotHeld)
        return unsigned(heldAt);
    // The subtraction wraps: a timer of 100 less an offset of 4294967000 gives 396. Reading the
    // hold first, with acquire, ensures that a reader who sees it released also sees the offset
    // stored before that.
    return PlatformTimer() - g_timeOffset.load(std::memory_order_acquire);
}

void TPlatform::Sleep(unsigned ms)
{
    host::os::SleepMs(ms);
}

// Say the offset is 1000 and the platform timer 6000: a pause holds engine time at 5000. Let go at
// 9000, the offset becomes 9000 - 5000 = 4000 and time goes on from 5000. Repeating the same call
// changes nothing, so a second pause keeps the first hold.
void TPlatform::SetHostPause(bool paused)
{
    // Only the main thread changes the hold. The offset moves before the hold
    // is let go, so a reader on another thread sees either the time the hold
    // began or the time that follows on from it, never a jump.
    const uint64_t heldAt = g_heldAt.load(std::memory_order_acquire);
    if (paused && heldAt == kNotHeld) {
        g_heldAt.store(Timer(), std::memory_order_release);
    } else if (!paused && heldAt != kNotHeld) {
        g_timeOffset.store(PlatformTimer() - unsigned(heldAt), std::memory_order_release);
        g_heldAt.store(kNotHeld, std::memory_order_release);
    }
}

bool TPlatform::SetClipboardText(const str& text)
{
    return host::window::SetClipboardText(text.c_str());
}

str TPlatform::GetClipboardText()
{
    std::string text = host::window::GetClipboardText();
    return str(text.c_str(), unsigned(text.size()));
}

uint32_t TPlatform::Rand()
{
    return m_data->random.Next();
}

// Both ends are included: for 3 to 5 the span is 3, and a draw of 0.5 gives 1.5, cut to 1, so 4.
int TPlatform::RandRange(int lo, int hi)
{
    return lo + int(m_data->random.NextDouble53() * double(hi - lo + 1));
}

float TPlatform::RandFloat()
{
    // The factor is slightly below 1/2^32. The largest 32-bit draw therefore rounds to about
    // 0.99999994 as a float, where exactly 1/2^32 would round it up to 1.
    return float(double(m_data->random.Next()) * 2.3283063671497593e-10);
}

void TPlatform::CreateGuid(uint8_t guid[16])
{
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, or fail when interrupted; the loop goes on
    // from what is already filled.
    while (filled < 16) {
        ssize_t got = getrandom(guid + filled, 16 - filled, 0);
        if (got > 0)
            filled += size_t(got);
    }
    // A random (version 4) identifier of the standard variant.
    guid[6] = uint8_t((guid[6] & 0x0F) | 0x40);
    // Sets the top two bits to 10 and keeps the rest: 0xFF becomes 0xBF, 0x12 becomes 0x92.
    guid[8] = uint8_t((guid[8] & 0x3F) | 0x80);
}

StringTable* TPlatform::GetStringTable() const
{
    // The data is gone once the destructor has released it, and code that asks for strings during
    // the rest of the exit gets null.
    return m_data ? m_data->strings.get() : nullptr;
}

void TPlatform::Quit(int exitCode)
{
    m_data->framework.PostQuit(exitCode);
}

bool TPlatform::IsDeviceUsable() const
{
    return AskService(EngineServices().renderer.isDeviceUsable, m_data->framework.GetDevice() != nullptr);
}

} // namespace QL50
