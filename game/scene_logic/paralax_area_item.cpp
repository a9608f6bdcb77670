/*
 * Runs a scrolling search area in which a limited number of hidden objects are open to be found at
 * a time. A reset fills the window with objects already in view; afterwards CheckUpdate recounts
 * the children and brings in another object from outside the view while there is room. Tick offers
 * a further chance to reveal one while the surface is held. Objects that scroll away unfound take
 * the found state but are counted apart, so that completion depends on real finds only.
 */
#include "game/scene_logic/paralax_area_item.h"

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_set.h"

namespace zandor_interactive {

using QL50::str;

namespace {

constexpr int kHiddenObjectKind = 1;
// The first fill takes objects whose centre lies between -10 and 768. Later ones come from left of
// -10 or from the strip between 824 and 1024: an object at 900 is passed over by the fill but can
// be revealed, while one at 800 must wait until it has moved.
constexpr float kWindowLeft = -10.0f;
constexpr float kWindowRight = 768.0f;
constexpr float kEntryLeft = 824.0f;
constexpr float kScreenRight = 1024.0f;
constexpr uint32_t kFadeInSteps = 50;

VisualItemSet* FirstSetOf(const LogicalItem& item, uint32_t state)
{
    const LogicalItemComponent* record = item.FindState(state);
    return record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
}

bool BeyondRightEdge(const LogicalItem& item)
{
    const VisualItemSet* set = FirstSetOf(item, item.GetState());
    // An item without a set for its state has no position to judge and counts as not beyond the
    // edge.
    return set != nullptr && float(set->GetBounds().left) > kScreenRight;
}

std::shared_ptr<BasicSurface> MainSurface(bool allowMissing)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    SurfaceContainer* container = sequence != nullptr ? sequence->GetContainer() : nullptr;
    if (container == nullptr) {
        if (!allowMissing)
            FatalError("Can not locate surface by type");
        return nullptr;
    }
    return container->GetSurfaceByType(ContainerSlot::kMain, allowMissing);
}

bool IsScrollingPuzzle(const std::shared_ptr<BasicSurface>& surface)
{
    return surface && surface->IsOfKind(ScrollingPuzzleInterface::kSurfaceKind);
}

} // namespace

float ParalaxAreaItem::RecordX(const LogicalItem& item, uint32_t state)
{
    const LogicalItemComponent* record = item.FindState(state);
    // Without a record the result is 0, which lies inside the window's range and outside both
    // ranges for later reveals.
    return record != nullptr ? record->GetGroupCentre().x : 0.0f;
}

void ParalaxAreaItem::SetQuietly(LogicalItem& item, uint32_t state)
{
    // Smooth changes are off only around the switch and are on afterwards, whatever they were
    // before. The false passed to SetState asks for no notification.
    item.SetSmoothChanges(false);
    item.SetState(int(state), false);
    item.SetSmoothChanges(true);
}

void ParalaxAreaItem::Show(LogicalItem& item, uint32_t state)
{
    // This only announces the set of the given state and leaves the item as it is. The handlers
    // may receive null when that state has no set.
    FireParametric<VisualItemSet*>(itemShownEvent, FirstSetOf(item, state));
}

void ParalaxAreaItem::ResetToKindState()
{
    LogicalAreaItem::ResetToKindState();
    m_visibleCount = m_scrolledOutCount = m_foundCount = m_tickCounter = 0;
    m_completionFired = false;
    for (LogicalItem* child : GetChildren())
        if (child->GetState() == kStateFound)
            SetQuietly(*child, kStateMisplaced);
    // The counters and found objects are reset even while the block initialises; only the work on
    // the surface is left out then.
    if (m_owner != nullptr && m_owner->initialising)
        return;
    const std::shared_ptr<BasicSurface> surface = MainSurface(true);
    if (!IsScrollingPuzzle(surface))
        return;
    if (auto* paralax = dynamic_cast<ParalaxSurface*>(surface.get()))
        paralax->SetLayerTarget();
    FillWindow();
}

void ParalaxAreaItem::FillWindow()
{
    // The changes below notify, and a CheckUpdate in the middle of the fill would recount and
    // reveal objects of its own. The flag makes it return at once until the window is complete.
    m_busy = true;
    m_visibleCount = 0;
    const std::vector<LogicalItem*> children = GetChildren();
    // All hidden objects are locked first, so that the choice below starts fresh and follows the
    // order of the children.
    for (LogicalItem* child : children)
        if (child->IsOfKind(kHiddenObjectKind))
            SetQuietly(*child, kStateLocked);
    unsigned clickables = 0;
    for (LogicalItem* child : children) {
        if (child->IsOfKind(kHiddenObjectKind)) {
            if (m_visibleCount < kWindowObjects) {
                const float x = RecordX(*child, kStateMisplaced);
                if (x > kWindowLeft && x < kWindowRight) {
                    child->SetSmoothChanges(false);
                    child->SetState(int(kStateMisplaced), true);
                    child->SetSmoothChanges(true);
                    ++m_visibleCount;
                }
            } else if (child->GetState() != kStateLocked) {
                child->SetState(int(kStateLocked), true);
                Show(*child, kStateMisplaced);
            }
        } else if (child->IsOfKind(kStateClickable)) {
            // The first kActiveClickables clickables in child order become active wherever they
            // lie; the others are locked.
            if (clickables < kActiveClickables) {
                child->SetState(int(kStateClickable), true);
                if (VisualItemSet* set = FirstSetOf(*child, child->GetState()))
                    set->SetSelectable(false);
            } else if (child->GetState() != kStateLocked) {
                child->SetState(int(kStateLocked), true);
                Show(*child, kStateClickable);
            }
            ++clickables;
        }
    }
    m_busy = false;
}

void ParalaxAreaItem::RevealNext()
{
    const std::vector<LogicalItem*> children = GetChildren();
    for (LogicalItem* child : children) {
        if (child->IsOfKind(kHiddenObjectKind) && child->GetState() == kStateLocked &&
            m_visibleCount < kWindowObjects) {
            child->SetSmoothChanges(false);
            const float x = RecordX(*child, kStateMisplaced);
            if (x < kWindowLeft) {
                child->SetState(int(kStateMisplaced), true);
            } else if (x > kEntryLeft && x < kScreenRight) {
                // The event goes out before the state changes when the object enters from the
                // right, so handlers still find it locked.
                Show(*child, kStateMisplaced);
                child->SetState(int(kStateMisplaced), true);
            } else {
                continue;
            }
            if (VisualItemSet* set = FirstSetOf(*child, child->GetState())) {
                set->SetEnabled(true);
                set->FadeIn(kFadeInSteps);
            }
            ++m_visibleCount;
            // One object per call. Clickables that come before it in child order have been handled
            // by then, while later ones wait for another call.
            return;
        }
        if (child->IsOfKind(kStateClickable) && child->GetState() == kStateLocked &&
            RecordX(*child, kStateClickable) < kWindowLeft)
            child->SetState(int(kStateClickable), true);
    }
}

void ParalaxAreaItem::FireCompleted()
{
    FireSimple(completedEvent);
}

void ParalaxAreaItem::OnLayerScrolled(const str& layer)
{
    if (layer.IsEmpty())
        return;
    const std::vector<LogicalItem*> children = GetChildren();
    for (LogicalItem* child : children) {
        if (!BeyondRightEdge(*child))
            continue;
        // Only the object whose own layer wrapped has left the screen: one
        // that drifts leftwards waits beyond the right edge after its wrap
        // to come back in, and is no loss when another layer wraps.
        if (child->GetState() == kStateMisplaced) {
            const VisualItemSet* set = FirstSetOf(*child, kStateMisplaced);
            if (set == nullptr || set->GetName() != layer)
                continue;
            // Gone unfound: it counts as found, but not towards completion.
            child->SetState(int(kStateFound), false);
            ++m_scrolledOutCount;
        } else if (child->IsOfKind(kStateClickable)) {
            // A clickable beyond the right edge is locked whichever layer wrapped, and RevealNext
            // opens it again once it lies left of -10.
            child->SetState(int(kStateLocked), false);
        }
    }
}

bool ParalaxAreaItem::CheckUpdate()
{
    if ((m_owner != nullptr && m_owner->initialising) || m_busy)
        return false;
    // Counted afresh from the children, since finds and scrolled-out objects change their states
    // without touching these two counters.
    m_visibleCount = m_foundCount = 0;
    for (const LogicalItem* child : GetChildren()) {
        m_visibleCount += child->GetState() == kStateMisplaced ? 1 : 0;
        m_foundCount += child->GetState() == kStateFound ? 1 : 0;
    }
    // With 5 children found and 2 of them scrolled out, 3 count towards completion. The first
    // comparison makes sure that the difference is positive before it is used.
    if (m_foundCount > m_scrolledOutCount && m_foundCount - m_scrolledOutCount >= kFoundToComplete) {
        // Later finds would otherwise announce it again at every check.
        if (m_completionFired)
            return false;
        m_completionFired = true;
        FireCompleted();
        return true;
    }
    if (m_visibleCount < kWindowObjects) {
        RevealNext();
        // The result is true even when RevealNext found no object in a suitable place.
        return true;
    }
    return false;
}

void ParalaxAreaItem::Tick()
{
    LogicalAreaItem::Tick();
    // The counter passes the limit on tick kTicksPerReveal + 1, and only then is the surface
    // looked up, where a missing container is fatal.
    if (++m_tickCounter <= kTicksPerReveal)
        return;
    m_tickCounter = 0;
    const std::shared_ptr<BasicSurface> surface = MainSurface(false);
    if (IsScrollingPuzzle(surface) && GetScrollingPuzzleInterface().IsHeld(surface))
        RevealNext();
}

} // namespace zandor_interactive
