#pragma once

#include "core/platform/clock.h"
#include "core/platform/str.h"
#include "core/platform/task_list.h"
#include "core/script/window.h"

#include <map>
#include <memory>
#include <set>

namespace QL50 {

// A window that roots an input scope: the screen and every dialog that
// scripts push. It owns what belongs to a dialog rather than to one window:
// the task list and clock of its windows' timers (they run only while it is
// the top modal window), the windows under the mouse, the window that takes
// the keys, the windows that make it opaque, and its hot keys. It turns
// Enter and Escape into presses of its default and cancel buttons, closes on
// close messages and opens "http=" links.
class TModalWindow : public TWindow
{
public:
    // Opens the links of "http=" messages; the platform's opener unless a
    // test replaces it.
    using TUrlOpener = bool (*)(const str& url);

    static TClassId GetClassId();

    TModalWindow();
    // Posts a kModalClosed message named with its id text, so that scripts
    // learn that the dialog is gone.
    ~TModalWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    // Starts (and later resumes) the dialog's clock.
    bool OnAttach() override;
    // A modal window always grows to hold its children.
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    // A press that no window took gives the focus back to the focus window.
    bool OnMouseDown(const TPoint& point) override;
    bool OnChar(const str& character) override;
    bool OnKeyDown(int key, int modifiers) override;
    void OnFocusGained(TWindow* previous) override;
    // Binds a key to a button by name; an empty button name removes the
    // binding.
    virtual void RegisterHotKey(const str& key, const str& button);

    // Tasks and clock.
    void AddTask(TTask* task);
    void RunTasks(int pass);
    void DeleteTasks();
    std::shared_ptr<TClock> GetClock() const { return m_clock; }

    // The window that takes the keys while this dialog is on top.
    TWindow* GetFocusWindow() const { return m_focus; }
    void SetFocusWindow(TWindow* window);
    // Drops the focus window when it is this one (it is going away).
    void ForgetFocusWindow(const TWindow* window)
    {
        if (m_focus == window) {
            m_focus = nullptr;
        }
    }

    // The windows of the dialog that the mouse is over, in joining order.
    TVnLinkList<TWindow*>& GetHoverList() { return m_hover; }
    void HoverAdd(TWindow* window);
    void HoverRemove(TWindow* window);
    bool IsHovered(const TWindow* window) const;
    // Set whenever a window leaves the hover list; the input routing reads
    // and clears it.
    bool IsHoverChanged() const { return m_hoverChanged; }
    void SetHoverChanged(bool changed) { m_hoverChanged = changed; }

    // Opaque windows of the dialog that cover all of it make it opaque.
    void SetCovering(TWindow* window, bool covers);
    bool IsCoveredBy(TWindow* window) const { return m_covering.count(window) != 0; }

    // Hot keys.
    void PressHotKeyButton(const str& button);
    // Lower case; modifier prefixes in the order "shift-", "ctrl-", "alt-";
    // a one-character key in upper case; "@" prefixes a key that fires with
    // any modifiers.
    static str NormalizeHotKey(const str& key);

    static void SetUrlOpener(TUrlOpener opener);

private:
    bool FireHotKey(const str& name);

    TVnLinkList<TWindow*> m_hover;
    bool m_hoverChanged = false;
    TaskList m_tasks;
    TWindow* m_focus = nullptr;
    std::set<TWindow*> m_covering;
    std::shared_ptr<TClock> m_clock;
    std::map<str, str> m_hotKeys;
};

} // namespace QL50
