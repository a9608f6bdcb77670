/*
 * Sums turns into one angle and compares it, brought into 0 to 359, with the angles of the two
 * secrets; what was found is kept in the scene, which OpenSecrets writes and IsFinished reads
 * back.
 */
#include "game/minigames_difference/mechanism_dial.h"

#include "game/minigames_difference/mechanical_puzzle_names.h"
#include "game/minigames_difference/mechanism_scene.h"

namespace zandor_interactive {

using namespace mechanical_puzzle_names;

void MechanismDial::Turn(int32_t step)
{
    m_angle = int32_t((int64_t(m_angle) + int64_t(step)) % 360);
}

void MechanismDial::OpenSecrets(MechanismScene& scene) const
{
    // A turn of -120 is stored as -120, so only the normalized angle matches the mini-game's 240.
    const int32_t angle = GetNormalizedAngle();
    const bool onlyJewelBoard = scene.GetState(kStoryItem) == kOnlyJewelBoardStage;
    if (!onlyJewelBoard && angle == kMiniGameAngle && scene.GetState(kMiniGameSecret) == kSecretWaiting)
        scene.SetState(kMiniGameSecret, kSecretFound);
    if (angle == kJewelBoardAngle && scene.GetState(kJewelBoardSecret) == kSecretWaiting) {
        scene.SetState(kJewelBoardSecret, kSecretFound);
        // At stage 4001 the switch item is left as it was.
        if (!onlyJewelBoard)
            scene.SetState(kJewelBoardSwitch, kSecretFound);
    }
}

bool MechanismDial::IsFinished(const MechanismScene& scene)
{
    const bool jewelBoard = scene.GetState(kJewelBoardSecret) == kSecretFound;
    if (scene.GetState(kStoryItem) == kOnlyJewelBoardStage)
        return jewelBoard;
    return jewelBoard && scene.GetState(kMiniGameSecret) == kSecretFound;
}

} // namespace zandor_interactive
