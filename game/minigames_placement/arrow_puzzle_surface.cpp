/*
 * Puts the arrow puzzle on screen and passes the mouse on to ArrowPuzzleModel, which decides what
 * happens to the pieces. The level's layout goes into the model, a deal creates the pieces, and
 * cloned arrow pictures are then kept in step with them by index. After a change in the model the
 * piece concerned has to be shown again, since position, rotation and tint are copied to its
 * pictures. A turn runs on a timer and reaches the model when that timer finishes. Placing a
 * piece, by a drop or by a turn, leads to the check for a solved board.
 */
#include "game/minigames_placement/arrow_puzzle_surface.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/sequencer.h"
#include "game/dialogs/game_window.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kTypeName = "arrow_puzzle_surface";
const char* const kPieceTemplate = "%s_pr_piece";
const char* const kPatternTemplate = "%s_pr_smallpiece";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
const char* const kOnePieceRegion = "mg_secret_cave_rg_tutorialonepiece";
const char* const kWrongItemRegion = "mg_secret_cave_rg_tutorialwrongitem";
const char* const kPickGuide = "arrow_puzzle_item_pick";
constexpr float kQuarterDegrees = 90.0f;
constexpr float kTwoPi = 6.2831853f;
// Half the 50 pixels of a board cell, so the pattern is laid out at half the board's size.
constexpr float kPatternPitch = 25.0f;
// Indexed by ArrowPuzzleModel::Match, so the order must stay unjudged, wrong, right.
const TColor kTints[3] = {TColor(1.0f, 1.0f, 1.0f, 1.0f), TColor(0.6f, 0.6f, 1.0f, 1.0f),
                          TColor(0.8f, 0.8f, 0.8f, 1.0f)};

void EnableWithItem(VisualItemSet* set)
{
    // The set and its current item each have their own switch, and both are turned on here. A set
    // without an item is allowed.
    set->SetEnabled(true);
    if (VisualItem* item = set->GetCurrentItem())
        item->SetEnabled(true);
}

} // namespace

ArrowPuzzleSurface::ArrowPuzzleSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
}

ArrowPuzzleSurface::~ArrowPuzzleSurface()
{
    // The handlers refer to this object, so they are taken off before it goes. Without a timer
    // BuildVisuals did not get that far, and there is no subscription to undo.
    if (m_turnTimer)
        Unsubscribe(new ParametricHandler<ArrowPuzzleSurface, std::shared_ptr<Sequencer>>(
                        this, &ArrowPuzzleSurface::OnTurnFinished),
                    m_turnTimer->Finished);
    UnhookRenderLayer(m_freeLayer,
                      new SimpleHandler<ArrowPuzzleSurface>(this, &ArrowPuzzleSurface::DrawFreePieces));
    ClearBoard();
}

void ArrowPuzzleSurface::Update()
{
    MiniGameSurface::Update();
    // The turn timer is advanced from here; without this call a turn would not finish and its
    // piece would stay in mid-turn.
    if (IsConfigured() && m_turnTimer)
        m_turnTimer->Update();
}

void ArrowPuzzleSurface::ReadConfiguration()
{
    // Nothing puzzle-wide: the board is the level's.
}

void ArrowPuzzleSurface::ReadLevel()
{
    TLuaTable* level = GetVisitConfiguration();
    std::unique_ptr<TLuaTable> layout = level->GetTable("layout");
    if (!layout)
        FatalError(Format("Arrow puzzle %s has no layout table", GetName()));
    m_hasLayout = true;
    // The script's tables count from 1, so cell (0, 0) is read from entry 1 of row 1. A missing
    // row or number leaves its cells absent, and any number above 0 makes a cell present.
    for (int row = 0; row < ArrowPuzzleModel::kRows; ++row) {
        std::unique_ptr<TLuaTable> cells = layout->GetTableAt(row + 1);
        for (int column = 0; column < ArrowPuzzleModel::kColumns; ++column)
            m_model.SetPresent(column, row, cells && cells->GetNumberAt(column + 1, 0.0) > 0.0);
    }
    m_reliefName = level->GetString("relief", str());
    m_patternPosition = TVec2(float(level->GetNumber("pattern_position_x", 636.0)),
                              float(level->GetNumber("pattern_position_y", 61.0)));
    m_boardPosition = TVec2(float(level->GetNumber("board_position_x", 128.0)),
                            float(level->GetNumber("board_position_y", 58.0)));
    // The model works out the cell centres for snapping, so it needs the same origin as the board
    // in the picture.
    m_model.SetBoardPosition(m_boardPosition);
}

void ArrowPuzzleSurface::BuildVisuals()
{
    if (std::shared_ptr<BasicSurface> over = GetOverSurface())
        if (over->IsOfKind(BorderSurface::kKind))
            std::static_pointer_cast<BorderSurface>(over)->SetCloseButtonVisible(true);
    VisualItemManager& items = *GetItemManager();
    // Switches off the reliefs and the arrow templates, both of whose names contain "piece". This
    // comes before the level's relief is chosen and the clones are made, so that it cannot hide
    // those.
    for (const char* text : {"_pr_relief", "piece"}) {
        VisualItemSetList sets;
        items.FindSetsContaining(sets, text);
        SetSetListEnabled(sets, false);
    }
    LoadConfigurationTable();
    // The flag is set in ReadLevel alone, so this also catches a load that did not get there.
    if (!m_hasLayout)
        FatalError(Format("Arrow puzzle %s has no layout table", GetName()));
    if (m_reliefName.IsNotEmpty()) {
        m_relief = items.GetSet(m_reliefName, false);
        EnableWithItem(m_relief);
    }
    // The marks show only where the first deal puts an example.
    for (const char* region : {kOnePieceRegion, kWrongItemRegion})
        if (VisualItemSet* mark = items.GetSet(region, true))
            mark->SetEnabled(false);
    // Seeded once here and not in Restart: the first deal is the same whenever the puzzle is
    // built, and later deals go on from where the generator stands.
    m_random.Seed(kSeed);
    Restart();

    m_freeLayer = HookRenderLayer(
        items, kFreeLayer, new SimpleHandler<ArrowPuzzleSurface>(this, &ArrowPuzzleSurface::DrawFreePieces));
    items.GetSetContaining(kPlacedLayer, false)->SetEnabled(false);

    m_turnTimer = CreateBasicSequencer(kTurnMs, true, true);
    Subscribe(new ParametricHandler<ArrowPuzzleSurface, std::shared_ptr<Sequencer>>(
                  this, &ArrowPuzzleSurface::OnTurnFinished),
              m_turnTimer->Finished);

    // Examples belong to the first deal, so they are placed here rather than in Restart. Placing
    // them moves pieces that were already shown, hence the loop that shows them again; it has to
    // run before the marks, which take their positions from the pictures.
    const ArrowPuzzleModel::TutorialExamples examples = m_model.PlaceTutorialExamples(m_random);
    for (size_t piece = 0; piece < m_halves.size(); ++piece)
        ShowPiece(piece);
    if (examples.onePiece >= 0)
        ShowExampleMark(kOnePieceRegion, examples.onePiece,
                        m_halves[size_t(examples.onePiece)][0]->GetCenter());
    if (examples.wrongPiece >= 0)
        ShowExampleMark(kWrongItemRegion, examples.wrongPiece,
                        m_halves[size_t(examples.wrongPiece)][size_t(examples.wrongHalf)]->GetCenter());
}

void ArrowPuzzleSurface::ShowExampleMark(const char* region, int piece, const TVec2& at)
{
    // The region is optional: a scene without it gets no mark. The piece is remembered with the
    // mark so that picking up that piece can hide it.
    VisualItemSet* mark = GetItemManager()->GetSet(region, true);
    if (mark == nullptr)
        return;
    mark->SetPosition(at);
    EnableWithItem(mark);
    m_exampleMarks.push_back({mark, piece});
}

void ArrowPuzzleSurface::HideExampleMarks(int piece)
{
    // A mark tells about a piece as the first deal laid it: once the player
    // takes that piece, or the board is dealt again, it would point at
    // nothing or at the wrong thing.
    for (auto it = m_exampleMarks.begin(); it != m_exampleMarks.end();) {
        // A negative piece hides all marks.
        if (piece < 0 || it->piece == piece) {
            it->mark->SetEnabled(false);
            // Erasing already yields the next mark, so the iterator advances by itself only in the
            // other branch.
            it = m_exampleMarks.erase(it);
        } else {
            ++it;
        }
    }
}

void ArrowPuzzleSurface::ClearBoard()
{
    // The destructor also comes through here, and there may be no item manager; the pointers are
    // then dropped without deleting the sets.
    VisualItemManager* items = GetItemManager();
    for (VisualItemSet*& set : m_pattern) {
        if (set != nullptr && items != nullptr)
            DeleteClonedSet(*items, set);
        set = nullptr;
    }
    for (auto& halves : m_halves)
        for (VisualItemSet* set : halves)
            if (set != nullptr && items != nullptr)
                DeleteClonedSet(*items, set);
    // Pictures and pieces are emptied together because they share their indices. The model keeps
    // its layout, so a new deal can follow at once.
    m_halves.clear();
    m_model.Clear();
}

VisualItemSet* ArrowPuzzleSurface::CloneArrow(const char* format, uint32_t arrow)
{
    // The arrow code is the last part of the name: the piece format with arrow 2 gives the
    // surface's name followed by "_pr_piece2".
    const str name = Format(format, GetName()) + Format("%u", arrow);
    VisualItemSet* clone = CloneTemplate(*GetItemManager(), name, m_clones);
    if (clone == nullptr)
        FatalError(Format("Arrow puzzle %s has no arrow template %s", GetName(), name));
    return clone;
}

void ArrowPuzzleSurface::Restart()
{
    // Marks, the running turn and the old pictures go before the new deal. A turn timer left
    // running could otherwise finish while the new pieces are lying there.
    HideExampleMarks(-1);
    StopTurn();
    ClearBoard();
    // The button comes back only if OnSolved hid it.
    if (m_skipHidden) {
        if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
            hud->SetSkipButtonVisible(true);
        m_skipHidden = false;
    }
    // A layout that cannot be tiled is not fatal: a warning is logged, and the pattern is still
    // drawn from the arrows, but there are no pieces to play with.
    const bool tiled = m_model.TileBoard(m_random);
    if (!tiled)
        LogWarning("ARROWS", Format("Arrow puzzle %s: its layout cannot be cut into pieces", GetName()));
    m_model.AssignArrows(m_random);
    if (tiled)
        m_model.CreatePieces(m_random);
    CreatePieceSets();
    CreatePattern();
}

void ArrowPuzzleSurface::CreatePieceSets()
{
    const std::vector<ArrowPuzzleModel::Piece>& pieces = m_model.GetPieces();
    m_halves.assign(pieces.size(), {nullptr, nullptr});
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The picture is chosen by the half's own, unturned arrow. Turns are shown by rotating it,
        // so the clone can stay for the whole deal.
        m_halves[i][0] = CloneArrow(kPieceTemplate, pieces[i].halves[0].arrow);
        m_halves[i][1] = CloneArrow(kPieceTemplate, pieces[i].halves[1].arrow);
        ShowPiece(i);
    }
}

void ArrowPuzzleSurface::CreatePattern()
{
    for (int row = 0; row < ArrowPuzzleModel::kRows; ++row) {
        for (int column = 0; column < ArrowPuzzleModel::kColumns; ++column) {
            if (!m_model.IsPresent(column, row))
                continue;
            VisualItemSet* set = CloneArrow(kPatternTemplate, m_model.GetArrow(column, row));
            // With the default position, column 2 of row 1 lands at (636 + 50, 61 + 25) = (686,
            // 86).
            set->SetPosition(TVec2(m_patternPosition.x + kPatternPitch * float(column),
                                   m_patternPosition.y + kPatternPitch * float(row)));
            EnableWithItem(set);
            m_pattern[size_t(row * ArrowPuzzleModel::kColumns + column)] = set;
        }
    }
}

void ArrowPuzzleSurface::ShowPiece(size_t piece)
{
    const ArrowPuzzleModel::Piece& p = m_model.GetPieces()[piece];
    const float degrees = float(p.turn) * kQuarterDegrees;
    for (int half = 0; half < 2; ++half) {
        VisualItemSet* set = m_halves[piece][size_t(half)];
        const float side = half == 0 ? 1.0f : -1.0f;
        // The half is put where it would lie unturned and then rotated about the piece's centre.
        // For a centre at x 178 the first half goes to 153, and its pivot of +25 leads back to
        // 178; the second half mirrors this.
        set->SetPosition(TVec2(p.centre.x - side * ArrowPuzzleModel::kHalfSpacing, p.centre.y));
        ShowConstantRotation(*set, degrees, TVec2(side * ArrowPuzzleModel::kHalfSpacing, 0.0f));
        set->SetTint(kTints[p.halves[half].match]);
    }
}

void ArrowPuzzleSurface::DrawPiece(size_t piece)
{
    for (VisualItemSet* set : m_halves[piece])
        if (VisualItem* item = FirstItemOf(set))
            item->Draw(1, true, VisualItem::kDrawWhenDisabled);
}

void ArrowPuzzleSurface::DrawFreePieces()
{
    // The list's order is the stacking order. The held piece comes last, so it passes over the
    // free ones.
    for (size_t piece : m_model.GetFreePieces())
        DrawPiece(piece);
    if (m_model.GetHeldPiece() >= 0)
        DrawPiece(size_t(m_model.GetHeldPiece()));
}

bool ArrowPuzzleSurface::HitHalf(size_t piece, int half, const TPoint& point) const
{
    // A half without an item or image cannot be hit. The position comes from the model, and the
    // item's rotation is divided by two pi to make it a fraction of a full turn: a quarter turn
    // becomes 0.25.
    const VisualItem* item = FirstItemOf(m_halves[piece][size_t(half)]);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        return false;
    return image->HitTestAt(TVec2(1.0f, 1.0f), m_model.GetHalfCentre(piece, half), point, 2,
                            item->GetRotation() / kTwoPi);
}

void ArrowPuzzleSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (m_model.IsFinished())
        return;
    const bool picked =
        m_model.Press(point, CurrentClockMs(),
                      [this](size_t piece, int half, const TPoint& p) { return HitHalf(piece, half, p); });
    handled = picked;
    if (!picked)
        return;
    // The piece no longer lies as the example showed it. Showing it again also clears its tint,
    // because picking it up makes the model forget its judgement.
    HideExampleMarks(m_model.GetHeldPiece());
    ShowPiece(size_t(m_model.GetHeldPiece()));
    PlaySoundFromDatabase("arrows_piece_pick", 1.0f, false, 0, 0);
    TriggerGuidesByName(kPickGuide);
}

void ArrowPuzzleSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    // The model refuses a move with nothing in the hand, and the event is then left for others.
    if (!m_model.Move(point))
        return;
    ShowPiece(size_t(m_model.GetHeldPiece()));
    handled = true;
}

void ArrowPuzzleSurface::StartTurn(size_t piece)
{
    // Both halves run on one timeline, so they turn as one piece, each about the piece's centre as
    // seen from its own.
    std::shared_ptr<Sequencer> timeline = CreateBasicSequencer(kTurnMs, true, false);
    const TVec2 c = m_model.GetPieces()[piece].centre;
    for (int half = 0; half < 2; ++half) {
        const TVec2 h = m_model.GetHalfCentre(piece, half);
        m_halves[piece][size_t(half)]->AddAnimation(
            kAnimationRotation,
            CreateTimedKeyAnimation(kQuarterDegrees, 500, TVec2(c.x - h.x, c.y - h.y), timeline));
    }
    // The pictures start turning, but the model keeps the old turn until this separate timer
    // finishes and OnTurnFinished is called.
    m_turnTimer->Restart();
    PlaySoundFromDatabase("arrows_piece_rotate", 1.0f, false, 0, 0);
}

void ArrowPuzzleSurface::StopTurn()
{
    // The first Restart runs before BuildVisuals has made the timer.
    if (!m_turnTimer)
        return;
    m_turnTimer->Pause();
    m_turnTimer->Seek(0.0f);
}

void ArrowPuzzleSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseUp(point, handled);
    // Read before the release, which may empty the hand; the cases below still need the index.
    const int held = m_model.GetHeldPiece();
    switch (m_model.OnRelease(point, CurrentClockMs())) {
    case ArrowPuzzleModel::Release::Nothing:
    // These two leave the handled flag as the base class set it.
    case ArrowPuzzleModel::Release::KeptHeldUnhandled:
        return;
    case ArrowPuzzleModel::Release::Turned:
        StartTurn(size_t(held));
        break;
    case ArrowPuzzleModel::Release::Placed:
        ShowPiece(size_t(held));
        PlaySoundFromDatabase("arrows_piece_place", 1.0f, false, 0, 0);
        handled = true;
        OnSolved(false);
        return;
    case ArrowPuzzleModel::Release::NotPlaced:
        PlayFailedDropSound(GetName());
        break;
    case ArrowPuzzleModel::Release::KeptHeld:
        break;
    }
    handled = true;
}

void ArrowPuzzleSurface::OnMouseLeave()
{
    m_model.Leave();
}

void ArrowPuzzleSurface::OnTurnFinished(std::shared_ptr<Sequencer>)
{
    // Read before FinishTurn, which ends the turn. A negative index means that no turn is under
    // way.
    const int piece = m_model.GetTurningPiece();
    if (piece < 0)
        return;
    const bool placed = m_model.FinishTurn();
    ShowPiece(size_t(piece));
    // A turn can put the last piece right, so it needs the same check as a drop.
    if (placed)
        OnSolved(false);
}

bool ArrowPuzzleSurface::OnSolved(bool skipped)
{
    // A finished puzzle completes only once, until it is restarted.
    if (m_model.IsFinished())
        return true;
    if (!skipped && !m_model.IsSolved())
        return false;
    // Set before Complete, so a call that comes back here during completion ends at the check
    // above.
    m_model.SetFinished(true);
    Complete(skipped);
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetSkipButtonVisible(false);
        // Remembered so that Restart can bring the button back.
        m_skipHidden = true;
    }
    return true;
}

void ArrowPuzzleSurface::Skip()
{
    if (m_model.IsFinished())
        return;
    MiniGameSurface::Skip();
    // The hand and the turn are stopped before the pieces go home, or a late turn could move one
    // off again.
    m_model.LetGo();
    StopTurn();
    HideExampleMarks(-1);
    m_model.MoveAllHome();
    for (size_t piece = 0; piece < m_halves.size(); ++piece)
        ShowPiece(piece);
    // A skip is not checked for being solved, so even a board without pieces can be finished this
    // way.
    OnSolved(true);
}

} // namespace zandor_interactive
