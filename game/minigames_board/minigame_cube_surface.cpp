/*
 * Runs a menu of three faces, each with a button that enters one mini-game. `LoadConfig` checks
 * the frame, loads the items, reads the script's table into the faces and builds the buttons from
 * them, in that order because each step uses the one before. `ResetStart` then asks the scene
 * logic for the state of each face's item and switches buttons and picture sets to match, and with
 * all three complete it opens the box. The face index 0, 1, 2 ties together `kFaceNames`,
 * `m_faces` and the button names, so their order must stay the same.
 */
#include "game/minigames_board/minigame_cube_surface.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/scene_logic_interface.h"
#include "game/scene_logic/logical_item_states.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kScriptName = "minigame_cube_surface";
const char* const kFaceNames[3] = {"up", "left", "right"};
const char* const kClickParam = "visit1";
const char* const kHoverSound = "menu_mouse_over";
constexpr int kNormalState = 1;

using ClickHandler = ParametricHandler<MinigameCubeSurface, const std::shared_ptr<ItemButton>&>;

} // namespace

MinigameCubeSurface::MinigameCubeSurface(const str& root) : SurfaceOfKind(root)
{
}

MinigameCubeSurface::~MinigameCubeSurface() = default;

void MinigameCubeSurface::LoadConfig()
{
    // The cast gives null both for no surface and for one of another type. The code after the
    // check uses `frame` directly and so relies on `FatalError` not returning.
    auto frame = std::dynamic_pointer_cast<BorderSurface>(GetOverSurface());
    if (!frame)
        FatalError(Format("The cube surface %s is not framed by a border surface", GetName()));
    frame->SetCloseButtonVisible(true);
    GameplaySurface::LoadConfig();
    ReadCubeConfiguration();
    // Emptied first, so that loading again does not add a second set of buttons under the same
    // names.
    GetButtons().Clear();
    for (int face = 0; face < 3; ++face) {
        const str& look = m_faces[face]->buttonSet;
        // A look "cube_pr_up" needs the sets "cube_pr_up", "cube_pr_upcl" and "cube_pr_upmo". The
        // face name becomes the button's name, by which `ResetStart` and `OnButtonClicked` find
        // the face again.
        GetButtons().AddTextButton(kFaceNames[face], true, *GetItemManager(), look, look + "cl", look + "mo",
                                   str(), str(), kHoverSound,
                                   new ClickHandler(this, &MinigameCubeSurface::OnButtonClicked), str());
    }
}

void MinigameCubeSurface::ReadCubeConfiguration()
{
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, kScriptName);
    std::unique_ptr<TLuaTable> table = script ? script->GetTable("configuration_table") : nullptr;
    // Without a script or its table the faces and lists keep what they had, which on a new surface
    // is nothing.
    if (!table)
        return;
    CubeFace* faces[3] = {&m_up, &m_left, &m_right};
    for (int face = 0; face < 3; ++face) {
        const str prefix = str(kFaceNames[face]) + "_button_";
        CubeFace& read = *faces[face];
        read.buttonItem = table->GetString((prefix + "item").c_str(), str());
        read.buttonSet = table->GetString((prefix + "set").c_str(), str());
        read.buttonMinigame = table->GetString((prefix + "minigame").c_str(), str());
        ReadStringList((prefix + "incomplete_sets").c_str(), *table, read.incompleteSets);
        ReadStringList((prefix + "complete_sets").c_str(), *table, read.completeSets);
    }
    ReadStringList("opened_box_sets", *table, m_openedBoxSets);
    ReadStringList("hide_sets", *table, m_hideSets);
    m_luaOnEnd = table->GetString("lua_on_end", str());
}

void MinigameCubeSurface::ReadStringList(const char* key, TLuaTable& table, std::vector<str>& list)
{
    // Cleared before the lookup, so a missing key gives an empty list and not the former one. Lua
    // arrays count from 1, so element 0 is read at index 1.
    list.clear();
    std::unique_ptr<TLuaTable> values = table.GetTable(key);
    if (!values)
        return;
    list.resize(values->GetLength());
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = values->GetStringAt(double(i + 1), str());
}

void MinigameCubeSurface::ResetStart()
{
    ButtonSurfaceTemplate<GameplaySurface>::ResetStart();
    // The hide sets go off on each reset and come back on below only if the box was complete and
    // its snippet has already run or was empty.
    SetSetsEnabled(m_hideSets, false);
    SceneLogicInterface& logic = GetSceneLogicInterface();
    bool complete[3];
    for (int face = 0; face < 3; ++face)
        complete[face] = logic.GetLOState(m_faces[face]->buttonItem) == int(kStateVirtualDone);
    for (int face = 0; face < 3; ++face) {
        const std::shared_ptr<ItemButton> button = GetButtons().GetButton(kFaceNames[face], true);
        // Enabled and complete being equal means the button is wrong: on though done, or off
        // though open. A button that is already right is left alone, so its current state is not
        // reset.
        if (button->IsEnabled() == complete[face]) {
            button->SetEnabled(!complete[face]);
            button->SetState(kNormalState);
        }
    }
    for (int face = 0; face < 3; ++face) {
        SetSetsEnabled(m_faces[face]->incompleteSets, !complete[face]);
        SetSetsEnabled(m_faces[face]->completeSets, complete[face]);
    }
    if (!(complete[0] && complete[1] && complete[2]))
        return;
    if (m_luaOnEnd.IsEmpty()) {
        SetSetsEnabled(m_hideSets, true);
        return;
    }
    // These sets are not switched off again in this class, so the opened box is still shown on
    // later resets.
    SetSetsEnabled(m_openedBoxSets, true);
    const str code = m_luaOnEnd;
    // Emptied before the snippet runs, so a reset reached from within the snippet takes the branch
    // above and does not run it again.
    m_luaOnEnd = str();
    RunGameLuaText(code);
}

void MinigameCubeSurface::SetSetsEnabled(const std::vector<str>& list, bool enabled)
{
    // A listed name that has no set is fatal, so the lists must match the surface's items.
    for (const str& name : list)
        GetItemManager()->GetSet(name, false)->SetEnabled(enabled);
}

void MinigameCubeSurface::OnButtonClicked(const std::shared_ptr<ItemButton>& button)
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // Set before `EnterArea`, so the parameter is in place when the area is entered.
    logic.SetClickParam(kClickParam);
    const str name = button->GetName();
    for (int face = 0; face < 3; ++face) {
        if (name == kFaceNames[face]) {
            logic.EnterArea(m_faces[face]->buttonMinigame);
            return;
        }
    }
}

} // namespace zandor_interactive
