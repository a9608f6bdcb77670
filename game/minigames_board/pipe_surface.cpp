/*
 * Puts a PipeBoard on screen and connects it to the mouse, the scripts and the scene. BuildVisuals
 * collects the templates and calls RebuildPuzzle, where the board lays a path and decoys and calls
 * back for the picture of a piece as it goes. A click turns a piece: its route changes at once,
 * while the animation catches up and SettlePieces finishes it. The valve starts OnSolved, which
 * traces the water, colours its way and either queues a retry or completes the game. Solution,
 * skip and rebuild share m_solved, which lets a board complete once.
 */
#include "game/minigames_board/pipe_surface.h"

#include "game/minigames_board/board_puzzle_kit.h"
#include "game/minigames_common/placement_kit.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/question_contents.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"
#include "game/core/script_utilities.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Turns an item's rotation into a fraction of a full turn for the hit test.
constexpr float kTwoPi = 6.2831853f;
// Has to stay four times kQuarterMs, as the fifth key of a turn lies at 4 * 300 = 1200.
constexpr uint32_t kTurnMs = 1200;
constexpr uint32_t kQuarterMs = 300;
constexpr uint32_t kTintMs = 300;
// The water runs into each piece of its way this long after the one before,
// and takes as long to fill it.
constexpr uint32_t kWaterStepMs = 120;
constexpr uint32_t kFadeBaseMs = 500;
constexpr uint32_t kFadeStepMs = 40;
constexpr int kFailedDialogDelayMs = 1000;
// Later than kLeaveDelayMs by a second, so the solved board is still in place when the player is
// taken back and is replaced only afterwards.
constexpr int kRebuildDelayMs = 6000;
constexpr int kLeaveDelayMs = 5000;
constexpr int kCompletedMessageMs = 4500;
constexpr int kCompletedMessageDelayMs = 1000;
constexpr int kPathWrongMs = 2000;
constexpr int kCompleteState = 5000;

const char* const kValveRegion = "_rg_valveregion";
const char* const kMatrixAnimation = "bp_pipes_matrix";
const char* const kValveAnimation = "pipes_valve_rotate";
const char* const kValveSound = "bp_pipes_turn_valve";
const char* const kTurnSound = "bp_pipes_turn_pipe";
const char* const kPathWrong = "particles/message_pathwrong.lua";
const char* const kCompletedMessage = "particles/message_puzzlecompleted.lua";

// Template suffix and number of picture variants (0: one picture, no
// number) of each kind, and the template of the water in its pipe: the
// variants differ only in what is fitted to the pipe, so one water serves
// them all.
struct KindPicture
{
    const char* suffix;
    int variants;
    const char* water;
};
// Indexed by PipeKind, so the rows must keep the order of that enum. The J and L forms of a corner
// share a picture, and the names contain "must", by which BuildVisuals finds the templates.
constexpr KindPicture kPictures[PipeKind::Count] = {
    {"_cl_pipemustrbigcorner", 2, "_ef_watermustrbigcorner"},
    {"_cl_pipemustrbigcorner", 2, "_ef_watermustrbigcorner"},
    {"_cl_pipemustrscurve1", 0, "_ef_watermustrscurve1"},
    {"_cl_pipemustrscurve2", 0, "_ef_watermustrscurve2"},
    {"_cl_pipemustrcorner", 4, "_ef_watermustrcorner"},
    {"_cl_pipemustrcorner", 4, "_ef_watermustrcorner"},
    {"_cl_pipemustrstraight", 6, "_ef_watermustrstraight"},
};

// The Lua functions are global and take no surface, so these names hold the surface a call goes
// to.
SurfaceLuaName g_rebuildName;
SurfaceLuaName g_resetName;
SurfaceContainer* g_testContainer = nullptr;

// The cast relies on BindLuaFunctions being the only place that binds these names, with a
// PipeSurface. Null, after a warning, when none is bound; a queued script may run that late.
PipeSurface* Owner(const SurfaceLuaName& name, const char* function)
{
    auto* pipes = static_cast<PipeSurface*>(name.GetOwner());
    if (pipes == nullptr)
        LogWarning("PIPES", Format("%s: no pipe puzzle is shown", function));
    return pipes;
}

int RebuildThunk(lua_State*)
{
    if (PipeSurface* pipes = Owner(g_rebuildName, PipeSurface::kRebuildFunction))
        pipes->RebuildPuzzle();
    return 0;
}

int ResetThunk(lua_State*)
{
    if (PipeSurface* pipes = Owner(g_resetName, PipeSurface::kResetFunction))
        pipes->Restart();
    return 0;
}

// A piece's turn: four quarter keys that each pause the animation, and the
// full turn that wraps to the first.
std::shared_ptr<KeyedAnimation> MakeTurnAnimation(const str& name)
{
    KeyRecord keys[5];
    for (int i = 0; i < 5; ++i) {
        // Key 2, for example, lies at 600 ms with -180 degrees. The fifth key, at 1200 ms with
        // -360, looks like the first but has no name and no pause, so a turn from a3 runs on to a0
        // instead of stopping between them.
        keys[i].time = kQuarterMs * uint32_t(i);
        keys[i].value = TVec3(-90.0f * float(i), 0.0f, 0.0f);
        if (i < 4) {
            keys[i].name = PipeSurface::RotationKey(i);
            keys[i].pauseList.push_back(name);
        }
    }
    return CreateKeyedAnimation(keys, 5, name, CreateBasicSequencer(kTurnMs, false, false));
}

// Jumps to the rotation without playing the turn, for scrambles and solutions. The pause keeps the
// animation from running on from the key.
void ShowKey(PipePiece& piece)
{
    if (!piece.rotation)
        return;
    piece.rotation->SeekToKey(PipeSurface::RotationKey(piece.shownRotation));
    if (std::shared_ptr<Sequencer> timeline = piece.rotation->GetSequencer())
        timeline->Pause();
}

} // namespace

// Scrambles draw from a separate source, so they do not shift the sequence of m_random that builds
// the level. The cut to a whole number gives 0 to 3: a fraction of 0.6 becomes 2.
PipeSurface::PipeSurface(const str& root)
    : SurfaceOfKind(root), m_board(m_random, [] { return int(4.0 * FreshRandomFraction()); })
{
    SetTypeName(kTypeName);
}

PipeSurface::~PipeSurface()
{
    g_rebuildName.Release(m_rebuildBinding);
    g_resetName.Release(m_resetBinding);
    // DropPieceVisual needs the item manager to delete the clones, so without one the pieces go
    // with the board and no picture is touched.
    if (GetItemManager() != nullptr)
        m_board.Clear([this](PipePiece& piece) { DropPieceVisual(piece); });
}

void PipeSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kRebuildFunction, &RebuildThunk);
    RegisterLuaFunction(kResetFunction, &ResetThunk);
}

void PipeSurface::WithdrawLuaFunctions()
{
    UnregisterLuaFunction(kRebuildFunction);
    UnregisterLuaFunction(kResetFunction);
}

void PipeSurface::SetDialogContainerForTests(SurfaceContainer* container)
{
    g_testContainer = container;
}

str PipeSurface::RotationKey(int rotation)
{
    return Format("a%i", rotation);
}

// Runs after a build and on activation. The bindings are kept because the destructor has to hand
// them back.
void PipeSurface::BindLuaFunctions()
{
    m_rebuildBinding = g_rebuildName.Bind(this);
    m_resetBinding = g_resetName.Bind(this);
}

void PipeSurface::Activate()
{
    MiniGameSurface::Activate();
    BindLuaFunctions();
}

void PipeSurface::Update()
{
    MiniGameSurface::Update();
    if (IsConfigured())
        SettlePieces();
}

// Fills a PipeLevel and passes it on only after the checks, because the board takes it as it is.
// Geometry, inlet and outlet are required and end the game with a message when missing; difficulty
// and the kind bounds fall back to defaults.
void PipeSurface::ReadConfiguration()
{
    std::unique_ptr<TLuaTable> configuration =
        GetTypeScriptTable() ? GetTypeScriptTable()->GetTable("configuration_table") : nullptr;
    std::unique_ptr<TLuaTable> pipes = configuration ? configuration->GetTable("pipes") : nullptr;
    if (!pipes)
        FatalError(Format("Pipe surface %s has no \"pipes\" table in its configuration", GetName()));
    const auto whole = [&](const char* key) {
        // Zero and negative numbers are valid values, so NaN is the default that marks a missing
        // key. Fractions are cut towards zero: 2.9 gives 2.
        const double value = pipes->GetNumber(key, std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(value))
            FatalError(Format("Pipe surface %s: \"%s\" is missing from \"pipes\"", GetName(), key));
        return int(std::trunc(value));
    };
    // The board's grid is a fixed array, so a larger size would index past its end.
    const auto bounded = [&](const char* key, int most) {
        const int value = whole(key);
        if (value < 1 || value > most)
            FatalError(Format("Pipe surface %s: \"%s\" is %i, outside 1 to %i", GetName(), key, value, most));
        return value;
    };
    PipeLevel level;
    level.gridWidth = bounded("grid_width", kPipeMostColumns);
    level.gridHeight = bounded("grid_height", kPipeMostRows);
    level.startX = whole("start_x");
    level.startY = whole("start_y");
    level.input = {whole("input_x"), whole("input_y")};
    level.inputSide = whole("input_orientation");
    // Not checked against the grid, since an outlet usually lies just outside it, such as x = 14
    // on a 14-column board. An outlet that cannot be reached shows up in RebuildPuzzle.
    level.output = {whole("output_x"), whole("output_y")};
    level.difficulty = pipes->GetInteger("difficulty", 0);
    const char* const bounds[6] = {"big_j_corner", "big_l_corner",   "z_curve",
                                   "s_curve",      "small_j_corner", "small_l_corner"};
    // The bounds are cumulative, so a kind's share is its bound less the one before: 0.6 after 0.4
    // gives small J corners a fifth of the draws. A missing key keeps the default of its own slot.
    for (int i = 0; i < 6; ++i)
        level.thresholds[i] = float(pipes->GetNumber(bounds[i], double(level.thresholds[i])));
    if (level.input.x < 0 || level.input.x >= level.gridWidth || level.input.y < 0 ||
        level.input.y >= level.gridHeight)
        FatalError(Format("Pipe surface %s: \"input_x\", \"input_y\" (%i, %i) lie off its %i x %i grid",
                          GetName(), level.input.x, level.input.y, level.gridWidth, level.gridHeight));
    if (level.inputSide < 0 || level.inputSide > 3)
        FatalError(Format("Pipe surface %s: \"input_orientation\" is %i, outside 0 to 3", GetName(),
                          level.inputSide));
    m_board.SetLevel(level);
}

// Checks the whole table up front. Otherwise a missing variant would surface only on a board that
// happened to draw it.
void PipeSurface::RequireTemplates()
{
    VisualItemManager& items = *GetItemManager();
    const auto require = [&](const str& name) {
        if (items.GetSet(name, true) == nullptr)
            FatalError(Format("Pipe surface %s: template set %s is missing", GetName(), name));
    };
    for (const KindPicture& picture : kPictures) {
        // Zero variants still means one picture, whose name carries no number; otherwise the
        // numbers run from 0 to variants - 1.
        const int count = picture.variants == 0 ? 1 : picture.variants;
        for (int v = 0; v < count; ++v)
            require(picture.variants == 0 ? GetName() + picture.suffix
                                          : Format("%s%s%i", GetName(), picture.suffix, v));
        require(GetName() + picture.water);
    }
}

void PipeSurface::BuildVisuals()
{
    LoadConfigurationTable();
    // Called without the hook, so no clone is deleted here, and RebuildPuzzle below finds no old
    // piece to drop.
    m_board.Clear();
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the seed is 0 and the sequence of boards repeats.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);
    VisualItemManager& items = *GetItemManager();
    m_templates.clear();
    // Has to come before RebuildPuzzle: the clones made there are then not in the list and are not
    // switched off with the templates.
    items.FindSetsContaining(m_templates, "must");
    SetSetListEnabled(m_templates, false);
    RequireTemplates();
    m_valve = items.GetSet(GetName() + kValveRegion, true);
    if (m_valve == nullptr)
        FatalError(
            Format("Pipe surface %s: valve region %s%s is missing", GetName(), GetName(), str(kValveRegion)));
    // The region only marks where the valve is. It stays disabled, and OnMouseDown tests the point
    // against it directly.
    m_valve->SetEnabled(false);
    m_valve->SetSelectable(true);
    RebuildPuzzle();
    BindLuaFunctions();
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kMatrixAnimation);
}

// The board calls this while it builds, so the draw for a variant comes from the same generator as
// the level, and changing the number of draws here changes the decoys that follow for a given
// seed.
void PipeSurface::CreatePieceVisual(PipePiece& piece)
{
    if (piece.kind < 0 || piece.kind >= PipeKind::Count)
        FatalError("Unknown pipe piece");
    const KindPicture& picture = kPictures[piece.kind];
    str name = GetName() + picture.suffix;
    // Six variants and a draw of 0.5 give picture 3. Kinds with a single picture take no draw.
    if (picture.variants != 0)
        name = Format("%s%i", name, int(double(picture.variants) * m_random.NextDouble53()));
    VisualItemManager& items = *GetItemManager();
    // Pipe and water share the suffix. The counter restarts in RebuildPuzzle, which is possible
    // because the old clones are deleted first.
    const str suffix = Format("_%i", m_cloneCounter++);
    VisualItemSet* clone = items.CloneSet(name, suffix, true);
    if (clone == nullptr)
        FatalError(Format("Pipe surface %s: template set %s is missing", GetName(), name));
    // Shifts by the difference of the centres: a template centred on (100, 100) moves by (48, -20)
    // to reach (148, 80).
    clone->Move(TVec2(float(piece.px), float(piece.py)) - clone->GetCenter());
    clone->SetEnabled(true);
    clone->SetSelectable(true);
    piece.set = clone;
    piece.rotation = MakeTurnAnimation(clone->GetName() + "_rotate_anim");
    clone->AddAnimation(kAnimationRotation, piece.rotation);
    // Steps of 0 to 10 give fades of 500 to 900 ms, so the pieces do not all appear together.
    const int steps = int(11.0 * FreshRandomFraction());
    clone->AddAnimation(kAnimationTransparency,
                        CreateUniformKeyAnimation(kFadeBaseMs + kFadeStepMs * uint32_t(steps)));
    // The water lies over the pipe and turns with it; it shows only while
    // water runs through the piece.
    const str water = GetName() + picture.water;
    piece.water = items.CloneSet(water, suffix, true);
    if (piece.water == nullptr)
        FatalError(Format("Pipe surface %s: template set %s is missing", GetName(), water));
    piece.water->Move(TVec2(float(piece.px), float(piece.py)) - piece.water->GetCenter());
    piece.water->SetEnabled(false);
    // The same animation object as the pipe's, so one seek, pause or resume moves both.
    piece.water->AddAnimation(kAnimationRotation, piece.rotation);
}

// Deletes the clones and forgets them. The pointers must be cleared because the sets are gone, and
// a second call then finds nothing to delete.
void PipeSurface::DropPieceVisual(PipePiece& piece)
{
    for (VisualItemSet* set : {piece.water, piece.set})
        if (set != nullptr)
            DeleteClonedSet(*GetItemManager(), set);
    piece.set = nullptr;
    piece.water = nullptr;
    piece.rotation.reset();
}

void PipeSurface::ShowRotations()
{
    for (PipePiece* piece : m_board.GetPieces())
        ShowKey(*piece);
}

// Runs with the frame updates and waits until a turning animation has stopped at a key. The seek
// then brings the picture to the rotation the route already has, even if further clicks moved that
// on during the turn.
void PipeSurface::SettlePieces()
{
    for (PipePiece* piece : m_board.GetPieces()) {
        if (piece->settled || !piece->rotation)
            continue;
        std::shared_ptr<Sequencer> timeline = piece->rotation->GetSequencer();
        if (timeline && timeline->IsRunning())
            continue;
        piece->rotation->SeekToKey(RotationKey(piece->shownRotation));
        piece->settled = true;
    }
}

// Deletes the old pictures, then lays the path, gives it pictures and fills the remaining cells.
// The path comes first because decoys take only cells it left free. The generator is not reseeded,
// so a repeated call goes on to another board.
void PipeSurface::RebuildPuzzle()
{
    m_board.Clear([this](PipePiece& piece) { DropPieceVisual(piece); });
    m_cloneCounter = 0;
    m_solved = false;
    if (!m_board.GenerateLevel()) {
        const PipeLevel& level = m_board.GetLevel();
        FatalError(Format("Pipe surface %s: no path reaches \"output_x\", \"output_y\" (%i, %i)", GetName(),
                          level.output.x, level.output.y));
    }
    const PipeBoard::VisualHook visual = [this](PipePiece& piece) { CreatePieceVisual(piece); };
    m_board.CreatePathVisuals(visual);
    m_board.FillDecoys(visual);
    // The path pieces are scrambled after their pictures are made, so the animations are set to
    // the final rotations only here.
    ShowRotations();
}

// Pressing the valve runs the water; pieces turn on release, in OnMouseUp. A solved board ignores
// both until it is rebuilt.
void PipeSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled || m_solved)
        return;
    MiniGameSurface::OnMouseDown(point, handled);
    if (m_valve == nullptr || !m_valve->HitTest(point, 2))
        return;
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kValveAnimation);
    PlaySoundFromDatabase(kValveSound, 1.0f, false, 0, 0);
    OnSolved(false);
}

void PipeSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    if (m_solved || handled)
        return;
    MiniGameSurface::OnMouseUp(point, handled);
    for (PipePiece* piece : m_board.GetPieces()) {
        VisualItem* item = FirstItemOf(piece->set);
        Image* image = item != nullptr ? item->GetImage() : nullptr;
        if (image == nullptr)
            continue;
        const TVec2 at(image->GetPosition().x + image->GetOffset().x,
                       image->GetPosition().y + image->GetOffset().y);
        // Tests the image as it is currently turned: a rotation of a quarter of two pi is passed
        // as 0.25.
        if (!image->HitTestAt(TVec2(1.0f, 1.0f), at, point, 0, item->GetRotation() / kTwoPi))
            continue;
        // The route turns immediately, so opening the valve during the animation already counts
        // the new position. Resuming lets the picture run from its key to the next one, which
        // pauses it again.
        piece->Rotate();
        if (piece->rotation)
            if (std::shared_ptr<Sequencer> timeline = piece->rotation->GetSequencer())
                timeline->Resume();
        PlaySoundFromDatabase(kTurnSound, 1.0f, false, 0, 0);
    }
}

// Shows the flow of the last TracePath, so the trace has to come first. An empty flow shows
// nothing.
void PipeSurface::ShowFlowPath(bool solved)
{
    // The water is tinted, not the piece: its plate and the pipe's walls keep
    // their colours, and the water in the pipe shows blue, or red where it
    // ran wrong. It fills the pieces one after another from the inlet.
    const TVec3 colour = solved ? TVec3(0.0f, 0.0f, 1.0f) : TVec3(1.0f, 0.0f, 0.0f);
    uint32_t arrives = 0;
    for (PipePiece* piece : m_board.GetFlow()) {
        if (piece->water == nullptr)
            continue;
        // Removes the tint and fill of an earlier attempt, so the new ones start on water that has
        // neither.
        DrainWater(*piece);
        piece->water->AddAnimation(
            kAnimationTint,
            CreateMoveKeyAnimation(colour, colour, CreateBasicSequencer(kTintMs, false, false)));
        // Held empty until the water arrives, then filled in one step. The third piece waits until
        // 240 ms and is full at 360, and its sequencer lasts exactly that long.
        const std::vector<KeyPoint> fill = {{0, 0.0f}, {arrives, 0.0f}, {arrives + kWaterStepMs, 1.0f}};
        piece->water->AddAnimation(
            kAnimationTransparency,
            CreateKeyedAnimationFromPoints(fill, CreateBasicSequencer(arrives + kWaterStepMs, true, false)));
        piece->water->SetEnabled(true);
        arrives += kWaterStepMs;
    }
}

// Takes off only what ShowFlowPath added. The rotation animation stays, so hidden water keeps
// turning with its pipe.
void PipeSurface::DrainWater(PipePiece& piece)
{
    if (piece.water == nullptr)
        return;
    piece.water->SetEnabled(false);
    piece.water->RemoveAnimations(kAnimationTint);
    piece.water->RemoveAnimations(kAnimationTransparency);
}

// Decides the attempt; true when the board is completed by it. A failed trace leaves m_solved
// false, so the pieces can still be turned. A forced call completes whatever the trace says.
bool PipeSurface::OnSolved(bool forced)
{
    // One completion per board: a later skip or test finds it solved.
    if (m_solved)
        return false;
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // Traced for a forced call too, because ShowFlowPath reads the flow this leaves behind.
    const bool reached = m_board.TracePath();
    if (!reached && !forced) {
        RunGameLuaText(ParticlesCall(kPathWrong, kPathWrongMs));
        QueueLater("Reset();", kFailedDialogDelayMs);
        ShowFlowPath(false);
        return false;
    }
    // The delays, not the order of these calls, set the sequence: message after 1 second, leaving
    // after 5, rebuild after 6.
    QueueLater("ResetPipes();", kRebuildDelayMs);
    ShowFlowPath(true);
    QueueLater(ParticlesCall(kCompletedMessage, kCompletedMessageMs), kCompletedMessageDelayMs);
    QueueLater(Format("LeaveBackFrom('%s');", GetName()), kLeaveDelayMs);
    logic.SetItemState(GetName() + "_toggle", kCompleteState);
    // Set before Complete, so a call that comes back here during completion returns at the top.
    m_solved = true;
    // Complete plays the done sound.
    Complete(forced);
    const str minigame = GetName() + "_minigame";
    if (logic.HasItem(minigame))
        logic.SetItemState(minigame, kCompleteState);
    return true;
}

void PipeSurface::Skip()
{
    MiniGameSurface::Skip();
    // The HUD's skip stays live a while after a solution: then it ends
    // nothing a second time.
    if (m_solved)
        return;
    // Only path pieces have a solution to show; decoys stay as they are. Route and picture are
    // both set, so the trace in OnSolved follows the laid path.
    for (PipePiece* piece : m_board.GetPath()) {
        piece->SetShownRotation(piece->solutionRotation);
        ShowKey(*piece);
    }
    OnSolved(true);
}

// Asks before changing anything: yes scrambles the same pieces again, no builds a new board. A
// container set by a test takes precedence over the game window's.
void PipeSurface::Restart()
{
    SurfaceContainer* container = g_testContainer;
    if (container == nullptr && GameWindow::GetInstance() != nullptr)
        container = &GetCurrentWindow().GetSurfaceContainer();
    std::shared_ptr<DialogueSurface> dialog = container != nullptr ? GetDialogueSurface(*container) : nullptr;
    if (!dialog) {
        LogWarning("PIPES",
                   Format("Pipe surface %s has no dialogue surface to ask its reset question on", GetName()));
        return;
    }
    std::shared_ptr<YesNoContent> question = MakeDialogueContent<YesNoContent>();
    question->SetTitle(GetLocalizedText("pipes@dtl@reset"));
    question->SetContent(GetLocalizedText("pipes@dlc@reset"));
    // Held weakly, so an open question does not keep the surface alive.
    std::weak_ptr<PipeSurface> self = std::static_pointer_cast<PipeSurface>(shared_from_this());
    question->SetYesAction(std::make_shared<SurfaceAction<PipeSurface>>(self, &PipeSurface::RescrambleAll));
    question->SetNoAction(std::make_shared<SurfaceAction<PipeSurface>>(self, &PipeSurface::RebuildPuzzle));
    // Setting the content plays "dialog_in".
    dialog->SetContent(question);
    container->ActivateSurface(dialog);
}

// Keeps the layout and the solution rotations, so a later skip still works. The walk goes over
// cells, so a 2x2 piece comes up once for each square it covers and its last scramble counts;
// showing the key after each one keeps picture and route together.
void PipeSurface::RescrambleAll()
{
    const PipeLevel& level = m_board.GetLevel();
    for (int y = 0; y < level.gridHeight; ++y)
        for (int x = 0; x < level.gridWidth; ++x) {
            PipePiece* piece = m_board.At(x, y);
            if (piece == nullptr)
                continue;
            DrainWater(*piece);
            m_board.Scramble(*piece);
            ShowKey(*piece);
        }
}

} // namespace zandor_interactive
