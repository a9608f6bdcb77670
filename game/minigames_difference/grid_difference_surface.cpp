/*
 * Shows two tiled pictures and decides when the player has found the differing tiles. BuildVisuals
 * picks a picture and cuts both grids into m_picture; from then on the mouse changes tile states
 * in the difference grid, and a render event of the difference place draws both grids. Clicks and
 * Skip end in CheckCompletion, which compares the pushed flags with the list of differing
 * positions. Until a picture is loaded, the mouse handlers and the drawing do nothing. The HUD's
 * status line is borrowed from Activate to Deactivate.
 */
#include "game/minigames_difference/grid_difference_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kCounterLabel = "grid_difference@cpt@counter";
const char* const kPremiumHudState = "HudStatePremiumGridDifference";
// Half the edge of the developer's marks.
constexpr int kMarkHalf = 5;

} // namespace

GridDifferenceSurface::GridDifferenceSurface(const str& root) : MiniGameSurface(root)
{
    SetTypeName("grid_difference_surface");
}

GridDifferenceSurface::~GridDifferenceSurface() = default;

// The result can be null, so callers test it before they use it.
std::shared_ptr<HudInterface> GridDifferenceSurface::GetHud()
{
    return GetGameWindowInterface().GetHud(true);
}

void GridDifferenceSurface::BuildVisuals()
{
    LoadConfigurationTable();
    VisualItemManager* items = GetItemManager();
    VisualItemSet* place = items->GetSetContaining("_rg_diffplace", false);
    if (VisualItem* item = place->GetItem(0))
        Subscribe(new SimpleHandler<GridDifferenceSurface>(this, &GridDifferenceSurface::RenderGrids),
                  item->RenderEvent);
    items->DisableRegionSets();
    items->AdjustTextPosition("txtCounter", GetName() + "_rg_counter");
    LoadImageList();
    TPlatform* platform = TPlatform::Instance();
    // LoadImageList ends in a fatal error on an empty list, so last is at least 0 here. With one
    // picture the range is 0 to 0 and the choice is fixed. The clamp below needs that lower bound
    // too.
    const int last = int(m_imageNames.size()) - 1;
    const int index = platform != nullptr ? platform->RandRange(0, last) : 0;
    LoadDifferenceImage(m_imageNames[size_t(std::clamp(index, 0, last))]);
    // Holds the completion effect at its start. CheckCompletion restarts it under the same name,
    // which for a puzzle called "grid" is "DiffImageCompletedgrid".
    if (AnimationManager* animations = GetAnimationManager())
        animations->SeekAnimation(Format("DiffImageCompleted%s", GetName()), 0.0f);
}

void GridDifferenceSurface::LoadImageList()
{
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, "basic_surface");
    std::unique_ptr<TLuaTable> config = script ? script->GetTable("config") : nullptr;
    if (config) {
        // Lua arrays count from 1, hence the loop from 1 up to and including count.
        const unsigned count = config->GetLength();
        for (unsigned i = 1; i <= count; ++i)
            m_imageNames.push_back(config->GetStringAt(int(i), str()));
    }
    if (m_imageNames.empty())
        FatalError(Format("Grid difference %s lists no pictures in its config", GetName()));
}

void GridDifferenceSurface::LoadDifferenceImage(const str& name)
{
    // Assigning an empty picture first lets the old grids go before the new ones are cut, so the
    // two never exist side by side.
    m_picture = DifferencePicture();
    m_picture = LoadDifferencePicture(GetRoot(), name, *GetItemManager(), GetName());
}

void GridDifferenceSurface::Update()
{
    MiniGameSurface::Update();
    // The base grid stands for both here and in RenderGrids: the two grids are expected to be
    // loaded and dropped together.
    if (IsConfigured() && m_picture.baseGrid) {
        m_picture.baseGrid->ApplyScales();
        m_picture.diffGrid->ApplyScales();
    }
}

void GridDifferenceSurface::Activate()
{
    MiniGameSurface::Activate();
    std::shared_ptr<HudInterface> hud = GetHud();
    if (!hud)
        return;
    hud->SetStatusMessageFontSize(kPlayingFontSize);
    // The number is the count of entries, not of distinct positions: a list of 3, 1, 3 shows 3.
    hud->ShowStatusMessage(
        GetLocalizedText(kCounterLabel, Format("%u", unsigned(m_picture.differenceTiles.size()))), true);
}

void GridDifferenceSurface::Deactivate()
{
    MiniGameSurface::Deactivate();
    if (std::shared_ptr<HudInterface> hud = GetHud()) {
        hud->SetStatusMessageFontSize(kNormalFontSize);
        hud->ShowStatusMessage(str(), false);
    }
}

void GridDifferenceSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseMove(point, handled);
    TileGrid* grid = m_picture.diffGrid.get();
    if (m_completed || grid == nullptr)
        return;
    for (unsigned i = 0; i < grid->GetCount(); ++i) {
        const bool hovered = grid->HitTile(i, point);
        TileState& state = grid->GetState(i);
        // Retarget is called just when the pointer enters or leaves a tile, not on each mouse move
        // over it.
        if (state.hovered != hovered) {
            state.hovered = hovered;
            state.Retarget();
        }
    }
}

void GridDifferenceSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseUp(point, handled);
    TileGrid* grid = m_picture.diffGrid.get();
    if (handled || m_completed || grid == nullptr)
        return;
    for (unsigned i = 0; i < grid->GetCount(); ++i) {
        if (grid->HitTile(i, point)) {
            grid->TogglePush(i);
            handled = true;
            break;
        }
    }
    // The check also runs when the release hit no tile. That is how a picture without differences
    // completes: nothing has to be pushed, so the first unhandled release anywhere is enough.
    CheckCompletion();
}

void GridDifferenceSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key == kShowDifferencesKey && IsDeveloperMode()) {
        m_showDifferences = !m_showDifferences;
        handled = true;
    }
}

bool GridDifferenceSurface::IsDifferenceTile(unsigned index) const
{
    const std::vector<unsigned>& tiles = m_picture.differenceTiles;
    // A position listed twice gives the same answer as one listed once.
    return std::find(tiles.begin(), tiles.end(), index) != tiles.end();
}

bool GridDifferenceSurface::AllTilesMatch() const
{
    const TileGrid* grid = m_picture.diffGrid.get();
    if (grid == nullptr)
        return false;
    // Both kinds of mistake fail: a differing tile left out and a matching tile pushed in. With
    // differing tiles 1 and 2 of four, the flags must read false, true, true, false.
    for (unsigned i = 0; i < grid->GetCount(); ++i)
        if (grid->GetState(i).pushed != IsDifferenceTile(i))
            return false;
    return true;
}

void GridDifferenceSurface::CheckCompletion()
{
    if (!IsConfigured() || m_completed || !AllTilesMatch())
        return;
    // Set before the effect and the completion are started, so a further check returns at the top
    // instead of completing again.
    m_completed = true;
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(Format("DiffImageCompleted%s", GetName()));
    Complete(m_skipped);
}

void GridDifferenceSurface::Restart()
{
    TileGrid* grid = m_picture.diffGrid.get();
    if (grid == nullptr)
        return;
    for (unsigned i = 0; i < grid->GetCount(); ++i)
        if (grid->GetState(i).pushed)
            grid->TogglePush(i);
}

void GridDifferenceSurface::Skip()
{
    MiniGameSurface::Skip();
    TileGrid* grid = m_picture.diffGrid.get();
    if (grid == nullptr)
        return;
    // Toggles just the wrong tiles, so correct ones stay as the player left them. Afterwards
    // AllTilesMatch holds.
    for (unsigned i = 0; i < grid->GetCount(); ++i)
        if (grid->GetState(i).pushed != IsDifferenceTile(i))
            grid->TogglePush(i);
    // Must precede the check, which passes this flag on to Complete; a skipped puzzle earns no
    // jewels.
    m_skipped = true;
    CheckCompletion();
}

void GridDifferenceSurface::RenderGrids()
{
    if (!m_picture.baseGrid)
        return;
    m_picture.baseGrid->Draw();
    m_picture.diffGrid->Draw();
    if (!m_showDifferences)
        return;
    const TVec2 origin = m_picture.diffGrid->GetOrigin();
    for (const unsigned index : m_picture.differenceTiles) {
        const TVec2 position = m_picture.diffGrid->GetTilePosition(index);
        const int x = int(position.x + origin.x);
        const int y = int(position.y + origin.y);
        // A mark reaches 5 pixels each way from its point: one at (615, 105) spans 610 to 620
        // across and 100 to 110 down. It is drawn after both grids so that it lies on top of them.
        DrawColoredRect(TRect(x - kMarkHalf, y - kMarkHalf, x + kMarkHalf, y + kMarkHalf),
                        TColor(0.0f, 1.0f, 0.0f, 1.0f));
    }
}

void PremiumGridDifferenceSurface::Activate()
{
    // The base class comes first and sets up the status line; the adventure's parts are hidden
    // after that.
    GridDifferenceSurface::Activate();
    if (std::shared_ptr<HudInterface> hud = GetHud())
        hud->HideAdventureHud();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow(kPremiumHudState);
}

} // namespace zandor_interactive
