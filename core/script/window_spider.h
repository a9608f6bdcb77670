#pragma once

namespace QL50 {

class TButtonInterface;
class TModalWindow;
class TWindow;
class TWindowManager;

// A visitor over the direct children of a window (TWindow::RunSpider). A
// spider that wants a whole subtree runs itself on the child it visits.
class TWindowSpider
{
public:
    virtual ~TWindowSpider() = default;
    // False stops the walk of this children list.
    virtual bool Visit(TWindow* window) = 0;
};

// Detaches each child from the parent and schedules it for deletion.
class ChildrenDelete : public TWindowSpider
{
public:
    ChildrenDelete(TWindow* parent, TWindowManager* manager) : m_parent(parent), m_manager(manager) {}
    bool Visit(TWindow* window) override;

private:
    TWindow* m_parent;
    TWindowManager* m_manager;
};

// Makes every hovered window of a subtree leave the hover state.
class TLeaveSpider : public TWindowSpider
{
public:
    explicit TLeaveSpider(TModalWindow* modal) : m_modal(modal) {}
    bool Visit(TWindow* window) override;

private:
    TModalWindow* m_modal;
};

// The largest right and bottom edges of the children, seeded by the caller.
class GetLargest : public TWindowSpider
{
public:
    GetLargest(int right, int bottom) : m_right(right), m_bottom(bottom) {}
    bool Visit(TWindow* window) override;

    int GetRight() const { return m_right; }
    int GetBottom() const { return m_bottom; }

private:
    int m_right;
    int m_bottom;
};

} // namespace QL50

// Tells every descendant of a modal window that has left the stack, deepest
// first.
class TModalPoppedSpider : public QL50::TWindowSpider
{
public:
    bool Visit(QL50::TWindow* window) override;
};

// The active default and cancel buttons of a tree; a button found later
// replaces one found earlier.
class FindDefault : public QL50::TWindowSpider
{
public:
    bool Visit(QL50::TWindow* window) override;

    QL50::TButtonInterface* GetDefault() const { return m_default; }
    QL50::TButtonInterface* GetCancel() const { return m_cancel; }

private:
    QL50::TButtonInterface* m_default = nullptr;
    QL50::TButtonInterface* m_cancel = nullptr;
};

// Keeps a radio group exclusive. Run twice in reverse (creation order) over
// the children of the target's parent: mode 0 finds the group start at or
// before the target, mode 1 unchecks the group's other buttons.
class TRadioButtonSpider : public QL50::TWindowSpider
{
public:
    TRadioButtonSpider(int mode, QL50::TWindow* groupStart, QL50::TWindow* target)
        : m_mode(mode), m_groupStart(groupStart), m_target(target)
    {
    }
    bool Visit(QL50::TWindow* window) override;

    QL50::TWindow* GetGroupStart() const { return m_groupStart; }

    // Both passes for a target that has just been checked.
    static void UncheckOthers(QL50::TWindow* target);

private:
    int m_mode;
    bool m_found = false;
    QL50::TWindow* m_groupStart;
    QL50::TWindow* m_target;
};
