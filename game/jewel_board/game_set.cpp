/*
 * Moves a single jewel across the board and decides what its arrival means. Move and MoveThrough
 * build a sequencer that times a position animation on the visual set, and Listen hooks a finish
 * method to its end. The plain finish settles the jewel and hands it to the jewel manager; the
 * swap finish first asks the rules for a match and otherwise sends both jewels back. m_move keeps
 * the sequencer being listened to, so a new move or the destructor can unhook it before it calls
 * back.
 */
#include "game/jewel_board/game_set.h"

#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_swaps.h"
#include "game/jewel_board/jb_surface.h"

#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Position animations of a set.
constexpr int kPositionAnimation = 3;
// Fractions of a fall's distance at eighths of its time: a slow start, then
// ever faster.
const float kFallFraction[] = {0.0f, 1.0f / 64.0f, 1.0f / 16.0f, 0.25f, 0.58823526f, 1.0f};
// One landing in this many raises dust unasked.
constexpr int kDustChance = 60;

KeyRecord Key(uint32_t time, const TVec2& value)
{
    KeyRecord key;
    key.time = time;
    key.value = TVec3(value.x, value.y, 0.0f);
    return key;
}

} // namespace

// A jewel without a visual set starts out as exploding rather than idle. One whose set has "fire"
// anywhere in its name counts as fire.
GameSet::GameSet(VisualItemSet* jewelSet, uint32_t type, JBSurface* owner)
    : set(jewelSet), typeIndex(type), motion(jewelSet != nullptr ? kIdle : kExploding), board(owner)
{
    if (set != nullptr) {
        str name = set->GetName();
        isFire = name.Find("fire", str::kNone, 0) >= 0;
    }
}

GameSet::~GameSet()
{
    // The sequencer may outlive the jewel and the manager may hold a pointer to it, so both ties
    // are cut before the memory goes.
    StopListening();
    if (board != nullptr)
        board->GetModel().GetJewelManager().Forget(this);
}

void GameSet::StopListening()
{
    if (!m_move)
        return;
    // Both finishes are taken off, because m_move does not record which of them Listen hooked on.
    Unsubscribe(new ParametricHandler<GameSet, std::shared_ptr<Sequencer>>(this, &GameSet::OnMoveFinished),
                m_move->Finished);
    Unsubscribe(
        new ParametricHandler<GameSet, std::shared_ptr<Sequencer>>(this, &GameSet::OnSwapMoveFinished),
        m_move->Finished);
    m_move.reset();
}

void GameSet::Move(uint32_t duration, bool dust, bool noFinish, bool plainFinish, const TVec2& offset)
{
    StopListening();
    motion = kMoving;
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(duration, true, false);
    std::vector<KeyRecord> keys;
    void (GameSet::*finish)(std::shared_ptr<Sequencer>) = nullptr;
    const int32_t cellSize = board != nullptr ? board->GetDragStep() : kBoardCellSize;
    if (offset.y == 0.0f) {
        keys = {Key(0, TVec2(0.0f, 0.0f)), Key(duration, offset)};
        finish = plainFinish ? &GameSet::OnMoveFinished : &GameSet::OnSwapMoveFinished;
    } else {
        // For 800 ms and a drop of 128, the keys lie at 0, 100, 200, 400, 600 and 800 ms with
        // offsets of 0, 2, 8, 32, about 75 and 128.
        const uint32_t times[] = {0, duration / 8, duration / 4, duration / 2, 3 * duration / 4, duration};
        for (int i = 0; i < 6; ++i)
            keys.push_back(Key(times[i], TVec2(offset.x * kFallFraction[i], offset.y * kFallFraction[i])));
        // A vertical offset of one cell may be half of a swap, so only a longer one is taken for a
        // fall. With a step of 50 the limit is 53: an offset of 50 ends through the swap finish
        // and 100 through the plain one.
        const bool far = std::fabs(offset.y) > float(cellSize + 3);
        if (far && set != nullptr) {
            bool raise = dust;
            if (!raise) {
                std::unique_ptr<MersenneTwister> random = NewBoardRandom();
                raise = int(random->NextDouble53() * kDustChance) == 0;
            }
            if (raise && board != nullptr) {
                const TVec2 landing = set->GetCenter() + offset;
                // The call is delayed by the length of the move, so the dust rises when the jewel
                // lands, at a spot worked out from where the set stands now.
                board->QueueBoardCall(
                    Format("SpawnParticles( %f, %f,1, 'particles/jewel_dust.lua', 500, 500)", landing.x,
                           landing.y),
                    duration);
            }
        }
        // With noFinish nothing is hooked on: m_move stays empty and motion stays kMoving until
        // other code changes it.
        if (!noFinish)
            finish = far || plainFinish ? &GameSet::OnMoveFinished : &GameSet::OnSwapMoveFinished;
    }
    std::shared_ptr<KeyedAnimation> animation =
        CreateKeyedAnimation(keys.data(), keys.size(), str(), sequencer);
    if (set != nullptr)
        set->AddAnimation(kPositionAnimation, animation);
    if (finish != nullptr)
        Listen(sequencer, finish);
}

void GameSet::Listen(const std::shared_ptr<Sequencer>& sequencer,
                     void (GameSet::*finish)(std::shared_ptr<Sequencer>))
{
    m_move = sequencer;
    Subscribe(new ParametricHandler<GameSet, std::shared_ptr<Sequencer>>(this, finish), sequencer->Finished);
}

void GameSet::MoveThrough(uint32_t duration, const std::vector<TVec2>& offsets)
{
    StopListening();
    motion = kMoving;
    partnerX = -1;
    partnerY = -1;
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(duration, true, false);
    std::vector<KeyRecord> keys;
    // The last offset falls exactly on the end: four offsets over 600 ms are keyed at 0, 200, 400
    // and 600. A single offset counts as one step, which avoids a division by zero.
    const size_t steps = offsets.size() > 1 ? offsets.size() - 1 : 1;
    for (size_t i = 0; i < offsets.size(); ++i)
        keys.push_back(Key(uint32_t(duration * i / steps), offsets[i]));
    std::shared_ptr<KeyedAnimation> animation =
        CreateKeyedAnimation(keys.data(), keys.size(), str(), sequencer);
    if (set != nullptr)
        set->AddAnimation(kPositionAnimation, animation);
    Listen(sequencer, &GameSet::OnMoveFinished);
}

void GameSet::OnMoveFinished(std::shared_ptr<Sequencer>)
{
    motion = kSettled;
    if (board == nullptr)
        return;
    const int state = board->GetBoardState();
    if (state != BoardState::kSolved && state != BoardState::kFailed)
        board->GetModel().GetJewelManager().Add(this);
}

void GameSet::OnSwapMoveFinished(std::shared_ptr<Sequencer> sequencer)
{
    if (partnerX < 0 || board == nullptr) {
        OnMoveFinished(std::move(sequencer));
        return;
    }
    const CellPos cell{x, y};
    const CellPos partner{partnerX, partnerY};
    // Whichever jewel of the pair arrives first decides for both. It clears the other's partner as
    // well, so the other's finish finds partnerX at -1 and takes the plain path instead of testing
    // the swap again.
    if (board->GetModel().GetRules().TestSwapMatch(cell, partner)) {
        if (GameSet* other = board->GetModel().GetJewelAt(partner.x, partner.y))
            other->partnerX = other->partnerY = -1;
        // The swap is over: a later fall must not test it again.
        partnerX = partnerY = -1;
        board->Cascade().CheckForResults();
        OnMoveFinished(std::move(sequencer));
        return;
    }
    // Both come to rest when their way back ends.
    board->Swaps().SwapBack(cell, partner);
    board->Swaps().SwapBack(partner, cell);
    if (GameSet* other = board->GetModel().GetJewelAt(partner.x, partner.y))
        other->partnerX = other->partnerY = -1;
    // The data go back only after both return moves have been started, and both calls name the
    // same two cells, copied above.
    board->GetModel().GetRules().SwapJewelData(cell, partner);
    partnerX = partnerY = -1;
}

} // namespace zandor_interactive
