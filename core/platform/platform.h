#pragma once

#include "core/platform/platform_data.h"
#include "core/platform/str.h"
#include "core/platform/task_list.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class StringTable;

// The engine's one object for everything that touches the system: the
// window and display mode, time, random numbers, the clipboard, links, the
// per-frame task lists and the engine singletons. Reached through Instance()
// from the engine start-up's publication to the engine's exit.
class TPlatform
{
public:
    // The kinds of an extended mouse event (the data of kEventExtendedMouse).
    enum ExtendedMouseEvents
    {
        kRightButtonUp = 0,
        kRightButtonDown = 1,
        kMiddleButtonUp = 2,
        kMiddleButtonDown = 3,
        kXButton1Down = 4,
        kXButton2Down = 5,
        kWheelForward = 6,
        kWheelBackward = 7,
    };

    // Takes the platform data and runs the engine's start-up settings.
    explicit TPlatform(std::unique_ptr<TPlatformData> data);
    // The engine's exit: every engine part in its order, then the data.
    ~TPlatform();

    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    static TPlatform* Instance();

    // Engine time in ms since the platform data was made, less the time a
    // portal host kept the game paused (a pause in progress included: the
    // time stands still meanwhile); wraps modulo 2^32. Any thread.
    static unsigned Timer();
    static void Sleep(unsigned ms);
    // A portal host takes hold of the game or lets go of it (main thread).
    static void SetHostPause(bool paused);

    // Opens an http or https link in the desktop's browser; anything else is
    // refused and logged.
    static bool OpenURL(const str& url);

    bool SetClipboardText(const str& text);
    str GetClipboardText();

    uint32_t Rand();
    int RandRange(int lo, int hi);
    float RandFloat();
    static void CreateGuid(uint8_t guid[16]);

    StringTable* GetStringTable() const;
    TaskList* GetTaskList() { return &m_data->tasks; }
    void AdoptTask(TTask* task) { m_data->tasks.AddTask(task); }
    bool RemoveTask(TTask* task) { return m_data->tasks.RemoveTask(task); }
    void AdoptResetTask(TTask* task) { m_resetTasks.AddTask(task); }
    bool RemoveResetTask(TTask* task) { return m_resetTasks.RemoveTask(task); }
    TaskList* GetResetTaskList() { return &m_resetTasks; }

    // Ends the main loop with the exit code.
    void Quit(int exitCode);
    // Called wherever the device runs out of video memory; nothing more.
    void OutOfVideoMemory() {}
    bool IsDeviceUsable() const;
    bool InitSound() { return true; }

    // Display modes (the window is made by the first one).
    void SetDisplayMode(int width, int height, bool fullScreen, bool keepAspect, int multisample);
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    void GetDisplaySettings(int* width, int* height, bool* fullScreen, bool* keepAspect,
                            int* multisample) const;
    bool IsWindowedAllowed() const;
    TPoint GetDrawOffset() const;
    int GetMouseMode() const { return 0; }
    void ShowCursor(bool visible);
    // Puts the platform's cursor on the window (after every device reset).
    void ApplyCursor();
    void SetDialogBoxMode(bool on);

    TPlatformData* GetData() { return m_data.get(); }

private:
    std::unique_ptr<TPlatformData> m_data;
    TaskList m_resetTasks;
};

// An http or https link with no blanks or control characters in it: the only
// kind of text that OpenURL hands to the desktop.
bool IsWebLink(const str& url);

} // namespace QL50
