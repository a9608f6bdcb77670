#pragma once

#include <memory>

// What the game's core needs to know of the scene logic, which lives in a
// library above it. The scene-logic library installs the real one; until then
// there is none.
namespace zandor_interactive {

class SceneLogicInterface
{
public:
    virtual ~SceneLogicInterface() = default;

    // Whether a scene logic exists.
    virtual bool Exists() const { return false; }
    // Whether it is still setting up its current block.
    virtual bool DuringInit() const { return false; }
};

SceneLogicInterface& GetSceneLogicInterface();
void SetSceneLogicInterface(std::unique_ptr<SceneLogicInterface> logic);

} // namespace zandor_interactive
