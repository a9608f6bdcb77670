/*
 * Runs an electrical circuit puzzle on screen: an ElectricalCircuitModel holds the pieces, their
 * wires and the status, while this surface feeds it from Lua tables and mouse input and shows the
 * result. A change to the board takes one path: the model moves the piece, ShowPiece copies its
 * centre and turn to the cloned visual sets, and EvaluateCircuit or OnSolved works out the
 * current, updates the bulbs and reacts to a short circuit or a complete path. m_sets runs
 * parallel to the model's pieces, so one index serves both. Pieces are painted by two render layer
 * handlers, which follow the model's lists. Scripts reach the surface through g_circuitName, and a
 * short circuit comes back later as a delayed Lua reset.
 */
#include "game/minigames_placement/electrical_circuit_surface.h"

#include "game/hud/i_control.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/dialogs/game_window.h"
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;
using Model = ElectricalCircuitModel;

namespace {

const char* const kTypeName = "electrical_circuit_surface";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
// The order matches the lists array in BuildVisuals: left green, left red, right green, right red.
// The number is the row counted from 1, so row 2 of the first format gives "_pr_leftbulb2green".
const char* const kBulbFormats[4] = {"_pr_leftbulb%ugreen", "_pr_leftbulb%ured", "_pr_rightbulb%ugreen",
                                     "_pr_rightbulb%ured"};
const char* const kResetCall = "ElectricalCircuitReset();";
const char* const kMessageParticles = "particles/message_pathwrong.lua";
const char* const kTurnGuide = "ClosePieceMoveTooltip";
constexpr float kQuarterDegrees = 90.0f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kTwoPi = 6.2831853f;
constexpr uint32_t kMessageDelayMs = 4000;
constexpr uint32_t kMessageMs = 4500;
// Both delays count from the short circuit, so the board is reset 4000 ms after the message call
// queued with kMessageDelayMs.
constexpr int kResetDelayMs = 8000;
constexpr uint32_t kReturnedBarMs = 4000;
constexpr uint32_t kBarMs = 2000;
// The state switch value that marks an unplaced piece as brought to the board. Restart compares
// against it, and UseInventoryItem and OnSolved write it, so these must agree.
constexpr int kPieceBrought = 2;
constexpr int kItemUsed = 1000;
constexpr int kItemReturned = 1004;
constexpr int kItemLocked = 1002;
const TColor kInventoryTint(0.85f, 0.85f, 1.0f, 1.0f);
const TColor kBoardTint(1.0f, 1.0f, 1.0f, 1.0f);

SurfaceLuaName g_circuitName;

// The static_cast holds because the constructor and Activate bind nothing but an
// ElectricalCircuitSurface to this name. With no owner it logs a warning and returns null, which
// the Lua functions check before they go on.
ElectricalCircuitSurface* BoundCircuit(const char* function)
{
    auto* circuit = static_cast<ElectricalCircuitSurface*>(g_circuitName.GetOwner());
    if (circuit == nullptr)
        LogWarning("CIRCUIT", Format("%s: no electrical circuit is shown", function));
    return circuit;
}

int ResetFromLua(lua_State*)
{
    if (ElectricalCircuitSurface* circuit = BoundCircuit(ElectricalCircuitSurface::kResetFunction))
        circuit->OnResetCall();
    return 0;
}

// The return value tells Lua how many results were pushed. With no circuit bound it is 0, so a
// script that reads the status gets nil and not a number.
int StatusFromLua(lua_State* L)
{
    ElectricalCircuitSurface* circuit = BoundCircuit(ElectricalCircuitSurface::kStatusFunction);
    if (circuit == nullptr)
        return 0;
    lua_pushnumber(L, circuit->GetCircuitStatus());
    return 1;
}

int StartFromLua(lua_State*)
{
    if (ElectricalCircuitSurface* circuit = BoundCircuit(ElectricalCircuitSurface::kStartFunction))
        circuit->StartCircuit();
    return 0;
}

// Disables the set and its current item too. Templates hidden this way don't disturb the pieces,
// because DrawPiece passes kDrawWhenDisabled.
void Hide(VisualItemSet* set)
{
    set->SetEnabled(false);
    if (VisualItem* item = set->GetCurrentItem())
        item->SetEnabled(false);
}

void ShowSet(VisualItemSet* set, bool shown)
{
    set->SetEnabled(shown);
    if (VisualItem* item = set->GetCurrentItem())
        item->SetEnabled(shown);
}

// A required table of the table; its absence is fatal.
std::unique_ptr<TLuaTable> RequiredTable(TLuaTable* table, const char* key, const str& surface,
                                         const char* where)
{
    // A null table counts as a missing key, so a missing visit table ends in the same fatal
    // message instead of a null dereference.
    std::unique_ptr<TLuaTable> found = table != nullptr ? table->GetTable(key) : nullptr;
    if (!found)
        FatalError(Format("Electrical circuit %s: %s has no table %s", surface, where, key));
    return found;
}

// The index counts from 1, as Lua lists do, and so does the entry number in the message.
std::unique_ptr<TLuaTable> RequiredEntry(TLuaTable& list, unsigned index, const str& surface, const char* key)
{
    std::unique_ptr<TLuaTable> entry = list.GetTableAt(index);
    if (!entry)
        FatalError(Format("Electrical circuit %s: entry %u of %s is not a table", surface, index, key));
    return entry;
}

} // namespace

// The registered functions look up the bound surface at each call and keep no pointer to one, so
// they may stay registered while no circuit is shown.
void ElectricalCircuitSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kResetFunction, &ResetFromLua);
    RegisterLuaFunction(kStatusFunction, &StatusFromLua);
    RegisterLuaFunction(kStartFunction, &StartFromLua);
}

void ElectricalCircuitSurface::WithdrawLuaFunctions()
{
    UnregisterLuaFunction(kResetFunction);
    UnregisterLuaFunction(kStatusFunction);
    UnregisterLuaFunction(kStartFunction);
}

ElectricalCircuitSurface::ElectricalCircuitSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
    // The token identifies this binding and is handed back in the destructor.
    m_binding = g_circuitName.Bind(this);
}

// Handlers go first and the cloned sets last, because the drawing handlers index m_sets. Each
// handler built here must name the same object and method as the one that was subscribed or
// hooked, since that is what identifies it.
ElectricalCircuitSurface::~ElectricalCircuitSurface()
{
    g_circuitName.Release(m_binding);
    StopListeningToDrawer();
    if (m_turnTimer)
        Unsubscribe(new ParametricHandler<ElectricalCircuitSurface, std::shared_ptr<Sequencer>>(
                        this, &ElectricalCircuitSurface::OnTurnFinished),
                    m_turnTimer->Finished);
    UnhookRenderLayer(m_freeLayer, new SimpleHandler<ElectricalCircuitSurface>(
                                       this, &ElectricalCircuitSurface::DrawFreePieces));
    UnhookRenderLayer(m_placedLayer, new SimpleHandler<ElectricalCircuitSurface>(
                                         this, &ElectricalCircuitSurface::DrawPlacedPieces));
    DeletePieceSets();
}

void ElectricalCircuitSurface::Update()
{
    MiniGameSurface::Update();
    // The timer doesn't exist until the end of BuildVisuals, hence the null check. Its Finished
    // event leads to OnTurnFinished, which commits a turn to the model.
    if (IsConfigured() && m_turnTimer)
        m_turnTimer->Update();
}

void ElectricalCircuitSurface::Activate()
{
    MiniGameSurface::Activate();
    // Takes the Lua name again, since another circuit may have bound itself after this one was
    // constructed, and keeps the new token for the destructor.
    m_binding = g_circuitName.Bind(this);
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (!hud)
        return;
    hud->SetSceneInteractionFlag(true);
    // A running game asks UpdateSkipResetButtons, which depends on the items. Before the start and
    // after the end both buttons are hidden.
    if (m_model.GetStatus() == Model::Status::Running) {
        UpdateSkipResetButtons();
    } else {
        hud->SetSkipButtonVisible(false);
        hud->SetResetButtonVisible(false);
    }
}

// Reads one colour's wires of a piece type, each entry being two end numbers and a picture name.
// It needs m_fixedBackground, because offsets are measured from that template's centre. With the
// background at (100, 100) and a wire picture at (110, 95) the offset is (10, -5), so a piece
// centred at (300, 200) gets its wire at (310, 195) before rotation. An absent list leaves both
// vectors as they were.
void ElectricalCircuitSurface::ReadWires(TLuaTable& entry, const char* key, std::vector<Model::Wire>& wires,
                                         std::vector<WirePictures>& pictures, const str& type)
{
    std::unique_ptr<TLuaTable> list = entry.GetTable(key);
    if (!list)
        return;
    const unsigned n = list->GetLength();
    // Both vectors get the same length, because DrawPiece pairs a wire with its pictures by index.
    // Lua entry i is stored at i - 1.
    wires.assign(n, Model::Wire());
    pictures.assign(n, WirePictures());
    VisualItemManager& items = *GetItemManager();
    const TVec2 reference = m_fixedBackground->GetCenter();
    for (unsigned i = 1; i <= n; ++i) {
        std::unique_ptr<TLuaTable> pair = list->GetTableAt(i);
        if (!pair)
            FatalError(Format("Electrical circuit %s: entry %u of %s of piece type %s is not a table",
                              GetName(), i, key, type));
        Model::Wire& wire = wires[i - 1];
        wire.from = int(pair->GetNumberAt(1, 0.0));
        wire.to = int(pair->GetNumberAt(2, 0.0));
        const str picture = pair->GetStringAt(3, str());
        WirePictures& p = pictures[i - 1];
        // The picture name is completed on both sides: on a surface named "s", the picture "a"
        // gives the sets "s_pr_aoff" and "s_pr_aon".
        p.off = items.GetSet(GetName() + "_pr_" + picture + "off", false);
        Hide(p.off);
        p.offOffset = p.off->GetCenter() - reference;
        p.on = items.GetSet(GetName() + "_pr_" + picture + "on", false);
        Hide(p.on);
        p.onOffset = p.on->GetCenter() - reference;
    }
}

void ElectricalCircuitSurface::ReadConfiguration()
{
    std::unique_ptr<TLuaTable> configuration =
        RequiredTable(GetTypeScriptTable(), "configuration_table", GetName(), "the surface script");
    std::unique_ptr<TLuaTable> types =
        RequiredTable(configuration.get(), "piece_types", GetName(), "the configuration");
    m_model.SetGeometry(configuration->GetInteger("board_offset_x", 272),
                        configuration->GetInteger("board_offset_y", 108),
                        configuration->GetInteger("square_size", 69));
    m_endScript = configuration->GetString("lua_on_end", str());
    for (unsigned i = 1; i <= types->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = RequiredEntry(*types, i, GetName(), "piece_types");
        const str name = entry->GetString("name", str());
        // The model's type and the pictures are filed under the same name, and CreatePieceSets
        // later uses a piece's typeName to find the pictures again.
        Model::PieceType& type = m_model.DefineType(name);
        TypePictures& pictures = m_typePictures[name];
        ReadWires(*entry, "green_pairs", type.green, pictures.green, name);
        ReadWires(*entry, "red_pairs", type.red, pictures.red, name);
    }
}

// Collects the whole level in a local value and passes it to the model in one step at the end, so
// the model doesn't see a half-read level. Missing fields take the defaults given here, while
// missing tables or entries that aren't tables are fatal.
void ElectricalCircuitSurface::ReadLevel()
{
    TLuaTable* visit = GetVisitConfiguration();
    Model::Level level;
    const char* const where = "the visit table";
    std::unique_ptr<TLuaTable> distribution =
        RequiredTable(visit, "piece_type_distribution", GetName(), where);
    for (unsigned i = 1; i <= distribution->GetLength(); ++i)
        RequiredEntry(*distribution, i, GetName(), "piece_type_distribution");
    std::unique_ptr<TLuaTable> unplaced = RequiredTable(visit, "unplaced_pieces", GetName(), where);
    for (unsigned i = 1; i <= unplaced->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = RequiredEntry(*unplaced, i, GetName(), "unplaced_pieces");
        Model::UnplacedPiece piece;
        piece.item = entry->GetString("item", str());
        piece.stateSwitch = entry->GetString("state_switch", str());
        piece.piece = entry->GetString("piece", str());
        piece.rotation = entry->GetInteger("rotation", 0);
        // The position in this list matters: Restart, ReturnUnplacedPieces and UseInventoryItem
        // all address unplaced pieces by this index.
        level.unplaced.push_back(piece);
    }
    std::unique_ptr<TLuaTable> placed = RequiredTable(visit, "explicitly_placed_pieces", GetName(), where);
    for (unsigned i = 1; i <= placed->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = RequiredEntry(*placed, i, GetName(), "explicitly_placed_pieces");
        Model::ExplicitPiece piece;
        piece.column = entry->GetInteger("position_x", 0);
        piece.row = entry->GetInteger("position_y", 0);
        piece.piece = entry->GetString("piece", str());
        piece.rotation = entry->GetInteger("rotation", 0);
        level.explicitPieces.push_back(piece);
    }
    // From here on visit is used without a check, since the RequiredTable calls above already
    // treat a null one as fatal.
    level.overallCount = visit->GetInteger("overall_piece_count", 25);
    level.left = float(visit->GetNumber("left_direction", 0.0));
    level.right = float(visit->GetNumber("right_direction", 0.0));
    level.up = float(visit->GetNumber("up_direction", 0.0));
    level.down = float(visit->GetNumber("down_direction", 0.0));
    level.pathOnPlace = visit->GetBool("path_pieces_on_place", false);
    level.pathRotated = visit->GetBool("path_pieces_rotated", true);
    level.emptyFieldsForInventory = visit->GetBool("empty_fields_for_inventory_items", false);
    m_model.SetLevel(level);
}

// The order of steps matters. The background templates must be found before wire offsets can be
// measured from them, Generate must precede CreatePieceSets, which makes one group of sets per
// piece, and Restart needs those groups to show the layout. The render layers are hooked after
// that, so the drawing handlers start with m_sets filled.
void ElectricalCircuitSurface::BuildVisuals()
{
    VisualItemManager& items = *GetItemManager();
    m_model.SetName(GetName());
    VisualItemSetList tiles;
    items.FindSetsContaining(tiles, "_pr_tile");
    SetSetListEnabled(tiles, false);
    // The templates every piece is cloned from: without them there is no
    // board to show.
    for (auto [set, suffix] : {std::make_pair(&m_background, "_pr_tilebackground"),
                               std::make_pair(&m_fixedBackground, "_pr_tilebackgroundfixed")}) {
        *set = items.GetSet(GetName() + suffix, true);
        if (*set == nullptr)
            FatalError(Format("Electrical circuit %s has no set %s%s", GetName(), GetName(), suffix));
        Hide(*set);
    }
    VisualItemSetList bulbs;
    items.FindSetsContaining(bulbs, "bulb");
    SetSetListEnabled(bulbs, false);
    // Rows are numbered from 1 in the set names and from 0 in the arrays. For i = 1 and b = 1 the
    // set containing "_pr_leftbulb1red" goes to m_leftRed[0].
    for (unsigned i = 1; i <= unsigned(Model::kSize); ++i) {
        std::array<VisualItemSet*, Model::kSize>* lists[4] = {&m_leftGreen, &m_leftRed, &m_rightGreen,
                                                              &m_rightRed};
        for (int b = 0; b < 4; ++b)
            (*lists[b])[i - 1] = items.GetSetContaining(Format(kBulbFormats[b], i), false);
    }
    m_dot = items.GetSet(Format("%s_pr_dot", GetName()), true);
    if (m_dot == nullptr)
        FatalError(Format("Electrical circuit %s has no set %s_pr_dot", GetName(), GetName()));

    LoadConfigurationTable();
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the seed is 0, so the random sequence is the same each time.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);
    m_model.Generate(m_random);
    CreatePieceSets();
    Restart();

    m_freeLayer = HookRenderLayer(
        items, kFreeLayer,
        new SimpleHandler<ElectricalCircuitSurface>(this, &ElectricalCircuitSurface::DrawFreePieces));
    m_placedLayer = HookRenderLayer(
        items, kPlacedLayer,
        new SimpleHandler<ElectricalCircuitSurface>(this, &ElectricalCircuitSurface::DrawPlacedPieces));
    // Has the same length as the timeline in StartPieceTurn, so the model's turn is committed when
    // the visible rotation ends.
    m_turnTimer = CreateBasicSequencer(kTurnMs, true, true);
    Subscribe(new ParametricHandler<ElectricalCircuitSurface, std::shared_ptr<Sequencer>>(
                  this, &ElectricalCircuitSurface::OnTurnFinished),
              m_turnTimer->Finished);
}

VisualItemSet* ElectricalCircuitSurface::CloneOrFail(VisualItemSet* set)
{
    return CloneTemplate(*GetItemManager(), set->GetName(), m_clones);
}

// Makes m_sets match the model's pieces index for index; a new Generate would need this to run
// again. Board pieces are cloned from the fixed background and the others from the plain one. A
// piece whose type has no pictures gets a tile and no wires.
void ElectricalCircuitSurface::CreatePieceSets()
{
    const std::vector<Model::Piece>& pieces = m_model.GetPieces();
    m_sets.assign(pieces.size(), PieceSets());
    for (size_t i = 0; i < pieces.size(); ++i) {
        PieceSets& sets = m_sets[i];
        sets.tile = CloneOrFail(pieces[i].boardPiece ? m_fixedBackground : m_background);
        const auto pictures = m_typePictures.find(pieces[i].typeName);
        if (pictures == m_typePictures.end())
            continue;
        for (auto [from, to] : {std::make_pair(&pictures->second.green, &sets.green),
                                std::make_pair(&pictures->second.red, &sets.red)})
            for (const WirePictures& wire : *from) {
                // The copy keeps the offsets measured on the templates. The off and on sets are
                // then replaced by clones, so that moving one piece doesn't move others of its
                // type.
                WirePictures copy = wire;
                copy.off = CloneOrFail(wire.off);
                copy.on = CloneOrFail(wire.on);
                to->push_back(copy);
            }
    }
}

void ElectricalCircuitSurface::DeletePieceSets()
{
    VisualItemManager* items = GetItemManager();
    if (items == nullptr)
        return;
    for (size_t i = 0; i < m_sets.size(); ++i)
        ForEachSet(int(i), [&](VisualItemSet& set, const TVec2&) {
            // Animations are stopped first, so that none is still working on a set when it is
            // deleted.
            set.StopAllAnimations();
            DeleteClonedSet(*items, &set);
        });
    m_sets.clear();
}

// Visits the tile at offset zero, then both the off and the on set of each wire. Since the unlit
// and lit pictures always move together, a change of current needs no repositioning: DrawPiece
// just picks the other one. The index must be valid in m_sets.
void ElectricalCircuitSurface::ForEachSet(int piece,
                                          const std::function<void(VisualItemSet&, const TVec2&)>& call)
{
    PieceSets& sets = m_sets[size_t(piece)];
    call(*sets.tile, TVec2(0.0f, 0.0f));
    for (auto* wires : {&sets.green, &sets.red})
        for (WirePictures& wire : *wires) {
            call(*wire.off, wire.offOffset);
            call(*wire.on, wire.onOffset);
        }
}

// Brings the sets of a piece in line with the model: position, rotation and tint. Call it after
// the model has changed a piece's centre, turn or place; the model doesn't do so itself.
void ElectricalCircuitSurface::ShowPiece(int piece)
{
    const Model::Piece& p = m_model.GetPieces()[size_t(piece)];
    // Pieces from the inventory keep a bluish tint while they are off the grid, and lose it at the
    // next ShowPiece once they lie on it.
    const bool blue = !p.boardPiece && !p.OnGrid();
    ForEachSet(piece, [&](VisualItemSet& set, const TVec2& offset) {
        set.SetPosition(p.centre + offset);
        // The turn counts quarter turns. SetRotation takes radians and ShowConstantRotation
        // degrees, so a turn of 3 is about 4.71 here and 270 below.
        set.SetRotation(float(p.turn) * kHalfPi);
        // Turned about the tile's centre, which lies at -offset from the
        // set's own.
        ShowConstantRotation(set, float(p.turn) * kQuarterDegrees, TVec2(-offset.x, -offset.y));
        set.SetTint(blue ? kInventoryTint : kBoardTint);
    });
}

// Copies the model's bulb states to the screen, so it must follow whatever changes them, be it
// Evaluate or LightSuccessBulbs.
void ElectricalCircuitSurface::ShowBulbs()
{
    const Model::Bulbs& bulbs = m_model.GetBulbs();
    for (size_t y = 0; y < size_t(Model::kSize); ++y) {
        ShowSet(m_leftGreen[y], bulbs.leftGreen[y]);
        ShowSet(m_leftRed[y], bulbs.leftRed[y]);
        ShowSet(m_rightGreen[y], bulbs.rightGreen[y]);
        ShowSet(m_rightRed[y], bulbs.rightRed[y]);
    }
}

void ElectricalCircuitSurface::DrawPiece(int piece)
{
    const Model::Piece& p = m_model.GetPieces()[size_t(piece)];
    if (!p.visible)
        return;
    const PieceSets& sets = m_sets[size_t(piece)];
    if (VisualItem* item = FirstItemOf(sets.tile))
        item->Draw(1, true, VisualItem::kDrawWhenDisabled);
    // Wires and pictures are paired by index, and the loop stops at the shorter list. A piece
    // without pictures is therefore drawn as a bare tile.
    for (auto [wires, pictures] : {std::make_pair(&p.green, &sets.green), std::make_pair(&p.red, &sets.red)})
        for (size_t i = 0; i < wires->size() && i < pictures->size(); ++i)
            if (VisualItem* item = FirstItemOf((*wires)[i].lit ? (*pictures)[i].on : (*pictures)[i].off))
                item->Draw(1, true, VisualItem::kDrawWhenDisabled);
}

void ElectricalCircuitSurface::DrawFreePieces()
{
    for (int piece : m_model.GetFreeList())
        DrawPiece(piece);
    // The held piece is drawn last, so it covers the free pieces it is dragged across.
    if (m_model.GetHeld() != Model::kNoPiece)
        DrawPiece(m_model.GetHeld());
}

void ElectricalCircuitSurface::DrawPlacedPieces()
{
    for (int piece : m_model.GetBoardList())
        DrawPiece(piece);
}

void ElectricalCircuitSurface::StopTurn()
{
    // The first Restart comes from BuildVisuals, before the timer is created.
    if (!m_turnTimer)
        return;
    m_turnTimer->Pause();
    m_turnTimer->Seek(0.0f);
}

// Lays the pieces out again without generating a new puzzle. The turn is stopped first, so that it
// can't finish on the new layout, and unplaced pieces go back to the inventory before ShowPiece
// runs, so the sets are shown with their final places.
void ElectricalCircuitSurface::Restart()
{
    StopTurn();
    SceneLogicInterface& scene = GetSceneLogicInterface();
    const std::vector<Model::UnplacedPiece>& unplaced = m_model.GetLevel().unplaced;
    // The model asks, for an index in the unplaced list, whether that piece has already been
    // brought, and the answer is read from the scene's state switch.
    m_model.LayOut(m_random,
                   [&](size_t i) { return scene.GetLOState(unplaced[i].stateSwitch) == kPieceBrought; });
    ReturnUnplacedPieces();
    for (size_t i = 0; i < m_sets.size(); ++i)
        ShowPiece(int(i));
    // Before the start a layout only shows its current: a short circuit
    // then would end a game nobody has begun.
    EvaluateCircuit(m_model.GetStatus() != Model::Status::NotStarted);
    const int first = m_model.FirstVisiblePiece();
    // Reads the tile's centre, so it must come after the ShowPiece loop. If no piece is visible
    // the dot stays where it was.
    if (m_dot != nullptr && first != Model::kNoPiece)
        m_dot->SetPosition(m_sets[size_t(first)].tile->GetCenter());
}

// Sends pieces back to the inventory and opens the bar to show it. The model chooses the pieces
// and returns their indices in the level's unplaced list. The longer hide delay lasts until the
// bar is hidden once, when OnInventoryDrawerEvent sets the shorter one.
void ElectricalCircuitSurface::ReturnUnplacedPieces()
{
    SceneLogicInterface& scene = GetSceneLogicInterface();
    scene.ReturnHeldItem();
    const std::vector<size_t> returned = m_model.ReturnUnplacedPieces(m_random);
    for (size_t i : returned)
        scene.SetItemState(m_model.GetLevel().unplaced[i].item, kItemReturned);
    if (returned.empty())
        return;
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (!hud)
        return;
    hud->SetInventoryHideDelay(kReturnedBarMs);
    hud->SetInventoryShown(true);
    std::shared_ptr<IControl> drawer = hud->GetInventoryControl();
    // A live m_drawer means the handler is already subscribed. A second subscription would outlast
    // the single Unsubscribe in StopListeningToDrawer.
    if (!drawer || !m_drawer.expired())
        return;
    Subscribe(new ParametricHandler<ElectricalCircuitSurface, const std::shared_ptr<IControl>&>(
                  this, &ElectricalCircuitSurface::OnInventoryDrawerEvent),
              drawer->Hidden);
    m_drawer = drawer;
}

void ElectricalCircuitSurface::StopListeningToDrawer()
{
    if (std::shared_ptr<IControl> drawer = m_drawer.lock())
        Unsubscribe(new ParametricHandler<ElectricalCircuitSurface, const std::shared_ptr<IControl>&>(
                        this, &ElectricalCircuitSurface::OnInventoryDrawerEvent),
                    drawer->Hidden);
    // Clearing the pointer lets the next ReturnUnplacedPieces subscribe again. If the control is
    // already gone, lock gives null and there is nothing to unsubscribe.
    m_drawer.reset();
}

// Works once per subscription: it unsubscribes itself and then restores the shorter hide delay.
void ElectricalCircuitSurface::OnInventoryDrawerEvent(const std::shared_ptr<IControl>&)
{
    StopListeningToDrawer();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->SetInventoryHideDelay(kBarMs);
}

// The bulbs are updated before a short circuit starts its blinking. Callers pass false when a
// layout is only to be shown and must not end the game.
Model::Evaluation ElectricalCircuitSurface::EvaluateCircuit(bool allowShortCircuit)
{
    const Model::Evaluation result = m_model.Evaluate(allowShortCircuit);
    ShowBulbs();
    if (result.shortCircuit)
        StartShortCircuit();
    return result;
}

// Plays the failure at once, and queues a message after 4000 ms and a reset after 8000 ms. The
// reset is a Lua call and so arrives through OnResetCall, not as a direct Restart.
void ElectricalCircuitSurface::StartShortCircuit()
{
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation("RedBulbsBlink");
    PlaySoundFromDatabase("bad_end", 1.0f, false, 0, 0);
    SceneLogicInterface& scene = GetSceneLogicInterface();
    scene.QueueDelayedLuaCall(FormatSpawnMessageParticlesCall(kMessageParticles, kMessageMs, kMessageMs),
                              int(kMessageDelayMs), str(), int(kDelayedCallPriority), str());
    // On this surface's own motions: the reset goes with the surface.
    scene.QueueDelayedLuaCall(kResetCall, kResetDelayMs, GetName(), int(kDelayedCallPriority), str());
    // Counts resets that are queued but haven't arrived, so that a skip in the meantime knows how
    // many to ignore.
    ++m_pendingResets;
}

// Separates resets to carry out from those overtaken by a skip. After one short circuit
// m_pendingResets is 1; a skip sets m_cancelledResets to 1, and when the call arrives both drop to
// 0 and the solution stays on the board. A script's own reset with nothing pending or cancelled
// goes straight to Restart.
void ElectricalCircuitSurface::OnResetCall()
{
    if (m_pendingResets > 0)
        --m_pendingResets;
    if (m_cancelledResets > 0) {
        --m_cancelledResets;
        return;
    }
    Restart();
}

void ElectricalCircuitSurface::StartCircuit()
{
    // Until the status is Running, OnMouseDown and OnMouseUp ignore the pieces.
    m_model.SetStatus(Model::Status::Running);
    UpdateSkipResetButtons();
}

// Both buttons are shown or hidden together: a single unplaced piece whose item is still locked
// hides them.
void ElectricalCircuitSurface::UpdateSkipResetButtons()
{
    SceneLogicInterface& scene = GetSceneLogicInterface();
    bool allowed = true;
    for (const Model::UnplacedPiece& piece : m_model.GetLevel().unplaced)
        if (scene.GetLOState(piece.item) == kItemLocked) {
            allowed = false;
            break;
        }
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetSkipButtonVisible(allowed);
        hud->SetResetButtonVisible(allowed);
    }
}

// Called after a change to the board, not just when the puzzle is solved: it evaluates the circuit
// and returns false if there is nothing to complete. A skip goes on even when the evaluation finds
// no complete circuit. Returns true once the game has been completed by this call.
bool ElectricalCircuitSurface::OnSolved(bool skipped)
{
    // A skip lays out a solution to be shown, not a circuit to be tried.
    const bool ok = EvaluateCircuit(!skipped && m_model.GetStatus() != Model::Status::NotStarted).complete;
    if (!ok && !skipped)
        return false;
    // Ended: solved or shorted. Only a skip during a short circuit's wait
    // still completes, once.
    if (m_model.GetStatus() == Model::Status::Ended && (!skipped || m_model.HasCompleted()))
        return false;
    if (skipped) {
        // Resets queued by a short circuit would otherwise wipe the shown solution seconds later.
        m_cancelledResets = m_pendingResets;
    }
    PlaySoundFromDatabase("spark", 1.0f, false, 0, 0);
    SceneLogicInterface& scene = GetSceneLogicInterface();
    // Unplaced pieces are marked as used and brought even if the player never fetched them, so
    // that after a skip the items and switches agree with the finished board. Those not yet
    // created have no model piece to make visible.
    for (const Model::UnplacedPiece& piece : m_model.GetLevel().unplaced) {
        if (piece.created != Model::kNoPiece)
            m_model.GetPiece(piece.created).visible = true;
        scene.SetItemState(piece.item, kItemUsed);
        scene.SetItemState(piece.stateSwitch, kPieceBrought);
    }
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetSkipButtonVisible(false);
        hud->SetResetButtonVisible(false);
        hud->SetBackButtonVisible(false);
    }
    // Replaces the bulb states that EvaluateCircuit has just shown, which is why ShowBulbs must
    // run again.
    m_model.LightSuccessBulbs();
    ShowBulbs();
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->RestartAnimation("GreenBulbsBlink");
        animations->RestartAnimation("RotateWheels");
    }
    PlaySoundFromDatabase("rotate_cogwheels", 1.0f, false, 0, 100);
    Complete(skipped);
    m_model.SetStatus(Model::Status::Ended);
    // From now on Skip returns at once, and OnSolved refuses a second completion.
    m_model.SetCompleted(true);
    return true;
}

void ElectricalCircuitSurface::Skip()
{
    if (m_model.HasCompleted())
        return;
    MiniGameSurface::Skip();
    // A turn in progress is dropped before the solution is laid, so its end can't rotate a
    // solution piece.
    StopTurn();
    m_model.LaySolution();
    for (size_t i = 0; i < m_sets.size(); ++i)
        ShowPiece(int(i));
    OnSolved(true);
}

// Tests the tile's image alone; the wires don't count. A tile without an image is never hit.
bool ElectricalCircuitSurface::HitPiece(int piece, const TPoint& point) const
{
    VisualItemSet* tile = m_sets[size_t(piece)].tile;
    const VisualItem* item = FirstItemOf(tile);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        return false;
    // The rotation is converted from radians to full turns, so a quarter turn of about 1.571
    // becomes 0.25.
    return image->HitTestAt(TVec2(1.0f, 1.0f), tile->GetCenter(), point, 2, item->GetRotation() / kTwoPi);
}

// Picks up a visible piece under the point. The circuit is then evaluated without OnSolved, so
// taking a piece can cause a short circuit but can't complete the game. The pick time lets
// OnMouseUp tell a click from a drag.
bool ElectricalCircuitSurface::TakePiece(const TPoint& point, int piece)
{
    if (!HitPiece(piece, point) || !m_model.GetPieces()[size_t(piece)].visible)
        return false;
    m_model.TakePiece(piece, point);
    m_model.SetPickTime(CurrentClockMs());
    m_model.ClearLit(piece);
    ShowPiece(piece);
    EvaluateCircuit(true);
    PlaySoundFromDatabase("piece_take", 1.0f, false, 0, 0);
    return true;
}

// Returns true if the piece now lies on the board, including when it has swapped with another.
// NoCell and Refused change nothing here, while Outside shows the piece again, with a failure
// sound unless quiet is set.
bool ElectricalCircuitSurface::PlacePiece(int piece, const TPoint& point, bool drop, bool quiet)
{
    switch (m_model.PlacePiece(piece, point, drop)) {
    case Model::Placement::NoCell:
    case Model::Placement::Refused:
        return false;
    case Model::Placement::Outside:
        if (!quiet)
            PlayFailedDropSound(GetName());
        ShowPiece(piece);
        return false;
    case Model::Placement::Swapped:
        // After a swap the held piece is the one pushed out of the cell. Its wires go dark, as it
        // is no longer part of the circuit.
        m_model.ClearLit(m_model.GetHeld());
        ShowPiece(m_model.GetHeld());
        break;
    case Model::Placement::Placed:
        break;
    }
    m_model.ClearLit(piece);
    ShowPiece(piece);
    // Evaluates after both pieces of a swap have been shown, and completes the game if this piece
    // closed the circuit.
    OnSolved(false);
    if (drop)
        PlaySoundFromDatabase("piece_place", 1.0f, false, 0, 0);
    return true;
}

// Tries three things in order: using the inventory item in hand, dealing with a piece already
// held, and picking up a new one. The press time and point are recorded first, since OnMouseUp
// needs them to recognise a double click.
void ElectricalCircuitSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    GameplaySurface::OnMouseDown(point, handled);
    if (m_model.GetStatus() != Model::Status::Running)
        return;
    const uint32_t now = CurrentClockMs();
    m_model.Press(now);
    m_model.SetPressPoint(point);
    const str item = GetSceneLogicInterface().GetHeldItemName();
    if (item.IsNotEmpty() && UseInventoryItem(item, point))
        return;
    const int held = m_model.GetHeld();
    if (held != Model::kNoPiece) {
        handled = true;
        // An inventory piece waits for the release, where OnMouseUp may place it. A board piece
        // pressed on itself stays held, so that a double click can turn it; pressed elsewhere, it
        // is put down at its own centre and not at the pointer.
        if (!m_model.GetPieces()[size_t(held)].boardPiece || HitPiece(held, point))
            return;
        const TVec2 centre = m_model.GetPieces()[size_t(held)].centre;
        PlacePiece(held, TPoint(int32_t(centre.x), int32_t(centre.y)), true, false);
        return;
    }
    // No new piece can be picked up while another is still turning.
    if (m_turnTimer && m_turnTimer->IsRunning())
        return;
    for (const std::vector<int>* list : {&m_model.GetFreeList(), &m_model.GetBoardList()}) {
        // Runs over a copy, because TakePiece hands the piece to the model, which may change its
        // lists. Going backwards tests the piece drawn last first, so where pieces overlap the
        // topmost in its list is taken.
        const std::vector<int> pieces = *list;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            if (TakePiece(point, *it))
                return;
    }
}

// Turns an inventory item into a piece on the surface. A negative entry means the model has no use
// for the item here, and OnMouseDown then treats the press as an ordinary one.
bool ElectricalCircuitSurface::UseInventoryItem(const str& item, const TPoint& point)
{
    bool putBack = false;
    const int entry = m_model.BringUnplacedPiece(item, point, &putBack);
    if (entry < 0)
        return false;
    const Model::UnplacedPiece& piece = m_model.GetLevel().unplaced[size_t(entry)];
    ShowPiece(piece.created);
    // Evaluates the circuit only when the model reports a put-back. If that completes the game,
    // OnSolved has already set the two states below, and setting them again to the same values
    // changes nothing.
    if (putBack)
        OnSolved(false);
    SceneLogicInterface& scene = GetSceneLogicInterface();
    scene.SetItemState(piece.item, kItemUsed);
    scene.SetItemState(piece.stateSwitch, kPieceBrought);
    return true;
}

void ElectricalCircuitSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    if (!m_model.MoveHeld(point))
        return;
    const int held = m_model.GetHeld();
    const TVec2 centre = m_model.GetPieces()[size_t(held)].centre;
    // Moves the sets without ShowPiece, so that rotation and tint are left alone and a turn
    // animation can go on while the piece is dragged.
    ForEachSet(held, [&](VisualItemSet& set, const TVec2& offset) { set.SetPosition(centre + offset); });
    handled = true;
}

// Animates a quarter turn on screen without touching the model, which takes the new turn in
// OnTurnFinished. The sets share one timeline and pivot on the tile's centre, at -offset from
// their own, so tile and wires rotate as one body.
void ElectricalCircuitSurface::StartPieceTurn(int piece)
{
    std::shared_ptr<Sequencer> timeline = CreateBasicSequencer(kTurnMs, true, false);
    ForEachSet(piece, [&](VisualItemSet& set, const TVec2& offset) {
        set.AddAnimation(kAnimationRotation, CreateTimedKeyAnimation(kQuarterDegrees, 500,
                                                                     TVec2(-offset.x, -offset.y), timeline));
    });
}

// A release does one of several things to the held piece: a double click turns it, a long hold
// drops an inventory piece at the pointer, and a short click leaves it in hand.
void ElectricalCircuitSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    VisualItemSurface::OnMouseUp(point, handled);
    if (m_model.GetStatus() != Model::Status::Running)
        return;
    m_model.SetReleasePoint(point);
    const int held = m_model.GetHeld();
    if (held == Model::kNoPiece)
        return;
    const uint32_t now = CurrentClockMs();
    // The time alone isn't enough: the release must also lie close to the press, so that a quick
    // drag doesn't turn the piece.
    if (m_model.IsDoubleClickRelease(now) && IsWithinClickRadius(m_model.GetPressPoint(), point)) {
        if (m_turnTimer->IsRunning())
            return;
        m_model.StartTurn();
        StartPieceTurn(held);
        m_turnTimer->Restart();
        PlaySoundFromDatabase("piece_rotate", 1.0f, false, 0, 0);
        TriggerGuidesByName(kTurnGuide);
    }
    const int still = m_model.GetHeld();
    // Board pieces aren't dropped here; the next press away from them puts them down in
    // OnMouseDown.
    if (still != Model::kNoPiece && !m_model.GetPieces()[size_t(still)].boardPiece &&
        now - m_model.GetPickTime() > kHoldMs)
        PlacePiece(still, point, true, false);
    handled = true;
}

void ElectricalCircuitSurface::OnMouseLeave()
{
    m_model.LetGoToFreeList();
}

void ElectricalCircuitSurface::OnTurnFinished(std::shared_ptr<Sequencer>)
{
    // The event may arrive when no piece is turning or the game has ended, and must then leave the
    // board as it is.
    if (m_model.GetTurning() == Model::kNoPiece || m_model.GetStatus() != Model::Status::Running)
        return;
    const int piece = m_model.FinishTurn();
    // The piece that turned need not be the one held now, so both are shown again. The turn may
    // have closed the circuit, so OnSolved follows.
    if (m_model.GetHeld() != Model::kNoPiece)
        ShowPiece(m_model.GetHeld());
    ShowPiece(piece);
    OnSolved(false);
}

} // namespace zandor_interactive
