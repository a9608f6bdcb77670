/*
 * Runs the life of a screen surface and of the surfaces linked under and over it: loading, showing
 * and hiding, drawing, frame updates and input. SetVisible starts a transition, whose end sets the
 * final status; with no transition set, the next UpdateVisibility does that. Render,
 * UpdateVisibility and the input walk all go by m_visibleStatus and then pass along the links,
 * which must not lead back to a surface already in the chain. Closing a linked surface also closes
 * the one that links to it.
 */
#include "game/surfaces/basic_surface.h"

#include "game/core/cheat_set.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/texture_modifications.h"
#include "game/surfaces/transition_base.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

// m_clock is the surface's own clock, which Update runs only while the surface is active or
// pervasive; m_clockId names the clock put in force around drawing, updating and loading.
BasicSurface::BasicSurface(const str& root) : m_root(root), m_clockId(kGameClock), m_clock(TClock::Create())
{
}

// DestroyedEvent goes out first, while the transitions and links still exist.
BasicSurface::~BasicSurface()
{
    FireParametric<str>(DestroyedEvent, m_name);
    // A linked surface may outlive this one; its closing must not reach here.
    for (const std::shared_ptr<BasicSurface>& linked : {m_underSurface, m_overSurface})
        if (linked)
            Unsubscribe(new ParametricHandler<BasicSurface, std::shared_ptr<BasicSurface>>(
                            this, &BasicSurface::Close),
                        linked->ClosedEvent);
    m_cheatSet.reset();
    // The four slots own their transitions, and empty ones are null, which delete accepts. One
    // transition must not sit in two slots, or it would be deleted twice.
    for (TransitionBase* transition : {m_appear, m_altAppear, m_disappear, m_altDisappear})
        delete transition;
}

std::shared_ptr<BasicSurface> BasicSurface::Self()
{
    // Empty while the surface is not (or no longer) held by a shared pointer:
    // during construction and destruction nothing fires with it anyway.
    return weak_from_this().lock();
}

bool BasicSurface::IsOfKind(int kind) const
{
    return kind == 0;
}

// During a transition the transition draws, and it reaches the surface's content through the
// RenderNow callback that Adopt gave it; what is not passed on then. Without a transition nothing
// is drawn until UpdateVisibility has moved the status on.
void BasicSurface::Render(RenderType::Type what)
{
    if (m_visibleStatus == ElementVisibility::kHidden)
        return;
    const ClockScope clock(m_clockId);
    switch (m_visibleStatus) {
    case ElementVisibility::kShown:
        ForceRender(what, true);
        break;
    case ElementVisibility::kAppearing:
        if (TransitionBase* transition = GetAppearTransition())
            transition->Render();
        break;
    case ElementVisibility::kDisappearing:
        if (TransitionBase* transition = GetDisappearTransition())
            transition->Render();
        break;
    default:
        FatalError("Unknown visible status in render");
    }
}

// Leaves out the status check, so that a transition or RenderToTexture can draw a surface that is
// not in the shown state.
void BasicSurface::RenderNow(RenderType::Type what)
{
    ForceRender(what, true);
}

// Draws from back to front: under surface, own content, over surface. Linked surfaces go through
// Render, so their own status decides whether and how they appear, and each puts its own clock in
// force.
void BasicSurface::ForceRender(RenderType::Type what, bool useRenderSource)
{
    if (RendersUnderSurface() && (what & RenderType::kUnderSurface) != 0 && m_underSurface)
        m_underSurface->Render(RenderType::kAll);
    {
        const ClockScope clock(m_clockId);
        if ((what & RenderType::kSelf) != 0) {
            // Source 1 shows the stored picture, clipped to the scaled rectangle; source 0 draws
            // live content, clipped to the plain one.
            if (useRenderSource && m_renderSource == 1) {
                const ClipRectScope clip(GetRenderRect());
                DrawRenderTexture();
            } else if (useRenderSource && m_renderSource != 0) {
                FatalError("Unknown RenderSource in ForceRender of Basic surface");
            } else {
                TRenderer* renderer = TRenderer::GetInstance();
                // Only live content drawn to the screen counts as the first draw; drawing into a
                // texture must not set off OnStart. Update picks up state 1 and moves it to 2.
                if (m_firstDrawState == 0 && renderer != nullptr && renderer->IsDrawingToScreen())
                    m_firstDrawState = 1;
                const ClipRectScope clip(m_rect);
                DrawContent();
            }
        }
        if (RendersOverSurface() && (what & RenderType::kOverSurface) != 0 && m_overSurface)
            m_overSurface->Render(RenderType::kAll);
    }
}

bool BasicSurface::IsReady()
{
    return true;
}

void BasicSurface::ReloadTextures()
{
}

std::shared_ptr<BasicSurface> BasicSurface::GetUnderSurface() const
{
    return m_underSurface;
}

std::shared_ptr<BasicSurface> BasicSurface::GetOverSurface() const
{
    return m_overSurface;
}

// Clearing drops the old surface's whole list of close subscribers, those of other listeners
// included. It also keeps a surface linked again to the same side from being subscribed twice. A
// null surface just empties the slot.
void BasicSurface::Link(std::shared_ptr<BasicSurface>& slot, std::shared_ptr<BasicSurface> surface)
{
    // The previous surface of this side keeps no subscriber that points here.
    if (slot)
        slot->ClosedEvent.clear();
    slot = std::move(surface);
    if (slot)
        Subscribe(
            new ParametricHandler<BasicSurface, std::shared_ptr<BasicSurface>>(this, &BasicSurface::Close),
            slot->ClosedEvent);
}

void BasicSurface::SetUnderSurface(std::shared_ptr<BasicSurface> surface)
{
    Link(m_underSurface, std::move(surface));
}

void BasicSurface::SetOverSurface(std::shared_ptr<BasicSurface> surface)
{
    Link(m_overSurface, std::move(surface));
}

// Takes an argument it does not use so that it can be the handler of a linked surface's
// ClosedEvent. A second call changes no status, but fires the event and runs the callback again.
void BasicSurface::Close(std::shared_ptr<BasicSurface>)
{
    // Subscribers of closed may let go of the last reference to the surface.
    const std::shared_ptr<BasicSurface> self = Self();
    SetVisible(false);
    FireParametric<std::shared_ptr<BasicSurface>>(ClosedEvent, self);
    // A failing callback is logged; the close goes on either way.
    if (m_closeCallback.IsNotEmpty())
        RunGameLuaText(m_closeCallback);
}

// Asking for the state the surface is in or heading for does nothing and fires nothing. A show
// during the disappearing starts the appear transition, and a hide during the appearing starts the
// disappear one.
void BasicSurface::SetVisible(bool show)
{
    const bool inOrGoingOut =
        m_visibleStatus == ElementVisibility::kHidden || m_visibleStatus == ElementVisibility::kDisappearing;
    if (show) {
        if (!inOrGoingOut)
            return;
        if (IsReady()) {
            m_appearPending = false;
            m_visibleStatus = ElementVisibility::kAppearing;
            if (TransitionBase* transition = GetAppearTransition())
                transition->Start();
        } else {
            // The status stays as it is and UpdateVisibility tries again on each pass until
            // IsReady holds. Listeners are told of every try, with the unchanged status.
            m_appearPending = true;
        }
    } else {
        if (inOrGoingOut)
            return;
        m_appearPending = false;
        m_visibleStatus = ElementVisibility::kDisappearing;
        if (TransitionBase* transition = GetDisappearTransition())
            transition->Start();
    }
    OnVisibleStatusChanged(m_visibleStatus);
    FireParametric2<std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(SurfaceVisibilityEvent,
                                                                                  Self(), m_visibleStatus);
}

// Sets the status directly, without starting a transition; the two finish handlers end a
// transition this way.
void BasicSurface::SetVisibleStatus(ElementVisibility::Visibility status)
{
    m_visibleStatus = status;
    OnVisibleStatusChanged(status);
    FireParametric2<std::shared_ptr<BasicSurface>, ElementVisibility::Visibility>(SurfaceVisibilityEvent,
                                                                                  Self(), m_visibleStatus);
}

// Linked surfaces are given the rectangle the surface is drawn in, scaled when it shows its
// picture, and not m_rect itself.
void BasicSurface::SetRect(const TRect& rect)
{
    m_rect = rect;
    PropagateRect(GetRenderRect());
}

TransitionBase* BasicSurface::GetAppearTransition() const
{
    return m_useAltAppear ? m_altAppear : m_appear;
}

TransitionBase* BasicSurface::GetDisappearTransition() const
{
    return m_useAltDisappear ? m_altDisappear : m_disappear;
}

// Choose before SetVisible: Render and UpdateVisibility look the slot up each time, so a switch in
// mid-transition would go on with one that was never started.
void BasicSurface::UseAltAppearTransition(bool use)
{
    m_useAltAppear = use;
}

void BasicSurface::UseAltDisappearTransition(bool use)
{
    m_useAltDisappear = use;
}

// The slot takes ownership. The old transition loses its subscriber and callback before it is
// deleted, so that nothing of it points here any more. Adopting the same transition again keeps it
// and wires it up afresh, without a second subscription.
void BasicSurface::Adopt(TransitionBase*& slot, TransitionBase* transition, void (BasicSurface::*finished)())
{
    if (slot != nullptr) {
        slot->Finished.clear();
        slot->SetRenderCallback(nullptr);
        if (slot != transition)
            delete slot;
    }
    slot = transition;
    if (transition == nullptr)
        return;
    Subscribe(new SimpleHandler<BasicSurface>(this, finished), transition->Finished);
    transition->SetRenderCallback(
        std::make_shared<ParametricHandler<BasicSurface, RenderType::Type>>(this, &BasicSurface::RenderNow));
    // The area is the rectangle of this moment. SetRect does not pass later changes on, so the
    // rectangle should be set first.
    transition->SetArea(m_rect);
}

void BasicSurface::SetAppearTransition(TransitionBase* transition, bool alternative)
{
    Adopt(alternative ? m_altAppear : m_appear, transition, &BasicSurface::OnAppearFinished);
}

void BasicSurface::SetDisappearTransition(TransitionBase* transition, bool alternative)
{
    Adopt(alternative ? m_altDisappear : m_disappear, transition, &BasicSurface::OnDisappearFinished);
}

// A surface that links to this one listens on ClosedEvent too, so after this call it no longer
// closes along. The loaded, destroyed and visibility events keep their subscribers.
void BasicSurface::ClearEvents()
{
    ClosedEvent.clear();
    ActivatedEvent.clear();
    DeactivatedEvent.clear();
}

void BasicSurface::ApplyModification(int kind)
{
    // Comes before the check of the kind, so an unknown kind ends the game only when there is a
    // picture to change.
    if (kind == 0 || !m_renderTexture)
        return;
    switch (kind) {
    case 1:
        m_renderTexture = MakeGrayscaleTexture(m_renderTexture);
        break;
    case 2:
        m_renderTexture = MakeTextureCopy(m_renderTexture);
        break;
    default:
        FatalError("Unknown or unsupported surface modification.");
    }
}

// Clock and callback are reset first, so a reload does not keep the old callback when the new
// config has none; Close then runs nothing.
void BasicSurface::LoadConfig()
{
    m_clock->Reset();
    m_closeCallback = str();
    if (std::unique_ptr<TLuaTable> surface = LoadConfigScript(*this, "basic_surface")) {
        if (std::unique_ptr<TLuaTable> config = surface->GetTable("config"))
            m_closeCallback = config->GetString("LuaCallbackOnCloseSurface", str());
    }
    // No separator is added between the two, so m_root must bring its own.
    m_cheatSet = CheatSet::Load(m_root + str("cheats.lua"));
}

void BasicSurface::Update()
{
    // OnStart runs once, in the first update after the first draw to the screen. State 2 keeps it
    // from running again until ResetStart.
    if (m_firstDrawState == 1) {
        m_firstDrawState = 2;
        OnStart();
    }
    if (m_active || m_pervasive)
        m_clock->Resume();
    else
        m_clock->Pause();
}

void BasicSurface::DrawContent()
{
}

void BasicSurface::OnStart()
{
}

// The picture is placed by its centre and scaled around it, in step with GetRenderRect: a
// rectangle 50 wide from x 100 puts it at x 125.
void BasicSurface::DrawRenderTexture()
{
    if (!m_renderTexture)
        return;
    const float x = float(m_rect.left + m_rect.Width() / 2);
    const float y = float(m_rect.top + m_rect.Height() / 2);
    m_renderTexture->DrawSprite(x, y, 1.0f, m_scale, 0.0f, 0);
}

void BasicSurface::ResetStart()
{
    m_firstDrawState = 0;
}

void BasicSurface::OnSwitchedOut()
{
}

// OnActivating runs before the surface starts to appear, and ActivatedEvent fires only after the
// linked surfaces have been activated as well. Deactivate does not go along the links in this way.
void BasicSurface::Activate()
{
    OnActivating();
    SetVisible(true);
    m_inputBlocked = false;
    m_active = true;
    if (m_underSurface)
        m_underSurface->Activate();
    if (m_overSurface)
        m_overSurface->Activate();
    FireParametric<std::shared_ptr<BasicSurface>>(ActivatedEvent, Self());
}

void BasicSurface::OnActivating()
{
}

void BasicSurface::Deactivate()
{
    m_inputBlocked = true;
    m_active = false;
    // Once input is blocked, UpdateVisibility no longer gets as far as Update, so the clock has to
    // be stopped here. A pervasive surface keeps its clock running.
    if (!m_pervasive)
        m_clock->Pause();
    FireParametric<std::shared_ptr<BasicSurface>>(DeactivatedEvent, Self());
}

void BasicSurface::OnLinkedRectChanged(const TRect&)
{
}
void BasicSurface::OnMouseMove(const TPoint&, bool&)
{
}
// The empty handlers leave handled as it was, so an event stays open for the surfaces further
// along the walk.
void BasicSurface::OnMouseDown(const TPoint&, bool&)
{
}
void BasicSurface::OnMouseUp(const TPoint&, bool&)
{
}
void BasicSurface::OnMouseLeave()
{
}
void BasicSurface::OnKeyDown(int, int, bool&)
{
}
void BasicSurface::OnExtendedMouseEvent(const TPoint&, TPlatform::ExtendedMouseEvents)
{
}

// An override that does not call this one silences VisibilityEvent; SurfaceVisibilityEvent is
// fired by the callers and still goes out.
void BasicSurface::OnVisibleStatusChanged(ElementVisibility::Visibility)
{
    FireParametric<ElementVisibility::Visibility>(VisibilityEvent, m_visibleStatus);
}

void BasicSurface::OnAppearFinished()
{
    SetVisibleStatus(ElementVisibility::kShown);
}

void BasicSurface::OnDisappearFinished()
{
    SetVisibleStatus(ElementVisibility::kHidden);
}

// Draws the surface into a texture of its own size. When the target is refused the cleared texture
// is still returned, so only a failed creation gives null.
std::shared_ptr<TTexture> BasicSurface::RenderToTexture(RenderType::Type what)
{
    const TRect rect = m_rect;
    const bool moved = rect.left != 0 || rect.top != 0;
    // The texture's origin is 0, 0, so a surface at 100, 50 would be drawn shifted out of it.
    // SetRect also tells the linked surfaces, both here and when the old rectangle is put back.
    if (moved)
        SetRect(TRect(0, 0, rect.Width(), rect.Height()));
    std::shared_ptr<TTexture> texture = TTexture::Create(rect.Width(), rect.Height(), true, 1);
    TRenderer* renderer = TRenderer::GetInstance();
    if (texture)
        texture->Clear();
    if (texture && renderer != nullptr && renderer->BeginRenderTarget(texture)) {
        if (renderer->Begin2d()) {
            RenderNow(what);
            renderer->End2d();
        }
        renderer->EndRenderTarget();
    } else {
        LogWarning("SURFACE", Format("No picture of surface %s: the render target was refused", m_name));
    }
    if (moved)
        SetRect(rect);
    return texture;
}

void BasicSurface::PropagateRect(const TRect& rect)
{
    if (m_underSurface)
        m_underSurface->OnLinkedRectChanged(rect);
    if (m_overSurface)
        m_overSurface->OnLinkedRectChanged(rect);
}

bool BasicSurface::RendersOverSurface() const
{
    return true;
}

bool BasicSurface::RendersUnderSurface() const
{
    return true;
}

bool BasicSurface::IsModalBlocking() const
{
    return true;
}

TRect BasicSurface::GetRenderRect() const
{
    if (m_renderSource == 0)
        return m_rect;
    if (m_renderSource != 1)
        FatalError("Unknown render source");
    // Not just a shortcut: the halves below are rounded down, so a width of 101 would come back as
    // 100.
    if (m_scale == 1.0f)
        return m_rect;
    const int centreX = m_rect.left + m_rect.Width() / 2;
    const int centreY = m_rect.top + m_rect.Height() / 2;
    // A width of 200 from x 100 at scale 0.5 has its centre at 200 and a half width of 50, which
    // gives 150 to 250.
    const int halfWidth = int(float(m_rect.Width()) * m_scale) / 2;
    const int halfHeight = int(float(m_rect.Height()) * m_scale) / 2;
    return TRect(centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight);
}

// Linked surfaces load first, so that listeners of LoadedEvent find the whole chain loaded. Update
// follows LoadConfig to set the freshly reset clock running or paused.
void BasicSurface::Load()
{
    const ClockScope clock(m_clockId);
    if (m_underSurface)
        m_underSurface->Load();
    if (m_overSurface)
        m_overSurface->Load();
    LoadConfig();
    Update();
    FireParametric<std::shared_ptr<BasicSurface>>(LoadedEvent, Self());
}

// Links are updated only while this surface is shown, in the order they are drawn; during a
// transition only the transition moves on.
void BasicSurface::UpdateVisibility()
{
    if (m_appearPending)
        SetVisible(true);
    // A blocked surface stands still, except that one on its way out still finishes its transition
    // and becomes hidden.
    if (m_inputBlocked && m_visibleStatus != ElementVisibility::kDisappearing)
        return;
    if (m_visibleStatus == ElementVisibility::kHidden)
        return;
    // The chain may let go of this surface while it runs.
    const std::shared_ptr<BasicSurface> self = Self();
    const ClockScope clock(m_clockId);
    switch (m_visibleStatus) {
    case ElementVisibility::kShown:
        if (m_underSurface)
            m_underSurface->UpdateVisibility();
        Update();
        if (m_overSurface)
            m_overSurface->UpdateVisibility();
        break;
    case ElementVisibility::kAppearing:
        if (TransitionBase* transition = GetAppearTransition())
            transition->Update();
        else
            OnAppearFinished();
        break;
    case ElementVisibility::kDisappearing:
        if (TransitionBase* transition = GetDisappearTransition())
            transition->Update();
        else
            OnDisappearFinished();
        break;
    default:
        FatalError("Unknown visible status in update time");
    }
}

namespace {

bool InTransition(const BasicSurface& surface)
{
    return surface.GetVisibleStatus() == ElementVisibility::kAppearing ||
           surface.GetVisibleStatus() == ElementVisibility::kDisappearing;
}

} // namespace

// Walks the chain of linked surfaces from this one. Each surface first hands
// the event on through its `first` link (the whole chain behind it), then, when
// it is shown and not in a transition that keeps input out, takes it itself;
// then the walk moves along its `next` link unless that surface blocks input.
// Each surface of the chain holds the next; the first stays held by the
// caller.
template <class Visit>
void BasicSurface::WalkInput(Linked first, Linked next, bool skipTransitions, Visit visit)
{
    // Checks only the surface the walk starts from; the ones after it are checked before the walk
    // steps on to them.
    if (m_inputBlocked)
        return;
    // Holds the surface the walk stands on, as its handler may drop the link that led to it.
    std::shared_ptr<BasicSurface> keep;
    for (BasicSurface* s = this; s != nullptr;) {
        // Ends the walk instead of skipping one surface: what lies behind a hidden one, or behind
        // one in a transition that keeps input out, gets nothing from this walk.
        if (s->m_visibleStatus == ElementVisibility::kHidden || (skipTransitions && InTransition(*s)))
            return;
        if (const std::shared_ptr<BasicSurface>& linked = s->*first)
            linked->WalkInput(first, next, skipTransitions, visit);
        visit(*s);
        keep = s->*next;
        if (!keep || keep->m_inputBlocked)
            return;
        s = keep.get();
    }
}

// Goes from front to back: with B over and C under A the order is B, A, C. A surface the pointer
// is not on gets OnMouseLeave at every move, not only when the pointer crosses its edge, so that
// handler must bear repeats.
void BasicSurface::DispatchMouseMove(const TPoint& point, bool& handled)
{
    WalkInput(&BasicSurface::m_overSurface, &BasicSurface::m_underSurface, true, [&](BasicSurface& s) {
        if (s.m_inputEverywhere || s.m_rect.Contains(point))
            s.OnMouseMove(point, handled);
        else
            s.OnMouseLeave();
    });
}

// The walk does not stop once handled is set; later surfaces are still called and have to look at
// the flag themselves.
void BasicSurface::DispatchPress(const TPoint& point, bool& handled, Press press)
{
    WalkInput(&BasicSurface::m_overSurface, &BasicSurface::m_underSurface, true, [&](BasicSurface& s) {
        if (s.m_inputEverywhere || s.m_rect.Contains(point))
            std::invoke(press, &s, point, handled);
    });
}

void BasicSurface::DispatchMouseDown(const TPoint& point, bool& handled)
{
    DispatchPress(point, handled, &BasicSurface::OnMouseDown);
}

void BasicSurface::DispatchMouseUp(const TPoint& point, bool& handled)
{
    DispatchPress(point, handled, &BasicSurface::OnMouseUp);
}

// Keys have no position, so no rectangle is tested, and surfaces in a transition get them too.
void BasicSurface::DispatchKeyDown(int key, int modifiers, bool& handled)
{
    WalkInput(&BasicSurface::m_overSurface, &BasicSurface::m_underSurface, false,
              [&](BasicSurface& s) { s.OnKeyDown(key, modifiers, handled); });
}

// Runs the other way round, from back to front, and also reaches surfaces in a transition.
void BasicSurface::DispatchMouseLeave()
{
    WalkInput(&BasicSurface::m_underSurface, &BasicSurface::m_overSurface, false,
              [](BasicSurface& s) { s.OnMouseLeave(); });
}

void RunGameLuaText(const str& code)
{
    TScript* script = GetGameScript();
    if (script == nullptr)
        return;
    // A failing text is logged by the script and leaves its error on the
    // stack, which is put back as it was.
    lua_State* L = script->GetState();
    const int top = lua_gettop(L);
    script->DoLuaString(code);
    // If the text made the script change its state, L is no longer the script's and must not be
    // touched.
    if (script->GetState() == L)
        lua_settop(L, top);
}

} // namespace zandor_interactive
