#pragma once

#include "core/platform/class_id.h"
#include "core/platform/platform_event.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/task.h"
#include "core/platform/vec.h"
#include "core/platform/vn_list.h"

#include <cstdint>

namespace QL50 {

class TMessage;
class TModalWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;

// The base of every window of the engine and the game: a rectangle placed in
// its parent's coordinates, with a name, a flag word, a parent link and an
// owned list of children. The front of the children list is the topmost
// child: it is drawn last and hit-tested first.
//
// Windows are never deleted by code that may run inside event handling,
// drawing or script callbacks: it hands them to
// TWindowManager::SafeDestroyWindow, and a window stays in its tree until
// the manager deletes it. A window is detached from its parent before it is
// deleted (RemoveChild), or deleted by its parent's destructor.
class TWindow
{
public:
    enum Flags : uint32_t
    {
        kModalRoot = 0x1,  // a TModalWindow: events and the active test stop here
        kFocusable = 0x2,  // a press inside makes it the focus window
        kTagged = 0x4,     // set by some constructors; nothing tests it
        kGroupStart = 0x8, // the first radio button of a group
        kEnabled = 0x100,
        kVisible = 0x200,
        kOpaque = 0x1000,      // hides everything behind it where it lies
        kInitPending = 0x2000, // made by a script, Init not run yet
        kPostInitPending = 0x4000,
        kSendToParent = 0x10000, // button options
        kCloseButton = 0x20000,
        kDefaultButton = 0x40000,
        kCancelButton = 0x80000,
        kSerialByte = 0xFF000000, // the low byte of the serial number
    };
    // Bits that SetFlags may change; the fixed ones are written by
    // constructors alone.
    static constexpr uint32_t kChangeableFlags = 0x00FFFF08;
    static constexpr uint32_t kFixedFlags = 0xFF0000F7;

    // Positions along an axis in window tables: below kCentred an offset from
    // the parent's near edge, from kCentred a centred position (kCentre is
    // the exact centre), from kFarEdge an offset from the far edge (kFar is
    // the far edge itself). Sizes from kFarEdge reach out to the far edge.
    static constexpr int kCentred = 40000;
    static constexpr int kCentre = 80000;
    static constexpr int kFarEdge = 120000;
    static constexpr int kFar = 160000;

    // Orders of SetDepth.
    enum DepthMode
    {
        kToBack = 0,
        kToFront = 1,
        kForward = 2,
        kBackward = 3,
        kInFrontOf = 4, // in front of the sibling given, else to the back
    };

    // The creation function, which is also the class identity.
    static TWindow* Create();
    static TClassId GetClassId();

    // Zero rectangle, no name, no parent; enabled and visible, with the next
    // serial number.
    TWindow();
    virtual ~TWindow();

    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Type queries: the class's own identity or a base's.
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;

    // Called when the window joins a tree with the attach flag, or becomes
    // the screen or an overlay; false makes AddChild undo the attachment.
    virtual bool OnAttach();
    // Initialisation from a window table: Init before the children described
    // in the table are made, PostChildrenInit after. Derived classes call the
    // base versions.
    virtual void Init(const TWindowStyle& style);
    virtual void PostChildrenInit(const TWindowStyle& style);
    // The window's own content, before its children; PostDraw over them.
    virtual void Draw();
    virtual void PostDraw();
    // Pushes the child at the front (topmost) and attaches it; false when
    // its OnAttach refused, after which the child is scheduled for deletion.
    virtual bool AddChild(TWindow* child, bool attach);
    // Detaches the child without deleting it. Answers false in every case.
    virtual bool RemoveChild(TWindow* child);
    // A modal window above this window left the stack.
    virtual void OnModalPopped();
    virtual void SetScrollPosition(float fraction, int unit);
    // Handlers answer true when they took the message or event.
    virtual bool OnMessage(TMessage* message);
    // The step of the window's timer; false ends the timer.
    virtual bool OnTimer();
    // Joins or leaves the hover list of the modal parent.
    virtual void SetHover(bool hovered);
    virtual bool OnMouseDown(const TPoint& point);
    // kind: TPlatform::ExtendedMouseEvents.
    virtual bool OnExtendedMouseEvent(const TPoint& point, int kind);
    virtual bool OnMouseUp(const TPoint& point);
    virtual bool OnMouseMove(const TPoint& point);
    virtual bool OnMouseLeave();
    virtual bool OnChar(const str& character);
    // The engine key code and the modifier bits (1 shift, 2 control, 4 alt).
    virtual bool OnKeyDown(int key, int modifiers);
    virtual bool OnKeyUp(int key);
    // Hands the hover to the window manager, which does not take it.
    virtual bool OnMouseHover(const TPoint& point);
    virtual void OnFocusGained(TWindow* previous);
    virtual void OnFocusLost(TWindow* next);
    // After SetFlags changed the flag word.
    virtual void OnFlagsChanged();

    // Identity.
    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }
    int GetSerial() const { return m_serial; }
    // The serial number as eight characters of lower-case hexadecimal,
    // blank-padded: how messages name a window.
    str GetIdText() const;

    // Tree.
    TWindow* GetParent() const { return m_parent; }
    TWindow* SetParent(TWindow* parent);
    TVnLinkList<TWindow*>& GetChildren() { return m_children; }
    const TVnLinkList<TWindow*>& GetChildren() const { return m_children; }
    bool HasChild(const TWindow* child) const;
    // Detaches every child and schedules it for deletion.
    void DeleteChildren();
    // Pre-order search by name, this window first; depth 0 tests this window
    // alone, -1 searches the whole subtree.
    TWindow* FindChild(const str& name, int depth = -1);
    // Visits the direct children, from the front (or from the back when
    // reversed); a visit may remove the child it is given.
    void RunSpider(TWindowSpider& spider, bool reverse);
    // Moves the window in its parent's children list (see DepthMode).
    void SetDepth(int mode, TWindow* sibling = nullptr);
    // The nearest modal window above this window (starting at the parent).
    TModalWindow* GetModalParent() const;

    // Flags.
    uint32_t GetFlags() const { return m_flags; }
    bool HasFlags(uint32_t flags) const { return (m_flags & flags) == flags; }
    // Changes the changeable bits; an attempt to change fixed bits is logged
    // and ignored.
    void SetFlags(uint32_t flags);
    // Enabled and visible up to and including the nearest modal root.
    bool IsActive() const;

    // Geometry: the rectangle lies in the parent's coordinates.
    const TRect& GetRect() const { return m_rect; }
    int GetWidth() const { return m_rect.Width(); }
    int GetHeight() const { return m_rect.Height(); }
    void SetPosition(int x, int y);
    void SetSize(int width, int height);
    TRect GetAbsoluteRect() const;
    TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    // The absolute rectangle clipped by the visible rectangle above it.
    TRect GetVisibleRect() const;
    TPoint LocalToScreen(const TPoint& point) const;
    TPoint ScreenToLocal(const TPoint& point) const;
    TPoint LocalToParent(const TPoint& point) const;
    TPoint ParentToLocal(const TPoint& point) const;
    // Grows the window to hold all its children; it never shrinks.
    void Fit();
    // The two axes of a window table's layout (see AlignAxis).
    void Layout(const TWindowStyle& style, bool secondPass);
    // Resolves a coordinate and a size of a window table along one axis
    // against the parent's size on that axis (the coordinate encoding of
    // kCentred, kFarEdge and kFar). centreAligned: the coordinate is the
    // window's centre; farAligned: its far edge.
    static void AlignAxis(int& position, int& size, int parentSize, bool hasParent, bool centreAligned,
                          bool farAligned);

    // Events: routes the event to the handler of its kind and passes it on
    // when unhandled (siblings behind, then the parent). A left press moves
    // the focus unless the caller has done it. True when a window took it.
    bool HandleEvent(const PlatformEvent& event, bool focusHandled);
    // The first active child at or behind the position that contains the
    // point (this window's coordinates); this window when none does.
    TWindow* FindChildAt(TVnList<TWindow*>::TIterator start, const TPoint& point);
    TWindow* FindChildAt(const TPoint& point);
    // The window under the point (parent's coordinates for depth 0, this
    // window's otherwise): -1 finds the deepest.
    TWindow* FindWindowAt(const TPoint& point, int depth);
    // Offers the message up the tree, to the modal window's focus window and
    // to the scripts; ownership goes with it.
    void SendMessage(TMessage* message);

    // Drawing: the window and its tree in its own viewport and clip
    // rectangle. False when the window is hidden.
    bool DrawTree(int mode);

    // The window's timer, which runs in its modal window's task list on that
    // window's clock.
    TWindowAnim* GetAnim();
    void SetTimer(uint32_t period, int mode);
    void DetachAnim();

    // The character event after a key press that fired a hot key is dropped.
    static void SwallowNextCharacter();

protected:
    // Constructors write their class's flags here, fixed ones included.
    void AddConstructionFlags(uint32_t flags) { m_flags |= flags; }

private:
    bool PassOn(const PlatformEvent& event, bool focusHandled);
    void LayoutAxis(const TWindowStyle& style, bool secondPass, bool vertical);
    void UpdateCovering();
    void ReportUseBeforeInit();
    bool Dispatch(const PlatformEvent& event);

    TWindow* m_parent = nullptr;
    TVnLinkList<TWindow*> m_children;
    TRect m_rect;
    str m_name;
    uint32_t m_flags;
    int m_serial;
    TWindowAnim* m_anim = nullptr;
    bool m_ownsAnim = false; // no modal window took the timer
};

// The timer task of one window. The task list owns it; it and the window
// clear each other's link when either goes.
class TWindowAnim : public TAnimTask
{
public:
    explicit TWindowAnim(TWindow* window);
    ~TWindowAnim() override;

    bool Animate() override;
    void Detach() { m_window = nullptr; }
    TWindow* GetWindow() const { return m_window; }

private:
    TWindow* m_window;
};

// The window as a modal window when it is one (and still whole), else null.
TModalWindow* AsModalWindow(TWindow* window);

} // namespace QL50
