#include "game/scene_logic/scene_logic_installer.h"

namespace zandor_interactive {

void InstallGameSceneLogic()
{
}

} // namespace zandor_interactive
