#pragma once

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class ExtendedSoundInstance;
class JBSurface;
class JewelBoardModel;
class Sequencer;

// The powers on the board: the HUD's bonuses the player uses on it (one
// cell, a shape, a row or a colour blown up at once, scored and cascaded
// like a match), and what special jewels do when they explode: clocks add
// time, coins fly off, moondust fills the moon, ignite jewels light the
// torches; and the storms of a desert board.
class BoardPowers
{
public:
    BoardPowers(JBSurface& board, JewelBoardModel& model);
    ~BoardPowers();

    // The HUD's bonus the player holds over the board; 0 for none.
    static unsigned GetSelectedBonus();
    // The selected bonus used on the pressed cell. Each use that explodes
    // leaves the board busy and the bonus spent; a one-cell bonus on ice,
    // cloud or a gold empty cell stays selected.
    void UseBonusOnCell(int32_t x, int32_t y);
    void UseBonusShape(int32_t x, int32_t y);
    void UseBonusRow(int32_t x);
    void UseBonusColour(int32_t x, int32_t y);
    // Explodes, sounds and scores what the bonus marked, then lets the
    // board fall; a marking that explodes nothing still ends the turn.
    void ResolveBonusExplosion();

    // What an exploding result's special power does.
    void ApplySpecialPower(int32_t power);
    // Into the HUD's running countdown (the board's time); a finished one
    // stays so. The timer flashes either way.
    static void AddTime(uint32_t ms);
    // The coins of the explosion list fly off; the scene awards a bonus.
    void CollectCoinsOfExplosion();
    // Coins fly top-most first, then left-most, one each coin timer.
    void CollectCoins(const std::vector<QL50::TVec2>& positions);
    void MakeCoinTimer();
    void OnCoinTimerEnd(std::shared_ptr<Sequencer> sequencer);
    const std::vector<QL50::TVec2>& GetCoinQueue() const { return m_coinQueue; }
    const std::shared_ptr<Sequencer>& GetCoinTimer() const { return m_coinTimer; }
    // The moon phase shown for the moondust collected so far.
    void ShowMoonPhase();

    // The looped fire sound of a torch board; stopped with the board.
    void SetFireSound(std::shared_ptr<ExtendedSoundInstance> sound) { m_fireSound = std::move(sound); }
    const std::shared_ptr<ExtendedSoundInstance>& GetFireSound() const { return m_fireSound; }

    void StartStormTimer();
    void ClearStormTimer() { m_stormTimer.reset(); }
    const std::shared_ptr<Sequencer>& GetStormTimer() const { return m_stormTimer; }
    bool IsStormDue() const { return m_stormDue; }
    void StormObscurers();
    // The torches' and the storm's frame, while the board is shown.
    void UpdateSpecials();

private:
    // The marked cells explode, the board waits for them and the HUD
    // forgets the bonus without giving it back.
    void SpendBonusOnExplosion();

    JBSurface& m_board;
    JewelBoardModel& m_model;
    std::vector<QL50::TVec2> m_coinQueue;
    std::shared_ptr<Sequencer> m_coinTimer;
    std::shared_ptr<Sequencer> m_stormTimer;
    bool m_stormDue = false;
    std::shared_ptr<ExtendedSoundInstance> m_fireSound;
};

} // namespace zandor_interactive
