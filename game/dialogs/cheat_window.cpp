/*
 * Adds developer shortcuts on top of the game window's own key handling. A key press goes to the
 * base class first; with the developer flag up and a scene sequence present it goes on to a switch
 * that acts on the sequence, the surface container or the game flow. A key release takes a
 * separate path that ignores the flag and looks at the surface in the main slot.
 */
#include "game/dialogs/cheat_window.h"

#include "game/dialogs/jewel_board_questions.h"

#include "game/core/game_flow_manager.h"
#include "game/core/session.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"

#include <cstdint>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kSceneListScreen = "ui_scene_list";

} // namespace

TWindow* CheatWindow::Create()
{
    return new CheatWindow();
}

TClassId CheatWindow::GetClassId()
{
    // The address of the factory function doubles as the class id.
    return reinterpret_cast<TClassId>(&CheatWindow::Create);
}

const char* CheatWindow::GetClassName() const
{
    return "CheatWindow";
}

bool CheatWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || GameWindow::IsKindOf(id);
}

bool CheatWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool CheatWindow::OnKeyDown(int key, int modifiers)
{
    // The base class hears the key before the flag is looked at, and its answer is dropped:
    // without the flag the result is false even if the base acted on the key.
    GameWindow::OnKeyDown(key, modifiers);
    if (!IsDeveloperMode() || GetSequence() == nullptr)
        return false;
    RunDeveloperKey(key);
    return true;
}

void CheatWindow::RunDeveloperKey(int key)
{
    // Not checked for null here, because OnKeyDown has already turned that case away.
    PuzzleLogicalSequence* sequence = GetSequence();
    // Key codes are compared as the engine's signed byte codes.
    switch (static_cast<int8_t>(key)) {
    case kTabKey: {
        std::shared_ptr<BasicSurface> surface = GetSurfaceContainer().GetSurfaceByType(kToggledSlot, false);
        surface->SetVisible(surface->GetVisibleStatus() == ElementVisibility::kHidden);
        break;
    }
    case '3':
        sequence->ToggleItemHighlight(TColor(0.0f, 1.0f, 0.0f, 1.0f));
        break;
    case '5': {
        // The hint is asked of the area that bears the top surface's name in the current block; a
        // missing surface, block or area makes the key do nothing.
        std::shared_ptr<BasicSurface> top = GetSurfaceContainer().GetTopSurface();
        PuzzleLogicalBlock* block = sequence->GetCurrentBlock();
        auto* area = top && block != nullptr ? dynamic_cast<LogicalAreaItem*>(block->FindItem(top->GetName()))
                                             : nullptr;
        if (area != nullptr)
            area->FindHintTarget(true);
        break;
    }
    case 'E':
        if (GameFlowManager* flow = GetGameFlowManager())
            flow->FinishCurrentEpisode();
        break;
    case 'M':
        OpenSceneList();
        break;
    case 'Q':
        if (PuzzleLogicalBlock* block = sequence->GetCurrentBlock())
            block->GiveInventoryItems();
        break;
    default:
        break;
    }
}

bool CheatWindow::OnKeyUp(int key)
{
    GameWindow::OnKeyUp(key);
    // The cast lets 136 pass as well, since 136 as a signed byte is -120.
    if (static_cast<int8_t>(key) != kControlKey)
        return false;
    std::shared_ptr<BasicSurface> main = GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kMain, true);
    auto* board = main && main->IsOfKind(JewelBoardAnswers::kBoardKind)
                      ? dynamic_cast<JewelBoardAnswers*>(main.get())
                      : nullptr;
    if (board == nullptr)
        return false;
    board->StartAfterUpgrades();
    return true;
}

void CheatWindow::OpenSceneList()
{
    PuzzleLogicalSequence* sequence = GetSequence();
    if (sequence == nullptr)
        return;
    sequence->AddPrecacheSurface(kSceneListScreen);
    sequence->SwitchToScreen(kSceneListScreen, true, str());
}

} // namespace zandor_interactive
