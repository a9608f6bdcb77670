#include "game/minigames_board/board_puzzle_kit.h"

#include "game/core/scene_logic_interface.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The scene's delayed calls run in the order of this mode.
constexpr int kDelayedCallMode = 4;
// Where particle messages show: the middle of the play area.
constexpr double kMessageX = 512.0;
constexpr double kMessageY = 307.0;

} // namespace

double FreshRandomFraction()
{
    MersenneTwister random;
    TPlatform* platform = TPlatform::Instance();
    random.Seed(platform != nullptr ? platform->Rand() : 0u);
    return random.NextDouble53();
}

str ParticlesCall(const str& script, int durationMs)
{
    return Format("SpawnParticles(%f,%f,%i,'%s',%i,%i)", kMessageX, kMessageY, 1, script, durationMs,
                  durationMs);
}

void QueueLater(const str& code, int delayMs)
{
    GetSceneLogicInterface().QueueDelayedLuaCall(code, delayMs, str(), kDelayedCallMode, str());
}

} // namespace zandor_interactive
