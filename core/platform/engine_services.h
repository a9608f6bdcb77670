#pragma once

#include "core/platform/str.h"

#include <functional>
#include <utility>

namespace QL50 {

// The calls that the platform layer makes into the engine's higher parts
// (window manager, assets and loader, renderer, sound, text, game state,
// portal bridge, plug-in modules, metrics). The platform owns the order in
// which they run; each part fills its own slots when it is built into the
// program. A slot left empty is skipped, so the platform runs on its own.
struct TEngineServices
{
    struct WindowManager
    {
        std::function<void()> create;
        std::function<void()> createWindowScript;
        std::function<void()> setScriptFlag;
        // The root screen window, made on the first display mode.
        std::function<void(int width, int height)> ensureScreen;
        // While set, mouse buttons and the wheel are dropped.
        std::function<bool()> isInputBlocked;
        // A close request ends the script thread that the window script runs.
        std::function<void()> endScriptThread;
        // Set while a movie plays inline over the game; the next frame after
        // it is cleared is drawn whole.
        std::function<void(bool playing)> setMoviePlaying;
        std::function<void()> teardown;
        std::function<void()> destroy;
    } windowManager;

    struct Assets
    {
        std::function<void()> createManager;
        std::function<void()> destroyManager;
        std::function<void()> releaseAll;
        std::function<void()> restoreAll;
        std::function<void()> releaseFinishedLoads;
        // The background loader: loads made for a device that goes away are
        // queued again.
        std::function<void()> requeueFinished;
        std::function<void()> stopLoader;
        std::function<void()> registerOggSound;
        // Every frame: a movie host started ahead of a movie that is no
        // longer near ends.
        std::function<void()> tidyMovieHost;
    } assets;

    struct Renderer
    {
        std::function<void()> create;
        std::function<void()> destroy;
        std::function<void()> freeScratchBuffers;
        // 0 reset done, 1 reset begins, 2 created, 3 destroyed, 4 lost.
        std::function<void(int state)> setDeviceState;
        std::function<void()> lock;
        std::function<void()> unlock;
        std::function<void(const str& key, const str& value)> setOption;
        std::function<void(int width, int height)> setTargetSize;
        std::function<void()> resetAppliedState;
        std::function<void(int width, int height)> replaceClipRect;
        std::function<void()> pushViewport;
        std::function<bool()> selectTextureFormats;
        std::function<void()> toggleStatistics;
        std::function<bool()> isDeviceUsable;
        std::function<void()> setNoFlipCenter;
        // The images the last start decoded before its first frame are
        // decoded again beside this one, from the list in the file named;
        // the first frame on show ends that and keeps the list for the next.
        std::function<void(const str& listFile)> startImagePrefetch;
        std::function<void()> firstFrameShown;
    } renderer;

    struct Sound
    {
        std::function<void()> createManager;
        std::function<void()> destroyManager;
        std::function<void(bool paused)> pauseAll;
        std::function<void()> dispatchEvents;
    } sound;

    struct Text
    {
        std::function<void()> ensureVectorDrawer;
        std::function<void()> calibrateVectorDrawer;
        std::function<void()> releaseVectorDrawer;
    } text;

    struct GameState
    {
        std::function<void(const str& key, const str& value)> setState;
        std::function<void(const str& key, int value)> setStateInt;
        std::function<void()> destroy;
        // "-msn", "-zylom", "-aol" (and hosted mode) name a portal bridge.
        std::function<void(const str& portal)> createPortalHandler;
        std::function<void()> loadPlugInModules;
        std::function<void()> setFieldTestFlag;
        std::function<void()> addFieldTestHandler;
    } gameState;

    struct Metrics
    {
        std::function<str()> computeComputerId;
        // False when posting is off or stopped. With post false that is all
        // (the start-up check); otherwise the server is asked first.
        std::function<bool(bool post)> postSettings;
        std::function<void()> postExitStatistics;
    } metrics;

    // Libraries that need a word at the very end of the run.
    std::function<void()> shutdownLibraries;
};

TEngineServices& EngineServices();

// Runs a slot when it is filled.
template <typename Slot, typename... Args> void CallService(const Slot& slot, Args&&... args)
{
    if (slot)
        slot(std::forward<Args>(args)...);
}

// A filled slot's answer, else the fallback.
template <typename Result, typename Slot, typename... Args>
Result AskService(const Slot& slot, Result fallback, Args&&... args)
{
    return slot ? slot(std::forward<Args>(args)...) : fallback;
}

} // namespace QL50
