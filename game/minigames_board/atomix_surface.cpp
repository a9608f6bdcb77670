/*
 * Joins the puzzle's rules in m_board to the pictures on screen: presses and drags become pushes,
 * and a push becomes a timed slide. Loading reads the two grids, dresses the cells, and places
 * shadows, atoms and arrows. After that a press or drag passes through TryMoveTo and StartMove,
 * and Update carries the slide to its end in StepMove. m_cellAtoms mirrors the atom codes of
 * m_board with picture sets, so whatever changes one must change the other. Input stays locked
 * from the start of a slide until StepMove lands it; a solving slide leaves it locked and goes on
 * to PlaySuccess.
 */
#include "game/minigames_board/atomix_surface.h"

#include "game/minigames_board/board_tables.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <memory>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kConfigurationTable = "configuration_table";
const char* const kBoardKey = "board_definition";
const char* const kGoalKey = "finishing_state";
const char* const kSuccessAnimation = "effe_good";
const char* const kMapSwitch = "PrecacheAndSwitchTo('map')";
// Indexed by push direction, the same number that ArrowOn returns and StartMove takes, so the
// order here must match the board's: up, right, down, left.
const char* const kArrowNames[AtomixBoard::kArrowCount] = {"arrow0", "arrow1", "arrow2", "arrow3"};
constexpr int kDelayedCallPriority = 4;
// Cell pictures are hit while hidden or unselectable.
constexpr uint8_t kCellHitFlags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;
constexpr uint32_t kShadowLayer = 1;

// Find gives a negative number for no match, so a match at position 0, the very start of the name,
// counts too.
bool NameContains(const VisualItemSet& set, const str& text)
{
    str name = set.GetName();
    return name.Find(text, str::kNone, 0) >= 0;
}

// The key's value is an offset from where the atom stands, not a place on the screen, so a slide
// starts at (0, 0).
KeyRecord PositionKey(uint32_t time, const TVec2& offset)
{
    KeyRecord key;
    key.time = time;
    key.value = TVec3(offset.x, offset.y, 0.0f);
    return key;
}

} // namespace

AtomixSurface::AtomixSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName("atomix_surface");
}

AtomixSurface::~AtomixSurface() = default;

// The order matters: the build steps need the board and the tables sized in ReadConfiguration, and
// shadows and atoms are placed by the centres of the cell sets, which BuildCellPictures has to
// dress first.
void AtomixSurface::LoadConfig()
{
    MiniGameSurface::LoadConfig();
    LoadConfigurationTable();
    BuildCellPictures();
    BuildShadows();
    PlaceAtoms();
    CollectArrows();
    VisualItemSet* overshade = GetItemManager()->GetSetContaining("_ef_overshade", false);
    VisualItem* anchor = overshade->GetItem(0);
    if (anchor == nullptr)
        FatalError(
            Format("Surface %s: the shadow layer's set %s has no item", GetName(), overshade->GetName()));
    // Ties the shadows to the rendering of the anchor item, so they are drawn at that item's turn
    // and not as ordinary sets of their own.
    Subscribe(new SimpleHandler<AtomixSurface>(this, &AtomixSurface::DrawShadows), anchor->RenderEvent);
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->UpdateScoreCounter();
    UnlockInput();
}

// Appends the rows to out, which callers pass in empty. Messages count rows and columns from 1, as
// the script's author does.
void AtomixSurface::ReadGrid(TLuaTable& configuration, const char* key, AtomixBoard::Grid& out)
{
    std::unique_ptr<TLuaTable> rows = RequireFilledTable(configuration, key, GetName());
    ForEachSubtable(*rows, [&](TLuaTable& row, unsigned index) {
        AtomixBoard::Row codes = ReadCodeRow(row);
        // Codes index atoms by code - 2 and 0 and 1 have fixed meanings, so a negative code has no
        // reading and stops the load.
        for (size_t column = 0; column < codes.size(); ++column)
            if (codes[column] < 0)
                FatalError(Format("Surface %s: '%s' holds the negative code %i at row %u, column %u",
                                  GetName(), str(key), int(codes[column]), index + 1, unsigned(column + 1)));
        out.push_back(std::move(codes));
    });
    // The column count is taken from the first row, so an empty first row would leave a board
    // without columns.
    if (out.front().empty())
        FatalError(Format("Surface %s: the first row of '%s' is empty", GetName(), str(key)));
}

void AtomixSurface::ReadConfiguration()
{
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> configuration =
        script != nullptr ? script->GetTable(kConfigurationTable) : nullptr;
    if (!configuration)
        FatalError(Format("Surface %s: '%s' is missing or empty", GetName(), str(kConfigurationTable)));
    AtomixBoard::Grid board;
    ReadGrid(*configuration, kBoardKey, board);
    // Cells are indexed by the width of the first row, so a shorter row would be read past its
    // end. The goal does not go through this check.
    RequireFullRows(board, kBoardKey, GetName());
    AtomixBoard::Grid goal;
    ReadGrid(*configuration, kGoalKey, goal);
    // The copy has to be taken before the next line moves the grid away; Restart plays from it.
    m_startBoard = board;
    m_board.SetBoard(std::move(board));
    m_board.SetGoal(std::move(goal));
    // Both tables get the board's exact size, since the code below indexes them with the board's
    // rows and columns without a range check. A null atom means no picture stands there.
    m_cellAtoms.assign(m_board.GetRowCount(), std::vector<VisualItemSet*>(m_board.GetColumnCount(), nullptr));
    m_cellShadows.assign(m_board.GetRowCount(), std::vector<CellShadow>(m_board.GetColumnCount()));

    VisualItemManager& items = *GetItemManager();
    m_assembleSets.clear();
    items.FindSetsContaining(m_assembleSets, "pr_assemble");
    m_preselectMarker = items.GetSetContaining("_ef_preselect", false);
    m_preselectMarker->SetEnabled(false);
}

// Set names count from 1 while the board counts from 0: row 0, column 2 is "<name>_pr_blr1s3". The
// result may be null, and callers test for it.
VisualItemSet* AtomixSurface::GetCellSet(int32_t row, int32_t column) const
{
    return GetItemManager()->GetSet(Format("%s_pr_blr%is%i", GetName(), int(row + 1), int(column + 1)), true);
}

// A cell without a set yields (0, 0) instead of failing, so whatever is placed by it lands at the
// origin.
TVec2 AtomixSurface::CellCentre(const AtomixBoard::Cell& cell) const
{
    VisualItemSet* set = GetCellSet(cell.row, cell.column);
    return set != nullptr ? set->GetCenter() : TVec2(0.0f, 0.0f);
}

void AtomixSurface::BuildCellPictures()
{
    VisualItemManager& items = *GetItemManager();
    VisualItemSetList shadows;
    items.FindSetsContaining(shadows, "_ef_sh");
    // The shadow sets stay disabled between draws; DrawShadows enables one just long enough to
    // draw it.
    SetSetListEnabled(shadows, false);
    VisualItemSet* templateSet = items.GetSet(GetName() + "_pr_policko", false);
    templateSet->SetEnabled(false);
    const Image* templateImage =
        templateSet->GetItem(0) != nullptr ? templateSet->GetItem(0)->GetImage() : nullptr;
    if (templateImage == nullptr)
        FatalError(
            Format("Surface %s: the cell template %s has no picture", GetName(), templateSet->GetName()));
    for (uint32_t r = 0; r < m_board.GetRowCount(); ++r)
        for (uint32_t c = 0; c < m_board.GetColumnCount(); ++c) {
            const str name = Format("%s_pr_blr%is%i", GetName(), int(r + 1), int(c + 1));
            VisualItemSet* cellSet = items.GetSet(name, false);
            VisualItem* item = cellSet->GetItem(0);
            if (item == nullptr)
                FatalError(Format("Surface %s: the cell set %s has no item", GetName(), name));
            // Cells get their own copy of the template's image, because position and appearance
            // differ from cell to cell.
            auto copy = std::make_unique<Image>(*templateImage);
            copy->SetPosition(item->GetCenter());
            // The old image must be read before SetImage below puts the copy in its place.
            if (const Image* old = item->GetImage())
                copy->CopyAppearance(*old);
            // Letting go of the pointer keeps the copy from being destroyed at the end of this
            // pass; the item now refers to it, and the next lines still read it.
            Image* picture = copy.release();
            item->SetImage(picture);
            item->SetHitRect(picture->GetScreenRect());
            // Wall cells show no picture; atom cells keep theirs, since the atom may slide away
            // and leave bare floor.
            cellSet->SetEnabled(m_board.GetCode(int32_t(r), int32_t(c)) != 0);
        }
}

// Runs once at load and needs no update after a move: the mask counts walls and edges, not atoms,
// and slides do not change walls.
void AtomixSurface::BuildShadows()
{
    for (uint32_t r = 0; r < m_board.GetRowCount(); ++r)
        for (uint32_t c = 0; c < m_board.GetColumnCount(); ++c) {
            CellShadow& shadow = m_cellShadows[r][c];
            shadow = CellShadow();
            const uint32_t mask = m_board.ShadowMask(int32_t(r), int32_t(c));
            if (mask == 0)
                continue;
            // The mask is part of the set's name: a cell in the top left corner with floor to its
            // right and below has 4 + 16 = 20 and uses "_ef_sh20". A missing set stays null and
            // DrawShadows passes over it.
            shadow.shadowSet = GetItemManager()->GetSet(Format("%s_ef_sh%u", GetName(), mask), true);
            shadow.centre = CellCentre({int32_t(r), int32_t(c)});
        }
}

// Fills in the cells that hold atoms but does not clear the others, so a caller placing atoms anew
// must empty m_cellAtoms first, as Skip and Restart do.
void AtomixSurface::PlaceAtoms()
{
    for (uint32_t r = 0; r < m_board.GetRowCount(); ++r)
        for (uint32_t c = 0; c < m_board.GetColumnCount(); ++c) {
            const int32_t code = m_board.GetCode(int32_t(r), int32_t(c));
            if (code < 2)
                continue;
            // Code 2 is atom 0, so code 5 looks for "assemble3". The first set whose name contains
            // the tag is taken; with none, the cell stays null and its atom cannot be selected.
            const str tag = Format("assemble%i", int(code - 2));
            for (VisualItemSet* atom : m_assembleSets)
                if (NameContains(*atom, tag)) {
                    atom->SetPosition(CellCentre({int32_t(r), int32_t(c)}));
                    m_cellAtoms[r][c] = atom;
                    break;
                }
        }
}

void AtomixSurface::CollectArrows()
{
    VisualItemSetList arrows;
    GetItemManager()->FindSetsContaining(arrows, "_ef_arrow");
    SetSetListEnabled(arrows, false);
    m_arrowSets.fill(nullptr);
    for (VisualItemSet* arrow : arrows)
        for (int i = 0; i < AtomixBoard::kArrowCount; ++i)
            if (NameContains(*arrow, kArrowNames[i]))
                m_arrowSets[size_t(i)] = arrow;
    // With all four arrows ensured here, SetArrow and TryMoveTo can use the array without null
    // tests.
    for (int i = 0; i < AtomixBoard::kArrowCount; ++i)
        if (m_arrowSets[size_t(i)] == nullptr)
            FatalError(Format("Surface %s has no arrow set '%s'", GetName(), str(kArrowNames[i])));
}

// Cells with the same mask share one set, so the set is moved to a cell, drawn there at once, and
// moved on to the next. Enabling it for the draw and disabling it afterwards keeps it from also
// showing by itself at its last place.
void AtomixSurface::DrawShadows()
{
    for (const std::vector<CellShadow>& row : m_cellShadows)
        for (const CellShadow& shadow : row) {
            if (shadow.shadowSet == nullptr)
                continue;
            shadow.shadowSet->SetPosition(shadow.centre);
            shadow.shadowSet->SetEnabled(true);
            if (VisualItem* item = shadow.shadowSet->GetItem(0))
                item->Draw(kShadowLayer, false, 0);
            shadow.shadowSet->SetEnabled(false);
        }
}

// Keeps board, marker and arrows in step; an unset cell clears all three. The board must be told
// first, because ShowArrows reads the arrows it has just worked out.
void AtomixSurface::SelectCell(const AtomixBoard::Cell& cell)
{
    m_board.Select(cell);
    if (!cell.IsSet()) {
        m_preselectMarker->SetEnabled(false);
    } else {
        m_preselectMarker->SetPosition(CellCentre(cell));
        m_preselectMarker->SetEnabled(true);
    }
    ShowArrows();
}

void AtomixSurface::ShowArrows()
{
    for (int i = 0; i < AtomixBoard::kArrowCount; ++i) {
        const AtomixBoard::Cell& at = m_board.GetArrow(i);
        // A hidden arrow still gets a position, and an unset cell (-1, -1) would ask for a set
        // named "r0s0", so cell (0, 0) stands in for it.
        SetArrow(i, at.IsSet() ? at : AtomixBoard::Cell{0, 0}, at.IsSet());
    }
}

// The pulse is touched only when the arrow changes between hidden and shown; an arrow that stays
// shown moves to its new cell with its pulse running on.
void AtomixSurface::SetArrow(int index, const AtomixBoard::Cell& cell, bool show)
{
    VisualItemSet* arrow = m_arrowSets[size_t(index)];
    arrow->SetPosition(CellCentre(cell));
    const std::shared_ptr<KeyedAnimation> pulse = arrow->FindAnimation(kAnimationTransparency);
    if (!arrow->IsEnabled() && show) {
        if (pulse)
            pulse->GetSequencer()->Resume();
        arrow->SetEnabled(true);
    } else if (arrow->IsEnabled() && !show) {
        arrow->SetEnabled(false);
        if (pulse) {
            // The pulse waits at its start for the next showing.
            pulse->GetSequencer()->Restart();
            pulse->GetSequencer()->Pause();
        }
    }
}

void AtomixSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // A press a layer above has taken (a HUD button over the board) is not
    // the board's.
    if (handled || IsInputLocked())
        return;
    // Set even when the press hits no atom: a drag then works on the atom selected earlier.
    m_dragging = true;
    GameplaySurface::OnMouseDown(point, handled);
    for (uint32_t r = 0; r < m_board.GetRowCount(); ++r)
        for (uint32_t c = 0; c < m_board.GetColumnCount(); ++c) {
            const AtomixBoard::Cell cell{int32_t(r), int32_t(c)};
            const int32_t code = m_board.GetCode(cell.row, cell.column);
            // Walls are skipped before the hit test, since the flags let disabled pictures be hit
            // and wall cells are disabled.
            if (code == 0)
                continue;
            VisualItemSet* set = GetCellSet(cell.row, cell.column);
            VisualItem* item = set != nullptr ? set->GetCurrentItem() : nullptr;
            if (item == nullptr || !item->HitTest(point, kCellHitFlags))
                continue;
            // Free floor acts as a button only where an arrow stands; elsewhere TryMoveTo does
            // nothing and the selection stays. Pressing the selected atom again changes nothing
            // either, which leaves it ready for a drag.
            if (code == 1)
                TryMoveTo(cell);
            else if (m_cellAtoms[r][c] != nullptr && cell != m_board.GetSelected())
                SelectCell(cell);
            // An atom without a picture cannot be moved: it stays a wall.
            return;
        }
}

// The button may stay down through a slide: once StepMove has unlocked the input and selected the
// atom at its new cell, the next mouse move can push it again without a new press.
void AtomixSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    handled = true;
    if (!m_dragging || !m_board.GetSelected().IsSet() || IsInputLocked())
        return;
    const Image* marker =
        m_preselectMarker->GetItem(0) != nullptr ? m_preselectMarker->GetItem(0)->GetImage() : nullptr;
    if (marker == nullptr)
        return;
    // Drags are measured from the marker, not from where the button went down.
    const TVec2 reference(marker->GetPosition().x + marker->GetOffset().x,
                          marker->GetPosition().y + marker->GetOffset().y);
    // Marker minus pointer, so a positive x means the pointer is to the left. With a drag step of
    // 52 the threshold is 26: a pointer 26 to the left gives the left neighbour, while 26 on both
    // axes gives a diagonal cell, where no arrow stands.
    const AtomixBoard::Cell target = m_board.DragTarget(
        reference.x - float(point.x), reference.y - float(point.y), float(GetDragStep()) / 2.0f);
    if (target.IsSet())
        TryMoveTo(target);
}

void AtomixSurface::OnMouseUp(const TPoint&, bool&)
{
    // Done without asking for the input lock, so that a release during a slide still ends the
    // drag.
    m_dragging = false;
}

void AtomixSurface::OnMouseLeave()
{
    m_dragging = false;
}

// Shared end of presses and drags: an arrow must stand on the cell and be shown, which also means
// that an atom is selected.
void AtomixSurface::TryMoveTo(const AtomixBoard::Cell& cell)
{
    const int direction = m_board.ArrowOn(cell);
    if (direction < 0 || !m_arrowSets[size_t(direction)]->IsEnabled())
        return;
    // StartMove needs the selection, so it comes first; clearing the selection then takes marker
    // and arrows off the screen for the length of the slide.
    StartMove(direction);
    SelectCell(AtomixBoard::Cell());
    LockInput();
}

void AtomixSurface::StartMove(int direction)
{
    // Copied, not referenced, because the board's StartMove clears the selection.
    const AtomixBoard::Cell from = m_board.GetSelected();
    VisualItemSet* atom = m_cellAtoms[size_t(from.row)][size_t(from.column)];
    const AtomixBoard::Slide slide = m_board.StartMove(direction);
    // The atom's picture is booked on its destination at once, as the board does with its code,
    // although it is still drawn on the way there.
    m_cellAtoms[size_t(from.row)][size_t(from.column)] = nullptr;
    m_cellAtoms[size_t(slide.to.row)][size_t(slide.to.column)] = atom;
    const TVec2 start = CellCentre(slide.from);
    const TVec2 end = CellCentre(slide.to);
    const TVec2 delta(end.x - start.x, end.y - start.y);
    m_movingAtom = atom;
    m_target = slide.to;
    // An even glide in three keys. For two cells to the right with centres at x 100 and 200 the
    // slide lasts 300 ms, and the offsets are 0 at 0 ms, 50 at 150 ms and 100 at 300 ms.
    const KeyRecord keys[] = {PositionKey(0, TVec2(0.0f, 0.0f)),
                              PositionKey(slide.durationMs / 2, TVec2(delta.x * 0.5f, delta.y * 0.5f)),
                              PositionKey(slide.durationMs, delta)};
    atom->AddAnimation(
        kAnimationPosition,
        CreateKeyedAnimation(keys, 3, str(), CreateBasicSequencer(slide.durationMs, true, false)));
}

void AtomixSurface::Update()
{
    MiniGameSurface::Update();
    StepMove();
}

// Lands the atom when its slide has stopped or is gone. Until then the atom's own position is
// still the starting cell and the animation supplies the rest.
void AtomixSurface::StepMove()
{
    if (m_movingAtom == nullptr)
        return;
    const VisualItemSet::AnimationList slides = m_movingAtom->GetAnimations(kAnimationPosition);
    if (!slides.empty() && slides.front()->GetSequencer()->IsRunning())
        return;
    // Read before the animation is removed, since the travelled distance lives in it.
    const TVec2 offset = m_movingAtom->GetAnimatedOffset();
    m_movingAtom->RemoveAnimations(kAnimationPosition);
    m_movingAtom->SetOffset(TVec2(0.0f, 0.0f));
    const Image* image = m_movingAtom->GetItem(0) != nullptr ? m_movingAtom->GetItem(0)->GetImage() : nullptr;
    const TVec2 base = image != nullptr ? image->GetPosition() : m_movingAtom->GetCenter();
    // Turns the offset into a real position: an atom based at x 100 with an offset of 100 now
    // stands at 200, and dropping the animation does not throw it back.
    m_movingAtom->SetPosition(TVec2(base.x + offset.x, base.y + offset.y));
    // The list is a copy that shares ownership, so the animations are still there to be marked
    // after their removal from the atom.
    for (const std::shared_ptr<KeyedAnimation>& slide : slides)
        slide->SetFinished(true);
    // Cleared before the outcome is handled, so that the next Update does not land the same atom
    // again.
    m_movingAtom = nullptr;
    if (m_board.FinishMove()) {
        // The solved path returns without unlocking, so no further push can disturb the finished
        // molecule.
        SelectCell(AtomixBoard::Cell());
        PlaySuccess(false);
        return;
    }
    UnlockInput();
    // Selects the atom again where it stopped, so the player can push it on. The target is passed
    // by reference and may be reset only afterwards.
    SelectCell(m_target);
    m_target = AtomixBoard::Cell();
}

bool AtomixSurface::OnSolved(bool skipped)
{
    return skipped || m_board.MatchesGoal();
}

void AtomixSurface::Skip()
{
    // A skip during a slide is ignored: the board already holds the atom at its destination while
    // the picture is still travelling.
    if (m_ended || m_board.IsSolved() || m_board.IsMoving())
        return;
    MiniGameSurface::Skip();
    LockInput();
    SelectCell(AtomixBoard::Cell());
    // The player sees the molecule they were to build, as a solved board
    // shows it, before the board ends.
    if (m_board.AssembleGoal()) {
        // AssembleGoal has moved codes on the board, so the old picture table no longer fits and
        // is rebuilt from the codes. If the goal cannot be assembled, the atoms stay where they
        // are and the board ends all the same.
        for (std::vector<VisualItemSet*>& row : m_cellAtoms)
            std::fill(row.begin(), row.end(), nullptr);
        PlaceAtoms();
    }
    PlaySuccess(true);
}

void AtomixSurface::Restart()
{
    if (m_ended || m_board.IsSolved())
        return;
    // A slide under way stops where it is; its atom goes home with the rest.
    if (m_movingAtom != nullptr) {
        for (const std::shared_ptr<KeyedAnimation>& slide : m_movingAtom->GetAnimations(kAnimationPosition))
            slide->SetFinished(true);
        m_movingAtom->RemoveAnimations(kAnimationPosition);
        m_movingAtom->SetOffset(TVec2(0.0f, 0.0f));
        // Without a moving atom StepMove does nothing, so the broken-off slide cannot land on the
        // fresh board or count as a finished move.
        m_movingAtom = nullptr;
    }
    m_target = AtomixBoard::Cell();
    m_dragging = false;
    // SetBoard takes its grid by value, so the stored start survives for further restarts.
    m_board.SetBoard(m_startBoard);
    for (std::vector<VisualItemSet*>& row : m_cellAtoms)
        std::fill(row.begin(), row.end(), nullptr);
    PlaceAtoms();
    SelectCell(AtomixBoard::Cell());
    UnlockInput();
}

void AtomixSurface::PlaySuccess(bool skipped)
{
    if (m_ended)
        return;
    // Set before anything is started, so the end runs once and later calls to Skip and Restart are
    // refused.
    m_ended = true;
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kSuccessAnimation);
    // The two ways to end exclude each other: with an end callback, Complete takes over and the
    // switch to the map is not queued.
    if (GetEndCallback().IsNotEmpty()) {
        Complete(skipped);
        return;
    }
    HidePlayButtons();
    GetSceneLogicInterface().QueueDelayedLuaCall(kMapSwitch, int(kMapSwitchDelayMs), str(),
                                                 kDelayedCallPriority, str());
}

void AtomixSurface::Activate()
{
    MiniGameSurface::Activate();
    // A slide still running or a solved board keeps the input locked.
    if (!m_board.IsMoving() && !m_board.IsSolved())
        UnlockInput();
}

} // namespace zandor_interactive
