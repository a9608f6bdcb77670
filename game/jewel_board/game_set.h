#pragma once

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class JBSurface;
class Sequencer;
class VisualItemSet;

// The jewel-type index of no jewel.
constexpr uint32_t kNoJewelType = 10000;

// A jewel lying in a cell of the board: its visual set (owned by the board's
// item manager), its kind and where it is in its moves.
class GameSet
{
public:
    // Motion states.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMoving = 1;
    static constexpr int32_t kSettled = 2;
    static constexpr int32_t kExploding = 100;

    GameSet(VisualItemSet* set, uint32_t typeIndex, JBSurface* board);
    ~GameSet();
    GameSet(const GameSet&) = delete;
    GameSet& operator=(const GameSet&) = delete;

    // Moves the set by the offset over the duration. A sideways move runs
    // straight and always ends through a finish; a fall speeds up over six
    // keys, may raise landing dust and ends as its flags say.
    void Move(uint32_t duration, bool dust, bool noFinish, bool plainFinish, const QL50::TVec2& offset);

    // Moves the set through the offsets, spread evenly over the duration,
    // and ends through the plain finish.
    void MoveThrough(uint32_t duration, const std::vector<QL50::TVec2>& offsets);

    // The plain finish: settled, and queued for the board's result check
    // unless the board is solved or failed.
    void OnMoveFinished(std::shared_ptr<Sequencer> sequencer);
    // The finish of a move that may be half of a swap: a swap that makes no
    // match moves both jewels back, one that does starts the result check.
    // Without a partner it is the plain finish.
    void OnSwapMoveFinished(std::shared_ptr<Sequencer> sequencer);

    VisualItemSet* set = nullptr;
    uint32_t typeIndex = kNoJewelType;
    uint8_t flag = 0;
    bool isFire = false;
    int32_t motion = kIdle;
    int32_t x = 0;
    int32_t y = 0;
    JBSurface* board = nullptr;
    int32_t partnerX = -1;
    int32_t partnerY = -1;

private:
    void StopListening();
    void Listen(const std::shared_ptr<Sequencer>& sequencer,
                void (GameSet::*finish)(std::shared_ptr<Sequencer>));

    std::shared_ptr<Sequencer> m_move;
};

} // namespace zandor_interactive
