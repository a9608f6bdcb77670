/*
 * Connects the tangram model to pictures, mouse, sound, Lua and the ending of the puzzle. The
 * configuration fills the model with figures, and Restart measures the pictures and has the model
 * scatter the pieces. After that, input changes the model first and ShowPiece copies centre and
 * turn to the picture. Drops, finished turns and the developer key end in OnSolved, which judges
 * the model and completes the puzzle at most once per restart. The dig site variant ties pieces to
 * inventory items and scene states; the other two variants adjust the HUD on activation.
 */
#include "game/minigames_placement/tangram_surface.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/inventory/inventory_entry.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kTypeName = "tangram_surface";
// The sets are numbered from one: piece 0 is looked up as _pr_part1.
const char* const kPieceSet = "_pr_part%u";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
constexpr float kStepDegrees = 45.0f;
constexpr float kTwoPi = 6.2831853f;
constexpr int kPlaceNextKey = 'A';

// Remembers which surface the Lua enable function acts on. The constructor and Activate bind it,
// the destructor releases it.
SurfaceLuaName g_enableName;

int SetTangramPuzzleEnabled(lua_State* L)
{
    auto* tangram = static_cast<TangramSurface*>(g_enableName.GetOwner());
    // A script may call this while no tangram exists; that is logged and does not stop the script.
    if (tangram == nullptr) {
        LogWarning("TANGRAM", Format("%s: no tangram puzzle is shown", TangramSurface::kEnableFunction));
        return 0;
    }
    // Lua counts nil and a missing argument as false, so a call without arguments disables the
    // puzzle, while the number 0 enables it.
    tangram->SetPuzzleEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

} // namespace

// The registered function is free and holds no surface, so it can stay published while tangrams
// come and go; g_enableName picks the target at each call.
void TangramSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kEnableFunction, &SetTangramPuzzleEnabled);
}

void TangramSurface::WithdrawLuaFunctions()
{
    UnregisterLuaFunction(kEnableFunction);
}

TangramSurface::TangramSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
    m_binding = g_enableName.Bind(this);
    // This timer marks the end of a turn for the model. The picture's animation gets a sequencer
    // of its own with the same kTurnMs, so both end together.
    m_turnTimer = CreateBasicSequencer(kTurnMs, true, true);
    Subscribe(new ParametricHandler<TangramSurface, std::shared_ptr<Sequencer>>(
                  this, &TangramSurface::OnRotationFinished),
              m_turnTimer->Finished);
}

// Undoes what the constructor and BuildVisuals hooked up, so that no handler is left pointing at a
// destroyed surface. The handlers are built anew from the same object and method, since the first
// ones were not kept.
TangramSurface::~TangramSurface()
{
    g_enableName.Release(m_binding);
    Unsubscribe(new ParametricHandler<TangramSurface, std::shared_ptr<Sequencer>>(
                    this, &TangramSurface::OnRotationFinished),
                m_turnTimer->Finished);
    UnhookRenderLayer(m_freeLayer,
                      new SimpleHandler<TangramSurface>(this, &TangramSurface::OnFreePartsRender));
}

void TangramSurface::Update()
{
    MiniGameSurface::Update();
    // OnRotationFinished waits for this timer, so it has to be advanced with the surface.
    m_turnTimer->Update();
}

void TangramSurface::ReadConfiguration()
{
    std::unique_ptr<TLuaTable> configuration =
        GetTypeScriptTable() ? GetTypeScriptTable()->GetTable("configuration_table") : nullptr;
    if (!configuration)
        FatalError(Format("Tangram %s has no configuration table", GetName()));
    m_inventoryNeeded = configuration->GetBool("inventory_needed", false);
    m_startsDisabled = configuration->GetBool("starts_disabled", false);
    std::unique_ptr<TLuaTable> solutions = configuration->GetTable("solutions");
    // At least one figure is required because Restart takes the kinds of the pieces from the first
    // one.
    if (!solutions || solutions->GetLength() == 0)
        FatalError(Format("Tangram %s has no figure", GetName()));
    // Lua arrays count from one; the slot tables below are read at j + 1 for the same reason.
    for (unsigned i = 1; i <= solutions->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = solutions->GetTableAt(i);
        if (!entry)
            FatalError(Format("Tangram %s: figure %u is not a table", GetName(), i));
        TangramModel::Figure figure;
        figure.name = entry->GetString("name", str());
        if (figure.name.IsEmpty())
            FatalError("Can't read parameter 'name'");
        VisualItemSetList pictures;
        // The sets are searched by the lower-cased name, so a figure "House" finds "_pr_house",
        // while m_pictures keeps the name as written, as ShowFigure looks it up.
        GetItemManager()->FindSetsContaining(pictures, (str("_pr_") + figure.name).ToLower());
        VisualItemSetList& kept = m_pictures[figure.name];
        // Pictures are appended: two entries of one name pool their pictures, although AddFigure
        // lets the later one replace the slots.
        kept.insert(kept.end(), pictures.begin(), pictures.end());
        for (int j = 0; j < TangramModel::kPieces; ++j) {
            std::unique_ptr<TLuaTable> slot = entry->GetTableAt(j + 1);
            if (!slot)
                FatalError(
                    Format("Tangram %s: figure %s has no slot table %d", GetName(), figure.name, j + 1));
            TangramModel::Slot& s = figure.slots[size_t(j)];
            s.kind = slot->GetInteger("piece_type", 0);
            s.orientation = slot->GetInteger("piece_orientation", 0);
            // The shift of 50 belongs to the stored position, and the model's centre offset comes
            // on top. A slot_x of 227 and slot_y of 195 become (227, 245), with the piece centre
            // at (488, 306).
            s.position =
                TVec2(float(slot->GetNumber("slot_x", -1.0)), float(slot->GetNumber("slot_y", -1.0)) + 50.0f);
            if (s.kind < 0)
                FatalError(Format("Tangram %s: figure %s, slot %d has a negative piece type", GetName(),
                                  figure.name, j + 1));
            // Eight steps of 45 degrees make a full turn, so 0 to 7 covers every distinct
            // orientation.
            if (s.orientation < 0 || s.orientation > 7)
                FatalError(Format("Tangram %s: figure %s, slot %d has an orientation outside 0 to 7",
                                  GetName(), figure.name, j + 1));
        }
        m_model.AddFigure(figure);
    }
    m_model.SetCommutative(configuration->GetBool("big_triangles_commutative", true),
                           configuration->GetBool("small_triangles_commutative", true));
}

void TangramSurface::ReadLevel()
{
    TLuaTable* level = GetVisitConfiguration();
    // Read here but run at the end of BuildVisuals; without a visit configuration the script stays
    // empty and is passed over.
    m_beginScript = level ? level->GetString("lua_on_begin", str()) : str();
}

VisualItemSet* TangramSurface::FindPieceSet(int piece) const
{
    return GetItemManager()->GetSetContaining(Format(kPieceSet, unsigned(piece + 1)), false);
}

void TangramSurface::BuildVisuals()
{
    LoadConfigurationTable();
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the seed is 0 and the scatter comes out the same each time.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);
    Restart();
    // Must follow Restart, which sets the state to Active.
    if (m_startsDisabled)
        m_model.SetState(TangramModel::State::Disabled);
    VisualItemManager& items = *GetItemManager();
    m_freeLayer = HookRenderLayer(
        items, kFreeLayer, new SimpleHandler<TangramSurface>(this, &TangramSurface::OnFreePartsRender));
    items.GetSetContaining(kPlacedLayer, false)->SetEnabled(false);
    if (AnimationManager* animations = GetAnimationManager())
        if (std::shared_ptr<KeyedAnimation> box = animations->GetAnimation("OpenBox", true)) {
            // Holds the box animation at its first frame: rewound and paused, then updated once so
            // that the pictures take that pose.
            if (std::shared_ptr<Sequencer> timeline = box->GetSequencer()) {
                timeline->Seek(0.0f);
                timeline->Pause();
            }
            box->Update(true);
        }
    // Runs last, so a script that calls the enable function overrides the state set above.
    if (m_beginScript.IsNotEmpty())
        if (TScript* script = GetGameScript())
            script->DoLuaString(m_beginScript);
}

void TangramSurface::StopTurn()
{
    // Cleared before the timer is touched: should pausing or rewinding signal Finished,
    // OnRotationFinished finds no piece and adds no turn.
    m_turning = -1;
    m_turnTimer->Pause();
    m_turnTimer->Seek(0.0f);
}

// Copies one piece from the model to its picture and has to follow a change of centre or
// orientation. Orientation 3, for example, shows as 135 degrees.
void TangramSurface::ShowPiece(int piece)
{
    VisualItemSet* set = m_sets[size_t(piece)];
    const TangramModel::Piece& p = m_model.GetPiece(piece);
    set->SetPosition(p.centre);
    ShowConstantRotation(*set, float(p.orientation) * kStepDegrees, TVec2(0.0f, 0.0f));
    set->Update();
}

void TangramSurface::ShowFigure(const TangramModel::Figure* figure, bool shown)
{
    // A judgement may carry no figure; that and a figure without pictures are both accepted.
    if (figure == nullptr)
        return;
    auto found = m_pictures.find(figure->name);
    if (found != m_pictures.end())
        SetSetListEnabled(found->second, shown);
}

// Order matters here. The running turn stops first, then the reaches are measured, and only then
// does the model scatter, because it needs the reaches to keep pieces clear of one another.
// Showing the pieces comes last, once they have their new places.
void TangramSurface::Restart()
{
    StopTurn();
    m_clicks.Reset();
    for (const auto& [name, figure] : m_model.GetFigures())
        ShowFigure(&figure, false);
    for (int i = 0; i < TangramModel::kPieces; ++i) {
        m_sets[size_t(i)] = FindPieceSet(i);
        // Half the picture's diagonal: as far as it reaches, however turned.
        const VisualItem* item = FirstItemOf(m_sets[size_t(i)]);
        const Image* image = item != nullptr ? item->GetImage() : nullptr;
        const TVec2 size = image != nullptr ? image->GetSize() : TVec2(0.0f, 0.0f);
        // A picture of 300 by 400 reaches 250 pixels. A piece without a picture gets 0 and may be
        // scattered anywhere.
        m_model.SetReach(i, std::hypot(size.x, size.y) / 2.0f);
    }
    m_model.Restart(m_random);
    for (int i = 0; i < TangramModel::kPieces; ++i) {
        VisualItemSet* set = m_sets[size_t(i)];
        // A turn cut short by the restart would otherwise go on rotating the picture on top of its
        // new orientation.
        set->RemoveAnimations(kAnimationRotation);
        set->RemoveAnimations(kAnimationTransparency);
        // The sets stay disabled during play, as OnFreePartsRender draws the pieces itself in the
        // model's order.
        set->SetEnabled(false);
        ShowPiece(i);
    }
}

// Enabling a solved puzzle makes it playable again, but the model keeps its completion flag, so it
// cannot complete again before a restart.
void TangramSurface::SetPuzzleEnabled(bool enabled)
{
    m_model.SetState(enabled ? TangramModel::State::Active : TangramModel::State::Disabled);
}

void TangramSurface::Activate()
{
    MiniGameSurface::Activate();
    // Another tangram may have bound the name since construction; activation claims it for this
    // one.
    m_binding = g_enableName.Bind(this);
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false);
    if (!hud)
        return;
    if (m_inventoryNeeded)
        hud->SetSceneInteractionFlag(true);
    // A disabled or finished puzzle shows neither button.
    const bool active = m_model.GetState() == TangramModel::State::Active;
    hud->SetResetButtonVisible(active);
    hud->SetSkipButtonVisible(active);
}

void TangramSurface::OnFreePartsRender()
{
    // Once the puzzle is Done the loose pieces vanish and the figure's own pictures, enabled in
    // OnSolved, stand in their place.
    if (m_model.GetState() != TangramModel::State::Active)
        return;
    auto draw = [this](int piece) {
        if (VisualItem* item = FirstItemOf(m_sets[size_t(piece)]))
            item->Draw(1, false, VisualItem::kDrawWhenDisabled);
    };
    for (int piece : m_model.GetDrawOrder())
        if (m_model.GetPiece(piece).available)
            draw(piece);
    // The held piece is not part of the drawing order; drawn last, it lies on top of the others.
    if (m_model.GetHeld() >= 0)
        draw(m_model.GetHeld());
}

bool TangramSurface::HitPiece(int piece, const TPoint& point) const
{
    const VisualItem* item = FirstItemOf(m_sets[size_t(piece)]);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        return false;
    // Tests against the picture as it is turned at the moment. Dividing by two pi changes the
    // rotation from radians to a share of a full turn: a quarter turn is 0.25.
    return image->HitTestAt(TVec2(1.0f, 1.0f), m_sets[size_t(piece)]->GetCenter(), point, 2,
                            item->GetRotation() / kTwoPi);
}

void TangramSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    GameplaySurface::OnMouseDown(point, handled);
    if (m_model.GetState() != TangramModel::State::Active)
        return;
    // Time and point of the press are kept for OnMouseUp, which tells a click from a drag by them.
    m_clicks.Press(CurrentClockMs());
    m_pressPoint = point;
    handled = false;
    // No piece is taken while one turns, because the model learns the new orientation only when
    // the timer ends.
    if (m_model.GetHeld() >= 0 || m_turnTimer->IsRunning())
        return;
    handled = m_model.TakeAt(point, [this](int piece, const TPoint& p) { return HitPiece(piece, p); }) >= 0;
}

void TangramSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    const int held = m_model.GetHeld();
    if (held < 0)
        return;
    m_model.MoveHeldTo(point);
    // The position comes from the model and not from the pointer, since MoveHeldTo adds the grab
    // offset and keeps the centre inside the drag area.
    m_sets[size_t(held)]->SetPosition(m_model.GetPiece(held).centre);
    handled = true;
}

void TangramSurface::DropHeldPiece()
{
    m_model.LetGo();
}

// Ends a drag. A release that TakeRelease accepts near the press point is a click and starts a
// turn of one step; elsewhere it is a placement with its own sound. Either way the piece leaves
// the hand and the position is judged.
void TangramSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseUp(point, handled);
    const int held = m_model.GetHeld();
    if (held < 0)
        return;
    if (m_clicks.TakeRelease(CurrentClockMs())) {
        if (IsWithinClickRadius(m_pressPoint, point)) {
            if (m_turnTimer->IsRunning())
                return;
            // The piece is let go below, long before its turn ends, so OnRotationFinished needs
            // its number from here.
            m_turning = held;
            m_sets[size_t(held)]->AddAnimation(
                kAnimationRotation, CreateTimedKeyAnimation(kStepDegrees, kTurnMs, TVec2(0.0f, 0.0f),
                                                            CreateBasicSequencer(kTurnMs, true, false)));
            m_turnTimer->Restart();
            PlaySoundFromDatabase("tangram_piece_rotate", 1.0f, false, 0, 0);
        } else {
            PlaySoundFromDatabase("tangram_piece_place", 1.0f, false, 0, 0);
        }
    }
    DropHeldPiece();
    handled = true;
    // After a click this still judges the old orientation; OnRotationFinished judges again with
    // the new one.
    OnSolved(false);
}

// Leaving the window puts the piece down where it was last shown, without judging the figure.
void TangramSurface::OnMouseLeave()
{
    m_model.LetGo();
}

void TangramSurface::OnRotationFinished(std::shared_ptr<Sequencer>)
{
    if (m_turning < 0)
        return;
    TangramModel::Piece& piece = m_model.GetPiece(m_turning);
    // The mask wraps the step count: 7 + 1 = 8 becomes 0, which keeps the orientation in 0 to 7.
    piece.orientation = (piece.orientation + 1) & 7;
    ShowPiece(m_turning);
    m_turning = -1;
    OnSolved(false);
}

// Judges the position, or with force ends the puzzle as skipped. True means that a figure is
// formed or the end was forced, also when the completion happened earlier. Complete runs only on
// the first completion since a restart; its argument tells a skip from a solution.
bool TangramSurface::OnSolved(bool force)
{
    if (force) {
        // Completes once until a restart: a forced end after completion
        // changes nothing.
        if (m_model.HasCompleted())
            return true;
        const TangramModel::Judgement judgement = m_model.Skip();
        // Skip may move any of the pieces in the model, so their pictures are all brought up to
        // date.
        for (int i = 0; i < TangramModel::kPieces; ++i)
            ShowPiece(i);
        ShowFigure(judgement.figure, true);
        Complete(true);
        return true;
    }
    const TangramModel::Judgement judgement = m_model.Judge();
    if (judgement.figure == nullptr)
        return false;
    if (judgement.completes) {
        ShowFigure(judgement.figure, true);
        Complete(false);
    }
    return true;
}

void TangramSurface::Skip()
{
    if (m_model.HasCompleted())
        return;
    MiniGameSurface::Skip();
    // A turn still running would end after the pieces are laid out and rotate one of them a step
    // too far.
    StopTurn();
    OnSolved(true);
}

void TangramSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key == kPlaceNextKey && IsDeveloperMode())
        PlaceNextPiece();
}

// Fills one slot per key press. The first unfilled slot gets the piece of the same number, so
// repeated presses build the first figure; with no slot left to fill, the call just judges.
void TangramSurface::PlaceNextPiece()
{
    if (const std::optional<int> slot = m_model.FirstUnfilledSlot()) {
        m_model.PlaceOnSlot(*slot);
        ShowPiece(*slot);
    }
    OnSolved(false);
}

namespace {

PuzzleLogicalBlock* CurrentBlock()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
}

constexpr int kInventoryKinds = 1001;
constexpr int kMisplacedKind = 1;
constexpr int kItemUsed = 1000;
// The state of a piece's switch once it is on the board. UseHeldItem writes it and Restart reads
// it back, so pieces already brought remain after a restart.
constexpr int kPieceBrought = 2;

} // namespace

void DigSiteTangramSurface::ReadLevel()
{
    TangramSurface::ReadLevel();
    TLuaTable* level = GetVisitConfiguration();
    std::unique_ptr<TLuaTable> entries = level ? level->GetTable("unplaced_pieces") : nullptr;
    // Entry i describes piece i, so fewer than seven would leave a piece without an item; extra
    // entries are only logged.
    if (!entries || entries->GetLength() < unsigned(TangramModel::kPieces))
        FatalError(Format("Tangram %s needs seven unplaced pieces", GetName()));
    if (entries->GetLength() > unsigned(TangramModel::kPieces))
        LogWarning("TANGRAM", Format("Tangram %s: unplaced pieces past the seventh are ignored", GetName()));
    m_unplaced.assign(size_t(TangramModel::kPieces), UnplacedPiece());
    for (int i = 0; i < TangramModel::kPieces; ++i) {
        std::unique_ptr<TLuaTable> entry = entries->GetTableAt(i + 1);
        if (!entry)
            FatalError(Format("Tangram %s: unplaced piece %d is not a table", GetName(), i + 1));
        UnplacedPiece& piece = m_unplaced[size_t(i)];
        piece.item = entry->GetString("item", str());
        piece.stateSwitch = entry->GetString("state_switch", str());
        piece.rotation = entry->GetInteger("rotation", 0);
        piece.offsetY = entry->GetInteger("offset_y", 0);
        piece.offsetX = entry->GetInteger("offset_x", 0);
    }
}

void DigSiteTangramSurface::Restart()
{
    TangramSurface::Restart();
    SceneLogicInterface& scene = GetSceneLogicInterface();
    // Runs after the base restart, which makes every piece available. Here those whose switch is
    // not yet set are withdrawn, so they are neither drawn nor taken nor counted for a figure.
    for (size_t i = 0; i < m_unplaced.size(); ++i)
        m_model.GetPiece(int(i)).available = scene.GetLOState(m_unplaced[i].stateSwitch) == kPieceBrought;
}

void DigSiteTangramSurface::Activate()
{
    TangramSurface::Activate();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false))
        hud->SetSceneInteractionFlag(true);
}

void DigSiteTangramSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (m_model.GetState() == TangramModel::State::Disabled)
        return;
    // An inventory item on the pointer is tried first. One that matches no piece falls through to
    // an ordinary press.
    if (std::shared_ptr<InventoryEntry> held = GetGameWindowInterface().GetHeldItem())
        if (UseHeldItem(held->GetName(), point)) {
            handled = true;
            return;
        }
    TangramSurface::OnMouseDown(point, handled);
}

bool DigSiteTangramSurface::UseHeldItem(const str& name, const TPoint& point)
{
    auto entry = std::find_if(m_unplaced.begin(), m_unplaced.end(),
                              [&](const UnplacedPiece& piece) { return piece.item == name; });
    if (entry == m_unplaced.end())
        return false;
    const int index = int(entry - m_unplaced.begin());
    // A piece still in the hand goes down first, so it stays on the board.
    m_model.LetGo();
    TangramModel::Piece& piece = m_model.GetPiece(index);
    piece.centre = TVec2(float(point.x + entry->offsetX), float(point.y + entry->offsetY));
    // The mask brings any configured rotation into 0 to 7: 9 becomes 1 and -1 becomes 7.
    piece.orientation = entry->rotation & 7;
    piece.available = true;
    ShowPiece(index);
    // The grab offset equals the one used for the centre above, so the piece does not jump when
    // the pointer first moves. With a point of (400, 300) and offsets (10, -5) the centre is (410,
    // 295) both times.
    m_model.Hold(index, TVec2(float(entry->offsetX), float(entry->offsetY)));
    SceneLogicInterface& scene = GetSceneLogicInterface();
    scene.SetItemState(name, kItemUsed);
    scene.SetItemState(entry->stateSwitch, kPieceBrought);
    return true;
}

void DigSiteTangramSurface::Skip()
{
    // The base class has the same guard, but its return would not keep the item states below from
    // being set again.
    if (m_model.HasCompleted())
        return;
    TangramSurface::Skip();
    PuzzleLogicalBlock* block = CurrentBlock();
    // Marks the items of the pieces as used, as if the player had brought them. Without a current
    // block, or when an item is not found, the entry is logged and the rest continue.
    for (const UnplacedPiece& entry : m_unplaced) {
        LogicalItem* item = block != nullptr ? block->FindItem(entry.item) : nullptr;
        if (item == nullptr) {
            LogWarning("TANGRAM", Format("Tangram %s: no logical item %s", GetName(), entry.item));
            continue;
        }
        item->SetState(kItemUsed, true);
        for (LogicalItem* child : item->GetChildren()) {
            if (!child->IsOfKind(kInventoryKinds))
                continue;
            if (child->GetState() == uint32_t(kInventoryKinds))
                child->SetState(kItemUsed, true);
            for (LogicalItem* grandchild : child->GetChildren())
                if (grandchild->IsOfKind(kMisplacedKind) && grandchild->GetState() == 1)
                    grandchild->SetState(3, true);
            // Only the first child of this kind is handled; the other children are left as they
            // are.
            break;
        }
    }
}

void DunmoreCaveTangramSurface::Activate()
{
    TangramSurface::Activate();
    // Has to follow the base call, which shows the skip button whenever the puzzle is active.
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false))
        hud->SetSkipButtonVisible(false);
}

void PremiumTangramSurface::Activate()
{
    // The base call sets up the HUD first; hiding it earlier could be undone by the buttons shown
    // there.
    TangramSurface::Activate();
    // The bonus menu's levels have no skip: Back leads to the menu unsolved.
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false))
        hud->HideAdventureHud();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow("HudStatePremiumTangram");
}

} // namespace zandor_interactive
