/*
 * Hands the game core one static SequenceSceneLogic, the same object on each call.
 */
#include "game/scene_logic/scene_logic_installer.h"

#include "game/scene_logic/sequence_scene_logic.h"

namespace zandor_interactive {

void InstallGameSceneLogic()
{
    static SequenceSceneLogic logic;
    SetSceneLogicInterface(&logic);
}

} // namespace zandor_interactive
