#include "game/hud/hud_inventory_bar.h"

#include "game/hud/hud_helpers.h"
#include "game/hud/inventory_container_hud_drawer.h"

#include "game/controls/cursor.h"
#include "game/core/sequencer.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Frames of the scene, back from a close-up, before the bar opens on the
// close-up's reward.
constexpr int kArrivalShownFrames = 10;

using ButtonHandler = ParametricHandler<HudInventoryBar, const std::shared_ptr<ItemButton>&>;

} // namespace

HudInventoryBar::HudInventoryBar(VisualItemSurface& hud, ItemButtonContainer& buttons)
    : m_hud(hud), m_buttons(buttons)
{
    SetInventoryHideDelay(kInventoryHideDelayMs);
}

void HudInventoryBar::Load()
{
    VisualItemManager& items = *m_hud.GetItemManager();
    VisualItemSetList slots;
    items.FindSetsWithPrefix(slots, "hud_rg_caseslot");
    inventoryDrawer = std::make_shared<InventoryContainerHudDrawer>(
        std::vector<VisualItemSet*>(slots.begin(), slots.end()));

    for (const char* side : {"left", "right"}) {
        const str picture = Format("hud_pr_inventoryarrow%s", side);
        const bool left = str(side) == "left";
        std::shared_ptr<ItemButton> arrow =
            m_buttons.AddTextButton(Format("inventoryarrow%s", side), true, items, picture, picture + "cl",
                                    picture + "mo", picture + "disabled", str(), str(),
                                    new ButtonHandler(this, left ? &HudInventoryBar::OnInventoryArrowLeft
                                                                 : &HudInventoryBar::OnInventoryArrowRight),
                                    str());
        arrow->GetLook(ItemButton::kLookSpare)
            .push_back(items.GetSet(Format("hud_ef_inventoryarrow%sbg", side), false));
        if (left)
            inventoryDrawer->SetLeftArrow(arrow);
        else
            inventoryDrawer->SetRightArrow(arrow);
    }

    inventoryShowRegion = items.GetSet("hud_rg_inventoryshowregion", false);
    inventoryHideRegion = items.GetSet("hud_rg_inventoryhideregion", false);
}

void HudInventoryBar::Update()
{
    inventoryHideSequencer->Update();
    if (inventoryDrawer)
        inventoryDrawer->Update();
}

void HudInventoryBar::Draw()
{
    if (inventoryDrawer)
        inventoryDrawer->Draw();
}

void HudInventoryBar::SetInventoryShown(bool shown)
{
    if (!inventoryDrawer)
        return;
    if (shown) {
        inventoryDrawer->Show();
        inventoryHideSequencer->Restart();
    } else {
        inventoryDrawer->Hide();
        hud::Play("inv_out");
    }
}

void HudInventoryBar::SetInventoryHideDelay(uint32_t ms)
{
    inventoryHideSequencer = CreateBasicSequencer(ms, true, true);
    Subscribe(new ParametricHandler<HudInventoryBar, std::shared_ptr<Sequencer>>(
                  this, &HudInventoryBar::OnInventoryHideTimer),
              inventoryHideSequencer->Finished);
}

void HudInventoryBar::OnInventoryHideTimer(std::shared_ptr<Sequencer>)
{
    // The window's last mouse position is the cursor's.
    const TPoint mouse =
        Cursor::GetInstance() != nullptr ? Cursor::GetInstance()->GetPoint() : TPoint(-1, -1);
    if (inventoryHideRegion != nullptr && inventoryHideRegion->HitTest(mouse, 6)) {
        inventoryHideSequencer->Restart();
        return;
    }
    SetInventoryShown(false);
}

void HudInventoryBar::OnInventoryArrowLeft(const std::shared_ptr<ItemButton>&)
{
    if (inventoryDrawer)
        inventoryDrawer->ScrollLeft();
}

void HudInventoryBar::OnInventoryArrowRight(const std::shared_ptr<ItemButton>&)
{
    if (inventoryDrawer)
        inventoryDrawer->ScrollRight();
}

void HudInventoryBar::OnRegionEntered(VisualItemSet* set)
{
    if (inventoryAutoShow && set == inventoryShowRegion)
        SetInventoryShown(true);
}

bool HudInventoryBar::IsOut()
{
    return hud::HalfShown("AdvHud");
}

bool HudInventoryBar::OnMouseMove(const TPoint& point)
{
    if (!inventoryDrawer)
        return false;
    // The slots of a bar that is not out are not there for the mouse: the
    // move goes on to the show region that brings the bar out.
    if (IsOut())
        return inventoryDrawer->OnMouseMove(point);
    inventoryDrawer->ClearHover();
    return false;
}

bool HudInventoryBar::OnMouseDown(const TPoint& point)
{
    return IsOut() && inventoryDrawer && inventoryDrawer->OnMouseDown(point);
}

void HudInventoryBar::ShowArrival(LogicalItem* item)
{
    // An item that comes into the inventory by itself (a puzzle's reward)
    // has no picked piece to fly; the bar opens on it instead, so that the
    // player sees it arrive. What a load puts back stays where it is.
    auto* hudItem = dynamic_cast<LogicalHudItem*>(item);
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (hudItem == nullptr || !hudItem->GetEntry() || !inventoryDrawer || sequence == nullptr ||
        sequence->DuringInit())
        return;
    if (inventoryDrawer->FindDrawer(hudItem->GetEntry()) == nullptr)
        return;
    SetInventoryShown(true);
    // Leaving the close-up resets the HUD for the scene, which closes the
    // bar: the player would not see the reward until the next scene entry.
    if (!sequence->GetCurrentZoomin().IsEmpty()) {
        arrivalInCloseUp = true;
        arrivalFramesToShow = kArrivalShownFrames;
    }
}

void HudInventoryBar::ShowArrivalAfterCloseUp()
{
    if (!arrivalInCloseUp)
        return;
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence == nullptr || !sequence->GetCurrentZoomin().IsEmpty() || !sequence->IsSceneReady() ||
        sequence->DuringInit())
        return;
    // A few frames on, the scene's own set-up of the HUD is done.
    if (--arrivalFramesToShow > 0)
        return;
    arrivalInCloseUp = false;
    if (!IsOut() && inventoryDrawer)
        SetInventoryShown(true);
}

} // namespace zandor_interactive
