#include "game/scene_logic/scene_logic_installer.h"

#include "game/scene_logic/sequence_scene_logic.h"

namespace zandor_interactive {

void InstallGameSceneLogic()
{
    SetSceneLogicInterface(std::make_unique<SequenceSceneLogic>());
}

} // namespace zandor_interactive
