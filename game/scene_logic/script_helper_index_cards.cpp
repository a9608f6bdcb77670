// The index cards of the museum box: three rows of five cards in five
// places each. A click turns a row one place back; the third row in the
// right place finishes the puzzle. The rows' turns are the states of their
// logical items, so the puzzle keeps nothing of its own.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kBox = "ag_baghdad_museum_box_zoomin";
constexpr uint32_t kFirstTurn = 2904;
constexpr uint32_t kPlaces = 5;
constexpr uint32_t kFinished = 3;
constexpr uint32_t kSlotTurnedAway = 2000;
constexpr uint32_t kSlotAlmost = 2001;

} // namespace

void ScriptHelper::IndexCardClicked(str row)
{
    const str stateItem = Format("%s_state%s", str(kBox), row);
    const uint32_t turn = GetLOState(stateItem) - kFirstTurn;
    if (row == "c") {
        if (turn == 1) {
            for (const char* finished : {"_finalcard", "_slota", "_slotb", "_slotc"})
                SetLOState(str(kBox) + finished, kFinished);
            return;
        }
        const str slot = str(kBox) + "_slotc";
        if (turn == 2) {
            SetLOState(slot, kSlotAlmost);
            SwitchCursor("zoomin", str());
        } else {
            SetLOState(slot, kSlotTurnedAway);
            SwitchCursor("use", str());
        }
    } else {
        SwitchCursor("use", str());
    }

    SurfaceContainer* container = m_sequence->GetContainer();
    const std::shared_ptr<BasicSurface> found = container != nullptr ? container->FindSurface(kBox) : nullptr;
    auto* surface = dynamic_cast<VisualItemSurface*>(found.get());
    if (surface == nullptr) {
        LogWarning("LO", "Could not get surface");
        return;
    }
    VisualItemManager* manager = surface->GetItemManager();
    if (manager == nullptr) {
        LogWarning("LO", "Could not get manager");
        return;
    }
    // A row item outside its five turns still gets a turn of the five.
    const uint32_t back = (turn % kPlaces + kPlaces - 1) % kPlaces;
    SetLOState(stateItem, kFirstTurn + back);
    for (uint32_t card = 0; card < kPlaces; ++card) {
        const uint32_t place = (back + card) % kPlaces;
        SetItemInt(Format("%s_card%s%u", str(kBox), row, card), 0, place);
        VisualItemSet* cardSet = manager->GetSet(Format("%s_pr_card%s%u", str(kBox), row, card), true);
        VisualItemSet* region = manager->GetSet(Format("%s_pr_region%s%u", str(kBox), row, place), true);
        if (cardSet == nullptr || region == nullptr) {
            LogWarning("LO", Format("Index card %u of row %s has no card or place to lie in", card, row));
            continue;
        }
        cardSet->SetPosition(region->GetCenter());
        VisualItem* cardItem = cardSet->GetItem(0);
        VisualItem* regionItem = region->GetItem(0);
        if (cardItem == nullptr || regionItem == nullptr)
            continue;
        manager->ReorderItem(cardItem, regionItem, false);
        manager->ReorderItem(regionItem, cardItem, false);
    }
}

} // namespace zandor_interactive
