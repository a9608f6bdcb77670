#pragma once

namespace zandor_interactive {

class SurfaceContainer;

// What the logical sequence needs of the window it runs in. The game window
// implements it; a sequence without one sees no surfaces.
class SceneWindow
{
public:
    virtual ~SceneWindow() = default;

    // The window's surface container, or null.
    virtual SurfaceContainer* GetSceneContainer() = 0;
};

} // namespace zandor_interactive
