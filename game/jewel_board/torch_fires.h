#pragma once

#include "game/jewel_board/board_cell.h"

#include "core/platform/str.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zandor_interactive {

// The torches of a fire board in board order (rows from the top, then
// columns) and their burning steps: lit by an ignite jewel, a torch burns
// a step every 500 ms and goes out after its burn time, unless every torch
// burned at once. Its timers run only in Update, the board's frame.
class TorchFires
{
public:
    static constexpr uint32_t kIgniteMs = 400;
    static constexpr uint32_t kBurnMs = 500;
    static constexpr uint32_t kExtinguishMs = 900;

    // What the torches ask of their board.
    struct Hooks
    {
        // Whether every torch burns (and what follows from it).
        std::function<bool()> allLit;
        // A torch's particle script at its cell, for the duration.
        std::function<void(const CellPos&, const QL50::str&, int)> effect;
    };

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void Add(uint32_t number, const CellPos& cell, bool burnForever, int32_t burnTime);
    void Clear() { m_torches.clear(); }
    const std::vector<Torch>& GetTorches() const { return m_torches; }
    bool Empty() const { return m_torches.empty(); }
    // The torch on the cell; null (and a warning) when there is none.
    Torch* Find(int32_t row, int32_t column);
    // Lights the cell's torch; false when the cell has none, which does
    // nothing else.
    bool Ignite(int32_t row, int32_t column);
    // The cell's torch is not unlit. A cell without a torch counts as
    // burning: nothing there waits for an ignite jewel.
    bool IsBurning(int32_t row, int32_t column);
    // Every torch unlit, with the level's burn settings, for a new game.
    void ResetAll();
    // Every torch one state on: burning goes out at its next step, going
    // out ends, unlit counts as burning until the next ResetAll.
    void AdvanceAll();
    // The torches' timers; their ends step the torches.
    void Update();
    void OnTimer(Torch& torch);

private:
    void Effect(const Torch& torch, const char* script, int ms) const;

    std::vector<Torch> m_torches;
    Hooks m_hooks;
    bool m_missingReported = false;
};

} // namespace zandor_interactive
