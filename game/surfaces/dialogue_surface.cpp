#include "game/surfaces/dialogue_surface.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/dialogue_surface_content.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/table_readers.h"

#include <iterator>

namespace zandor_interactive {

using namespace QL50;

namespace {

using ContentPtr = std::shared_ptr<DialogueSurfaceContent>;

// Contents are centred on the screen.
const TPoint kScreenCentre(512, 384);
constexpr int kCentrePivot = 0;
constexpr uint32_t kDialogInFadeMs = 100;

} // namespace

DialogueSurface::DialogueSurface(const str& root) : VisualItemSurface(root)
{
    SetInputEverywhere(true);
}

DialogueSurface::~DialogueSurface()
{
    // A content kept by its owner must not reach a surface that is gone.
    for (const ContentPtr& content : m_contents)
        Drop(*content);
}

bool DialogueSurface::IsOfKind(int kind) const
{
    return kind == kKind || VisualItemSurface::IsOfKind(kind);
}

void DialogueSurface::ClearEvents()
{
    VisualItemSurface::ClearEvents();
    SetContent(nullptr);
}

void DialogueSurface::LoadConfig()
{
    VisualItemSurface::LoadConfig();
    VisualItemManager& items = *GetItemManager();
    m_background = items.GetSetContaining("pr_background", false);
    m_background->SetEnabled(false);
    items.DisableRegionSets();
    // The effects are drawn after the content, by DrawContent.
    SetDrawsEffects(false);
}

void DialogueSurface::Update()
{
    VisualItemSurface::Update();
    if (const ContentPtr content = GetCurrentContent())
        content->Update();
}

void DialogueSurface::DrawContent()
{
    const ContentPtr content = GetCurrentContent();
    if (!content)
        return;
    // A message about what the content beneath did is read over that one,
    // which stays in sight where it stands, in its frame, not over the
    // screen behind both.
    if (content->ClosesBack() && m_contents.size() >= 2) {
        const ClipRectScope screen(TRect(0, 0, kScreenWidth, kScreenHeight));
        const ContentPtr& beneath = *std::next(m_contents.begin());
        beneath->Draw();
        if (BorderSurface* border = GetBorder())
            border->DrawFrameAround(beneath->GetBounds());
    }
    if (content->IsModal()) {
        VisualItemSurface::DrawContent();
        if (m_background != nullptr)
            m_background->GetCurrentImage()->DrawTiled(GetRect(), 1.0f);
    }
    content->Draw();
    GetEffectList()->PreDraw();
    GetEffectList()->Draw();
}

void DialogueSurface::Activate()
{
    VisualItemSurface::Activate();
    if (const ContentPtr content = GetCurrentContent())
        content->OnActivate();
}

void DialogueSurface::Deactivate()
{
    VisualItemSurface::Deactivate();
    if (const ContentPtr content = GetCurrentContent())
        content->OnDeactivate();
}

void DialogueSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    if (const ContentPtr content = GetCurrentContent()) {
        content->OnMouseMove(point);
        handled = true;
    }
}

void DialogueSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseDown(point, handled);
    if (handled)
        return;
    if (const ContentPtr content = GetCurrentContent()) {
        content->OnMouseDown(point);
        handled = true;
    }
}

void DialogueSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseUp(point, handled);
    if (handled)
        return;
    if (const ContentPtr content = GetCurrentContent()) {
        content->OnMouseUp(point);
        handled = true;
    }
}

void DialogueSurface::OnMouseLeave()
{
    VisualItemSurface::OnMouseLeave();
    if (const ContentPtr content = GetCurrentContent())
        content->OnMouseLeave();
}

void DialogueSurface::OnExtendedMouseEvent(const TPoint&, TPlatform::ExtendedMouseEvents)
{
}

bool DialogueSurface::IsModalBlocking() const
{
    const ContentPtr content = GetCurrentContent();
    return content && content->IsModal();
}

void DialogueSurface::SetContent(ContentPtr content)
{
    // The contents may be kept elsewhere; they stop reaching this surface.
    // They go only after the new content is in, so that a content replacing
    // itself from its own handler is not destroyed under that handler.
    std::list<ContentPtr> dropped;
    dropped.swap(m_contents);
    for (const ContentPtr& old : dropped)
        Drop(*old);
    if (content)
        PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, kDialogInFadeMs);
    PushContent(content);
    if (content)
        content->SetClock(GetClockId());
    if (BorderSurface* border = GetBorder())
        border->GetItemManager()->SetAnimationClock(GetClockId());
}

void DialogueSurface::ClearContents()
{
    std::list<ContentPtr> dropped;
    dropped.swap(m_contents);
    for (const ContentPtr& old : dropped)
        Drop(*old);
}

void DialogueSurface::PushContent(ContentPtr content)
{
    if (!content)
        return;
    m_contents.push_front(content);
    // Surfaces made outside a shared pointer (none in the game) leave it empty.
    content->m_surface = std::static_pointer_cast<DialogueSurface>(weak_from_this().lock());
    content->OnActivate();
    if (BorderSurface* border = GetBorder())
        border->SetTitle(content->GetTitle());
    Place(*content);
    SetCloseButtonVisible(content->ShowsCloseButton());
    Listen(*content);
}

void DialogueSurface::Place(DialogueSurfaceContent& content)
{
    const TRect bounds = content.GetBounds();
    const TRect rect = AlignRectToPivot(TPoint(bounds.right - bounds.left, bounds.bottom - bounds.top),
                                        kScreenCentre, kCentrePivot);
    SetRect(rect);
    content.SetPosition(TPoint(rect.left, rect.top));
}

void DialogueSurface::SetCloseButtonVisible(bool visible)
{
    if (BorderSurface* border = GetBorder())
        border->SetCloseButtonVisible(visible);
}

void DialogueSurface::Close()
{
    BasicSurface::Close(nullptr);
}

void DialogueSurface::Close(std::shared_ptr<BasicSurface> source)
{
    if (source && source == GetOverSurface() && CloseBack())
        return;
    BasicSurface::Close(std::move(source));
}

void DialogueSurface::OnContentFinished()
{
    if (!CloseBack())
        Close();
}

bool DialogueSurface::CloseBack()
{
    if (m_contents.size() < 2 || !m_contents.front()->ClosesBack())
        return false;
    // Held until the content beneath is in place: the request may come
    // from inside the closing content's own handler.
    const ContentPtr closing = m_contents.front();
    m_contents.pop_front();
    closing->OnDeactivate();
    Drop(*closing);
    // The content beneath was never left: it is shown again as it was.
    DialogueSurfaceContent& beneath = *m_contents.front();
    if (BorderSurface* border = GetBorder())
        border->SetTitle(beneath.GetTitle());
    Place(beneath);
    SetCloseButtonVisible(beneath.ShowsCloseButton());
    return true;
}

ContentPtr DialogueSurface::GetCurrentContent() const
{
    return m_contents.empty() ? nullptr : m_contents.front();
}

BorderSurface* DialogueSurface::GetBorder() const
{
    const std::shared_ptr<BasicSurface> over = GetOverSurface();
    if (!over || !over->IsOfKind(BorderSurface::kKind))
        return nullptr;
    return dynamic_cast<BorderSurface*>(over.get());
}

void DialogueSurface::Listen(DialogueSurfaceContent& content)
{
    // A content pushed twice is still heard once.
    StopListening(content);
    Subscribe(new ParametricHandler<DialogueSurface, ContentPtr>(this, &DialogueSurface::PushContent),
              content.SubContentEvent);
    Subscribe(new SimpleHandler<DialogueSurface>(this, &DialogueSurface::OnContentFinished),
              content.FinishedEvent);
}

void DialogueSurface::Drop(DialogueSurfaceContent& content)
{
    StopListening(content);
    // A content kept on another surface since keeps its link there.
    if (content.m_surface.lock().get() == this || content.m_surface.expired())
        content.m_surface.reset();
}

void DialogueSurface::StopListening(DialogueSurfaceContent& content)
{
    Unsubscribe(new ParametricHandler<DialogueSurface, ContentPtr>(this, &DialogueSurface::PushContent),
                content.SubContentEvent);
    Unsubscribe(new SimpleHandler<DialogueSurface>(this, &DialogueSurface::OnContentFinished),
                content.FinishedEvent);
}

std::shared_ptr<DialogueSurface> GetDialogueSurface(const SurfaceContainer& container)
{
    const std::shared_ptr<BasicSurface> surface = container.GetSurfaceByType(ContainerSlot::kDialogue, false);
    if (!surface->IsOfKind(DialogueSurface::kKind))
        return nullptr;
    return std::dynamic_pointer_cast<DialogueSurface>(surface);
}

} // namespace zandor_interactive
