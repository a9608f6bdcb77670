/*
 * Keeps one drawer per entry of the attached character's container and gives the visible ones a
 * slot. Session events attach and detach the bar, and container events add or remove drawers and
 * lay them out at once. Scrolling moves just m_firstVisible and the arrows and restarts the shift
 * animation, whose key "Invisible" then calls Relayout. Drawing, updating and hit tests pass over
 * drawers without a slot item, so Relayout decides what can be seen and clicked. The handlers hold
 * the bar's bare address, so each subscription is undone in the destructor or on detaching.
 */
#include "game/hud/inventory_container_hud_drawer.h"

#include "game/hud/inventory_entry_drawer.h"

#include "game/inventory/character_inventories.h"
#include "game/inventory/inventory_container.h"
#include "game/inventory/inventory_entry.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/format.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

using Bar = InventoryContainerHudDrawer;
using EntryPtr = std::shared_ptr<InventoryEntry>;

// This helper and the ones after it serve Subscribe and Unsubscribe alike, so that method and
// argument type agree at both ends.
GeneralSubscriber* LeavingHandler(Bar* bar)
{
    return new ParametricHandler<Bar, Character::Type>(bar, &Bar::DetachFromCharacter);
}

GeneralSubscriber* EnteringHandler(Bar* bar)
{
    return new ParametricHandler<Bar, Character::Type>(bar, &Bar::AttachToCharacter);
}

GeneralSubscriber* AddedHandler(Bar* bar)
{
    return new ParametricHandler<Bar, const EntryPtr&>(bar, &Bar::OnEntryAdded);
}

// The entry is passed by value here, unlike for additions: OnEntryRemoved holds its own reference
// while the drawer is erased.
GeneralSubscriber* RemovedHandler(Bar* bar)
{
    return new ParametricHandler<Bar, EntryPtr>(bar, &Bar::OnEntryRemoved);
}

GeneralSubscriber* ShiftHandler(Bar* bar)
{
    return new ParametricHandler<Bar, const KeyedAnimationEventArg&>(bar, &Bar::OnShiftAnimationKey);
}

// The shift animation, which must exist.
std::shared_ptr<KeyedAnimation> ShiftAnimation()
{
    AnimationManager* animations = GetAnimationManager();
    // Without a manager the message is the same as the one GetAnimation gives for a missing
    // animation.
    if (animations == nullptr)
        FatalError(Format("Can not locate animation with name %s", str(Bar::kShiftAnimation)));
    return animations->GetAnimation(Bar::kShiftAnimation, false);
}

// The items move when the restarted animation has faded the slots out.
void RestartShift()
{
    ShiftAnimation()->GetSequencer()->Restart();
}

// Sets the button's enabled flag; a change puts it back in its normal look.
void EnableArrow(ItemButton* button, bool enabled)
{
    // Null is normal: the constructor updates the arrows before either is set. A button whose flag
    // does not change keeps its present state, so frequent updates do not disturb it.
    if (button == nullptr || button->IsEnabled() == enabled)
        return;
    button->SetEnabled(enabled);
    button->SetState(ItemButton::kNormal);
}

} // namespace

InventoryContainerHudDrawer::InventoryContainerHudDrawer(const std::vector<VisualItemSet*>& slots)
{
    for (VisualItemSet* slot : slots) {
        // Slots are layout regions; the items draw in their place.
        slot->SetEnabled(false);
        if (VisualItem* current = slot->GetCurrentItem())
            current->SetEnabled(false);
        // The sets are not owned and have to outlive the bar. They must be stored before
        // attaching, which lays the items out over them.
        m_slots.push_back(slot);
    }
    if (Session* session = GetSession()) {
        Subscribe(LeavingHandler(this), session->CharacterLeaving);
        Subscribe(EnteringHandler(this), session->CharacterEntering);
    }
    const int current = GetCurrentEpisodeCharacter();
    // A value outside the range names no character; the bar then stays empty until
    // CharacterEntering is fired.
    if (current >= 0 && current < Character::kCount)
        AttachToCharacter(Character::Type(current));
    Subscribe(ShiftHandler(this), ShiftAnimation()->KeyEvent);
}

InventoryContainerHudDrawer::~InventoryContainerHudDrawer()
{
    if (Session* session = GetSession()) {
        Unsubscribe(LeavingHandler(this), session->CharacterLeaving);
        Unsubscribe(EnteringHandler(this), session->CharacterEntering);
    }
    // The container is looked up again while detaching, and one that no longer exists is passed
    // over.
    if (m_attached != Character::None)
        DetachFromCharacter(Character::Type(m_attached));
    // The animation outlives a HUD that is built again; it must not call into
    // this bar afterwards.
    if (AnimationManager* animations = GetAnimationManager())
        if (const std::shared_ptr<KeyedAnimation> shift = animations->GetAnimation(kShiftAnimation, true))
            Unsubscribe(ShiftHandler(this), shift->KeyEvent);
}

void InventoryContainerHudDrawer::Draw()
{
    for (const auto& drawer : m_drawers)
        if (drawer->HasSlotItem())
            drawer->Draw();
}

void InventoryContainerHudDrawer::Update()
{
    for (const auto& drawer : m_drawers)
        if (drawer->HasSlotItem())
            drawer->Update();
}

// The pivot is cut toward zero, and the box takes in its lower edges but not its upper ones. A
// pivot of 100.7 across gives 60 to 139, exactly 80 pixels, so boxes 80 apart share none.
bool InventoryContainerHudDrawer::Hits(const InventoryEntryDrawer& drawer, const TPoint& point) const
{
    const TVec2 pivot = drawer.GetPivot();
    const int x = int(std::trunc(pivot.x));
    const int y = int(std::trunc(pivot.y));
    return point.x >= x - kHitHalfSide && point.x < x + kHitHalfSide && point.y >= y - kHitHalfSide &&
           point.y < y + kHitHalfSide;
}

bool InventoryContainerHudDrawer::OnMouseMove(const TPoint& point)
{
    bool any = false;
    for (const auto& drawer : m_drawers) {
        if (!drawer->HasSlotItem())
            continue;
        const bool hit = Hits(*drawer, point);
        // Set for misses as well, and without leaving the loop at a hit: this is how a drawer
        // learns that the mouse has left it.
        drawer->SetHovered(hit);
        any = any || hit;
    }
    return any;
}

void InventoryContainerHudDrawer::ClearHover()
{
    // Takes in the drawers without a slot, which OnMouseMove passes over.
    for (const auto& drawer : m_drawers)
        drawer->SetHovered(false);
}

bool InventoryContainerHudDrawer::OnMouseDown(const TPoint& point)
{
    for (const auto& drawer : m_drawers)
        if (drawer->HasSlotItem() && Hits(*drawer, point)) {
            // The handlers may change the container and so the drawers.
            const EntryPtr entry = drawer->GetEntry();
            FireParametric<const EntryPtr&>(EntryClicked, entry);
            // The loop cannot go on after the event, as its iterator may belong to a drawer that a
            // handler has removed.
            return true;
        }
    return false;
}

void InventoryContainerHudDrawer::ScrollRight()
{
    // No upper limit is checked here. UpdateArrows keeps it by disabling the right arrow at the
    // end, so callers have to respect that flag.
    ++m_firstVisible;
    UpdateArrows();
    RestartShift();
}

void InventoryContainerHudDrawer::ScrollLeft()
{
    // At 0 the index stays, but the shift is restarted all the same.
    m_firstVisible = m_firstVisible > 0 ? m_firstVisible - 1 : 0;
    UpdateArrows();
    RestartShift();
}

void InventoryContainerHudDrawer::SetLeftArrow(const std::shared_ptr<ItemButton>& button)
{
    m_leftArrow = button;
    UpdateArrows();
}

void InventoryContainerHudDrawer::SetRightArrow(const std::shared_ptr<ItemButton>& button)
{
    m_rightArrow = button;
    UpdateArrows();
}

InventoryEntryDrawer* InventoryContainerHudDrawer::FindDrawer(const EntryPtr& entry) const
{
    return FindDrawer(entry.get());
}

InventoryEntryDrawer* InventoryContainerHudDrawer::FindDrawer(const InventoryEntry* entry) const
{
    // Compares addresses, so two entries of the same name stay distinct. The result is valid until
    // the entry is removed or the bar detaches.
    for (const auto& drawer : m_drawers)
        if (drawer->GetEntry().get() == entry)
            return drawer.get();
    return nullptr;
}

TVec2 InventoryContainerHudDrawer::GetEntryPivot(const EntryPtr& entry) const
{
    // An entry scrolled out of view still has a drawer and gets an answer; a null entry is
    // reported with an empty name.
    const InventoryEntryDrawer* drawer = FindDrawer(entry);
    if (drawer == nullptr)
        FatalError(Format("Can not find entry drawer for inventory entry ('%s') passed in parameter!",
                          entry ? entry->GetName() : str()));
    return drawer->GetPivot();
}

void InventoryContainerHudDrawer::AttachToCharacter(Character::Type character)
{
    // Never listen to two containers at once.
    if (m_attached != Character::None)
        DetachFromCharacter(Character::Type(m_attached));
    InventoryContainer* container = FindInventoryContainer(character);
    // Reset even when the character has no container, so a scroll position is not carried over to
    // the next one.
    m_firstVisible = 0;
    if (container != nullptr) {
        m_attached = character;
        Subscribe(AddedHandler(this), container->EntryAdded);
        Subscribe(RemovedHandler(this), container->EntryRemoved);
        // The drawers keep the container's order, which is also the order of the slots and of the
        // hit tests.
        for (const EntryPtr& entry : container->GetEntries())
            m_drawers.push_back(std::make_unique<InventoryEntryDrawer>(entry));
    }
    UpdateArrows();
    Relayout();
}

void InventoryContainerHudDrawer::DetachFromCharacter(Character::Type character)
{
    if (InventoryContainer* container = FindInventoryContainer(character)) {
        Unsubscribe(AddedHandler(this), container->EntryAdded);
        Unsubscribe(RemovedHandler(this), container->EntryRemoved);
    }
    if (character == m_attached)
        m_attached = Character::None;
    // Arrows and index are left as they are; the next AttachToCharacter brings them up to date.
    m_drawers.clear();
}

void InventoryContainerHudDrawer::OnEntryAdded(const EntryPtr& entry)
{
    // Appended at the end, so it gets the first free slot if there is one. The Relayout below also
    // completes a scroll that is still waiting for its key.
    m_drawers.push_back(std::make_unique<InventoryEntryDrawer>(entry));
    UpdateArrows();
    Relayout();
}

void InventoryContainerHudDrawer::OnEntryRemoved(EntryPtr entry)
{
    for (auto it = m_drawers.begin(); it != m_drawers.end(); ++it)
        if ((*it)->GetEntry() == entry) {
            // Erasing makes the iterator invalid, hence the break. m_firstVisible is not lowered:
            // with four entries, three slots and an index of 1, removing the last leaves one slot
            // empty.
            m_drawers.erase(it);
            break;
        }
    UpdateArrows();
    Relayout();
}

void InventoryContainerHudDrawer::OnShiftAnimationKey(const KeyedAnimationEventArg& arg)
{
    if (arg.animationName.Compare(kShiftAnimation, str::kIgnoreCase) == 0 &&
        arg.keyName.Compare("Invisible", str::kIgnoreCase) == 0)
        Relayout();
}

void InventoryContainerHudDrawer::UpdateArrows()
{
    // Signed 64-bit counts avoid comparing the signed index with unsigned sizes. With five drawers
    // and three slots the right arrow is on at index 0 and 1 and off at 2.
    const int64_t drawers = int64_t(m_drawers.size());
    const int64_t slots = int64_t(m_slots.size());
    EnableArrow(m_rightArrow.get(), m_firstVisible + slots < drawers);
    EnableArrow(m_leftArrow.get(), m_firstVisible > 0);
}

void InventoryContainerHudDrawer::Relayout()
{
    int32_t index = 0;
    size_t slot = 0;
    for (const auto& drawer : m_drawers) {
        // With five drawers, three slots and an index of 1, the first drawer is passed over, the
        // next three get the slots and the fifth finds none left. Those without a slot are still
        // given null, since a drawer needs a SetSlot call before its pivot can be asked for.
        if (index++ < m_firstVisible || slot >= m_slots.size()) {
            drawer->SetSlot(nullptr);
            continue;
        }
        VisualItemSet* set = m_slots[slot++];
        // The count is checked before item 0 is fetched, so an empty set ends in the fatal error
        // that names it.
        VisualItem* item = set->GetSlotCount() > 0 ? set->GetItem(0) : nullptr;
        if (item == nullptr)
            FatalError(Format("The inventory slot %s has no item", set->GetName()));
        drawer->SetSlot(item);
    }
}

} // namespace zandor_interactive
