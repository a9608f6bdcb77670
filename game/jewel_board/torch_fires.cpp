// The torches of a fire board and their burning steps.
#include "game/jewel_board/torch_fires.h"

#include "core/platform/format.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

using namespace QL50;

namespace zandor_interactive {

namespace {

// Restarts the timer, creating it on first use.
void RunTimer(std::shared_ptr<Sequencer>& timer, uint32_t ms)
{
    if (!timer)
        timer = CreateBasicSequencer(ms, true, false);
    else
        timer->Restart();
}

// One frame of the timer; whether its run ended in it.
bool EndedNow(const std::shared_ptr<Sequencer>& timer)
{
    if (!timer || !timer->IsRunning())
        return false;
    timer->Update();
    return !timer->IsRunning();
}

} // namespace

void TorchFires::Add(uint32_t number, const CellPos& cell, bool burnForever, int32_t burnTime)
{
    Torch torch;
    torch.number = number;
    torch.cell = cell;
    torch.burnForever = burnForever;
    torch.levelBurnForever = burnForever;
    torch.burnTime = burnTime;
    m_torches.push_back(std::move(torch));
}

Torch* TorchFires::Find(int32_t row, int32_t column)
{
    for (Torch& torch : m_torches)
        if (torch.cell.x == row && torch.cell.y == column)
            return &torch;
    // Torch cells of a board without fire: said once for the board.
    if (!m_missingReported)
        LogWarning("JEWELBOARD",
                   Format("No torch at position %i %i: the cell counts as burning", int(row), int(column)));
    m_missingReported = true;
    return nullptr;
}

bool TorchFires::Ignite(int32_t row, int32_t column)
{
    Torch* torch = Find(row, column);
    if (torch == nullptr)
        return false;
    RunTimer(torch->igniteTimer, kIgniteMs);
    torch->state = 1;
    Effect(*torch, "particles/ignition_torch.lua", 550);
    return true;
}

bool TorchFires::IsBurning(int32_t row, int32_t column)
{
    const Torch* torch = Find(row, column);
    return torch == nullptr || torch->state != 0;
}

void TorchFires::ResetAll()
{
    for (Torch& torch : m_torches) {
        torch.state = 0;
        torch.ticksBurned = 0;
        torch.burnForever = torch.levelBurnForever;
        // A step still due from the last game does not light the new one.
        for (std::shared_ptr<Sequencer>* timer :
             {&torch.burnTimer, &torch.igniteTimer, &torch.extinguishTimer})
            if (*timer)
                (*timer)->Pause();
    }
}

void TorchFires::AdvanceAll()
{
    for (Torch& torch : m_torches)
        ++torch.state;
}

void TorchFires::Update()
{
    // A step may restart a timer of the torch it runs for; each torch's
    // timers are looked at once a frame.
    for (Torch& torch : m_torches)
        for (std::shared_ptr<Sequencer>* timer :
             {&torch.igniteTimer, &torch.burnTimer, &torch.extinguishTimer})
            if (EndedNow(*timer))
                OnTimer(torch);
}

void TorchFires::OnTimer(Torch& torch)
{
    switch (torch.state) {
    case 0:
        torch.state = 1;
        break;
    case 1:
        if (!torch.burnForever) {
            if (m_hooks.allLit && m_hooks.allLit()) {
                torch.burnForever = true;
            } else if (++torch.ticksBurned > torch.burnTime) {
                torch.state = 2;
                torch.ticksBurned = 0;
            }
        } else if (m_hooks.allLit) {
            m_hooks.allLit();
        }
        RunTimer(torch.burnTimer, kBurnMs);
        Effect(torch, "particles/combustion_torch.lua", 600);
        break;
    case 2:
        RunTimer(torch.extinguishTimer, kExtinguishMs);
        Effect(torch, "particles/extinction_torch.lua", 2000);
        torch.state = 3;
        break;
    case 3:
        torch.state = 0;
        break;
    default:
        break;
    }
}

void TorchFires::Effect(const Torch& torch, const char* script, int ms) const
{
    if (m_hooks.effect)
        m_hooks.effect(torch.cell, script, ms);
}

} // namespace zandor_interactive
