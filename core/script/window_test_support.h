#pragma once

#include "core/platform/engine_services.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/renderer/null_render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/button_interface.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/screen.h"
#include "core/script/script_test_support.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/script/window_script_interface.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QL50::window_test {

// Gives the four edges and not a size: a rectangle 50 wide at 10,10 with a height of 50 reads
// "10,10,60,60".
inline std::string RectText(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A drawing device that keeps the viewport and records frames, fills and
// clip rectangles as text; it draws nothing.
class RecordingDevice final : public TNullRenderDevice
{
public:
    explicit RecordingDevice(std::vector<std::string>* log) : m_log(log) {}

    bool BeginDraw() override
    {
        m_log->push_back("begin");
        return true;
    }
    void EndDraw(bool) override { m_log->push_back("end"); }
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor&,
                  const std::shared_ptr<TTexture>&) override
    {
        // Colour and texture are left out, so a test can tell fills apart only by their place and
        // order.
        m_log->push_back("fill " + RectText(TRect(int(left), int(top), int(right), int(bottom))));
    }

private:
    std::vector<std::string>* m_log;
};

// The renderer over a device (a recording one unless given), with the whole
// screen as the base viewport and clip rectangle; and a platform object
// whose device can draw.
class FrameScope
{
public:
    explicit FrameScope(std::unique_ptr<TRenderDevice> device = nullptr, int width = 1024, int height = 768)
    {
        // There is one renderer at a time, so one left from before is removed first.
        TRenderer::DestroyInstance();
        // With a device of the test's own, log stays empty unless that device is made to write to
        // it.
        if (!device) {
            device = std::make_unique<RecordingDevice>(&log);
        }
        TRenderer* renderer = TRenderer::CreateInstance(std::move(device));
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", Format("%d", width));
        renderer->SetOption("height", Format("%d", height));
        renderer->PushViewport(TRect(0, 0, width, height));
        renderer->PushClipRect(TRect(0, 0, width, height));
        m_savedUsable = EngineServices().renderer.isDeviceUsable;
        // The flag is read at each call, so a test can clear deviceUsable in mid-run to act out a
        // lost device. The function points to this object, which is why the destructor must put
        // the saved one back.
        EngineServices().renderer.isDeviceUsable = [this] { return deviceUsable; };
        platform = std::make_unique<TPlatform>(std::make_unique<TPlatformData>());
        // The same random numbers every run, so that a deal or a scatter a
        // case fails on comes again; QL_TEST_SEED picks other ones.
        const char* seed = std::getenv("QL_TEST_SEED");
        platform->GetData()->random.Seed(seed != nullptr ? uint32_t(std::strtoul(seed, nullptr, 10)) : 1u);
    }
    ~FrameScope()
    {
        // The platform goes first and the renderer last. The recording device inside the renderer
        // points to log, which is still there because members are destroyed after this body.
        platform.reset();
        EngineServices().renderer.isDeviceUsable = m_savedUsable;
        TRenderer::DestroyInstance();
    }

    std::vector<std::string> log;
    bool deviceUsable = true;
    std::unique_ptr<TPlatform> platform;

private:
    std::function<bool()> m_savedUsable;
};

// The window script with a state of its own and a recorded parent stack and
// message list.
class FakeWindowScript : public TWindowScriptInterface
{
public:
    void ResetParents(TWindow* window) override
    {
        parents.clear();
        parents.push_back(window);
    }
    void PushParent(TWindow* window) override { parents.push_back(window); }
    void RemoveParent(TWindow* window) override
    {
        // Removes the window wherever it stands in the stack, and every entry of it, not just the
        // one on top.
        parents.erase(std::remove(parents.begin(), parents.end(), window), parents.end());
    }
    // A message made in Lua is handed back as its Lua object, in the global
    // "gDelivered".
    bool DeliverMessage(TMessage* message, TLuaFunction*) override
    {
        // Type and name are written down before the message is deleted below; type 3 with the name
        // b reads "3 b".
        messages.push_back(Format("%d %s", message->GetType(), message->GetName()).c_str());
        // The class is checked first because the cast itself checks nothing.
        if (message->IsKindOf(TLuaMessageWrapper::GetClassId())) {
            static_cast<TLuaMessageWrapper*>(message)->PushObject();
            lua_setglobal(GetState(), "gDelivered");
        }
        // Delivery passes ownership to the script, so a sender must not touch the message
        // afterwards.
        delete message;
        return true;
    }
    void RegisterWindowClass(const str& name, TWindowCreator creator) override
    {
        classes.emplace_back(name.c_str(), creator);
    }
    bool SetLabelSwitch(bool on) override
    {
        // Answers with the old setting, so a caller can put it back later.
        bool previous = labelSwitch;
        labelSwitch = on;
        return previous;
    }
    int Resume(int nargs) override
    {
        // Counted before the real resume runs, so code running inside it already sees the new
        // count.
        ++resumes;
        return TScript::Resume(nargs);
    }

    std::vector<TWindow*> parents;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, TWindowCreator>> classes;
    bool labelSwitch = false;
    int resumes = 0;
};

// A window that records what reaches it and takes what it is told to.
class ProbeWindow : public TWindow
{
public:
    explicit ProbeWindow(std::vector<std::string>* journal, const char* name, TRect rect = TRect())
        : m_journal(journal)
    {
        SetName(name);
        // Only the corner and the size are taken from the rectangle: 250,150,400,300 gives a
        // window of 150 by 150 at 250,150.
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
        // Made in code, not by a script: initialisation is not pending.
    }

    // Presses and releases share one switch and moves have their own, so a probe can take clicks
    // and still let moves pass.
    bool OnMouseDown(const TPoint& p) override { return Note("down", p, takesMouse); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p, takesMouse); }
    bool OnMouseMove(const TPoint& p) override { return Note("move", p, takesMoves); }
    bool OnMouseLeave() override
    {
        m_journal->push_back(std::string(GetName().c_str()) + " leave");
        // The hook runs while the window still counts as hovered; the hover is dropped only after
        // it, and only if leavesHover is set.
        if (leaveHook) {
            leaveHook();
        }
        if (leavesHover) {
            SetHover(false);
        }
        return false;
    }
    bool OnKeyDown(int key, int) override
    {
        m_journal->push_back(std::string(GetName().c_str()) + " key " + std::to_string(key));
        // Keys and characters share this switch.
        return takesKeys;
    }
    bool OnChar(const str& c) override
    {
        m_journal->push_back(std::string(GetName().c_str()) + " char " + c.c_str());
        return takesKeys;
    }
    bool OnMessage(TMessage* message) override
    {
        // The message is only read here and never deleted, whether it is taken or not.
        m_journal->push_back(std::string(GetName().c_str()) + " message " +
                             std::to_string(message->GetType()) + " " + message->GetName().c_str());
        return takesMessages;
    }
    void Draw() override
    {
        TRenderer* renderer = TRenderer::GetInstance();
        // Both rectangles are read from the renderer at the moment of drawing, so the line shows
        // what the tree walk had set for this window.
        m_journal->push_back(std::string(GetName().c_str()) + " draw clip " +
                             RectText(renderer->GetClipRect()) + " viewport " +
                             RectText(renderer->GetViewport()));
        if (drawHook) {
            drawHook();
        }
    }
    bool OnTimer() override
    {
        m_journal->push_back(std::string(GetName().c_str()) + " timer");
        // Starts as true, so a timer goes on until the test clears the switch; a false answer ends
        // its task.
        return keepsTimer;
    }
    void OnFocusGained(TWindow*) override { m_journal->push_back(std::string(GetName().c_str()) + " focus"); }

    bool takesMouse = false;
    bool takesMoves = false;
    bool takesKeys = false;
    bool takesMessages = false;
    bool keepsTimer = true;
    bool leavesHover = true;
    std::function<void()> leaveHook;
    std::function<void()> mouseHook;
    std::function<void()> drawHook;

private:
    bool Note(const char* what, const TPoint& p, bool takes)
    {
        m_journal->push_back(std::string(GetName().c_str()) + " " + what + " " + std::to_string(p.x) + "," +
                             std::to_string(p.y));
        // The answer was passed in before the hook runs, so a hook that changes takesMouse affects
        // the next event and not this one.
        if (mouseHook) {
            mouseHook();
        }
        return takes;
    }

    std::vector<std::string>* m_journal;
};

// A button as modal windows and spiders see it.
class FakeButton : public TButtonInterface
{
public:
    FakeButton(std::vector<std::string>* journal, const char* name, uint32_t flags = 0) : m_journal(journal)
    {
        SetName(name);
        SetSize(10, 10);
        // The given flags are added to those set by construction, so the button keeps its
        // defaults.
        SetFlags(GetFlags() | flags);
    }
    bool Press() override
    {
        m_journal->push_back(std::string(GetName().c_str()) + " press");
        // The press is journalled even when pressWorks is false, so a test can see a refused
        // attempt.
        return pressWorks;
    }
    void Click() override { m_journal->push_back(std::string(GetName().c_str()) + " click"); }
    bool IsChecked() const override { return checked; }
    void SetChecked(bool on) override { checked = on; }

    bool pressWorks = true;
    bool checked = false;

private:
    std::vector<std::string>* m_journal;
};

// A modal window that can be told its name.
inline TModalWindow* NewModal(const char* name, TRect rect = TRect())
{
    // The caller gets a bare pointer and has to give the window to a manager or a parent, or
    // delete it.
    auto* modal = new TModalWindow();
    modal->SetName(name);
    modal->SetPosition(rect.left, rect.top);
    modal->SetSize(rect.Width(), rect.Height());
    return modal;
}

// For a key event data carries the key code and the point can stay 0,0. For a mouse event the
// point must be in the coordinates of whoever is given the event: the screen's for the manager,
// the window's own for a window.
inline PlatformEvent MakeEvent(int type, int x = 0, int y = 0, int data = 0, int modifiers = 0)
{
    PlatformEvent event;
    event.type = type;
    event.point = TPoint(x, y);
    event.data = data;
    event.modifiers = modifiers;
    return event;
}

} // namespace QL50::window_test
