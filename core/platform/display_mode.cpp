/*
 * Chooses between window and full screen, sizes the back buffer and makes the window and device to
 * match. SetFullScreen goes through SetDisplayMode, which calls TPlatformData::CreateAppWindow
 * between engine service calls. The platform data keeps two sizes: the game's, which is the one
 * asked for, and the back buffer's, which full screen may enlarge to keep the picture's shape.
 * DrawOffset turns the difference between them into the position of the game area.
 */
#include "core/platform/display_mode.h"

#include "core/platform/builtin_images.h"
#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "host/window/window.h"

namespace QL50 {
namespace {

// A typical decorated window: frame and edge on every side, and a caption.
constexpr int kWindowFrame = 6;
constexpr int kWindowCaption = 23;

host::window::Size g_desktopOverride;

} // namespace

host::window::Size GetDesktopSize()
{
    if (g_desktopOverride.width > 0 && g_desktopOverride.height > 0)
        return g_desktopOverride;
    return host::window::DesktopSize();
}

void OverrideDesktopSize(int width, int height)
{
    g_desktopOverride = {width, height};
}

// The frame is taken off twice per axis and the caption once off the height. Both comparisons are
// strict, so an exact fit is refused: a 1024x768 desktop leaves 1012x733, enough for 800x600 but
// not for a client area 733 high.
bool WindowFitsDesktop(int width, int height, host::window::Size desktop)
{
    return desktop.width - 2 * kWindowFrame > width &&
           desktop.height - 2 * kWindowFrame - kWindowCaption > height;
}

bool WindowedAllowed(int width, int height, host::window::Size desktop)
{
    return GetSettingBool("alwaysallowwindowed") || WindowFitsDesktop(width, height, desktop);
}

// Stretches the side that falls short of the desktop's shape and keeps the other. For 1024x768 on
// 1920x1080 the ratios 1.78 and 1.33 differ by 0.44, so the width becomes 1920 * 768 / 1080 =
// 1365. Zero or negative sizes on either side return the game size as it came, before anything is
// divided.
host::window::Size KeepAspectBackBuffer(int width, int height, host::window::Size desktop)
{
    host::window::Size size{width, height};
    if (desktop.width <= 0 || desktop.height <= 0 || width <= 0 || height <= 0)
        return size;
    float difference = float(desktop.width) / float(desktop.height) - float(width) / float(height);
    if (difference > 0.05f)
        size.width = int(unsigned(desktop.width) * unsigned(height) / unsigned(desktop.height));
    else if (difference < -0.05f)
        size.height = int(unsigned(desktop.height) * unsigned(width) / unsigned(desktop.width));
    return size;
}

// Half the spare room goes before the game area, rounded down: 1365 - 1024 = 341 gives x = 170. If
// either side of the back buffer is too small, both offsets are zero.
TPoint DrawOffset(int backBufferWidth, int backBufferHeight, int gameWidth, int gameHeight)
{
    int x = backBufferWidth - gameWidth;
    int y = backBufferHeight - gameHeight;
    if (x < 0 || y < 0)
        return TPoint(0, 0);
    return TPoint(x / 2, y / 2);
}

TPoint DrawOffset(const TPlatformData& data)
{
    return DrawOffset(data.backBufferWidth, data.backBufferHeight, data.gameWidth, data.gameHeight);
}

int MultisampleType(int count)
{
    return count == 2 || count == 4 || count == 6 ? count : 0;
}

void TPlatformData::CreateAppWindow(int width, int height, bool fullScreen, bool wantKeepAspect,
                                    int multisample)
{
    host::window::Size desktop = GetDesktopSize();
    // A window that is not allowed becomes full screen without telling the caller, which is why
    // SetFullScreen checks the same condition beforehand.
    if (!fullScreen && !WindowedAllowed(width, height, desktop))
        fullScreen = true;

    gameWidth = backBufferWidth = width;
    gameHeight = backBufferHeight = height;
    keepAspect = wantKeepAspect;
    if (fullScreen && keepAspect) {
        host::window::Size wide = KeepAspectBackBuffer(width, height, desktop);
        backBufferWidth = wide.width;
        backBufferHeight = wide.height;
    }

    // The window is made once; later calls keep it and only change the device. When making it
    // fails, a quit is posted and no device is attempted.
    if (!framework.GetWindow()) {
        host::window::Window::Options options;
        options.title = GetSetting("windowtitle", "Quillon Application").c_str();
        options.width = backBufferWidth;
        options.height = backBufferHeight;
        options.fullScreen = fullScreen;
        options.iconPng = kApplicationIconPng;
        options.iconPngSize = kApplicationIconPngSize;
        std::string error;
        if (!framework.CreateAppWindow(options, &error)) {
            LogLine(StrPrintf("Could not create the window: %s", error.c_str()));
            framework.PostQuit(-1);
            return;
        }
    }

    CallService(EngineServices().renderer.setTargetSize, gameWidth, gameHeight);

    TDeviceSettings settings;
    settings.width = backBufferWidth;
    settings.height = backBufferHeight;
    settings.windowed = !fullScreen;
    settings.swapInterval = fullScreen || GetSettingBool("vsyncwinmode") ? 1 : 0;
    std::string error;
    bool made = false;
    // Steps down until a device is made: a request for 6 tries 6, 4, 2 and then 0 samples. The
    // attempt at zero or below is the last, so a request for 0 gets a single try.
    for (int count = multisample;; count -= 2) {
        settings.samples = MultisampleType(count);
        made = framework.ChangeDevice(settings, &error);
        if (made || count <= 0)
            break;
    }
    if (!made)
        LogLine(StrPrintf("Could not create the %dx%d device: %s", settings.width, settings.height,
                          error.c_str()));

    CallService(EngineServices().renderer.resetAppliedState);
    CallService(EngineServices().renderer.setTargetSize, gameWidth, gameHeight);
    // The size the device reports replaces the one asked for, so that DrawOffset centres the game
    // in the real back buffer.
    if (host::gpu::Context* device = framework.GetDevice()) {
        backBufferWidth = device->GetBackBufferSize().width;
        backBufferHeight = device->GetBackBufferSize().height;
    }
}

void SetWindowedSize(int width, int height)
{
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the window is null too, so the test below returns before platform is
    // used.
    host::window::Window* window = platform != nullptr ? platform->GetData()->framework.GetWindow() : nullptr;
    if (window == nullptr || platform->IsFullScreen())
        return;
    window->SetWindowedSize(width, height);
}

bool TPlatformData::GetViewportScale(float* scale) const
{
    if (scale)
        *scale = scaleFactor;
    return embedded;
}

// Finished loads are queued again before the device changes, since they were made for the old one.
// The renderer's width and height options get the game size, not the widened back buffer.
void TPlatform::SetDisplayMode(int width, int height, bool fullScreen, bool keepAspect, int multisample)
{
    TEngineServices& services = EngineServices();
    CallService(services.assets.requeueFinished);
    CallService(services.windowManager.ensureScreen, width, height);
    m_data->CreateAppWindow(width, height, fullScreen, keepAspect, multisample);
    CallService(services.renderer.setOption, str("initcache"), str("1"));
    CallService(services.renderer.setOption, str("width"), StrPrintf("%d", width));
    CallService(services.renderer.setOption, str("height"), StrPrintf("%d", height));
    CallService(services.renderer.replaceClipRect, width, height);
    CallService(services.text.ensureVectorDrawer);
}

bool TPlatform::SetFullScreen(bool fullScreen)
{
    int width = 0;
    int height = 0;
    bool current = false;
    bool keepAspect = false;
    GetDisplaySettings(&width, &height, &current, &keepAspect, nullptr);
    if (current == fullScreen)
        return true;
    if (!fullScreen) {
        // Refusing here leaves the current mode untouched; CreateAppWindow would only turn the
        // request back into full screen.
        if (!WindowedAllowed(width, height, GetDesktopSize()))
            return false;
        m_data->backBufferWidth = width;
        m_data->backBufferHeight = height;
    }
    SetDisplayMode(width, height, fullScreen, keepAspect, 0);
    return true;
}

bool TPlatform::IsFullScreen() const
{
    if (IsHostedMode(m_data->commandLine) || !m_data->framework.GetDevice())
        return false;
    return !m_data->framework.GetDeviceSettings().windowed;
}

void TPlatform::GetDisplaySettings(int* width, int* height, bool* fullScreen, bool* keepAspect,
                                   int* multisample) const
{
    if (width)
        *width = m_data->gameWidth;
    if (height)
        *height = m_data->gameHeight;
    if (fullScreen)
        *fullScreen = IsFullScreen();
    if (keepAspect)
        *keepAspect = m_data->keepAspect;
    if (multisample) {
        host::gpu::Context* device = m_data->framework.GetDevice();
        *multisample = device ? MultisampleType(device->Samples()) : 0;
    }
}

bool TPlatform::IsWindowedAllowed() const
{
    return WindowedAllowed(m_data->gameWidth, m_data->gameHeight, GetDesktopSize());
}

TPoint TPlatform::GetDrawOffset() const
{
    return DrawOffset(*m_data);
}

void TPlatform::ShowCursor(bool visible)
{
    if (m_data->cursorVisible == visible)
        return;
    m_data->cursorVisible = visible;
    host::window::ShowCursor(visible);
}

// Repeats the visibility last stored, whereas ShowCursor passes on changes only.
void TPlatform::ApplyCursor()
{
    host::window::UseArrowCursor();
    host::window::ShowCursor(m_data->cursorVisible);
}

void TPlatform::SetDialogBoxMode(bool on)
{
    m_data->framework.SetDialogBoxMode(on);
}

} // namespace QL50
