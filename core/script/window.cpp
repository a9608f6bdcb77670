/*
 * Keeps the tree of windows and carries geometry, events, messages and drawing through it. The
 * front of a child list is the topmost window: hit tests walk from the front, drawing walks from
 * the back. Each window's rectangle is in its parent's coordinates, so points are converted at
 * each level. Events start at one window and pass to those behind it or to the parent until one
 * handles them or a modal root stops them. The nearest modal ancestor tracks hovering and covering
 * and runs the timers, so it has to be told before a parent link is cut.
 */
#include "core/script/window.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/renderer.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/screen.h"
#include "core/script/window_manager.h"
#include "core/script/window_spider.h"
#include "core/script/window_style.h"

#include <algorithm>
#include <vector>

namespace QL50 {

namespace {

int g_nextSerial = 0;
// Shared by all windows: the next character event is dropped whichever window receives it.
bool g_swallowNextCharacter = false;

void InvalidateWindows()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

// The events whose point PassOn has to convert, and which may fall through to siblings.
bool IsMouseEvent(int type)
{
    return type == kEventLeftDown || type == kEventExtendedMouse || type == kEventLeftUp ||
           type == kEventMouseMove || type == kEventMouseHover;
}

// Gives End when the window is not in the list, so callers compare before they erase or step on.
TVnList<TWindow*>::TIterator PositionIn(TVnList<TWindow*>& list, const TWindow* window)
{
    TVnList<TWindow*>::TIterator it = list.Begin();
    for (; it != list.End(); ++it) {
        if (*it == window) {
            break;
        }
    }
    return it;
}

} // namespace

TWindow* TWindow::Create()
{
    return new TWindow();
}

// The address of a static function is unique in the program, so it serves as the class id without
// a registry.
TClassId TWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&TWindow::Create);
}

TWindow::TWindow() : m_serial(g_nextSerial++)
{
    // Only the low 8 bits of the serial survive the shift into the top byte: serial 257 leaves 1
    // there. GetIdText uses the full serial instead.
    m_flags = kEnabled | kVisible | (static_cast<uint32_t>(m_serial) << 24);
}

TWindow::~TWindow()
{
    // Detach comes before the delete because ~TWindowAnim calls back into DetachAnim while it
    // still has a window. An anim that was given to a modal window is not deleted here.
    if (m_anim != nullptr) {
        m_anim->Detach();
        if (m_ownsAnim) {
            delete m_anim;
        }
        m_anim = nullptr;
    }
    InvalidateWindows();
    // The modal window is found through m_parent and must not keep a pointer to a window that is
    // gone.
    if (TModalWindow* modal = GetModalParent()) {
        modal->SetCovering(this, false);
    }
    // Children keep their parent link while they go, so that they can still
    // reach the modal window they registered with.
    while (!m_children.IsEmpty()) {
        // Taken off the list before the delete, so the child's own destructor no longer finds
        // itself in it and the loop comes to an end.
        TWindow* child = m_children.Front();
        m_children.PopFront();
        delete child;
    }
    // A window scheduled for deletion without being detached would otherwise
    // stay in its parent's list after it is gone.
    if (m_parent != nullptr) {
        TVnList<TWindow*>::TIterator it = PositionIn(m_parent->m_children, this);
        if (it != m_parent->m_children.End()) {
            m_parent->m_children.Erase(it);
        }
    }
    if (TWindowManager* manager = GetWindowManager()) {
        manager->OnWindowDestroyed(this);
    }
}

const char* TWindow::GetClassName() const
{
    return "TWindow";
}

bool TWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// A derived class refuses its new parent by returning false: AddChild then unlinks the window and
// hands it to the manager for destruction.
bool TWindow::OnAttach()
{
    return true;
}

// Runs before the children exist, so this layout pass cannot depend on them; PostChildrenInit
// makes the second. Overrides call this one, or ReportUseBeforeInit logs an error at the first
// lookup.
void TWindow::Init(const TWindowStyle& style)
{
    SetFlags(m_flags & ~kInitPending);
    SetName(style.GetString("name", str("")));
    Layout(style, false);
}

void TWindow::PostChildrenInit(const TWindowStyle& style)
{
    if (!HasFlags(kPostInitPending)) {
        LogLine(Format("TWindow[%p:%s:%s]::PostChildrenInit()", this, GetClassName(), m_name));
    }
    SetFlags(m_flags & ~kPostInitPending);
    // Fitting comes before the layout, so that the layout works with the final size.
    if (style.GetBool("fit", false)) {
        Fit();
    }
    Layout(style, true);
}

void TWindow::Draw()
{
}

void TWindow::PostDraw()
{
}

// A new child becomes the topmost; one already in the list keeps its place. Only this list is
// checked, so a child of another window has to leave that one first. After a false result the
// child must not be used any more.
bool TWindow::AddChild(TWindow* child, bool attach)
{
    if (!HasChild(child)) {
        m_children.PushFront(child);
        child->SetParent(this);
    }
    // The size stays the same. The call is made for its effects: a redraw, and a covering check
    // against the modal window that the new parent brings.
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (attach && !child->OnAttach()) {
        child->SetParent(nullptr);
        TVnList<TWindow*>::TIterator it = PositionIn(m_children, child);
        if (it != m_children.End()) {
            m_children.Erase(it);
        }
        if (TWindowManager* manager = GetWindowManager()) {
            manager->SafeDestroyWindow(child);
        }
        return false;
    }
    return true;
}

bool TWindow::RemoveChild(TWindow* child)
{
    TVnList<TWindow*>::TIterator it = PositionIn(m_children, child);
    if (it == m_children.End()) {
        return false;
    }
    InvalidateWindows();
    // Has to happen while the parent link still stands, since GetModalParent follows it. Otherwise
    // the modal window would go on counting the child as hovered or covering.
    if (TModalWindow* modal = child->GetModalParent()) {
        modal->HoverRemove(child);
        modal->SetCovering(child, false);
    }
    child->SetParent(nullptr);
    m_children.Erase(it);
    return false;
}

void TWindow::OnModalPopped()
{
}

void TWindow::SetScrollPosition(float, int)
{
}

bool TWindow::OnMessage(TMessage*)
{
    return false;
}

bool TWindow::OnTimer()
{
    return false;
}

// Does nothing for a window outside a modal window, as there is no hover list to join.
void TWindow::SetHover(bool hovered)
{
    TModalWindow* modal = GetModalParent();
    if (modal == nullptr) {
        return;
    }
    if (hovered) {
        modal->HoverAdd(this);
    } else {
        modal->HoverRemove(this);
    }
}

// The default handlers for input decline, which lets HandleEvent offer the event to other windows.
bool TWindow::OnMouseDown(const TPoint&)
{
    return false;
}

bool TWindow::OnExtendedMouseEvent(const TPoint&, int)
{
    return false;
}

bool TWindow::OnMouseUp(const TPoint&)
{
    return false;
}

bool TWindow::OnMouseMove(const TPoint&)
{
    return false;
}

bool TWindow::OnMouseLeave()
{
    return false;
}

bool TWindow::OnChar(const str&)
{
    return false;
}

bool TWindow::OnKeyDown(int, int)
{
    return false;
}

bool TWindow::OnKeyUp(int)
{
    return false;
}

bool TWindow::OnMouseHover(const TPoint& point)
{
    TWindowManager* manager = GetWindowManager();
    return manager != nullptr && manager->OnHover(this, point);
}

void TWindow::OnFocusGained(TWindow*)
{
}

void TWindow::OnFocusLost(TWindow*)
{
}

void TWindow::OnFlagsChanged()
{
}

str TWindow::GetIdText() const
{
    return Format("%8x", static_cast<unsigned>(m_serial));
}

// Changes the link alone; keeping the child lists in step is up to the caller.
TWindow* TWindow::SetParent(TWindow* parent)
{
    TWindow* previous = m_parent;
    m_parent = parent;
    return previous;
}

bool TWindow::HasChild(const TWindow* child) const
{
    for (TVnList<TWindow*>::TIterator it = m_children.Begin(); it != m_children.End(); ++it) {
        if (*it == child) {
            return true;
        }
    }
    return false;
}

void TWindow::DeleteChildren()
{
    if (TWindowManager* manager = GetWindowManager()) {
        ChildrenDelete spider(this, manager);
        RunSpider(spider, false);
    }
}

// Looks at the window itself first, then at each child with its whole subtree, from the front.
// With duplicate names the first one met wins. Depth 0 checks this window alone, and a negative
// depth never reaches 0 and so searches everything.
TWindow* TWindow::FindChild(const str& name, int depth)
{
    if (m_name == name) {
        return this;
    }
    if (depth == 0) {
        return nullptr;
    }
    for (TVnList<TWindow*>::TIterator it = m_children.Begin(); it != m_children.End(); ++it) {
        if (TWindow* found = (*it)->FindChild(name, depth - 1)) {
            return found;
        }
    }
    return nullptr;
}

// Visits the direct children, from the front or, reversed, from the back, until a visit returns
// false. The iterator moves on before the visit, so a visit may remove its own child, but not the
// next one, where the iterator already stands.
void TWindow::RunSpider(TWindowSpider& spider, bool reverse)
{
    if (reverse) {
        for (TVnList<TWindow*>::TIterator it = m_children.ReverseBegin(); it != m_children.ReverseEnd();) {
            TWindow* child = *it;
            ++it;
            if (!spider.Visit(child)) {
                return;
            }
        }
        return;
    }
    for (TVnList<TWindow*>::TIterator it = m_children.Begin(); it != m_children.End();) {
        TWindow* child = *it;
        ++it;
        if (!spider.Visit(child)) {
            return;
        }
    }
}

// Moves the window among its siblings; towards the front of the list means nearer to the viewer. A
// window without a parent, or missing from its list, stays as it is.
void TWindow::SetDepth(int mode, TWindow* sibling)
{
    if (m_parent == nullptr) {
        return;
    }
    TVnLinkList<TWindow*>& list = m_parent->m_children;
    TVnList<TWindow*>::TIterator self = PositionIn(list, this);
    if (self == list.End()) {
        return;
    }
    switch (mode) {
    case kToBack:
        list.Erase(self);
        list.PushBack(this);
        break;
    case kToFront:
        list.Erase(self);
        list.PushFront(this);
        break;
    case kForward: {
        if (self == list.Begin()) {
            return;
        }
        // The neighbour's position is taken first, because self cannot be used once it is erased.
        TVnList<TWindow*>::TIterator before = self;
        --before;
        list.Erase(self);
        list.Insert(before, this);
        break;
    }
    case kBackward: {
        TVnList<TWindow*>::TIterator after = self;
        ++after;
        if (after == list.End()) {
            return;
        }
        // Steps past the neighbour behind. With A, B, C and B moving back, this reaches the end of
        // the list, and the result is A, C, B.
        ++after;
        list.Erase(self);
        list.Insert(after, this);
        break;
    }
    default: {
        TVnList<TWindow*>::TIterator target = PositionIn(list, sibling);
        // With no sibling, itself, or a window from another list there is no place to aim for, so
        // the window goes to the back.
        if (sibling == nullptr || sibling == this || target == list.End()) {
            list.Erase(self);
            list.PushBack(this);
            return;
        }
        list.Erase(self);
        list.Insert(target, this);
        break;
    }
    }
    InvalidateWindows();
}

// Starts at the parent, so a modal window does not find itself. The nearest modal root decides,
// even when it turns out not to be a TModalWindow and the result is null.
TModalWindow* TWindow::GetModalParent() const
{
    for (TWindow* w = m_parent; w != nullptr; w = w->m_parent) {
        if (w->HasFlags(kModalRoot)) {
            return AsModalWindow(w);
        }
    }
    return nullptr;
}

void TWindow::SetFlags(uint32_t flags)
{
    const uint32_t old = m_flags;
    // Taken before the flags change, to compare with the state afterwards.
    const bool wasActive = IsActive();
    const uint32_t fixedChange = (flags ^ old) & kFixedFlags;
    if (fixedChange != 0) {
        LogLine(Format(
            "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
            this, m_name, fixedChange));
    }
    // Only the changeable bits come from the argument; all others keep their old value, whatever
    // the caller passed.
    m_flags = (old & ~kChangeableFlags) | (flags & kChangeableFlags);
    if (m_flags != old) {
        OnFlagsChanged();
    }
    if ((m_flags ^ old) & kVisible) {
        InvalidateWindows();
    }
    TModalWindow* modal = GetModalParent();
    if (modal == nullptr) {
        return;
    }
    UpdateCovering();
    // FindChildAt skips inactive windows, so the pointer can no longer be over this one or its
    // children. They are told that it left now, children first, as no later mouse event would
    // reach them.
    if (wasActive && !IsActive()) {
        TLeaveSpider spider(modal);
        RunSpider(spider, false);
        if (modal->IsHovered(this)) {
            OnMouseLeave();
        }
    }
}

// The flags must hold on every level up to the nearest modal root; what lies above it does not
// matter. A window with no modal root above it, such as a detached one, is not active.
bool TWindow::IsActive() const
{
    for (const TWindow* w = this; w != nullptr; w = w->m_parent) {
        if (!w->HasFlags(kEnabled | kVisible)) {
            return false;
        }
        if (w->HasFlags(kModalRoot)) {
            return true;
        }
    }
    return false;
}

void TWindow::SetPosition(int x, int y)
{
    const int width = GetWidth();
    const int height = GetHeight();
    m_rect = TRect(x, y, x + width, y + height);
    InvalidateWindows();
}

void TWindow::SetSize(int width, int height)
{
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    InvalidateWindows();
    UpdateCovering();
}

// Covering means that an opaque window's visible part contains the whole modal window, edges
// included. For a modal window at 0..800, a visible part of 0..800 covers its width and one of
// 10..800 does not. A window that is not opaque withdraws any earlier claim.
void TWindow::UpdateCovering()
{
    TModalWindow* modal = GetModalParent();
    if (modal == nullptr) {
        return;
    }
    bool covers = false;
    if (HasFlags(kOpaque)) {
        const TRect outer = GetVisibleRect();
        const TRect inner = modal->GetAbsoluteRect();
        covers = inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
                 inner.bottom <= outer.bottom;
    }
    modal->SetCovering(this, covers);
}

// Adds up the offsets of all ancestors. A 30 x 40 window at (10, 20) in a parent at (100, 50)
// gives 110, 70, 140, 110. Without a parent the rectangle already is absolute.
TRect TWindow::GetAbsoluteRect() const
{
    if (m_parent == nullptr) {
        return m_rect;
    }
    const TRect parent = m_parent->GetAbsoluteRect();
    const int left = parent.left + m_rect.left;
    const int top = parent.top + m_rect.top;
    return TRect(left, top, left + GetWidth(), top + GetHeight());
}

TRect TWindow::GetVisibleRect() const
{
    TRect rect = GetAbsoluteRect();
    TWindowManager* manager = GetWindowManager();
    TWindow* screen = manager != nullptr ? manager->GetRoot() : nullptr;
    // Ends the recursion: a root without a parent would otherwise be clipped against itself
    // without end.
    if (screen == this || IsKindOf(TScreen::GetClassId())) {
        return rect;
    }
    // A modal window is clipped by the screen, not by its parent, so it may reach beyond the
    // parent's edges.
    if (HasFlags(kModalRoot) || m_parent == nullptr) {
        if (screen != nullptr) {
            rect = TRect::Intersect(rect, screen->GetVisibleRect());
        }
    } else {
        rect = TRect::Intersect(rect, m_parent->GetVisibleRect());
    }
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    return rect;
}

TPoint TWindow::LocalToScreen(const TPoint& point) const
{
    const TRect rect = GetAbsoluteRect();
    return TPoint(point.x + rect.left, point.y + rect.top);
}

TPoint TWindow::ScreenToLocal(const TPoint& point) const
{
    const TRect rect = GetAbsoluteRect();
    return TPoint(point.x - rect.left, point.y - rect.top);
}

TPoint TWindow::LocalToParent(const TPoint& point) const
{
    return TPoint(point.x + m_rect.left, point.y + m_rect.top);
}

TPoint TWindow::ParentToLocal(const TPoint& point) const
{
    return TPoint(point.x - m_rect.left, point.y - m_rect.top);
}

// The children have to be in place first, since their extent decides the size. The top left corner
// stays where it is.
void TWindow::Fit()
{
    GetLargest spider(GetWidth(), GetHeight());
    RunSpider(spider, false);
    SetSize(spider.GetRight(), spider.GetBottom());
}

// The point is in this window's coordinates, like the children's rectangles. The first active
// child from the start position is the topmost there. When none is hit the result is this window
// and not null, which callers test for.
TWindow* TWindow::FindChildAt(TVnList<TWindow*>::TIterator start, const TPoint& point)
{
    for (TVnList<TWindow*>::TIterator it = start; it != m_children.End(); ++it) {
        TWindow* child = *it;
        if (child->IsActive() && child->m_rect.Contains(point)) {
            return child;
        }
    }
    return this;
}

TWindow* TWindow::FindChildAt(const TPoint& point)
{
    return FindChildAt(m_children.Begin(), point);
}

void TWindow::ReportUseBeforeInit()
{
    if (HasFlags(kInitPending)) {
        LogLine(Format(
            "ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. Are you "
            "forgetting to call the base class?",
            GetClassName(), m_name, this));
        // Cleared directly, because SetFlags would run the change handlers in the middle of a
        // lookup. With the bit gone, the error is not repeated on each mouse move.
        m_flags &= ~kInitPending;
    }
    if (HasFlags(kPostInitPending)) {
        LogLine(
            Format("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the base "
                   "class. Are you forgetting to call the base class?",
                   GetClassName(), m_name, this));
        m_flags &= ~kPostInitPending;
    }
}

TWindow* TWindow::FindWindowAt(const TPoint& point, int depth)
{
    ReportUseBeforeInit();
    if (depth == 0) {
        return m_rect.Contains(point) ? this : nullptr;
    }
    // Goes down one level at a time, converting the point: (15, 25) becomes (5, 5) in a child at
    // (10, 20). A negative depth leads to the deepest window. This window's own rectangle is not
    // checked here, so it is the result whenever no child is hit.
    TWindow* child = FindChildAt(point);
    if (child == this) {
        return this;
    }
    return child->FindWindowAt(child->ParentToLocal(point), depth - 1);
}

// The point has to be in this window's coordinates already. Unknown event types count as
// unhandled.
bool TWindow::Dispatch(const PlatformEvent& event)
{
    switch (event.type) {
    case kEventLeftDown:
        return OnMouseDown(event.point);
    case kEventExtendedMouse:
        return OnExtendedMouseEvent(event.point, event.data);
    case kEventLeftUp:
        return OnMouseUp(event.point);
    case kEventMouseMove:
        return OnMouseMove(event.point);
    case kEventMouseHover:
        return OnMouseHover(event.point);
    case kEventKeyDown:
        return OnKeyDown(event.data, event.modifiers);
    case kEventKeyUp:
        return OnKeyUp(event.data);
    case kEventCharacter:
        return OnChar(str(static_cast<unsigned>(event.data)));
    default:
        return false;
    }
}

// The handler runs first, then a left click may move the focus, and only an event that neither
// took is passed on. Handlers must not delete this window, because its flags and parent are read
// afterwards.
bool TWindow::HandleEvent(const PlatformEvent& event, bool focusHandled)
{
    if (event.type == kEventCharacter && g_swallowNextCharacter) {
        g_swallowNextCharacter = false;
        return true;
    }
    const bool handled = Dispatch(event);
    if (event.type == kEventLeftDown && !focusHandled) {
        // The nearest window that can take the focus is the only candidate, this one included. If
        // it already has the focus or is refused it, the search stops there rather than trying its
        // ancestors.
        for (TWindow* w = this; w != nullptr; w = w->m_parent) {
            if (!w->HasFlags(kFocusable) || !w->IsActive()) {
                continue;
            }
            TWindowManager* manager = GetWindowManager();
            if (manager != nullptr && w != manager->GetFocus() && manager->SetFocus(w)) {
                return true;
            }
            break;
        }
    }
    if (handled) {
        return true;
    }
    // Keeps input from reaching the windows behind or above a modal window.
    if (HasFlags(kModalRoot)) {
        return false;
    }
    return PassOn(event, focusHandled);
}

// An unhandled mouse event falls through to what lies underneath: the
// siblings behind this window, then the parent. Other events go up.
bool TWindow::PassOn(const PlatformEvent& event, bool focusHandled)
{
    if (m_parent == nullptr) {
        return false;
    }
    PlatformEvent copy = event;
    if (!IsMouseEvent(event.type)) {
        return m_parent->HandleEvent(copy, focusHandled);
    }
    copy.point = LocalToParent(event.point);
    TVnList<TWindow*>::TIterator behind = PositionIn(m_parent->m_children, this);
    if (behind != m_parent->m_children.End()) {
        // Steps past this window, which would otherwise be found again under the same point and
        // receive the event forever.
        ++behind;
    }
    TWindow* sibling = m_parent->FindChildAt(behind, copy.point);
    if (sibling == m_parent) {
        return m_parent->HandleEvent(copy, focusHandled);
    }
    // The target may lie several levels below the sibling, so the point goes through screen
    // coordinates instead of one level at a time.
    const TPoint screen = m_parent->LocalToScreen(copy.point);
    TWindow* target = sibling->FindWindowAt(sibling->ScreenToLocal(screen), -1);
    copy.point = target->ScreenToLocal(screen);
    return target->HandleEvent(copy, focusHandled);
}

// Takes ownership: the message is deleted or handed to the manager on every path, so callers must
// not touch it afterwards. It climbs until a window accepts it. At the first modal root the
// focused window gets a turn, then the manager, and nothing further up is asked. Without a modal
// root it is dropped.
void TWindow::SendMessage(TMessage* message)
{
    TWindowManager* manager = GetWindowManager();
    for (TWindow* w = this; w != nullptr; w = w->m_parent) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        if (!w->HasFlags(kModalRoot)) {
            continue;
        }
        TModalWindow* modal = AsModalWindow(w);
        TWindow* focus = modal != nullptr ? modal->GetFocusWindow() : nullptr;
        if (focus != nullptr && focus->OnMessage(message->Resolve())) {
            delete message;
            return;
        }
        if (manager != nullptr) {
            manager->OnScriptMessage(message, nullptr);
        } else {
            delete message;
        }
        return;
    }
    delete message;
}

// False means hidden; a window that is visible but clipped away still gives true. Draw paints
// beneath the children and PostDraw over them.
bool TWindow::DrawTree(int mode)
{
    if (!HasFlags(kVisible)) {
        return false;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr) {
        return true;
    }
    const TRect absolute = GetAbsoluteRect();
    // The clip in force is already that of the ancestors, so a child cannot paint outside them.
    const TRect clip = TRect::Intersect(renderer->GetClipRect(), absolute);
    if (clip.IsEmpty()) {
        return true;
    }
    const bool ownViewport = absolute.right != 0;
    if (ownViewport) {
        renderer->PushViewport(absolute);
    }
    renderer->PushClipRect(clip);
    Draw();
    // A copy, since drawing code may detach children; they are not deleted
    // before the frame ends.
    std::vector<TWindow*> children;
    children.reserve(m_children.Size());
    // From the back of the list, so that windows nearer the front paint over those behind.
    for (TVnList<TWindow*>::TIterator it = m_children.ReverseBegin(); it != m_children.ReverseEnd(); ++it) {
        children.push_back(*it);
    }
    for (TWindow* child : children) {
        // Drawing a parent leaves out its modal children.
        if (!child->HasFlags(kModalRoot)) {
            child->DrawTree(mode);
        }
    }
    PostDraw();
    if (ownViewport) {
        renderer->PopViewport();
    }
    renderer->PopClipRect();
    return true;
}

// Made on first use, and ownership is settled then. A modal window, this one or the nearest above,
// takes the anim as a task and lends its clock. Without one the window keeps the anim and deletes
// it itself.
TWindowAnim* TWindow::GetAnim()
{
    if (m_anim != nullptr) {
        return m_anim;
    }
    m_anim = new TWindowAnim(this);
    TModalWindow* modal = AsModalWindow(this);
    if (modal == nullptr) {
        modal = GetModalParent();
    }
    if (modal != nullptr) {
        modal->AddTask(m_anim);
        m_anim->SetClock(modal->GetClock());
        m_ownsAnim = false;
    } else {
        m_ownsAnim = true;
    }
    return m_anim;
}

// Best called once the window is under a modal window: an anim made earlier is not added to any
// task list here.
void TWindow::SetTimer(uint32_t period, int mode)
{
    GetAnim()->SetTiming(period, mode);
}

// Also called from ~TWindowAnim, so that the window does not keep a pointer to an anim deleted by
// others. It deletes nothing itself.
void TWindow::DetachAnim()
{
    if (m_anim != nullptr) {
        m_anim->Detach();
        m_anim = nullptr;
    }
    m_ownsAnim = false;
}

void TWindow::SwallowNextCharacter()
{
    g_swallowNextCharacter = true;
}

TWindowAnim::TWindowAnim(TWindow* window) : TAnimTask(nullptr), m_window(window)
{
}

TWindowAnim::~TWindowAnim()
{
    if (m_window != nullptr) {
        m_window->DetachAnim();
    }
}

bool TWindowAnim::Animate()
{
    return m_window != nullptr && m_window->OnTimer();
}

// While ~TWindow runs for a modal window, IsKindOf already answers as TWindow, so the result is
// null rather than a half-destroyed object.
TModalWindow* AsModalWindow(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TModalWindow::GetClassId())
               ? static_cast<TModalWindow*>(window)
               : nullptr;
}

} // namespace QL50
