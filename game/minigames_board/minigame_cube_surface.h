#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class ItemButton;

// A menu shaped as a box with three faces, each leading to one mini-game of
// the scene. A face shows whether its mini-game is still open or complete;
// once all three are complete the box opens. Nothing is kept here: every
// opening reads the faces from the scene's items again.
//
// Its script is always "minigame_cube_surface"; its "configuration_table"
// holds, per face (up, left, right), "<face>_button_set" (the button's look,
// pressed "…cl", hover "…mo"), "<face>_button_item" (complete at 5000),
// "<face>_button_minigame" (the area its button enters) and the set lists
// "<face>_button_incomplete_sets" and "<face>_button_complete_sets", then
// "opened_box_sets", "hide_sets" and "lua_on_end".
class MinigameCubeSurface
    : public SurfaceOfKind<SurfaceKind::kMinigameCube, ButtonSurfaceTemplate<GameplaySurface>>
{
public:
    struct CubeFace
    {
        QL50::str buttonSet;
        QL50::str buttonItem;
        QL50::str buttonMinigame;
        std::vector<QL50::str> incompleteSets;
        std::vector<QL50::str> completeSets;
    };

    explicit MinigameCubeSurface(const QL50::str& root);
    ~MinigameCubeSurface() override;

    // Shows the frame's Close button, then loads the items, the faces and
    // their buttons. A cube outside a border frame is fatal.
    void LoadConfig() override;
    // Then the faces and the box as the scene's items have them now.
    void ResetStart() override;

    const CubeFace& GetFace(int index) const { return *m_faces[index]; }
    const QL50::str& GetLuaOnEnd() const { return m_luaOnEnd; }

private:
    void ReadCubeConfiguration();
    static void ReadStringList(const char* key, QL50::TLuaTable& table, std::vector<QL50::str>& list);
    void SetSetsEnabled(const std::vector<QL50::str>& list, bool enabled);
    void OnButtonClicked(const std::shared_ptr<ItemButton>& button);

    CubeFace m_up;
    CubeFace m_left;
    CubeFace m_right;
    std::vector<QL50::str> m_openedBoxSets;
    std::vector<QL50::str> m_hideSets;
    // Emptied once it has run: it runs once per surface object.
    QL50::str m_luaOnEnd;
    const CubeFace* const m_faces[3] = {&m_up, &m_left, &m_right};
};

} // namespace zandor_interactive
