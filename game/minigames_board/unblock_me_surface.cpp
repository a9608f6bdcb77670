/*
 * Puts the sliding-block puzzle on the screen: it reads the level from a Lua table, ties each
 * block to its picture and passes the mouse to the board. Restart builds the starting layout;
 * mouse down picks a block, moves drag it, and mouse up drops it and tests for a solution. Skip
 * rebuilds the layout and queues the stored solution as animations, ending with a Lua call that
 * completes the puzzle. m_finished shuts out input, while m_completed lets completion happen once
 * per start, so during a replay only the first is set.
 */
#include "game/minigames_board/unblock_me_surface.h"

#include "game/minigames_common/placement_kit.h"

#include "game/animation/animation_manager.h"
#include "game/animation/animation_motion.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/lua_motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/path_animation.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kMainBlock = "_pr_mainblock";
const char* const kBlock = "_pr_block%u";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
const char* const kMoveSound = "unblockme_move";
const char* const kReplayLua = "Lua1";
// A replay's motions are kept when the player leaves and return with him.
constexpr unsigned kReplayPriority = 1;

// SkipThunk is a plain function without an object, so it finds the puzzle to act on through this
// shared binding.
SurfaceLuaName g_skipName;

int SkipThunk(lua_State*)
{
    auto* puzzle = static_cast<UnblockMeSurface*>(g_skipName.GetOwner());
    if (puzzle == nullptr) {
        LogWarning("UNBLOCKME",
                   Format("%s: no sliding-block puzzle is shown", UnblockMeSurface::kSkipFunction));
        // A Lua function returns its number of results, so 0 tells the script that there are none.
        return 0;
    }
    puzzle->SkipFromScript();
    return 0;
}

int WholeNumber(TLuaTable& table, const char* key, double fallback)
{
    return table.GetInteger(key, int32_t(fallback));
}

} // namespace

UnblockMeSurface::UnblockMeSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
}

UnblockMeSurface::~UnblockMeSurface()
{
    // The name is released first, so that a script call can no longer be led to a surface being
    // torn down.
    g_skipName.Release(m_binding);
    Clear();
    // These handlers name the same object and methods as the ones hooked in BuildVisuals.
    UnhookRenderLayer(m_freeLayer,
                      new SimpleHandler<UnblockMeSurface>(this, &UnblockMeSurface::DrawFreeParts));
    UnhookRenderLayer(m_placedLayer,
                      new SimpleHandler<UnblockMeSurface>(this, &UnblockMeSurface::DrawPlacedParts));
}

void UnblockMeSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kSkipFunction, &SkipThunk);
}

void UnblockMeSurface::WithdrawLuaFunctions()
{
    UnregisterLuaFunction(kSkipFunction);
}

void UnblockMeSurface::BindLuaFunction()
{
    // The value Bind returns is kept because the destructor releases the name with it.
    m_binding = g_skipName.Bind(this);
}

void UnblockMeSurface::Activate()
{
    MiniGameSurface::Activate();
    // Bound again on each activation as well as in BuildVisuals, since the name is shared by all
    // surfaces of this type.
    BindLuaFunction();
}

str UnblockMeSurface::ReplayAnimationName(uint32_t step) const
{
    // Named after the surface: a replay never takes the place, or the saved
    // state, of an animation of the content.
    return Format("%sAnim%u", GetName(), step);
}

str UnblockMeSurface::ReplayMotionName(uint32_t step) const
{
    return ReplayAnimationName(step) + "Motion";
}

void UnblockMeSurface::ReadLevel()
{
    TLuaTable* level = GetVisitConfiguration();
    if (level == nullptr)
        return;
    const auto dimension = [&](const char* key) {
        const int value = WholeNumber(*level, key, 10.0);
        // One bound serves both dimensions because the board's column and row maximums are equal.
        // Outside it the level is refused, rather than quietly clamped by SetGeometry.
        if (value < 1 || value > UnblockMeBoard::kMostColumns)
            FatalError(Format("Unblock-me surface %s: \"%s\" is %i, outside 1 to %i", GetName(), key, value,
                              UnblockMeBoard::kMostColumns));
        return value;
    };
    m_width = dimension("board_dimensions_x");
    m_height = dimension("board_dimensions_y");
    m_squareSize = WholeNumber(*level, "square_size", 50.0);
    m_piecesCount = WholeNumber(*level, "pieces_count", 0.0);
    m_startUpCallback = level->GetString("start_up_callback", str());
    m_boardPosition = TVec2(float(level->GetNumber("board_position_x", 128.0)),
                            float(level->GetNumber("board_position_y", 58.0)));
    m_board.SetGeometry(m_width, m_height, m_squareSize, m_boardPosition,
                        TVec2(float(GetRect().left), float(GetRect().top)));

    std::unique_ptr<TLuaTable> layout = level->GetTable("layout");
    if (!layout)
        FatalError(Format("Unblock-me surface %s has no \"layout\"", GetName()));
    // Extra rows are allowed and ignored; too few are fatal before a row is read.
    if (int(layout->GetLength()) < m_height)
        FatalError(Format("Unblock-me surface %s: \"layout\" has %u rows, \"board_dimensions_y\" is %i",
                          GetName(), layout->GetLength(), m_height));
    for (int r = 0; r < m_height; ++r) {
        // Lua tables count from 1 and the board from 0, so cell (0, 0) is entry 1 of row 1.
        std::unique_ptr<TLuaTable> row = layout->GetTableAt(r + 1);
        if (!row)
            FatalError(Format("Unblock-me surface %s: \"layout\" row %i is not a table", GetName(), r + 1));
        for (int c = 0; c < m_width; ++c)
            m_board.SetValue(c, r, int(std::trunc(row->GetNumberAt(c + 1, 0.0))));
    }

    std::unique_ptr<TLuaTable> steps = level->GetTable("solution_steps");
    if (!steps)
        FatalError(Format("Unblock-me surface %s has no \"solution_steps\"", GetName()));
    // The level may be read again, so old steps are dropped first. An entry that is not a table
    // still adds a step with its default values, which keeps step numbers equal to table
    // positions.
    m_solution.clear();
    for (unsigned i = 1; i <= steps->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = steps->GetTableAt(i);
        SolutionStep step;
        if (entry) {
            step.piece = WholeNumber(*entry, "piece", 999.0);
            step.direction = WholeNumber(*entry, "direction", 999.0);
            step.count = WholeNumber(*entry, "count", 999.0);
        }
        m_solution.push_back(step);
    }
}

void UnblockMeSurface::BuildVisuals()
{
    // Framed, the puzzle is left by its frame's Close; over the whole screen
    // it has no frame, and the HUD's Back leads out instead.
    const std::shared_ptr<BasicSurface> over = GetOverSurface();
    if (auto frame = std::dynamic_pointer_cast<BorderSurface>(over))
        frame->SetCloseButtonVisible(true);
    else if (over)
        LogWarning("UNBLOCKME",
                   Format("Unblock-me surface %s has no border to show its Close button on", GetName()));
    VisualItemManager& items = *GetItemManager();
    VisualItemSetList pieces;
    items.FindSetsContaining(pieces, "piece");
    SetSetListEnabled(pieces, false);
    // Before the level: its board lies relative to the surface's corner.
    m_board.SetGeometry(m_width, m_height, m_squareSize, m_boardPosition,
                        TVec2(float(GetRect().left), float(GetRect().top)));
    LoadConfigurationTable();
    // Comes after the configuration is loaded, because it builds from the layout and piece count
    // and runs the start-up callback.
    Restart();
    m_freeLayer = HookRenderLayer(
        items, kFreeLayer, new SimpleHandler<UnblockMeSurface>(this, &UnblockMeSurface::DrawFreeParts));
    m_placedLayer = HookRenderLayer(
        items, kPlacedLayer, new SimpleHandler<UnblockMeSurface>(this, &UnblockMeSurface::DrawPlacedParts));
    BindLuaFunction();
}

VisualItemSet* UnblockMeSurface::FindBlockSet(int piece) const
{
    return GetItemManager()->GetSetContaining(piece == 0 ? str(kMainBlock) : Format(kBlock, unsigned(piece)),
                                              false);
}

void UnblockMeSurface::ShowBlock(const SlidingBlock& block)
{
    // Moves the set by the difference between where its first item is and where the block should
    // be, so repeated calls do not add up: an item at 200 for a block at 228 moves by 28, and by 0
    // the next time.
    VisualItem* item = FirstItemOf(block.set);
    if (item == nullptr)
        return;
    const TVec2 centre = item->GetCenter();
    block.set->Move(TVec2(block.centre.x - centre.x, block.centre.y - centre.y));
}

void UnblockMeSurface::StopMoveSound()
{
    if (m_moveSound)
        m_moveSound->Stop();
    // Dropping the sound after stopping it makes a second call harmless and stops OnMouseMove from
    // changing its volume.
    m_moveSound.reset();
}

void UnblockMeSurface::Clear()
{
    // A block held at a skip or restart goes with the board, and its sound
    // with it.
    m_board.ForgetHeld();
    StopMoveSound();
    m_board.Clear();
    m_finished = false;
    m_completed = false;
}

void UnblockMeSurface::BuildBlocks()
{
    // The board comes first, as its vector is filled anew and each entry then needs its picture
    // set again.
    m_board.BuildBlocks(m_piecesCount, GetName().c_str());
    std::vector<SlidingBlock>& blocks = m_board.GetBlocks();
    for (size_t k = 0; k < blocks.size(); ++k) {
        SlidingBlock& block = blocks[k];
        block.set = FindBlockSet(int(k));
        // A replay leaves position animations on the sets, so they are taken off before the block
        // is shown at its starting cells.
        block.set->RemoveAnimations(kAnimationPosition);
        // Drawn by the surface alone, at its layer.
        block.set->SetEnabled(false);
        ShowBlock(block);
    }
}

void UnblockMeSurface::RemoveReplay()
{
    MotionManager* motions = GetMotionManager();
    if (motions == nullptr)
        return;
    // Motions are removed by the names PlaySolution gave them, so m_replaySteps has to keep the
    // count from that time until this loop is done.
    for (uint32_t i = 0; i < m_replaySteps; ++i)
        motions->RemoveMotion(ReplayMotionName(i));
    // Without this, the closing Lua call of an abandoned replay could still complete the restarted
    // puzzle.
    motions->RemoveMotion(kReplayLua);
    m_replaySteps = 0;
}

void UnblockMeSurface::Restart()
{
    // The replay goes first, then the old board and its flags, and only then are blocks built. The
    // callback runs last, when the blocks are in place.
    RemoveReplay();
    Clear();
    BuildBlocks();
    if (m_startUpCallback.IsNotEmpty())
        if (TScript* script = GetGameScript())
            script->DoLuaString(m_startUpCallback);
}

void UnblockMeSurface::DrawFreeParts()
{
    const std::vector<SlidingBlock>& blocks = m_board.GetBlocks();
    const auto draw = [&](int index) {
        if (VisualItem* item = FirstItemOf(blocks[size_t(index)].set))
            item->Draw(1, false, VisualItem::kDrawWhenDisabled);
    };
    for (int index : m_board.GetResting())
        draw(index);
    // Drawn last to lie over the resting blocks. Pick took it off the resting list, so it is not
    // drawn twice.
    if (m_board.GetHeld() >= 0)
        draw(m_board.GetHeld());
}

void UnblockMeSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (m_finished)
        return;
    m_lastMouse = point;
    // One block at a time: a further press during a drag is left unhandled and keeps the first
    // block held.
    if (m_board.GetHeld() >= 0) {
        handled = false;
        return;
    }
    const std::vector<SlidingBlock>& blocks = m_board.GetBlocks();
    for (int index : m_board.GetResting()) {
        VisualItem* item = FirstItemOf(blocks[size_t(index)].set);
        Image* image = item != nullptr ? item->GetImage() : nullptr;
        if (image == nullptr)
            continue;
        const TVec2 at(image->GetPosition().x + image->GetOffset().x,
                       image->GetPosition().y + image->GetOffset().y);
        if (!image->HitTestAt(TVec2(1.0f, 1.0f), at, point, 0, 0.0f))
            continue;
        const TVec2 centre = item->GetCenter();
        // Pick removes this index from the list being looped over, so the loop must not go on; the
        // return below sees to that.
        m_board.Pick(index);
        // Keeps the block from jumping to the pointer. With the centre at 228 and the press at 210
        // the offset is 18, so a pointer at 260 asks for a centre of 278.
        m_grabOffset = TPoint(int32_t(centre.x) - point.x, int32_t(centre.y) - point.y);
        StopMoveSound();
        m_moveSound = PlaySoundFromDatabase(kMoveSound, 0.0f, true, 0, 0);
        handled = true;
        return;
    }
    handled = false;
}

void UnblockMeSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    m_lastMouse = point;
    const int held = m_board.GetHeld();
    if (held < 0)
        return;
    const bool moved =
        m_board.DragHeld(TVec2(float(point.x + m_grabOffset.x), float(point.y + m_grabOffset.y)));
    // Shown even when the drag was stopped, because the board has then put the centre on the
    // limit.
    ShowBlock(m_board.GetBlocks()[size_t(held)]);
    handled = true;
    if (!m_moveSound)
        return;
    // The sound is heard while the block moves freely and silent while it is stopped at a limit.
    // It is updated only when the volume changes, not on each mouse move.
    const float volume = moved ? 1.0f : 0.0f;
    if (m_moveSound->volume != volume) {
        m_moveSound->volume = volume;
        m_moveSound->Update();
    }
}

void UnblockMeSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseUp(point, handled);
    if (m_finished)
        return;
    m_lastMouse = point;
    // Kept in a local because Drop resets the held index, which ShowBlock still needs afterwards.
    const int held = m_board.GetHeld();
    if (held < 0)
        return;
    m_board.Drop();
    ShowBlock(m_board.GetBlocks()[size_t(held)]);
    // Must follow Drop, since the test for an exit reads the cells that the snap has just set.
    OnSolved(false);
    handled = true;
    StopMoveSound();
}

void UnblockMeSurface::OnMouseLeave()
{
    bool handled = false;
    // Leaving ends a drag like a release at the last known point, so no block stays held while the
    // pointer is elsewhere.
    OnMouseUp(m_lastMouse, handled);
}

bool UnblockMeSurface::OnSolved(bool skipped)
{
    // One completion per start: a second "SkipUnblockMe", or one after a
    // solution, ends nothing again.
    if (m_completed)
        return false;
    if (!skipped && !m_board.IsMainOnExit())
        return false;
    // Both flags are set before Complete, so a call that comes back here from inside it returns at
    // the first test.
    m_finished = true;
    m_completed = true;
    Complete(skipped);
    return true;
}

void UnblockMeSurface::SkipFromScript()
{
    OnSolved(true);
}

void UnblockMeSurface::Skip()
{
    MiniGameSurface::Skip();
    // Also true while a replay runs, so a second skip does not start it over.
    if (m_finished)
        return;
    Clear();
    // Has to follow Clear, which resets both flags. m_completed stays false so that the replay's
    // last call can still complete the puzzle.
    m_finished = true;
    BuildBlocks();
    PlaySolution();
}

// Turns each solution step into a slide of the block's picture and a motion that refers to it by
// name. The board's own cells stay at the starting layout, so the end is reported as a skip and
// not found by testing the exit.
void UnblockMeSurface::PlaySolution()
{
    MotionManager* motions = GetMotionManager();
    if (motions == nullptr)
        return;
    AnimationManager* animations = GetAnimationManager();
    MotionQueue queue;
    for (uint32_t i = 0; i < uint32_t(m_solution.size()); ++i) {
        const SolutionStep& step = m_solution[i];
        const str name = ReplayAnimationName(i);
        // A negative count becomes 0; cast directly to unsigned it would turn into a huge
        // distance.
        const uint32_t cells = step.count > 0 ? uint32_t(step.count) : 0u;
        std::shared_ptr<Sequencer> timeline = CreateBasicSequencer(cells * kReplayCellMs, true, true);
        std::shared_ptr<KeyedAnimation> move =
            CreateGentleSlideOutAnimation(cells * uint32_t(m_squareSize), step.direction, timeline);
        move->SetName(name);
        FindBlockSet(step.piece)->AddAnimation(kAnimationPosition, move);
        if (animations != nullptr)
            animations->RegisterAnimation(move);
        queue.push_back(
            std::make_shared<AnimationMotion>(ReplayMotionName(i), kPlacementManager, kReplayPriority, name));
    }
    // Queued behind the slides, this calls the published skip function, which leads through
    // SkipThunk to OnSolved.
    queue.push_back(std::make_shared<LuaMotion>(kReplayLua, kPlacementManager, kReplayPriority,
                                                Format("%s()", kSkipFunction)));
    // Remembered for RemoveReplay, which rebuilds the motion names from this count.
    m_replaySteps = uint32_t(m_solution.size());
    motions->AddMotion(queue);
}

} // namespace zandor_interactive
